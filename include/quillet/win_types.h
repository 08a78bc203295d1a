// The Windows and framework value types the library speaks in, as plain C++ types.
// Part of the public surface: the host headers include this file.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Text is UTF-8 in a std::string everywhere inside the library and across the host boundary.
using CString = std::string;
// The framework's array and string map; the second template argument only mirrors the
// argument-type parameter of the framework's array and is ignored.
template <class T, class ARG_T = const T&>
using CArray = std::vector<T>;
using CMapStringToString = std::map<std::string, std::string>;

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using COLORREF = std::uint32_t;  // 0x00BBGGRR

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

constexpr int LF_FACESIZE = 32;

// A font description. Its file image is exactly 60 bytes (see CArchive::WriteFont); lfHeight
// carries the size in points.
struct LOGFONT {
  std::int32_t lfHeight = 0;
  std::int32_t lfWidth = 0;
  std::int32_t lfEscapement = 0;
  std::int32_t lfOrientation = 0;
  std::int32_t lfWeight = 0;
  BYTE lfItalic = 0;
  BYTE lfUnderline = 0;
  BYTE lfStrikeOut = 0;
  BYTE lfCharSet = 0;
  BYTE lfOutPrecision = 0;
  BYTE lfClipPrecision = 0;
  BYTE lfQuality = 0;
  BYTE lfPitchAndFamily = 0;
  char lfFaceName[LF_FACESIZE] = {};  // Windows-1252, NUL-terminated, at most 31 characters
};
static_assert(sizeof(LOGFONT) == 60, "a LOGFONT is a 60-byte image");

constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;

// A small RGBA picture: what icons and bitmaps are on this platform. Pixels are row-major,
// one 0xAABBGGRR word each (red in the low byte, as COLORREF).
struct QLTImage {
  int nWidth = 0;
  int nHeight = 0;
  std::vector<std::uint32_t> pixels;
};
using HICON = QLTImage*;
using HBITMAP = QLTImage*;

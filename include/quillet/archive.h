// A little-endian binary stream in the style of the framework's archive: templates, preferences
// and host identifiers read and write themselves through it. Part of the public surface: a host's
// identifiers serialize through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "quillet/exceptions.h"
#include "quillet/export.h"
#include "quillet/win_types.h"

class QLT_EXPORT CArchive {
 public:
  enum Mode { store = 0, load = 1 };

  // Loading from bytes in memory (copied).
  CArchive(const void* pData, std::size_t nSize);
  // Loading the whole file at path; throws CFileException when it cannot be read.
  static CArchive FromFile(const std::string& path);
  // Storing into memory; Bytes() returns what was written.
  CArchive();

  CArchive(CArchive&&) noexcept;
  CArchive& operator=(CArchive&&) noexcept;
  ~CArchive();

  BOOL IsLoading() const { return m_mode == load; }
  BOOL IsStoring() const { return m_mode == store; }

  // What a storing archive holds so far.
  const std::vector<std::uint8_t>& Bytes() const { return m_buffer; }
  // Bytes a loading archive has not read yet.
  std::size_t Remaining() const { return m_buffer.size() - m_pos; }

  // Every read throws CArchiveException when fewer bytes are left than it needs.
  BYTE ReadByte();
  WORD ReadWord();
  DWORD ReadDWord();
  // A length-prefixed string, single-byte (Windows-1252) or wide (UTF-16LE), returned as UTF-8.
  CString ReadString();
  LOGFONT ReadFont();
  void Read(void* pBuf, std::size_t nCount);

  void WriteByte(BYTE b);
  void WriteWord(WORD w);
  void WriteDWord(DWORD d);
  // Windows-1252 with the shortest length prefix; the wide form when a character has no
  // single-byte form, so no text is lost.
  void WriteString(const CString& s);
  void WriteFont(const LOGFONT& lf);
  void Write(const void* pBuf, std::size_t nCount);

  // Stream forms, as identifiers are used to writing them.
  CArchive& operator<<(BYTE b) {
    WriteByte(b);
    return *this;
  }
  CArchive& operator<<(WORD w) {
    WriteWord(w);
    return *this;
  }
  CArchive& operator<<(DWORD d) {
    WriteDWord(d);
    return *this;
  }
  CArchive& operator<<(std::int32_t l) {
    WriteDWord(static_cast<DWORD>(l));
    return *this;
  }
  CArchive& operator<<(const CString& s) {
    WriteString(s);
    return *this;
  }
  CArchive& operator>>(BYTE& b) {
    b = ReadByte();
    return *this;
  }
  CArchive& operator>>(WORD& w) {
    w = ReadWord();
    return *this;
  }
  CArchive& operator>>(DWORD& d) {
    d = ReadDWord();
    return *this;
  }
  CArchive& operator>>(std::int32_t& l) {
    l = static_cast<std::int32_t>(ReadDWord());
    return *this;
  }
  CArchive& operator>>(CString& s) {
    s = ReadString();
    return *this;
  }

 private:
  void Need(std::size_t nCount, const char* what) const;
  std::uint64_t ReadLength();  // the length scheme that follows a wide marker
  void WriteLength(std::uint64_t n);

  Mode m_mode;
  std::vector<std::uint8_t> m_buffer;
  std::size_t m_pos = 0;
};

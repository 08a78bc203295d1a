#include "quillet/rtf/rtf_text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "quillet/platform/codepage.h"

namespace {

enum class EMarkup { Escape, Keep };

// The escape of an RTF special character when markup is escaped; null for any other byte.
const char* EscapeOf(char c, EMarkup markup) {
  // A NUL is never written: it shows as the replacement character U+FFFD, in markup and text
  // alike.
  if (c == '\0') return "\\u-3?";
  if (markup != EMarkup::Escape) return nullptr;
  switch (c) {
    case '\\':
      return "\\\\";
    case '{':
      return "\\{";
    case '}':
      return "\\}";
    case '<':
      return "\\<<";
    case '>':
      return "\\>>";
    default:
      return nullptr;
  }
}

// "\uN" with N the signed 16-bit value of a UTF-16 unit (units above 32767 are written negative),
// then the one character a reader without Unicode shows instead (\uc1, the default).
void AppendUnit(CString& out, std::uint32_t nUnit, std::string_view fallback) {
  const auto nSigned = static_cast<std::int16_t>(static_cast<std::uint16_t>(nUnit));
  char digits[8];
  const auto result = std::to_chars(digits, digits + sizeof digits, static_cast<int>(nSigned));
  out += "\\u";
  out.append(digits, result.ptr);
  out += fallback;
}

// The control words of the character that starts at pos (a byte above 127); advances pos past it.
void AppendEncoded(CString& out, std::string_view text, std::size_t& pos) {
  const std::size_t nStart = pos;
  const char32_t cp = DecodeUtf8(text, pos);
  if (cp != 0xFFFD) {
    // A character of Windows-1252 falls back to its byte, \'hh.
    if (const auto single = Utf8ToCp1252(text.substr(nStart, pos - nStart))) {
      static constexpr char kHex[] = "0123456789abcdef";
      const auto b = static_cast<unsigned char>((*single)[0]);
      const char fallback[] = {'\\', '\'', kHex[b >> 4], kHex[b & 0x0F]};
      AppendUnit(out, cp, std::string_view(fallback, sizeof fallback));
      return;
    }
  }
  if (cp >= 0x10000) {
    AppendUnit(out, 0xD800 + ((cp - 0x10000) >> 10), "?");
    AppendUnit(out, 0xDC00 + ((cp - 0x10000) & 0x3FF), "?");
  } else {
    AppendUnit(out, cp, "?");
  }
}

// The one conversion behind the escaped and raw variants. Runs of bytes that stay as they are go
// out in one append.
void AppendRtf(CString& out, std::string_view text, EMarkup markup) {
  std::size_t nKept = 0;  // where the run of unchanged bytes began
  for (std::size_t pos = 0; pos < text.size();) {
    const char c = text[pos];
    const bool bHigh = (static_cast<unsigned char>(c) & 0x80) != 0;
    const char* pEscape = bHigh ? nullptr : EscapeOf(c, markup);
    if (!bHigh && !pEscape) {
      ++pos;
      continue;
    }
    out.append(text, nKept, pos - nKept);
    if (pEscape) {
      out += pEscape;
      ++pos;
    } else {
      AppendEncoded(out, text, pos);
    }
    nKept = pos;
  }
  out.append(text, nKept, CString::npos);
}

}  // namespace

CString EscapeRtf(std::string_view text) {
  CString out;
  out.reserve(text.size());
  AppendRtf(out, text, EMarkup::Escape);
  return out;
}

void AppendEscapedRtf(CString& out, std::string_view text) { AppendRtf(out, text, EMarkup::Escape); }

void AppendRawRtf(CString& out, std::string_view text) { AppendRtf(out, text, EMarkup::Keep); }

bool NeedsRtfEncoding(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return c == '\0' || (static_cast<unsigned char>(c) & 0x80) != 0; });
}

void AppendRtfNumber(CString& out, int n) {
  char digits[16];
  const auto result = std::to_chars(digits, digits + sizeof digits, n);
  out.append(digits, result.ptr);
}

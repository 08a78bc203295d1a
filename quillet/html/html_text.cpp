#include "quillet/html/html_text.h"

#include <fmt/format.h>

#include <cctype>
#include <cstdint>
#include <iterator>
#include <vector>

#include "quillet/html/gen_html_target.h"
#include "quillet/platform/codepage.h"
#include "quillet/template/template.h"

namespace {

enum class EMarkup { Escape, Keep };

// The entity of a markup character when markup is escaped; null for any other byte.
const char* EntityOf(unsigned char b, EMarkup markup) {
  if (markup != EMarkup::Escape) return nullptr;
  switch (b) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return "&quot;";
    default:
      return nullptr;
  }
}

// The one conversion behind HtmlEscape and HtmlRaw. Runs of bytes that stay as they are go out in
// one append.
CString ToHtml(std::string_view text, EMarkup markup) {
  CString out;
  out.reserve(text.size());
  std::size_t nKept = 0;  // where the run of unchanged bytes began
  for (std::size_t pos = 0; pos < text.size();) {
    const unsigned char b = static_cast<unsigned char>(text[pos]);
    const char* pEntity = b < 0x80 ? EntityOf(b, markup) : nullptr;
    if (b < 0x80 && !pEntity) {
      ++pos;
      continue;
    }
    out.append(text, nKept, pos - nKept);
    if (pEntity) {
      out += pEntity;
      ++pos;
    } else {
      const char32_t cp = DecodeUtf8(text, pos);
      fmt::format_to(std::back_inserter(out), "&#{};", static_cast<std::uint32_t>(cp));
    }
    nKept = pos;
  }
  out.append(text, nKept, CString::npos);
  return out;
}

bool IsWhiteSpace(unsigned char b) { return b < 0x80 && std::isspace(b); }

}  // namespace

CString HtmlEscape(std::string_view text) { return ToHtml(text, EMarkup::Escape); }
CString HtmlRaw(std::string_view text) { return ToHtml(text, EMarkup::Keep); }

CString WrapText(std::string_view text, int nWidth) {
  CString out(text);
  if (nWidth < 1) return out;

  // Columns count characters, not bytes: starts[j] is where character j begins. Only single-byte
  // characters are ever replaced, so the other bytes stay exactly as they were.
  std::vector<std::size_t> starts;
  for (std::size_t pos = 0; pos < text.size();) {
    starts.push_back(pos);
    DecodeUtf8(text, pos);
  }
  const std::size_t n = starts.size();
  const std::size_t nLine = static_cast<std::size_t>(nWidth);
  if (n <= nLine) return out;

  auto lead = [&](std::size_t j) { return static_cast<unsigned char>(out[starts[j]]); };
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t k = 0;      // characters counted on the current line
  std::size_t s = kNone;  // the last white space seen on the current line
  for (std::size_t i = 0; i < n; ++i) {
    if (IsWhiteSpace(lead(i))) s = i;
    if (lead(i) == '\n') {
      k = 0;
      s = kNone;
    } else if (k + 1 < nLine) {
      ++k;
    } else {
      // The line is full.
      if (s != kNone) {
        out[starts[s]] = '\n';
        i = s + 1;
      } else {
        // No white space on this line: the word goes on to its end, and the white space after
        // it breaks, unless the text ends first.
        std::size_t j = i;
        while (j < n && !IsWhiteSpace(lead(j))) ++j;
        std::size_t last = kNone;
        while (j < n && IsWhiteSpace(lead(j))) last = j++;
        if (j < n && last != kNone) out[starts[last]] = '\n';
        i = j;
      }
      k = 0;
      s = kNone;
      // The loop's step passes over the character after the new line feed without counting it.
    }
  }
  return out;
}

CString HtmlColor(COLORREF cr) {
  return fmt::format("{:02x}{:02x}{:02x}", GetRValue(cr), GetGValue(cr), GetBValue(cr));
}

// Page primitives of the generator that only shape text.

int CGenHTMLTarget::HtmlFontSize(int nPoints) {
  if (nPoints < 8) return 1;
  if (nPoints <= 9) return 2;
  if (nPoints <= 12) return 3;
  if (nPoints <= 18) return 4;
  if (nPoints <= 25) return 5;
  if (nPoints <= 30) return 6;
  return 7;
}

CString CGenHTMLTarget::FormatText(const CString& text, const LOGFONT* pFont, COLORREF cr) {
  const LOGFONT lf = pFont ? *pFont : LOGFONT{};

  CString body;
  body.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    body += text[i];
  }
  const bool bPre = body.find_first_of("\n\t") != CString::npos || body.find("  ") != CString::npos;

  // The face name is stored in Windows-1252; the page gets it as references like any other text.
  std::size_t nFace = 0;
  while (nFace < sizeof lf.lfFaceName && lf.lfFaceName[nFace] != '\0') ++nFace;
  const CString face = Cp1252ToUtf8(std::string_view(lf.lfFaceName, nFace));

  CString out = "<FONT SIZE=" + std::to_string(HtmlFontSize(lf.lfHeight)) + " COLOR=#" + HtmlColor(cr) +
                " FACE='" + face + "'>" + body + "</FONT>";
  if (lf.lfWeight == FW_BOLD) out = "<B>" + out + "</B>";
  if (lf.lfItalic) out = "<I>" + out + "</I>";
  if (lf.lfUnderline) out = "<U>" + out + "</U>";
  if (lf.lfStrikeOut) out = "<S>" + out + "</S>";
  if (bPre) out = "<PRE>" + out + "</PRE>\n";
  return out;
}

CString CGenHTMLTarget::EscapeText(const CString& text) const {
  return HtmlEscape(WrapText(text, Template().GetMaxColumnWidth()));
}

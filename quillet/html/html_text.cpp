#include "quillet/html/html_text.h"

#include <fmt/format.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <unordered_map>
#include <vector>

#include "quillet/html/gen_html_target.h"
#include "quillet/platform/codepage.h"
#include "quillet/template/template.h"

namespace {

enum class EMarkup { Escape, EscapeQuoted, Keep };

// The entity of a markup character when markup is escaped; null for any other byte.
constexpr const char* EntityOf(unsigned char b, EMarkup markup) {
  // A NUL is never written: it shows as the replacement character, in markup and text alike.
  if (b == 0) return "&#65533;";
  if (markup == EMarkup::Keep) return nullptr;
  switch (b) {
    case '\'':
      return markup == EMarkup::EscapeQuoted ? "&#39;" : nullptr;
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

// For each way of converting, the bytes it leaves as they are: ASCII without an entity.
struct SKeptBytes {
  bool bKept[256];
};
constexpr SKeptBytes KeptBytes(EMarkup markup) {
  SKeptBytes kept{};
  for (unsigned b = 0; b < 0x80; ++b)
    kept.bKept[b] = EntityOf(static_cast<unsigned char>(b), markup) == nullptr;
  return kept;
}
constexpr SKeptBytes kKept[] = {KeptBytes(EMarkup::Escape), KeptBytes(EMarkup::EscapeQuoted),
                                KeptBytes(EMarkup::Keep)};

// The one conversion behind HtmlEscape and HtmlRaw, appended to out. Runs of bytes that stay as
// they are go out in one append.
void AppendHtml(CString& out, std::string_view text, EMarkup markup) {
  const bool* const pKept = kKept[static_cast<int>(markup)].bKept;
  std::size_t nKept = 0;  // where the run of unchanged bytes began
  for (std::size_t pos = 0; pos < text.size();) {
    const unsigned char b = static_cast<unsigned char>(text[pos]);
    if (pKept[b]) {
      ++pos;
      continue;
    }
    const char* pEntity = b < 0x80 ? EntityOf(b, markup) : nullptr;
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
}

CString ToHtml(std::string_view text, EMarkup markup) {
  CString out;
  out.reserve(text.size());
  AppendHtml(out, text, markup);
  return out;
}

bool IsWhiteSpace(unsigned char b) { return b < 0x80 && std::isspace(b); }

// True when a text keeps its layout only in <PRE>: it holds a line feed, a tab or two blanks in a
// row. One pass: cell texts are short, and every cell asks.
bool NeedsPre(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' || c == '\t' || (c == ' ' && i + 1 < text.size() && text[i + 1] == ' ')) return true;
  }
  return false;
}

}  // namespace

CString HtmlEscape(std::string_view text) { return ToHtml(text, EMarkup::Escape); }
void AppendHtmlEscaped(CString& out, std::string_view text) { AppendHtml(out, text, EMarkup::Escape); }
CString HtmlAttributeEscape(std::string_view text) { return ToHtml(text, EMarkup::EscapeQuoted); }
CString HtmlRaw(std::string_view text) { return ToHtml(text, EMarkup::Keep); }

bool IsAscii(std::string_view text) {
  // Eight bytes at a time: every page byte is checked, and nearly all of them are markup.
  std::uint64_t nBits = 0;
  std::size_t pos = 0;
  for (; pos + 8 <= text.size(); pos += 8) {
    std::uint64_t nWord;
    std::memcpy(&nWord, text.data() + pos, 8);
    nBits |= nWord;
  }
  for (; pos < text.size(); ++pos) nBits |= static_cast<unsigned char>(text[pos]);
  return (nBits & 0x8080808080808080ull) == 0;
}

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
  static constexpr char kHex[] = "0123456789abcdef";
  const unsigned char parts[] = {GetRValue(cr), GetGValue(cr), GetBValue(cr)};
  CString out(6, '0');
  for (int i = 0; i < 3; ++i) {
    out[static_cast<size_t>(2 * i)] = kHex[parts[i] >> 4];
    out[static_cast<size_t>(2 * i + 1)] = kHex[parts[i] & 0x0F];
  }
  return out;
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

// The markup around a text in one font and colour: made once per font of a report, since every
// cell of a column shares its font.
const CGenHTMLTarget::SFontMarkup& CGenHTMLTarget::FontMarkup(const LOGFONT* pFont, COLORREF cr) {
  const LOGFONT& lf = pFont ? *pFont : LOGFONT{};
  static std::unordered_map<std::string, SFontMarkup> cache;
  std::size_t nFace = 0;
  while (nFace < sizeof lf.lfFaceName && lf.lfFaceName[nFace] != '\0') ++nFace;
  // Only what the markup shows: the size, the four styles, the face and the colour.
  const std::int32_t fields[] = {lf.lfHeight,         lf.lfWeight == FW_BOLD, lf.lfItalic != 0,
                                 lf.lfUnderline != 0, lf.lfStrikeOut != 0,    static_cast<std::int32_t>(cr)};
  std::string key(reinterpret_cast<const char*>(fields), sizeof fields);
  key.append(lf.lfFaceName, nFace);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;

  // The face name is stored in Windows-1252; the page gets it as references like any other text.
  const CString face = Cp1252ToUtf8(std::string_view(lf.lfFaceName, nFace));
  SFontMarkup markup;
  if (lf.lfStrikeOut) markup.open += "<S>";
  if (lf.lfUnderline) markup.open += "<U>";
  if (lf.lfItalic) markup.open += "<I>";
  if (lf.lfWeight == FW_BOLD) markup.open += "<B>";
  markup.open += "<FONT SIZE=" + std::to_string(CGenHTMLTarget::HtmlFontSize(lf.lfHeight)) + " COLOR=#" +
                 HtmlColor(cr) + " FACE='" + HtmlAttributeEscape(face) + "'>";
  markup.close = "</FONT>";
  if (lf.lfWeight == FW_BOLD) markup.close += "</B>";
  if (lf.lfItalic) markup.close += "</I>";
  if (lf.lfUnderline) markup.close += "</U>";
  if (lf.lfStrikeOut) markup.close += "</S>";
  return cache.emplace(std::move(key), std::move(markup)).first->second;
}

CString CGenHTMLTarget::FormatText(const CString& text, const LOGFONT* pFont, COLORREF cr) {
  CString out;
  AppendFormatted(out, text, FontMarkup(pFont, cr));
  return out;
}

void CGenHTMLTarget::AppendFormatted(CString& out, std::string_view text, const SFontMarkup& markup,
                                     bool bEscape) {
  // Escaping neither makes nor removes line feeds, tabs, blanks or carriage returns: the text's
  // own decide the <PRE> and the pairs.
  const bool bPre = NeedsPre(text);
  if (bPre) out += "<PRE>";
  out += markup.open;
  const auto append = [&](std::string_view part) {
    if (bEscape)
      AppendHtmlEscaped(out, part);
    else
      out.append(part);
  };
  // CR LF pairs lose their CR (the text-mode page adds it again).
  for (std::size_t nCr = text.find('\r'); nCr != std::string_view::npos; nCr = text.find('\r')) {
    const bool bPair = nCr + 1 < text.size() && text[nCr + 1] == '\n';
    append(text.substr(0, bPair ? nCr : nCr + 1));
    text.remove_prefix(nCr + 1);
  }
  append(text);
  out += markup.close;
  if (bPre) out += "</PRE>\n";
}

CString CGenHTMLTarget::EscapeText(const CString& text) const {
  CString out;
  AppendEscapedText(out, text);
  return out;
}

void CGenHTMLTarget::AppendEscapedText(CString& out, std::string_view text) const {
  // A text no longer in bytes than a line is no longer in characters either: nothing to wrap.
  const int nWidth = Template().GetMaxColumnWidth();
  if (nWidth < 1 || text.size() <= static_cast<std::size_t>(nWidth))
    AppendHtmlEscaped(out, text);
  else
    AppendHtmlEscaped(out, WrapText(text, nWidth));
}

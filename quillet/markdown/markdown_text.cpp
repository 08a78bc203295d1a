#include "quillet/markdown/markdown_text.h"

#include <cctype>
#include <cstring>

namespace {

bool IsAsciiAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

bool StartsWithNoCase(std::string_view text, std::size_t nAt, std::string_view word) {
  if (text.size() - nAt < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[nAt + i])) != word[i]) return false;
  return true;
}

// The characters that open or close inline markup wherever they stand: code spans, emphasis and
// strikethrough, links and images, raw HTML and autolinks, entities, math, headings' closing
// sequences, table cells (a paragraph line with pipes followed by a delimiter row would become a
// table), and the backslash itself.
bool OpensMarkup(char c) { return c != '\0' && std::strchr("\\`*[]<>#&~$|", c) != nullptr; }

// Escapes one line (no line breaks in it) into out.
void AppendLine(std::string_view line, CString& out) {
  std::size_t nStart = 0;
  while (nStart < line.size() && (line[nStart] == ' ' || line[nStart] == '\t')) ++nStart;
  line.remove_prefix(nStart);
  // What opens a block only at the start of a line: a list item ("-", "+", "1." or "1)"), a setext
  // underline ("=" or "-"). The other block openers (# > ` ~ < and blanks) are escaped anyway or
  // dropped above.
  std::size_t nBlockMark = std::string_view::npos;
  if (!line.empty() && (line[0] == '-' || line[0] == '+' || line[0] == '=')) {
    nBlockMark = 0;
  } else {
    std::size_t nDigits = 0;
    while (nDigits < line.size() && std::isdigit(static_cast<unsigned char>(line[nDigits]))) ++nDigits;
    if (nDigits > 0 && nDigits < line.size() && (line[nDigits] == '.' || line[nDigits] == ')'))
      nBlockMark = nDigits;
  }
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) {
      out += ' ';
      continue;
    }
    const bool bBefore = i > 0 && IsAsciiAlnum(line[i - 1]);
    const bool bAfter = i + 1 < line.size() && IsAsciiAlnum(line[i + 1]);
    // An underscore inside a word opens no emphasis: identifiers keep their look.
    const bool bEscape = i == nBlockMark || OpensMarkup(c) || (c == '_' && !(bBefore && bAfter)) ||
                         // The address forms that renderers link by themselves.
                         (c == ':' && line.substr(i).starts_with("://")) ||
                         (c == '.' && i >= 3 && StartsWithNoCase(line, i - 3, "www") &&
                          (i == 3 || !IsAsciiAlnum(line[i - 4])));
    if (bEscape) out += '\\';
    out += c;
  }
}

CString Escape(std::string_view text, bool bCell) {
  CString out;
  out.reserve(text.size() + 8);
  bool bFirst = true;
  while (true) {
    const std::size_t nEnd = text.find('\n');
    std::string_view line = text.substr(0, nEnd);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!bFirst) out += bCell ? "<br>" : " ";
    AppendLine(line, out);
    bFirst = false;
    if (nEnd == std::string_view::npos) break;
    text.remove_prefix(nEnd + 1);
  }
  // Trailing blanks would make a hard break or vanish; they carry nothing.
  while (!out.empty() && out.back() == ' ' && (out.size() < 2 || out[out.size() - 2] != '\\')) out.pop_back();
  return out;
}

}  // namespace

CString MarkdownText(std::string_view text) { return Escape(text, false); }

CString MarkdownCell(std::string_view text) { return Escape(text, true); }

CString MarkdownFileLink(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  CString out;
  for (const char c : path) {
    const auto u = static_cast<unsigned char>(c);
    if (IsAsciiAlnum(c) || std::strchr("-._~/", c)) {
      out += c;
    } else {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 0xF];
    }
  }
  return out;
}

CString HeadingSlug(std::string_view text) {
  CString slug;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80 || IsAsciiAlnum(c) || c == '-' || c == '_')
      slug += static_cast<char>(std::tolower(u));
    else if (c == ' ')
      slug += '-';
  }
  return slug;
}

CString CHeadingAnchors::Add(std::string_view text) {
  const CString slug = HeadingSlug(text);
  int& nUsed = m_used[slug];
  const CString anchor = nUsed == 0 ? slug : slug + "-" + std::to_string(nUsed);
  ++nUsed;
  return anchor;
}

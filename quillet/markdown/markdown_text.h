// Text as it goes into a GitHub-flavoured Markdown page. Every text is escaped where it stands, so
// that no text of the model or the template can open a link, an image, raw HTML, a code block, a
// list, a heading or emphasis: it always reads as the text it is.
#pragma once

#include <map>
#include <string_view>

#include "quillet/win_types.h"

// One line of running text (a heading, a paragraph line, a list item): the characters that open
// markup are escaped with a backslash, and so is what only opens markup at the start of a line
// (a list marker, a number and a full stop, a setext underline); leading blanks are dropped, and
// line breaks and control characters become blanks.
CString MarkdownText(std::string_view text);
// The text of a table cell: as MarkdownText, with each line break written as "<br>", the one piece
// of raw HTML the pages contain.
CString MarkdownCell(std::string_view text);
// A link target naming a file beside the page (or under it): every byte other than letters,
// digits and - . _ ~ / is percent-encoded.
CString MarkdownFileLink(std::string_view path);

// The anchors of a page's headings as GitHub forms them: the heading's text in lower case, without
// punctuation other than - and _, blanks as -, and a second heading of the same text "-1", a third
// "-2" and so on. Each heading of a page passes through Add once, in page order.
class CHeadingAnchors {
 public:
  // The anchor of the next heading, whose text (unescaped) is strText.
  CString Add(std::string_view text);

 private:
  std::map<CString, int> m_used;
};
// The anchor of a heading text before any repeat is counted.
CString HeadingSlug(std::string_view text);

// Text as it goes into a Markdown page: the escaping of running text and of table cells, link
// targets, and the anchors GitHub gives headings.
#include "quillet/markdown/markdown_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct EscapeCase {
  const char* name;
  std::string text;
  // What MarkdownText gives for text; the case name is printed when a check fails.
  std::string asText;  // MarkdownText
  std::string asCell;  // MarkdownCell
};

// What opens markup is escaped wherever it stands; what opens a block only at a line's start;
// identifiers keep their underscores; every line break of a cell is "<br>".
TEST(MarkdownText, EscapesWhatOpensMarkup) {
  // The two functions differ only on line breaks: text joins lines with a blank, while a cell
  // keeps them as "<br>". Leading blanks are dropped rather than escaped, so "    four blanks"
  // cannot become indented code.
  const EscapeCase cases[] = {
      {"plain", "customer orders", "customer orders", "customer orders"},
      {"pipe", "a|b", "a\\|b", "a\\|b"},
      {"backslash", "C:\\data", "C:\\\\data", "C:\\\\data"},
      {"code span", "`rm -rf`", "\\`rm -rf\\`", "\\`rm -rf\\`"},
      {"emphasis", "*all* of it", "\\*all\\* of it", "\\*all\\* of it"},
      {"underscore inside a word", "order_line_id", "order_line_id", "order_line_id"},
      {"underscore at a word's edge", "_x_ and __init__", "\\_x\\_ and \\_\\_init\\_\\_",
       "\\_x\\_ and \\_\\_init\\_\\_"},
      {"link", "[see](http://evil)", "\\[see\\](http\\://evil)", "\\[see\\](http\\://evil)"},
      {"image", "![x](y.png)", "!\\[x\\](y.png)", "!\\[x\\](y.png)"},
      {"raw html", "<script>alert(1)</script>", "\\<script\\>alert(1)\\</script\\>",
       "\\<script\\>alert(1)\\</script\\>"},
      {"autolink", "<http://a.b>", "\\<http\\://a.b\\>", "\\<http\\://a.b\\>"},
      {"bare address", "go to www.example.com or https://x.y", "go to www\\.example.com or https\\://x.y",
       "go to www\\.example.com or https\\://x.y"},
      {"entity", "&amp; &copy;", "\\&amp; \\&copy;", "\\&amp; \\&copy;"},
      {"strikethrough and math", "~~old~~ $x$", "\\~\\~old\\~\\~ \\$x\\$", "\\~\\~old\\~\\~ \\$x\\$"},
      {"heading mark", "# not a heading", "\\# not a heading", "\\# not a heading"},
      {"number and full stop", "1. first", "1\\. first", "1\\. first"},
      {"number and parenthesis", "12) twelfth", "12\\) twelfth", "12\\) twelfth"},
      {"number inside", "version 1. two", "version 1. two", "version 1. two"},
      {"list marks", "- a", "\\- a", "\\- a"},
      {"plus", "+ b", "\\+ b", "\\+ b"},
      {"setext underline", "===", "\\===", "\\==="},
      {"quote", "> quoted", "\\> quoted", "\\> quoted"},
      {"code fence", "```sql", "\\`\\`\\`sql", "\\`\\`\\`sql"},
      {"tilde fence", "~~~", "\\~\\~\\~", "\\~\\~\\~"},
      {"indented code", "    four blanks", "four blanks", "four blanks"},
      {"line breaks", "one\n- two\r\n3. three", "one \\- two 3\\. three", "one<br>\\- two<br>3\\. three"},
      {"control characters", std::string("a\tb\0c", 5), "a b c", "a b c"},
      {"trailing blanks", "end   ", "end", "end"},
      {"utf-8 stays", "caf\xc3\xa9 \xe2\x80\x94 \xe6\x97\xa5", "caf\xc3\xa9 \xe2\x80\x94 \xe6\x97\xa5",
       "caf\xc3\xa9 \xe2\x80\x94 \xe6\x97\xa5"},
  };
  // Each case is checked against both functions, so a rule added to one alone shows up here.
  for (const EscapeCase& c : cases) {
    EXPECT_EQ(MarkdownText(c.text), c.asText) << c.name;
    EXPECT_EQ(MarkdownCell(c.text), c.asCell) << c.name;
  }
}

TEST(MarkdownText, FileLinks) {
  EXPECT_EQ(MarkdownFileLink("1Tables.md"), "1Tables.md");
  // Blanks and parentheses are percent-encoded (space %20, "(" %28, ")" %29), while the slash and
  // the full stop stay, so the link still reaches the subfolder.
  EXPECT_EQ(MarkdownFileLink("images/diagram-1 (a).jpeg"), "images/diagram-1%20%28a%29.jpeg");
  // Each byte of a multi-byte UTF-8 character is encoded on its own in upper-case hex. The "]" is
  // encoded too, since it would close the link text.
  EXPECT_EQ(MarkdownFileLink("caf\xc3\xa9]"), "caf%C3%A9%5D");
}

// GitHub's rule: lower case, punctuation other than - and _ dropped, blanks as -, repeats
// numbered from 1.
TEST(MarkdownText, HeadingAnchors) {
  // The object remembers every anchor it has handed out, so a repeated heading gets a numbered
  // suffix.
  CHeadingAnchors anchors;
  // Trace: lower case gives columns(s) of "customers" columns; dropping the parentheses and quotes
  // and turning blanks into "-" gives columnss-of-customers-columns.
  EXPECT_EQ(anchors.Add("Columns(s) of \"customers\" Columns"), "columnss-of-customers-columns");
  EXPECT_EQ(anchors.Add("Columns(s) of \"customers\" Columns"), "columnss-of-customers-columns-1");
  EXPECT_EQ(anchors.Add("Columns(s) of \"customers\" Columns"), "columnss-of-customers-columns-2");
  // The full stop is dropped and the blank becomes "-".
  EXPECT_EQ(anchors.Add("1. Tables"), "1-tables");
  EXPECT_EQ(anchors.Add("order_line-ID"), "order_line-id");
  // The non-ASCII letter's bytes pass through unchanged; "<" and ">" are dropped, leaving one
  // blank, which becomes "-".
  EXPECT_EQ(anchors.Add("Caf\xc3\xa9 <b>"), "caf\xc3\xa9-b");
}

}  // namespace

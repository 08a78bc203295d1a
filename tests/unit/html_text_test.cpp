// Text on HTML pages: escaping and the ASCII form of other characters, the wrapping of long cell
// texts, font markup and font sizes.
#include "quillet/html/html_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

#include "quillet/html/gen_html_target.h"
#include "quillet/template/preferences.h"
#include "quillet/template/template.h"

namespace {

// HtmlEscape and HtmlRaw both turn every non-ASCII character into one decimal numeric reference,
// and malformed bytes and NUL into reference 65533. Only HtmlEscape also replaces &, <, > and the
// double quote, so the single quote passes through both. An existing entity such as &amp; is never
// recognised; its & is escaped again.
TEST(HtmlText, EscapeAndRaw) {
  struct Case {
    const char* name;
    std::string text, escaped, raw;
  } cases[] = {
      {"markup characters", "a & <b> \"q\" 'x'", "a &amp; &lt;b&gt; &quot;q&quot; 'x'", "a & <b> \"q\" 'x'"},
      {"an entity is escaped again", "&amp;", "&amp;amp;", "&amp;"},
      {"two-byte character", "caf\xc3\xa9", "caf&#233;", "caf&#233;"},
      {"four-byte character", "\xf0\x9f\x98\x80!", "&#128512;!", "&#128512;!"},
      {"malformed UTF-8",
       "a\xff"
       "b",
       "a&#65533;b", "a&#65533;b"},
      {"line ends stay", "a\r\nb\tc", "a\r\nb\tc", "a\r\nb\tc"},
      {"a NUL is the replacement character", std::string("a\0<", 3), "a&#65533;&lt;", "a&#65533;<"},
      {"references and entities side by side", "\xc3\xa9<\xc3\xa9>&x", "&#233;&lt;&#233;&gt;&amp;x",
       "&#233;<&#233;>&x"},
      {"empty", "", "", ""},
  };
  // Both functions run on the same input, so each case's three strings show exactly what escaping
  // adds beyond the ASCII conversion.
  for (const Case& c : cases) {
    EXPECT_EQ(HtmlEscape(c.text), c.escaped) << c.name;
    EXPECT_EQ(HtmlRaw(c.text), c.raw) << c.name;
  }
}

// WrapText counts characters, not bytes, and a width of zero or below turns wrapping off. Traced
// with width 5 on "ab cd ef ghi": the line fills at d, so the blank after ab becomes the break. On
// the new line c is not counted, so "cd ef" fills at the blank after f, which breaks before ghi. A
// word longer than the width is never split.
TEST(HtmlText, WrapText) {
  struct Case {
    int width;
    std::string text, expected;
  } cases[] = {
      // Each time a line fills, its last blank becomes the line feed.
      {10, "aaaa bbbb cccc dddd eeee ffff", "aaaa bbbb\ncccc dddd\neeee ffff"},
      // A long word stays whole; the blank after it breaks.
      {10, "abcdefghijklmnop xy", "abcdefghijklmnop\nxy"},
      // ... unless nothing but white space follows it.
      {10, "abcdefghijklmnop", "abcdefghijklmnop"},
      {10, "abcdefghijklmnop   ", "abcdefghijklmnop   "},
      // Exactly the width, and no wrapping at all.
      {10, "0123456789", "0123456789"},
      {0, "aaaa bbbb cccc dddd eeee ffff", "aaaa bbbb cccc dddd eeee ffff"},
      {-3, "aaaa bbbb cccc dddd eeee ffff", "aaaa bbbb cccc dddd eeee ffff"},
      // A line feed of the text starts a new line.
      {10, "aaaa\nbbbb cccc dddd", "aaaa\nbbbb cccc\ndddd"},
      // The character after an inserted line feed is not counted on the new line.
      {5, "ab cd ef ghi", "ab\ncd ef\nghi"},
      {1, "a b", "a\nb"},
      // Columns are characters, not bytes.
      {5, "\xc3\xa9\xc3\xa9 \xc3\xa9\xc3\xa9", "\xc3\xa9\xc3\xa9 \xc3\xa9\xc3\xa9"},
      {5, "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9 \xc3\xa9",
       "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\n\xc3\xa9"},
  };
  // The text is printed inside quotes so that trailing blanks in a failing case can be seen.
  for (const Case& c : cases)
    EXPECT_EQ(WrapText(c.text, c.width), c.expected) << c.width << " \"" << c.text << "\"";
}

// EscapeText wraps at the document's column width, counting the characters as typed, and then
// escapes.
TEST(HtmlText, EscapeTextWrapsAtTheDocumentWidthThenEscapes) {
  // EscapeText reads its width from the template's document format, so preferences and the
  // template singleton are reset and one document is added before the generator is built. Clear at
  // the end leaves the singleton empty for later tests.
  CQLTPreferences::Instance().SetDefaults();
  CQLTTemplate& tmpl = CQLTTemplate::Instance();
  tmpl.Clear();
  tmpl.SetFileName("T", "qlt");
  tmpl.AddDocument();
  // Item 0 is the document that AddDocument just created, and its format carries the maximum
  // column width.
  dynamic_cast<CQLTDocFormat*>(tmpl.GetItem(0)->GetFormat())->SetMaxColumnWidth(10);
  CGenHTMLTarget gen(new CGenData("T"), SRunContext::Current(nullptr));
  // Wrapping comes before escaping. "<aaa> bbbb" is ten typed characters, so the blank after <aaa>
  // becomes the break. Counting the escaped form, which is four characters longer, would break
  // earlier.
  EXPECT_EQ(gen.EscapeText("<aaa> bbbb cccc"), "&lt;aaa&gt;\nbbbb cccc");
  EXPECT_EQ(gen.EscapeText("a \"b\""), "a &quot;b&quot;");
  tmpl.Clear();
}

// Only height, weight and face are set. snprintf cuts the face to fit lfFaceName and always ends
// it with a NUL.
LOGFONT Font(const char* face, int points, int weight = FW_NORMAL) {
  LOGFONT lf;
  lf.lfHeight = points;
  lf.lfWeight = weight;
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", face);
  return lf;
}

// FormatText puts the text in a FONT tag with the size from HtmlFontSize, the colour as #rrggbb
// and an escaped face. The style tags nest with B innermost, then I, U and S. The text itself is
// not escaped. CR LF becomes LF, and a tab, two blanks or a line feed wraps the result in PRE with
// a trailing newline. A null font gives size 1 and an empty face.
TEST(HtmlText, FormatText) {
  const COLORREF red = RGB(255, 0, 0);
  LOGFONT styled = Font("Arial", 10, FW_BOLD);
  styled.lfItalic = styled.lfUnderline = styled.lfStrikeOut = 1;
  LOGFONT italic = Font("Arial", 10);
  italic.lfItalic = 1;
  const LOGFONT arial = Font("Arial", 10), semibold = Font("Arial", 10, 600),
                bold = Font("Arial", 10, FW_BOLD);
  const LOGFONT cafe = Font("Caf\xe9", 12);  // face names are Windows-1252
  const LOGFONT hostile = Font("x'><script>alert(1)</script>", 12), marks = Font("\"A&B\"", 12);

  struct Case {
    const char* name;
    std::string text;
    const LOGFONT* font;
    COLORREF color;
    std::string expected;
  } cases[] = {
      {"plain", "Hi", &arial, red, "<FONT SIZE=3 COLOR=#ff0000 FACE='Arial'>Hi</FONT>"},
      {"colour is red, green, blue", "x", &arial, RGB(0x12, 0x34, 0xab),
       "<FONT SIZE=3 COLOR=#1234ab FACE='Arial'>x</FONT>"},
      {"weight 600 is not bold", "x", &semibold, 0, "<FONT SIZE=3 COLOR=#000000 FACE='Arial'>x</FONT>"},
      {"bold", "x", &bold, 0, "<B><FONT SIZE=3 COLOR=#000000 FACE='Arial'>x</FONT></B>"},
      {"italic alone", "x", &italic, 0, "<I><FONT SIZE=3 COLOR=#000000 FACE='Arial'>x</FONT></I>"},
      {"every style, strike-out outermost", "x", &styled, 0,
       "<S><U><I><B><FONT SIZE=3 COLOR=#000000 FACE='Arial'>x</FONT></B></I></U></S>"},
      {"CR LF becomes LF, in PRE", "a\r\nb", &arial, 0,
       "<PRE><FONT SIZE=3 COLOR=#000000 FACE='Arial'>a\nb</FONT></PRE>\n"},
      {"a tab asks for PRE", "a\tb", &arial, 0,
       "<PRE><FONT SIZE=3 COLOR=#000000 FACE='Arial'>a\tb</FONT></PRE>\n"},
      {"two blanks ask for PRE", "a  b", &arial, 0,
       "<PRE><FONT SIZE=3 COLOR=#000000 FACE='Arial'>a  b</FONT></PRE>\n"},
      {"a lone CR stays and asks for nothing", "a\rb", &arial, 0,
       "<FONT SIZE=3 COLOR=#000000 FACE='Arial'>a\rb</FONT>"},
      {"not escaped here", "<i>", &arial, 0, "<FONT SIZE=3 COLOR=#000000 FACE='Arial'><i></FONT>"},
      {"face name from Windows-1252", "x", &cafe, 0, "<FONT SIZE=3 COLOR=#000000 FACE='Caf&#233;'>x</FONT>"},
      {"a face cannot end its attribute", "x", &hostile, 0,
       "<FONT SIZE=3 COLOR=#000000 FACE='x&#39;&gt;&lt;script&gt;alert(1)&lt;/script&gt;'>x</FONT>"},
      {"markup characters of a face", "x", &marks, 0,
       "<FONT SIZE=3 COLOR=#000000 FACE='&quot;A&amp;B&quot;'>x</FONT>"},
      {"no font", "x", nullptr, 0, "<FONT SIZE=1 COLOR=#000000 FACE=''>x</FONT>"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CGenHTMLTarget::FormatText(c.text, c.font, c.color), c.expected) << c.name;
}

// Each pair sits on a boundary. Heights up to 7 map to 1, 8–9 to 2, 10–12 to 3, 13–18 to 4, 19–25
// to 5, 26–30 to 6 and 31 upward to 7. Zero and negative heights map to 1.
TEST(HtmlText, HtmlFontSize) {
  const std::pair<int, int> cases[] = {{-12, 1}, {0, 1},  {7, 1},  {8, 2},  {9, 2},
                                       {10, 3},  {12, 3}, {13, 4}, {18, 4}, {19, 5},
                                       {25, 5},  {26, 6}, {30, 6}, {31, 7}, {40, 7}};
  for (const auto& [points, size] : cases) EXPECT_EQ(CGenHTMLTarget::HtmlFontSize(points), size) << points;
}

}  // namespace

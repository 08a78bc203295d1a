// Textflows: both layout paths break lines alike, a text continues across boxes whole and in
// order, and blind fits only measure.
#include <gtest/gtest.h>

#include <sstream>

#include "quillet/pdf/pdflib.h"
#include "quillet/pdf/text_layout.h"
#include "tests/pdf/pdf_tools.h"
#include "tests/unit/temp_folder.h"

namespace {

using pdfbinding::FontStore;
using pdfbinding::Line;
using pdfbinding::TextEngine;
using pdfbinding::TextStyle;

std::string Lines(std::string_view text, const std::vector<Line>& lines) {
  std::string out;
  for (const Line& line : lines)
    out += "[" + std::string(text.substr(line.start, line.end - line.start)) + "|" +
           std::to_string(line.next) + "]";
  return out;
}

// Where both paths apply they must make the same lines: the fast path is only a shortcut.
TEST(TextflowTest, FastPathBreaksLinesLikePango) {
  FontStore fonts;
  TextEngine engine(fonts);
  std::string reason;
  struct Face {
    const char* name;
    double size;
  } faces[] = {{"Times New Roman", 10}, {"Arial Bold", 9}, {"Courier New Italic", 12}, {"DejaVu Sans", 7.5}};
  const char* texts[] = {
      "customer_id",
      "The customer who placed the order",
      "A long identifier_without_any_blank_in_it_at_all that must break inside",
      "VARCHAR(40) NOT NULL DEFAULT 'none'",
      "e-mail address, fax/phone; see http://example.org/a/b?c=d",
      "two  blanks   three    four",
      "trailing blanks   ",
      "first line\nsecond line\r\nthird\rfourth",
      "empty\n\nparagraph\n",
      "Ονομασία πελάτη και διεύθυνση αποστολής",
      "Наименование клиента и адрес доставки",
      "Mixed Ελληνικά and Кириллица words 12,345.67 €",
      "x",
      "W",
      "1234567890 1234567890 1234567890",
      "(parenthesised) [bracketed] {braced} \"quoted\" 'single'",
  };
  double widths[] = {0, 5, 20, 46, 58, 100, 160, 464};
  int compared = 0;
  for (const Face& face : faces) {
    int handle = fonts.Load(face.name, reason);
    ASSERT_GT(handle, 0) << face.name << ": " << reason;
    TextStyle style;
    style.face = handle;
    style.size = face.size;
    style.font = fonts.Sized(handle, face.size);
    for (const char* text : texts)
      for (double width : widths) {
        SCOPED_TRACE(std::string(face.name) + " / " + text + " / " + std::to_string(width));
        std::vector<Line> fast, slow;
        ASSERT_TRUE(engine.LayFast(text, style, width, fast));
        engine.LayPango(text, style, width, slow);
        EXPECT_EQ(Lines(text, fast), Lines(text, slow));
        ++compared;
      }
  }
  EXPECT_EQ(compared, 4 * 16 * 8);
}

TEST(TextflowTest, TextNeedingShapingOrFallbackTakesPango) {
  FontStore fonts;
  TextEngine engine(fonts);
  std::string reason;
  TextStyle style;
  style.face = fonts.Load("Times New Roman", reason);
  style.size = 10;
  style.font = fonts.Sized(style.face, 10);
  std::vector<Line> lines;
  for (const char* text :
       {"tab\there", "combining e\u0301", "\u05e9\u05dc\u05d5\u05dd", "\u4e2d\u6587", "soft\u00adhyphen"})
    EXPECT_FALSE(engine.LayFast(text, style, 100, lines)) << text;
  EXPECT_TRUE(engine.LayFast("plain text", style, 100, lines));
}

class TextflowDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pdftest::HaveReaders()) GTEST_SKIP() << "qpdf and poppler-utils are not installed";
  }
  TempFolder m_folder;
};

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

// A text fitted into three boxes on three pages comes out whole, in order, nothing repeated; the
// first fits report a full box, the last the end of the text. Once through the fast path, once
// through pango (Armenian words, which the face lacks and pango's fallback supplies).
TEST_F(TextflowDocumentTest, TextContinuesAcrossBoxesWholeAndInOrder) {
  for (std::string stem : {"word", "\u0562\u0561\u057c"}) {
    std::string text;
    for (int i = 1; i <= 45; ++i) text += (i > 1 ? " " : "") + stem + std::to_string(i);
    std::string path = m_folder / (stem == "word" ? "fast.pdf" : "pango.pdf");
    PDFlib pdf;
    ASSERT_EQ(pdf.begin_document(path, ""), 1);
    int flow =
        pdf.create_textflow(text, "fontname={Times New Roman} encoding=auto fontsize=10 textformat=utf8");
    std::vector<std::string> results;
    for (int box = 0; box < 3; ++box) {
      pdf.begin_page_ext(595, 842, "");
      // Blind fits measure without moving on.
      EXPECT_EQ(pdf.fit_textflow(flow, 72, 700, 200, 760, "blind=true"), box < 2 ? "_boxfull" : "_stop");
      results.push_back(pdf.fit_textflow(flow, 72, 700, 200, 760, "blind=false"));
      EXPECT_GE(pdf.info_textflow(flow, "boxlinecount"), 1);
      pdf.end_page_ext("");
    }
    pdf.delete_textflow(flow);
    pdf.end_document("");
    EXPECT_EQ(results, (std::vector<std::string>{"_boxfull", "_boxfull", "_stop"}));
    std::string all;
    for (int page = 1; page <= 3; ++page) {
      std::string shown = pdftest::PageText(path, page);
      EXPECT_FALSE(Words(shown).empty()) << "page " << page;
      all += shown + " ";
    }
    EXPECT_EQ(Words(all), Words(text));
  }
}

// Long texts go on page after page until every character is placed, each page continuing where
// the last stopped: an unbroken word of 524,289 characters (broken between characters, through
// the fast path), thousands of short lines (fast path) and lines that need pango. Blind fits in
// between, at the box's width or another one, change nothing of what is drawn.
TEST_F(TextflowDocumentTest, LongTextsComeOutWhole) {
  struct Case {
    const char* name;
    std::string text;
  };
  std::vector<Case> cases;
  cases.push_back({"word", std::string(524289, 'x')});
  std::string lines, armenian;
  for (int i = 1; i <= 3000; ++i) lines += "line" + std::to_string(i) + " of many\n";
  for (int i = 1; i <= 300; ++i)
    armenian += "\u0562\u0561\u057c" + std::to_string(i) + " \u0562\u0561\u057c\n";
  cases.push_back({"lines", lines});
  cases.push_back({"pango", armenian});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = m_folder / (std::string(c.name) + ".pdf");
    PDFlib pdf;
    ASSERT_EQ(pdf.begin_document(path, ""), 1);
    const int flow =
        pdf.create_textflow(c.text, "fontname={Times New Roman} encoding=auto fontsize=10 textformat=utf8");
    EXPECT_EQ(pdf.fit_textflow(flow, 72, 700, 523, 770, "blind=true"), "_boxfull");
    int pages = 0;
    for (std::string result = "_boxfull"; result == "_boxfull" && pages < 1000; ++pages) {
      pdf.begin_page_ext(595, 842, "");
      if (pages % 3 == 1) pdf.fit_textflow(flow, 72, 72, 300, 770, "blind=true");
      if (pages % 3 == 2) pdf.fit_textflow(flow, 72, 500, 523, 770, "blind=true");
      result = pdf.fit_textflow(flow, 72, 72, 523, 770, "blind=false");
      pdf.end_page_ext("");
    }
    pdf.delete_textflow(flow);
    pdf.end_document("");
    ASSERT_GT(pages, 1);
    ASSERT_LT(pages, 1000);
    std::string all;
    for (int page = 1; page <= pages; ++page) all += pdftest::PageText(path, page) + "\n";
    if (c.text.find(' ') == std::string::npos) {
      std::string shown;
      for (char ch : all)
        if (ch != '\n' && ch != '\f' && ch != ' ') shown += ch;
      EXPECT_EQ(shown.size(), c.text.size());
      EXPECT_TRUE(shown == c.text);
    } else {
      EXPECT_EQ(Words(all), Words(c.text));
    }
  }
}

// Row measuring as the tables do it: a box grows one line step at a time until the text fits,
// and the line count follows.
TEST(TextflowTest, BoxGrowsUntilTheTextFits) {
  PDFlib pdf;
  int flow = pdf.create_textflow("one two three four five six seven eight nine ten",
                                 "fontname={Arial} encoding=auto fontsize=10");
  int height = 10;
  while (pdf.fit_textflow(flow, 0, 0, 60, height, "blind=true") == "_boxfull") height += 10;
  int lines = static_cast<int>(pdf.info_textflow(flow, "boxlinecount"));
  EXPECT_GE(lines, 3);
  EXPECT_EQ(height, lines * 10);
  EXPECT_EQ(pdf.fit_textflow(flow, 0, 0, 60, height - 10, "blind=true"), "_boxfull");
  EXPECT_EQ(pdf.info_textflow(flow, "boxlinecount"), lines - 1);
  // An empty text is done at once.
  int empty = pdf.create_textflow("", "fontname={Arial} encoding=auto fontsize=10");
  EXPECT_EQ(pdf.fit_textflow(empty, 0, 0, 60, 1, "blind=true"), "_stop");
  EXPECT_EQ(pdf.info_textflow(empty, "boxlinecount"), 0);
  // Drawing needs a page.
  EXPECT_THROW(pdf.fit_textflow(flow, 0, 0, 60, 100, "blind=false"), PDFlib::Exception);
}

TEST(TextflowTest, StringWidthAddsTheAdvances) {
  PDFlib pdf;
  int font = pdf.load_font("Courier New", "auto", "fontwarning=false");
  ASSERT_GT(font, 0);
  // A monospaced face: 0.6 em per character.
  EXPECT_NEAR(pdf.stringwidth("abcde", font, 10), 30.0, 0.01);
  EXPECT_NEAR(pdf.stringwidth("αβγδε", font, 10), 30.0, 0.01);
  EXPECT_DOUBLE_EQ(pdf.stringwidth("", font, 10), 0);
}

}  // namespace

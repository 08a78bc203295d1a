// The layout of PDF tables read back from the file: a row taller than the room left split
// across pages with nothing lost or repeated, a table too wide for one band written in bands,
// header and footer fonts capped at 20 points, fonts that fall back, and the page sizes.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "quillet/template/template.h"
#include "tests/unit/pdf_report_fixture.h"

namespace pdfreport {
namespace {

using PdfLayout = PdfReportTest;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The words beginning with prefix, page after page, in reading order.
std::vector<std::string> WordsStartingWith(const std::string& pdf, const std::string& prefix) {
  std::vector<std::string> found;
  for (int p = 1; p <= pdftest::PageCount(pdf); ++p)
    for (const std::string& w : Split(pdftest::PageText(pdf, p)))
      if (w.rfind(prefix, 0) == 0) found.push_back(w);
  return found;
}

TEST_F(PdfLayout, ARowTallerThanTheRoomLeftGoesOnOverPages) {
  fake::ObjectType& table = AddType(100, "Table", {Leaf(101, "Name"), Leaf(102, "Comment")});
  std::string comment;
  std::vector<std::string> words;
  for (int w = 0; w < 3000; ++w) {
    char word[8];
    std::snprintf(word, sizeof word, "w%04d", w);
    words.push_back(word);
    comment += std::string(word) + " ";
  }
  for (int i = 0; i < 20; ++i)
    table.objects.push_back(Object({{101, "Before " + std::to_string(i)}, {102, "short"}}));
  table.objects.push_back(Object({{101, "Long"}, {102, comment}}));
  table.objects.push_back(Object({{101, "After"}, {102, "the row below"}}));
  AddSection(100, "Tables", {{101}, {102}});
  ASSERT_TRUE(Run());
  const std::string pdf = Report();
  ExpectSoundFile(pdf);

  // Every word once, in order, over at least three pages; the row below comes after the last.
  EXPECT_EQ(WordsStartingWith(pdf, "w"), words);
  const int nPages = pdftest::PageCount(pdf);
  std::vector<int> pagesWithWords;
  for (int p = 1; p <= nPages; ++p)
    for (const std::string& w : Split(pdftest::PageText(pdf, p)))
      if (w.size() == 5 && w[0] == 'w') {
        pagesWithWords.push_back(p);
        break;
      }
  ASSERT_GE(pagesWithWords.size(), 3u);
  EXPECT_NE(pdftest::PageText(pdf, pagesWithWords[0]).find("Long"), std::string::npos);
  const std::string last = pdftest::PageText(pdf, pagesWithWords.back());
  EXPECT_LT(last.find("w2999"), last.find("After"));

  // The rest of the text goes on in a cell of its own at the left of the next page, and no
  // text runs into the footer.
  for (std::size_t i = 1; i < pagesWithWords.size(); ++i) {
    const std::vector<Word> page = PageWords(pdf, pagesWithWords[i]);
    auto first =
        std::find_if(page.begin(), page.end(), [](const Word& w) { return w.text.rfind("w", 0) == 0; });
    ASSERT_NE(first, page.end());
    EXPECT_NEAR(first->xMin, 85, 2) << "page " << pagesWithWords[i];
    for (const Word& w : page)
      if (w.text.rfind("w", 0) == 0) {
        EXPECT_LT(w.yMax, 842 - 61) << w.text;
      }
  }
}

// Nothing of a long text is left out: a heading of 5,000 characters wraps in its heading row like
// a value, and a value that is one unbroken word of 524,289 characters goes on over the pages it
// needs, broken between characters.
TEST_F(PdfLayout, LongHeadingsAndWordsComeOutWhole) {
  std::string heading;
  std::vector<std::string> headingWords;
  for (int w = 1000; heading.size() < 5000; ++w) {
    headingWords.push_back("h" + std::to_string(w));
    heading += headingWords.back() + " ";
  }
  const std::string word(524289, 'x');
  fake::ObjectType& table = AddType(100, "Table", {Leaf(101, "Name"), Leaf(102, heading)});
  table.objects = {Object({{101, "Long"}, {102, word}}), Object({{101, "After"}, {102, "short"}})};
  AddSection(100, "Tables", {{101}, {102}});
  ASSERT_TRUE(Run());
  const std::string pdf = Report();
  ExpectSoundFile(pdf);
  EXPECT_EQ(WordsStartingWith(pdf, "h"), headingWords);
  std::size_t nShown = 0;
  for (const std::string& w : WordsStartingWith(pdf, "x"))
    nShown += w.find_first_not_of('x') == std::string::npos ? w.size() : 0;
  EXPECT_EQ(nShown, word.size());
  // The second band's next row follows the word on the last page before the index.
  EXPECT_NE(pdftest::PageText(pdf, pdftest::PageCount(pdf) - 1).find("short"), std::string::npos);
}

// A text that no page can hold (its font is taller than a page's room) fails the run with the
// reason rather than be left out.
TEST_F(PdfLayout, ATextTooTallForAnyPageFailsTheRun) {
  fake::ObjectType& table = AddType(100, "Table", {Leaf(101, "Name")});
  table.objects = {Object({{101, "Giant"}})};
  AddSection(100, "Tables", {{101}});
  CQueryNode* pRoot = CQLTTemplate::Instance().GetItem(1)->GetTree()->GetRoot();
  dynamic_cast<CQLTColFormat*>(pRoot->GetChild(0)->m_info.m_pFormat)->m_pCellFont->lfHeight = 1000;
  CString strFailure;
  EXPECT_FALSE(Run(nullptr, [&](CGenPDFTarget& generator) { strFailure = generator.FailureReason(); }));
  EXPECT_NE(strFailure.find("a text in a font of 1000 points is taller than the room on a page"),
            CString::npos)
      << strFailure;
}

// A table title that begins a page sits in its 464-point bar as one on the same page does: a
// centred title is centred on the bar (x = 304) on every page.
TEST_F(PdfLayout, ATableTitleAfterAPageBreakStaysInItsBar) {
  fake::ObjectType& table =
      AddType(100, "Table", {Leaf(101, "Name"), Nested(110, "Columns", {Leaf(111, "Column Name")})});
  for (int t = 0; t < 60; ++t) {
    fake::Object object = Object({{101, "t" + std::to_string(t)}});
    object.values[110] = fake::Value{false, "", {Object({{111, "c" + std::to_string(t)}})}};
    table.objects.push_back(object);
  }
  AddSection(100, "Tables", {{101}, {110, 111}});
  CQueryNode* pRoot = CQLTTemplate::Instance().GetItem(1)->GetTree()->GetRoot();
  // Centred, and tall enough that a title rather than a row begins some of the pages.
  auto* pFormat = dynamic_cast<CQLTTabFormat*>(pRoot->GetChild(1)->m_info.m_pFormat);
  pFormat->m_nAlign = QLT_ALIGN_CENTER;
  pFormat->m_pFont->lfHeight = 30;
  ASSERT_TRUE(Run());
  const std::string pdf = Report();
  int nFirstOnPage = 0, nTitles = 0;
  for (int p = 2; p < pdftest::PageCount(pdf); ++p) {
    const std::vector<Word> words = PageWords(pdf, p);
    bool bFirst = true;
    for (const Word& title : words) {
      if (title.text != "Columns(s)") continue;
      double dLeft = title.xMin, dRight = title.xMax;
      int nWords = 0;
      for (const Word& w : words)
        if (std::abs(w.yMin - title.yMin) < 0.5) {
          dLeft = std::min(dLeft, w.xMin);
          dRight = std::max(dRight, w.xMax);
          ++nWords;
        }
      // A contents line has its page number as a fifth word.
      if (nWords != 4) continue;
      EXPECT_NEAR((dLeft + dRight) / 2, 72 + 464 / 2, 1.5) << "page " << p << (bFirst ? ", first title" : "");
      // Below the page's header only.
      nFirstOnPage += bFirst && title.yMin < 60 ? 1 : 0;
      bFirst = false;
      ++nTitles;
    }
  }
  EXPECT_EQ(nTitles, 60);
  EXPECT_GE(nFirstOnPage, 2);
}

TEST_F(PdfLayout, ATableTooWideForThePageIsWrittenInBands) {
  std::vector<fake::Property> columns;
  std::vector<std::vector<std::int32_t>> paths;
  for (int c = 0; c < 10; ++c) {
    columns.push_back(Leaf(101 + c, "Heading h" + std::to_string(c) + " with a rather long title"));
    paths.push_back({101 + c});
  }
  fake::ObjectType& table = AddType(100, "Table", columns);
  for (int r = 0; r < 3; ++r) {
    std::map<std::int32_t, std::string> values;
    for (int c = 0; c < 10; ++c) values[101 + c] = "r" + std::to_string(r) + "c" + std::to_string(c);
    table.objects.push_back(Object(values));
  }
  AddSection(100, "Tables", paths);
  ASSERT_TRUE(Run());
  const std::string pdf = Report();
  ExpectSoundFile(pdf);

  const std::vector<Word> page = PageWords(pdf, 3);
  auto find = [&](const std::string& text, int nth = 0) {
    for (const Word& w : page)
      if (w.text == text && nth-- == 0) return w;
    ADD_FAILURE() << text << " is not on the page";
    return Word{};
  };
  // Each heading once, every value once; a band's rows come before the next band's headings, and
  // no cell reaches beyond the band's 464 points from x = 72.
  int nBands = 0;
  double nBandTop = 0;
  for (int c = 0; c < 10; ++c) {
    const Word number = find("h" + std::to_string(c));
    const Word value = find("r2c" + std::to_string(c));
    EXPECT_GT(value.yMin, number.yMin) << c;
    EXPECT_LT(value.xMax, 72 + 464) << c;
    if (number.yMin > nBandTop + 1) {
      ++nBands;
      nBandTop = number.yMin;
      if (c > 0) {
        EXPECT_GT(number.yMin, find("r2c" + std::to_string(c - 1)).yMin) << "band at column " << c;
      }
    }
  }
  EXPECT_GE(nBands, 2);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 10; ++c)
      EXPECT_EQ(WordsStartingWith(pdf, "r" + std::to_string(r) + "c" + std::to_string(c)).size(), 1u);
}

TEST_F(PdfLayout, HeaderAndFooterFontsAreCappedAt20Points) {
  fake::ObjectType& table = AddType(100, "Table", {Leaf(101, "Name")});
  table.objects = {Object({{101, "One"}})};
  AddSection(100, "Tables", {{101}});
  Doc().m_strHeader = "Capped header";
  Doc().m_strFooter = "Capped footer";
  Doc().m_pHeaderFont->lfHeight = 30;
  Doc().m_pFooterFont->lfHeight = 25;
  Doc().m_pTitleFont->lfHeight = 36;
  ::setenv("TARN_PDFLIB_TRACE_PATH", m_folder.path().c_str(), 1);
  const BOOL bOk = Run();
  ::unsetenv("TARN_PDFLIB_TRACE_PATH");
  ASSERT_TRUE(bOk);
  ExpectSoundFile(Report());

  // The trace shows every text with its options: the header and footer at 20, the title not capped.
  const std::string trace = ReadFile(m_folder / "pdflib_trace.trace");
  ASSERT_FALSE(trace.empty());
  auto sizeOf = [&](const std::string& text) {
    const std::size_t at = trace.find("create_textflow(\"" + text + "\"");
    if (at == std::string::npos) return std::string("none");
    const std::size_t size = trace.find("fontsize=", at);
    return trace.substr(size + 9, trace.find(' ', size) - size - 9);
  };
  EXPECT_EQ(sizeOf("Capped header"), "20");
  EXPECT_EQ(sizeOf("Capped footer"), "20");
  EXPECT_EQ(sizeOf("Page 1 of 4"), "20");
  EXPECT_EQ(sizeOf(Doc().m_strTitle), "36");
  // The records keep their sizes.
  EXPECT_EQ(Doc().m_pHeaderFont->lfHeight, 30);
  EXPECT_EQ(Doc().m_pFooterFont->lfHeight, 25);
  // Drawn at 20 points: the header's words are no taller than a 20-point line.
  for (const Word& w : PageWords(Report(), 3))
    if (w.text == "Capped") {
      EXPECT_LT(w.yMax - w.yMin, 25) << w.yMin;
    }
}

TEST_F(PdfLayout, FacesFallBackToThePlainFaceAndThenTheDocumentsFace) {
  fake::ObjectType& table = AddType(100, "Table", {Leaf(101, "Name"), Leaf(102, "Comment")});
  table.objects = {Object({{101, "One"}, {102, "Two"}})};
  AddSection(100, "Tables", {{101}, {102}});
  CQueryNode* pRoot = CQLTTemplate::Instance().GetItem(1)->GetTree()->GetRoot();
  auto font = [&](int k) {
    return dynamic_cast<CQLTColFormat*>(pRoot->GetChild(k)->m_info.m_pFormat)->m_pCellFont.get();
  };
  // DejaVu Math TeX Gyre has no italic face; no face has the other name.
  std::snprintf(font(0)->lfFaceName, LF_FACESIZE, "DejaVu Math TeX Gyre");
  font(0)->lfItalic = 1;
  font(0)->lfHeight = 0;
  std::snprintf(font(1)->lfFaceName, LF_FACESIZE, "No Such Face");
  ASSERT_TRUE(Run());
  ExpectSoundFile(Report());
  std::vector<std::string> names;
  for (const pdftest::FontRow& row : pdftest::Fonts(Report()))
    names.push_back(row.name.substr(row.name.find('+') + 1));
  EXPECT_NE(std::find(names.begin(), names.end(), "DejaVuMathTeXGyre-Regular"), names.end())
      << ::testing::PrintToString(names);
  for (const std::string& name : names) EXPECT_EQ(name.find("Such"), std::string::npos) << name;
  EXPECT_EQ(font(0)->lfHeight, 0);
}

TEST_F(PdfLayout, PagesTakeTheirSizeFromTheTable) {
  fake::ObjectType& table = AddType(100, "Table", {Leaf(101, "Name")});
  table.objects = {Object({{101, "One"}})};
  AddSection(100, "Tables", {{101}});
  struct Case {
    int index;
    const char* size;
  } cases[] = {{4, "595 x 842 pts (A4)"},
               {7, "612 x 792 pts (letter)"},
               {9, "1224 x 792 pts"},
               {0, "2380 x 3368 pts"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    Doc().m_nPageSize = c.index;
    ASSERT_TRUE(Run());
    ExpectSoundFile(Report());
    EXPECT_EQ(pdftest::InfoField(Report(), "Page size").rfind(c.size, 0), 0u)
        << pdftest::InfoField(Report(), "Page size");
  }

  // An index outside the table gives pages of 0 by 0 points, which the writer refuses: the run
  // fails with the writer's message and the last report stays as it was.
  const std::string before = ReadFile(Report());
  Doc().m_nPageSize = 11;
  m_pUI->messages.clear();
  EXPECT_FALSE(Run());
  ASSERT_EQ(m_pUI->messages.size(), 1u);
  EXPECT_EQ(m_pUI->messages[0].strText.rfind("Exception occurred in PDFlib: 2200, begin_page_ext, ", 0), 0u)
      << m_pUI->messages[0].strText;
  EXPECT_EQ(ReadFile(Report()), before);
}

}  // namespace
}  // namespace pdfreport

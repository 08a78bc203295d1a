// A PDF report read back as a reader sees it: pages and their labels, the outline, the contents
// with their page numbers, the index with its letters and page lists, every link landing on the
// page its text names, and names in Greek and Cyrillic shown as they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/unit/pdf_report_fixture.h"

namespace pdfreport {
namespace {

class PdfReport : public PdfReportTest {
 protected:
  // Tables with a comment and nested columns (tabular), depots with an address (hierarchical).
  void MakeModel() {
    fake::ObjectType& table =
        AddType(100, "Table",
                {Leaf(101, "Name"), Leaf(102, "Comment"),
                 Nested(110, "Columns", {Leaf(111, "Column Name"), Leaf(112, "Data Type")})});
    auto withColumns = [](fake::Object object, std::vector<std::pair<std::string, std::string>> columns) {
      fake::Value nested{false, "", {}};
      for (const auto& [name, type] : columns) nested.nested.push_back(Object({{111, name}, {112, type}}));
      object.values[110] = nested;
      return object;
    };
    table.objects = {
        withColumns(Object({{101, "Αθηνά"}, {102, "A Greek name"}}), {{"id", "INTEGER"}, {"alpha", "TEXT"}}),
        withColumns(Object({{101, "Белка"}, {102, "<b>not markup</b> & more"}}), {{"id", "INTEGER"}}),
        withColumns(Object({{101, "Renée"}, {102, "<unknown>"}}), {}),
    };
    AddSection(100, "Tables", {{101}, {102}, {110, 111}, {110, 112}});

    fake::ObjectType& depot = AddType(200, "Depot", {Leaf(201, "Name"), Leaf(202, "Address")});
    depot.objects = {Object({{201, "Dépôt du Nord"}, {202, "Carrer de la Fàbrica 12"}}),
                     Object({{201, "South Yard"}, {202, "Harbour Road"}})};
    AddSection(200, "Depots", {{201}, {202}}, QLT_LAYOUT_HIERARCHICAL);
    Doc().m_strHeader = "Quillet %Year";
    Doc().m_strFooter = "Handbook";
    Doc().m_strTitle = "Τίτλος: Отчёт";
  }
};

TEST_F(PdfReport, PagesOutlineContentsIndexAndLinks) {
  MakeModel();
  ASSERT_TRUE(Run()) << ::testing::PrintToString(m_pUI->messages.size());
  const std::string pdf = Report();
  ExpectSoundFile(pdf);

  // Title, contents, the two sections, the index.
  ASSERT_EQ(pdftest::PageCount(pdf), 5);
  ExpectPageLabels(pdf, 1);
  EXPECT_NE(pdftest::PageText(pdf, 1).find("Τίτλος: Отчёт"), std::string::npos);
  EXPECT_NE(pdftest::PageText(pdf, 3).find("Quillet 2023"), std::string::npos);  // the header's macro

  const pdftest::Navigation nav = pdftest::ReadNavigation(pdf);
  struct Entry {
    std::string title;
    int page, depth;
  };
  const std::vector<Entry> outline = {{"1. Tables", 3, 0},
                                      {"Table Table", 3, 1},
                                      {"Columns(s) of \"Αθηνά\" Columns", 3, 1},
                                      {"Columns(s) of \"Белка\" Columns", 3, 1},
                                      {"Columns(s) of \"Renée\" Columns", 3, 1},
                                      {"2. Depots", 4, 0},
                                      {"Dépôt du Nord Depot", 4, 1},
                                      {"South Yard Depot", 4, 1},
                                      {"Index", 5, 0}};
  ASSERT_EQ(nav.outline.size(), outline.size());
  for (std::size_t i = 0; i < outline.size(); ++i) {
    EXPECT_EQ(nav.outline[i].title, outline[i].title);
    EXPECT_EQ(nav.outline[i].page, outline[i].page) << outline[i].title;
    EXPECT_EQ(nav.outline[i].depth, outline[i].depth) << outline[i].title;
  }

  // The contents list every bookmark with the page it leads to, the index's line without one.
  const std::vector<std::string> contents = Split(pdftest::PageText(pdf, 2));
  const std::string text = LayoutText(pdf, 2);
  for (const Entry& entry : outline) {
    const std::string line = entry.title == "Index" ? "Index" : entry.title;
    const std::size_t at = text.find(line);
    ASSERT_NE(at, std::string::npos) << entry.title;
    const std::string rest = text.substr(at + line.size(), text.find('\n', at) - at - line.size());
    if (entry.title == "Index")
      EXPECT_EQ(Split(rest).size(), 0u) << rest;
    else
      EXPECT_EQ(Split(rest), std::vector<std::string>{std::to_string(entry.page)}) << entry.title;
  }

  // The index: letters in the root collation's order, each term with its pages.
  const std::vector<std::string> index = Split(LayoutText(pdf, 5));
  const std::vector<std::string> expected = {
      "Quillet", "2023", "Index", "A", "alpha", "3",     "D", "Dépôt",    "du",     "Nord",
      "4",       "I",    "id",    "3", "R",     "Renée", "3", "S",        "South",  "Yard",
      "4",       "Α",    "Αθηνά", "3", "Б",     "Белка", "3", "Handbook", "Index-1"};
  EXPECT_EQ(index, expected);
  // A letter's heading has a blank line above it: the last term of one letter and the first of
  // the next are three lines apart.
  const std::vector<Word> words = PageWords(pdf, 5);
  auto top = [&](const std::string& word) {
    for (const Word& w : words)
      if (w.text == word) return w.yMin;
    ADD_FAILURE() << word << " is not on the index page";
    return 0.0;
  };
  EXPECT_NEAR(top("Dépôt") - top("alpha"), 3 * 12, 0.5);
  EXPECT_NEAR(top("Белка") - top("Αθηνά"), 3 * 12, 0.5);

  // Every contents line and every index number.
  EXPECT_EQ(ExpectLinksLandRight(pdf, 1), static_cast<int>(outline.size()) + 7);

  // Model text is shown as it is: markup stays text, "<unknown>" reads UNKNOWN.
  const std::string tables = pdftest::PageText(pdf, 3);
  for (const char* shown : {"Αθηνά", "Белка", "Renée", "<b>not markup</b> & more", "UNKNOWN", "Column Name"})
    EXPECT_NE(tables.find(shown), std::string::npos) << shown;

  EXPECT_EQ(pdftest::InfoField(pdf, "Title"), "Τίτλος: Отчёт");
  EXPECT_EQ(pdftest::InfoField(pdf, "CreationDate").substr(0, 10), "Tue Nov 14");
}

// A contents list longer than a page: its pages go in at 2, 3, ...; every number printed in the
// contents and the index includes them, and every link still lands on the page it names. A term
// on many pages lists each page once, wrapping its numbers onto further lines.
TEST_F(PdfReport, ContentsOverSeveralPagesShiftEveryNumber) {
  fake::ObjectType& depot =
      AddType(200, "Depot", {Leaf(201, "Name"), Leaf(202, "Owner Name"), Leaf(203, "Comment")});
  std::string comment;
  for (int w = 0; w < 90; ++w) comment += "word" + std::to_string(w) + " ";
  for (int i = 0; i < 160; ++i)
    depot.objects.push_back(
        Object({{201, "Depot " + std::to_string(1000 + i)}, {202, "Ribera"}, {203, comment}}));
  AddSection(200, "Depots", {{201}, {202}, {203}}, QLT_LAYOUT_HIERARCHICAL);
  ASSERT_TRUE(Run());
  const std::string pdf = Report();
  ExpectSoundFile(pdf);

  // 162 contents lines at 12 points: three pages.
  const int nPages = pdftest::PageCount(pdf);
  EXPECT_NE(pdftest::PageText(pdf, 2).find("Table Of Contents"), std::string::npos);
  for (int p : {3, 4}) EXPECT_NE(pdftest::PageText(pdf, p).find("Depot 1"), std::string::npos) << p;
  EXPECT_NE(pdftest::PageText(pdf, 5).find("Depots"), std::string::npos);  // the section's first page
  int nIndexPages = 0;
  for (int p = nPages; pdftest::PageText(pdf, p).find("Index-") != std::string::npos; --p) ++nIndexPages;
  ASSERT_GT(nIndexPages, 1);
  ExpectPageLabels(pdf, nIndexPages);
  EXPECT_EQ(ExpectLinksLandRight(pdf, 3), 162 + 160 + (nPages - nIndexPages - 4));

  // "Ribera" is on every page of the section, listed once per page, over several lines.
  std::string index;
  for (int p = nPages - nIndexPages + 1; p <= nPages; ++p) index += LayoutText(pdf, p);
  const std::size_t at = index.find("Ribera");
  ASSERT_NE(at, std::string::npos);
  std::vector<std::string> numbers;
  std::vector<std::string> lines;
  for (std::size_t line = at; line < index.size();) {
    const std::size_t end = index.find('\n', line);
    lines.push_back(index.substr(line, end - line));
    line = end + 1;
    if (line >= index.size() || Split(index.substr(line, index.find('\n', line) - line)).empty()) break;
  }
  ASSERT_GT(lines.size(), 1u);
  for (const std::string& line : lines)
    for (const std::string& word : Split(line))
      if (word != "Ribera") numbers.push_back(word.back() == ',' ? word.substr(0, word.size() - 1) : word);
  std::vector<std::string> pages;
  for (int p = 5; p <= nPages - nIndexPages; ++p) pages.push_back(std::to_string(p));
  EXPECT_EQ(numbers, pages);
}

// Without the contents item of the template there are neither contents nor index; with the
// index turned off there are contents without an index.
TEST_F(PdfReport, ContentsAndIndexFollowTheTemplateAndTheConfiguration) {
  fake::ObjectType& depot = AddType(200, "Depot", {Leaf(201, "Name")});
  depot.objects = {Object({{201, "North"}})};
  AddSection(200, "Depots", {{201}});

  ASSERT_TRUE(Run([](CGenPDFTarget& generator) { generator.m_bIndex = false; }));
  std::string pdf = Report();
  ExpectSoundFile(pdf);
  ASSERT_EQ(pdftest::PageCount(pdf), 3);
  EXPECT_NE(pdftest::PageText(pdf, 2).find("Table Of Contents"), std::string::npos);
  EXPECT_EQ(pdftest::PageText(pdf, 3).find("Index"), std::string::npos);
  ExpectPageLabels(pdf, 0);

  const ID_OBJECTLong toc(QLT_ID_TOC), root(QLT_ID_DOC_ROOT);
  QLTPath path{const_cast<ID_OBJECTLong*>(&toc), const_cast<ID_OBJECTLong*>(&root)};
  CQLTTemplate::Instance().GetItem(0)->RemovePath(path);
  ASSERT_FALSE(CQLTTemplate::Instance().HasTableOfContents());
  ASSERT_TRUE(Run());
  ASSERT_EQ(pdftest::PageCount(pdf), 2);
  EXPECT_EQ(pdftest::PageText(pdf, 2).find("Table Of Contents"), std::string::npos);
  ExpectPageLabels(pdf, 0);
  EXPECT_EQ(pdftest::ReadNavigation(pdf).outline.size(), 2u);  // the section and its table
}

// The index follows the locale of the environment: Swedish puts Ä after Z, with its own letter.
TEST_F(PdfReport, TheIndexFollowsTheLocale) {
  fake::ObjectType& word = AddType(200, "Word", {Leaf(201, "Name")});
  for (const char* name : {"Zebra", "ärta", "Apple", "apple", "Ähre"})
    word.objects.push_back(Object({{201, name}}));
  AddSection(200, "Words", {{201}});
  struct Case {
    const char* locale;
    std::vector<std::string> index;
  } cases[] = {
      {"C", {"Index", "A", "Ähre", "3", "apple", "3", "Apple", "3", "ärta", "3", "Z", "Zebra", "3"}},
      {"de_DE.UTF-8",
       {"Index", "A", "Ähre", "3", "apple", "3", "Apple", "3", "ärta", "3", "Z", "Zebra", "3"}},
      {"sv_SE.UTF-8",
       {"Index", "A", "apple", "3", "Apple", "3", "Z", "Zebra", "3", "Ä", "Ähre", "3", "ärta", "3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    ::setenv("LC_ALL", c.locale, 1);
    ASSERT_TRUE(Run());
    ExpectSoundFile(Report());
    std::vector<std::string> index = Split(LayoutText(Report(), 4));
    index.pop_back();  // the footer's label
    EXPECT_EQ(index, c.index);
  }
}

// Names of both layouts go into the index, but not those of a table whose title begins with
// "UDP(s)", nested or not, tabular or hierarchical.
TEST_F(PdfReport, UdpTablesGiveNoIndexTerms) {
  fake::ObjectType& word =
      AddType(200, "Word", {Leaf(201, "Name"), Nested(210, "UDP(s)", {Leaf(211, "Name")})});
  fake::Object zebra = Object({{201, "Zebra"}});
  zebra.values[210] = fake::Value{false, "", {Object({{211, "Quagga"}})}};
  word.objects = {zebra};
  fake::ObjectType& udp = AddType(300, "UDP(s) Word", {Leaf(301, "Name")});
  udp.objects = {Object({{301, "Okapi"}})};
  for (const int nLayout : {QLT_LAYOUT_TABULAR, QLT_LAYOUT_HIERARCHICAL}) {
    AddSection(200, "Words", {{201}, {210, 211}}, nLayout);
    AddSection(300, "UDP(s) Words", {{301}}, nLayout);
  }
  ASSERT_TRUE(Run());
  const std::string pdf = Report();
  // Sections on pages 3 to 6 (tabular, then hierarchical), the index on page 7.
  ASSERT_EQ(pdftest::PageCount(pdf), 7);
  for (int nPage = 3; nPage <= 6; ++nPage)
    EXPECT_NE(pdftest::PageText(pdf, nPage).find(nPage % 2 == 1 ? "Quagga" : "Okapi"), std::string::npos)
        << nPage;
  std::vector<std::string> index = Split(LayoutText(pdf, 7));
  index.pop_back();  // the footer's label
  EXPECT_EQ(index, (std::vector<std::string>{"Index", "Z", "Zebra", "3,", "5"}));
}

}  // namespace
}  // namespace pdfreport

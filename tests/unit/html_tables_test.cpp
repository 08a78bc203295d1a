// The tables of the section pages over small record sets made here: column widths, the text of
// cells, link cells and the anchors of linked tables, model text shown as text, and the
// hierarchical rows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "quillet/generate/gen_data.h"
#include "quillet/html/gen_html_target.h"
#include "quillet/template/preferences.h"
#include "quillet/template/template.h"
#include "tests/fake_ui/scripted_ui.h"
#include "tests/unit/test_record_set.h"

namespace fs = std::filesystem;

namespace {

using namespace test_records;

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
  return n;
}

// Each test writes into one page kept in memory; Page() gives what was written, with the line
// ends the text-mode file added taken out again.
class HtmlTables : public ::testing::Test {
 protected:
  void SetUp() override {
    m_previous = SetUIServices(std::unique_ptr<CUIServices>(m_pUI = new CScriptedUIServices));
    CQLTPreferences::Instance().SetDefaults();
    CQLTTemplate& tmpl = CQLTTemplate::Instance();
    tmpl.Clear();
    tmpl.SetFileName("T", "qlt");
    tmpl.AddDocument();
    SRunContext context = SRunContext::Current(nullptr);
    context.pSink = m_sink.get();
    m_gen = std::make_unique<CGenHTMLTarget>(new CGenData("T"), context);
    m_gen->m_strLinkPicture = "link.jpeg";
    ASSERT_TRUE(m_gen->OpenPage("page"));
  }
  void TearDown() override {
    m_gen.reset();
    CQLTTemplate::Instance().Clear();
    SetUIServices(std::move(m_previous));
  }

  std::string Page() {
    m_gen->ClosePage();
    const std::string& bytes = m_sink->Contents("page.htm");
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i)
      if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) text += bytes[i];
    return text;
  }

  std::unique_ptr<COutputSink> m_sink = COutputSink::Memory();
  CScriptedUIServices* m_pUI = nullptr;
  std::unique_ptr<CUIServices> m_previous;
  std::unique_ptr<CGenHTMLTarget> m_gen;
};

// Plain columns share what the 80-wide link columns leave of 800, in integer division; with more
// links than fit, the width is negative and written as it is.
TEST_F(HtmlTables, ColumnWidths) {
  struct Case {
    int plain, links;
    std::string plainWidth;
  } cases[] = {{5, 0, "160"}, {4, 1, "180"}, {3, 0, "266"}, {1, 11, "-80"}};
  for (const Case& c : cases) {
    std::vector<TestRecordSet::Column> columns;
    Node root{"Table", 1, {}};
    for (int i = 0; i < c.plain; ++i) {
      columns.push_back({10 + i, 2});
      root.children.push_back({"P" + std::to_string(i), 10 + i, {}});
    }
    for (int i = 0; i < c.links; ++i) {
      columns.push_back({100 + i, 5});
      root.children.push_back({"L" + std::to_string(i), 100 + i, {{"X", 200 + i, {}}}});
    }
    TestRecordSet rs(columns);
    auto tree = Tree(root);
    ASSERT_TRUE(m_gen->OpenPage("page"));
    m_gen->WriteTabularTable(&rs, tree->GetRoot(), "--**--", "linkTab");
    const std::string page = Page();
    const std::string label = std::to_string(c.plain) + " plain, " + std::to_string(c.links) + " links";
    EXPECT_EQ(Count(page, "WIDTH=" + c.plainWidth + ">"), static_cast<std::size_t>(c.plain)) << label;
    EXPECT_EQ(Count(page, "<TD VALIGN=TOP BGCOLOR=#64B1FF WIDTH=80>"), static_cast<std::size_t>(c.links))
        << label;
  }
}

// The text of a cell by value type, and the default alignment: left for texts, right for the
// other values.
TEST_F(HtmlTables, CellTexts) {
  TestRecordSet rs({{11, 2}, {12, 0}});
  rs.Add({Text("   "), Null()})
      .Add({Text("<unknown>"), Text("42")})
      .Add({Text("<Unknown>"), Text("a&b")})
      .Add({Null(), Text("")});
  auto tree = Tree({"Table", 1, {{"Name", 11, {}}, {"Size", 12, {}}}});
  m_gen->WriteTabularTable(&rs, tree->GetRoot(), "--**--", "linkTab");
  const std::string page = Page();
  const std::string left =
      "<TD ALIGN=LEFT VALIGN=TOP BGCOLOR=#ffffff>\n<FONT SIZE=2 COLOR=#000000 FACE='Times New Roman'>";
  const std::string right =
      "<TD ALIGN=RIGHT VALIGN=TOP BGCOLOR=#ffffff>\n<FONT SIZE=2 COLOR=#000000 FACE='Times New Roman'>";
  const std::string rows[] = {
      left + "&nbsp</FONT></TD>\n" + right + "&nbsp</FONT></TD>\n",
      left + "UNKNOWN</FONT></TD>\n" + right + "42</FONT></TD>\n",
      left + "&lt;Unknown&gt;</FONT></TD>\n" + right + "a&amp;b</FONT></TD>\n",
      left + "&nbsp</FONT></TD>\n" + right + "</FONT></TD>\n",
  };
  for (const std::string& row : rows)
    EXPECT_NE(page.find("<TR>\n" + row + "</TR>\n"), std::string::npos) << row;
  // The header cells follow the same alignment, with the header colours and the width.
  EXPECT_NE(page.find("<TD ALIGN=LEFT VALIGN=TOP BGCOLOR=#64b1ff WIDTH=400>\n<B><FONT SIZE=2 COLOR=#000000 "
                      "FACE='Times New Roman'>Name</FONT></B></TD>\n"),
            std::string::npos);
  EXPECT_NE(page.find("<TD ALIGN=RIGHT VALIGN=TOP BGCOLOR=#64b1ff WIDTH=400>"), std::string::npos);
}

// Link cells lead to the linked tables below the table, each under its own anchor: a null link
// gets the empty link cell and uses no number, deeper tables extend their parent's anchor, and
// each linked table is captioned with its record's key value.
TEST_F(HtmlTables, LinkedTablesAndTheirAnchors) {
  TestRecordSet checks({{31, 2}});
  checks.Add({Text("positive")});
  TestRecordSet columnsA({{21, 2}, {30, 5}});
  columnsA.Add({Text("id"), Link(&checks)}).Add({Text("name"), Null()});
  TestRecordSet columnsB({{21, 2}, {30, 5}});
  columnsB.Add({Text("total"), Null()});
  TestRecordSet rs({{11, 2}, {20, 5}});
  rs.Add({Text("Nothing"), Null()})
      .Add({Text("Customers"), Link(&columnsA)})
      .Add({Text("Orders"), Link(&columnsB)});
  auto tree =
      Tree({"Table",
            1,
            {{"Name", 11, {}}, {"Columns", 20, {{"Column", 21, {}}, {"Checks", 30, {{"Check", 31, {}}}}}}}});

  m_gen->WriteTabularTable(&rs, tree->GetRoot(), "--**--", "linkTab");
  const std::string page = Page();
  const std::string emptyLink =
      "<TD ALIGN=CENTER VALIGN=CENTER>\n<FONT SIZE=1 FACE=Arial></FONT>\n&nbsp</TD>\n";
  EXPECT_EQ(Count(page, emptyLink), 3u);
  // Link cells (#) and anchors ("), in page order.
  std::vector<std::string> order;
  const std::regex anchor(R"([#"]linkTab[0-9]+)");
  for (std::sregex_iterator it(page.begin(), page.end(), anchor), end; it != end; ++it)
    order.push_back(it->str());
  EXPECT_EQ(order, (std::vector<std::string>{"#linkTab0000", "#linkTab0001", "\"linkTab0000",
                                             "#linkTab00000000", "\"linkTab00000000", "\"linkTab0001"}));
  EXPECT_NE(page.find("<A NAME = \"linkTab0000\"></A>\n<TABLE CELLPADING=1 BORDER=2 WIDTH=100%>"),
            std::string::npos);
  EXPECT_NE(page.find(">Columns(s) of \"Customers\" Columns</FONT>"), std::string::npos);
  EXPECT_NE(page.find(">Checks(s) of \"id\" Checks</FONT>"), std::string::npos);
  EXPECT_NE(page.find(">Columns(s) of \"Orders\" Columns</FONT>"), std::string::npos);
  EXPECT_EQ(page.find("Nothing\" "), std::string::npos);
  EXPECT_NE(page.find("<A HREF=#linkTab0000><IMG src=link.jpeg border=0></A>\n"), std::string::npos);
}

// Every text is shown as text wherever it reaches the page: record values, captions of linked
// tables, property names, and the author's names too (which default to the model's names).
TEST_F(HtmlTables, ModelTextCannotBecomeMarkup) {
  TestRecordSet columns({{21, 2}});
  columns.Add({Text("<img src=x onerror=alert(2)>")});
  TestRecordSet rs({{11, 2}, {20, 5}});
  rs.Add({Text("<script>alert(1)</script>"), Link(&columns)});
  auto tree = Tree({"Table", 1, {{"Name", 11, {}}, {"<b>Cols</b>", 20, {{"Column", 21, {}}}}}});
  tree->GetRoot()->GetChild(1)->m_info.m_pFormat->GetName() = "<I>Columns</I>";  // the author's markup

  m_gen->WriteTabularTable(&rs, tree->GetRoot(), "--**--", "linkTab");
  const int nWidth = GetLayoutWidth(&rs);
  m_gen->WriteHierarchicalRows(&rs, tree->GetRoot(), 0, nWidth);
  const std::string page = Page();
  for (const char* raw : {"<script", "<img", "<b>", "<I>"}) EXPECT_EQ(page.find(raw), std::string::npos) << raw;
  EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;</FONT>"), std::string::npos);
  EXPECT_NE(
      page.find("&lt;I&gt;Columns&lt;/I&gt;(s) of \"&lt;script&gt;alert(1)&lt;/script&gt;\" &lt;b&gt;Cols&lt;/b&gt;"),
      std::string::npos);
  EXPECT_NE(page.find("<B><FONT SIZE=2 FACE=Arial>&lt;b&gt;Cols&lt;/b&gt;</FONT></B>"), std::string::npos);
  EXPECT_NE(page.find("&lt;img src=x onerror=alert(2)&gt;"), std::string::npos);
}

// A record set of nothing but links has no table of its own: its title bar, then the nested
// tables.
TEST_F(HtmlTables, OnlyLinks) {
  TestRecordSet columns({{21, 2}});
  columns.Add({Text("id")});
  TestRecordSet rs({{20, 5}});
  rs.Add({Link(&columns)}).Add({Null()});
  auto tree = Tree({"Table", 1, {{"Columns", 20, {{"Column", 21, {}}}}}});
  m_gen->WriteTabularTable(&rs, tree->GetRoot(), "--**--", "linkTab");
  const std::string page = Page();
  EXPECT_EQ(Count(page, "<TABLE CELLPADING=1 BORDER=2 WIDTH=100%>"), 2u);  // both title bars
  EXPECT_EQ(Count(page, "<TABLE CELLPADING=2 BORDER=2 WIDTH=100%>"), 1u);  // the nested table only
  EXPECT_EQ(page.find("linkTab"), std::string::npos);
  EXPECT_NE(page.find(">id</FONT>"), std::string::npos);
}

// Nested rows follow their parent row, one empty cell deeper, each level with its own header row
// (prefixed with its table's name); link columns get empty header cells at the end.
TEST_F(HtmlTables, HierarchicalRows) {
  TestRecordSet columns({{21, 2}, {22, 2}});
  columns.Add({Text("id"), Text("INTEGER")});
  TestRecordSet empty({{21, 2}, {22, 2}});
  TestRecordSet rs({{11, 2}, {20, 5}});
  rs.Add({Text("Customers"), Link(&columns)})
      .Add({Text("Orders"), Null()})
      .Add({Text("Notes"), Link(&empty)});
  auto tree = Tree({"Table", 1, {{"Name", 11, {}}, {"Columns", 20, {{"Column", 21, {}}, {"Type", 22, {}}}}}});
  const int nWidth = GetLayoutWidth(&rs);
  ASSERT_EQ(nWidth, 3);
  m_gen->WriteHierarchicalRows(&rs, tree->GetRoot(), 0, nWidth);
  const std::string page = Page();

  const std::string filler =
      "<TD VALIGN=TOP BGCOLOR=#FFFFFF WIDTH=266>\n<B><FONT SIZE=2 FACE=Arial>&nbsp</FONT></B>\n</TD>\n";
  const std::string indent =
      "<TD VALIGN=CENTER BGCOLOR=#FFFFFF>\n<B><FONT SIZE=2 FACE=Arial>&nbsp</FONT></B>\n</TD>\n";
  auto header = [](const std::string& text) {
    return "<TD ALIGN=LEFT VALIGN=TOP BGCOLOR=#64b1ff WIDTH=266>\n<B><FONT SIZE=2 COLOR=#000000 FACE='Times "
           "New "
           "Roman'>" +
           text + "</FONT></B></TD>\n";
  };
  auto cell = [](const std::string& text) {
    return "<TD ALIGN=LEFT VALIGN=TOP BGCOLOR=#ffffff>\n<FONT SIZE=2 COLOR=#000000 FACE='Times New Roman'>" +
           text + "</FONT></TD>\n";
  };
  const std::string expected =
      "<TABLE CELLPADING=2 BORDER=0 WIDTH=100%>\n"
      "<TR>\n" +
      header("Table Name") + filler +
      "</TR>\n"
      "<TR>\n" +
      cell("Customers") +
      "</TR>\n"
      "<TR>\n" +
      filler + header("Columns Column") + header("Columns Type") +
      "</TR>\n"
      "<TR>\n" +
      indent + cell("id") + cell("INTEGER") +
      "</TR>\n"
      "<TR>\n" +
      cell("Orders") +
      "</TR>\n"
      "<TR>\n" +
      cell("Notes") +
      "</TR>\n"
      "<TR>\n" +
      filler + header("Columns Column") + header("Columns Type") +
      "</TR>\n"
      "</TABLE>\n";
  EXPECT_EQ(page, expected);
}

// Nothing to lay out writes nothing at all.
TEST_F(HtmlTables, HierarchicalRowsOfNoColumns) {
  TestRecordSet rs({});
  rs.Add({});
  auto tree = Tree({"Table", 1, {}});
  m_gen->WriteHierarchicalRows(&rs, tree->GetRoot(), 0, GetLayoutWidth(&rs));
  EXPECT_EQ(Page(), "");
}

}  // namespace

// The title bar's cell by alignment: 3 ("default") is written as left, since a title is text; a
// link column without columns of its own has a column record, whose header font and colours the
// bar takes.
TEST_F(HtmlTables, TitleBarAlignmentsAndLinkColumnBars) {
  struct Case {
    int nAlign;
    const char* start;
  } const cases[] = {{QLT_ALIGN_LEFT, "<TD ALIGN=LEFT VALIGN=TOP BGCOLOR=#"},
                     {QLT_ALIGN_RIGHT, "<TD ALIGN=RIGHT VALIGN=TOP BGCOLOR=#"},
                     {QLT_ALIGN_CENTER, "<TD ALIGN=CENTER VALIGN=TOP BGCOLOR=#"},
                     {QLT_ALIGN_DEFAULT, "<TD ALIGN=LEFT VALIGN=TOP BGCOLOR=#"}};
  for (const Case& c : cases) {
    auto tree = Tree({"Table", 1, {{"Name", 11, {}}}});
    dynamic_cast<CQLTTabFormat*>(tree->GetRoot()->m_info.m_pFormat)->m_nAlign = c.nAlign;
    ASSERT_TRUE(m_gen->OpenPage("page"));
    m_gen->WriteTableTitle(tree->GetRoot(), "--**--");
    const std::string page = Page();
    EXPECT_NE(page.find(std::string("<TR>\n") + c.start), std::string::npos) << c.nAlign << ": " << page;
  }

  // A leaf that is a link column: a column record with its header colours and font.
  auto tree = Tree({"Table", 1, {{"Links", 20, {}}}});
  auto* pCol = dynamic_cast<CQLTColFormat*>(tree->GetRoot()->GetChild(0)->m_info.m_pFormat);
  ASSERT_NE(pCol, nullptr);
  pCol->m_crHeaderBack = RGB(0x12, 0x34, 0x56);
  ASSERT_TRUE(m_gen->OpenPage("page"));
  m_gen->WriteTableTitle(tree->GetRoot()->GetChild(0), "Customers");
  const std::string page = Page();
  EXPECT_NE(page.find("BGCOLOR=#123456>"), std::string::npos) << page;
  EXPECT_EQ(page.find("FACE=''"), std::string::npos) << page;
}

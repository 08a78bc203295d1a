// The RTF tables: a tabular section with a link column and its linked tables, a hierarchical
// section of two levels and a section without records (golden files), the row and cell
// primitives, the width arithmetic, the texts of null and unknown values, escaping in titles and
// captions, and nesting deeper than a report follows.
#include <memory>
#include <vector>

#include "quillet/generate/record_walk.h"
#include "tests/unit/rtf_fixture.h"
#include "tests/unit/test_record_set.h"

namespace rtf_test {
namespace {

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
  return n;
}

// The right edges of the cell definitions, in order.
std::vector<int> CellEdges(const std::string& text) {
  std::vector<int> edges;
  for (std::size_t pos = text.find("\\cellx"); pos != std::string::npos; pos = text.find("\\cellx", pos + 1))
    edges.push_back(std::stoi(text.substr(pos + 6)));
  return edges;
}

// Golden files of the section blocks ----------------------------------------------------------------

// Title bar, level-1 entry, the table (the link column has no cell: three cells of 3000 twips),
// then a linked table per record, captioned with the record's name; the table of a record without
// columns has a header and no rows.
TEST_F(RtfTest, TabularSectionWithLinkedTables) {
  AddTablesSection();
  ExpectGolden(Part([](CGenRTFTarget& t) { EXPECT_TRUE(t.WriteSections()); }), "tabular_linked.rtf");
}

// Two levels: each record's row, then its columns one indentation cell deeper, each level with its
// header row and contents entries; filler cells up to the widest level.
TEST_F(RtfTest, HierarchicalSection) {
  AddTablesSection(QLT_LAYOUT_HIERARCHICAL, "Hierarchy");
  ExpectGolden(Part([](CGenRTFTarget& t) { EXPECT_TRUE(t.WriteSections()); }), "hierarchical.rtf");
}

// A record set without records: the title bar, the header row and the data row definition.
TEST_F(RtfTest, SectionWithoutRecords) {
  AddSection(kEmptyType, {kEmptyName}, "Empty");
  ExpectGolden(Part([](CGenRTFTarget& t) { EXPECT_TRUE(t.WriteSections()); }), "empty_section.rtf");
}

// Primitives ---------------------------------------------------------------------------------------

TEST_F(RtfTest, RowAndCellPrimitives) {
  AddTablesSection();
  struct Case {
    const char* label;
    void (*write)(CGenRTFTarget&);
    std::string expected;
  } const cases[] = {
      {"header row", [](CGenRTFTarget& t) { t.WriteRowDef(true, 15); },
       "\\qc\\trowd\\trgaph70\\trleft-70\\trhdr\\trbrdrt\\brdrs\\brdrw15\n\\trbrdrh\\brdrs\\brdrw15\n"
       "\\trbrdrb\\brdrs\\brdrw15\n\\trbrdrl\\brdrs\\brdrw15\n\\trbrdrr\\brdrs\\brdrw15\n\\trbrdrv\\brdrs\\br"
       "drw15\n"},
      {"data row", [](CGenRTFTarget& t) { t.WriteRowDef(false, 0); },
       "\\trowd\\trgaph70\\trleft-"
       "70\\trbrdrt\\brdrs\\brdrw0\n\\trbrdrh\\brdrs\\brdrw0\n\\trbrdrb\\brdrs\\brdrw0\n"
       "\\trbrdrl\\brdrs\\brdrw0\n\\trbrdrr\\brdrs\\brdrw0\n\\trbrdrv\\brdrs\\brdrw0\n"},
      {"cell", [](CGenRTFTarget& t) { t.WriteCellDef(4500, 3, 15); },
       "\\clbrdrt\\brdrs\\brdrw15\n\\clbrdrb\\brdrs\\brdrw15\n\\clbrdrl\\brdrs\\brdrw15\n\\clbrdrr\\brdrs\\br"
       "drw15\n"
       "\\clcbpat3\\cltxlrtb\\cellx4500"},
      {"empty cell", [](CGenRTFTarget& t) { t.WriteEmptyCell(); },
       "\\pard\\nowidctlpar\\intbl\\adjustright {\\cgrid0 \\cell }\\pard\n"},
      {"row end", [](CGenRTFTarget& t) { t.EndRow(); },
       "\\widctlpar\\intbl\\adjustright {\\cgrid0 \\row }\n"},
      {"text cell, default alignment",
       [](CGenRTFTarget& t) {
         const LOGFONT lf = Font("Arial", 10, 400, 0x22);
         t.WriteCellText(3, &lf, 0, "t", 2);
       },
       "\\pard\\nowidctlpar\\intbl\\adjustright {\\cgrid0\\ql\\f0\\fs20\\cf1 {t}\\cell }\\pard\n"},
      {"number cell, default alignment",
       [](CGenRTFTarget& t) {
         const LOGFONT lf = Font("Arial", 10, 400, 0x22);
         t.WriteCellText(3, &lf, 0, "1", 0);
       },
       "\\pard\\nowidctlpar\\intbl\\adjustright {\\cgrid0\\qr\\f0\\fs20\\cf1 {1}\\cell }\\pard\n"},
      {"number cell, centred",
       [](CGenRTFTarget& t) {
         const LOGFONT lf = Font("Arial", 10, 400, 0x22);
         t.WriteCellText(2, &lf, 0, "1", 4);
       },
       "\\pard\\nowidctlpar\\intbl\\adjustright {\\cgrid0\\qc\\f0\\fs20\\cf1 {1}\\cell }\\pard\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Part(c.write), ToCrLf(c.expected)) << c.label;
}

// Widths ------------------------------------------------------------------------------------------

// Four columns of which one is a link: three cells at 3000, 6000 and 9000 in the header and the data
// definition; the link column has neither header nor data cell.
TEST_F(RtfTest, TabularWidths) {
  AddSection(kTable, {kName, kRows, kComment, kColumns, kColumnName}, "Tables");
  const std::string bytes = Part([this](CGenRTFTarget& t) {
    t.WriteTabularTable(m_sectionSet, SectionRoot(CQLTTemplate::Instance(), 0), nullptr, 2);
  });
  const std::string table = bytes.substr(0, bytes.find("\\pard\\par\r\n"));  // before the linked tables
  EXPECT_EQ(CellEdges(table), (std::vector<int>{9000, 3000, 6000, 9000, 3000, 6000, 9000}));
  EXPECT_EQ(Count(table, "Columns"), 0u) << "no header for the link column";
}

// W = 4 at depth 1: one white indentation cell, the level's cells and white fillers up to position 4,
// every edge a step of 2250.
TEST_F(RtfTest, HierarchicalWidths) {
  AddSection(kTable, {kName, kRows}, "Tables");
  const std::string bytes = Part([this](CGenRTFTarget& t) {
    t.WriteHierarchicalRows(m_sectionSet, SectionRoot(CQLTTemplate::Instance(), 0), 1, 4);
  });
  const std::string header = bytes.substr(0, bytes.find("\\row }"));
  EXPECT_EQ(CellEdges(header), (std::vector<int>{2250, 4500, 6750, 9000}));
  // Indentation and fillers white (colour 4), the header cells in the header colour (6).
  EXPECT_EQ(Count(header, "\\clcbpat4\\cltxlrtb"), 2u);
  EXPECT_EQ(Count(header, "\\clcbpat6\\cltxlrtb"), 2u);
  EXPECT_EQ(Count(header, "\\clbrdrt\\brdrs\\brdrw0\r\n"), 4u);
  // Every data row: the indentation, two values, one filler.
  EXPECT_NE(
      bytes.find("{\\tc\\tcl3\\v Table(s)}\r\n\\pard\\nowidctlpar\\intbl\\adjustright {\\cgrid0 \\cell }"),
      std::string::npos);
  EXPECT_EQ(Count(bytes, "\\row }"), 4u);
}

// Texts of cells ----------------------------------------------------------------------------------------

// Null cells are empty, a text "<unknown>" reads UNKNOWN (the same word with other capitals is a
// text like any other), a blank text is empty, and values are escaped and encoded, in both views.
TEST_F(RtfTest, CellTexts) {
  m_host->model.types[0].objects = {
      MakeObject({{kName, Null()}, {kRows, Null()}, {kComment, Text("   ")}}),
      MakeObject({{kName, Text("<unknown>")}, {kRows, Text("0")}, {kComment, Text("<Unknown>")}}),
      MakeObject({{kName, Text("a\\b{c}")}, {kRows, Text("-1")}, {kComment, Text("é\tΩ")}}),
  };
  AddSection(kTable, {kName, kRows, kComment}, "Tables");
  const std::string cell = "\\pard\\nowidctlpar\\intbl\\adjustright {\\cgrid0";
  const std::string text = cell + "\\ql\\f1\\fs18\\cf1 {";
  const std::string number = cell + "\\qr\\f1\\fs18\\cf1 {";
  const std::string end = "}\\cell }\\pard\r\n";
  const std::string empty = cell + " \\cell }\\pard\r\n";
  // Both views in one document: the rows they share appear twice, the first differs (a tabular row
  // keeps its cells, a hierarchical row writes empty ones).
  const std::string bytes = Part([this](CGenRTFTarget& t) {
    const CQueryNode* pRoot = SectionRoot(CQLTTemplate::Instance(), 0);
    t.WriteTabularTable(m_sectionSet, pRoot, nullptr, 2);
    t.WriteHierarchicalRows(m_sectionSet, pRoot, 0, 3);
  });
  EXPECT_EQ(Count(bytes, text + end + number + end + text + end), 1u) << "tabular: null and blank";
  EXPECT_EQ(Count(bytes, empty + empty + empty), 1u) << "hierarchical: null and blank";
  EXPECT_EQ(Count(bytes, text + "UNKNOWN" + end + number + "0" + end + text + "\\<<Unknown\\>>" + end), 2u);
  EXPECT_EQ(Count(bytes, text + "a\\\\b\\{c\\}" + end + number + "-1" + end + text +
                             "\\u233\\'e9\\tab \\u937?" + end),
            2u);
}

// What the author and the model name is escaped wherever it goes: section, table and column names,
// the captions of linked tables (a record's value) and the contents entries.
TEST_F(RtfTest, NamesAreEscaped) {
  m_host->model.types[0].objects = {
      MakeObject({{kName, Text("{evil}\\par")}, {kColumns, Nested({Column("c", "T")})}})};
  AddSection(kTable, {kName, kColumns, kColumnName}, "Sec\\tion {1}");
  CQueryNode* pRoot = const_cast<CQueryNode*>(SectionRoot(CQLTTemplate::Instance(), 0));
  pRoot->m_info.m_pFormat->GetName() = "Tab}le";
  pRoot->GetChild(0)->m_info.m_pFormat->GetName() = "Na{me";
  pRoot->GetChild(1)->m_info.m_strName = "Col\\umns";
  const std::string bytes = Part([](CGenRTFTarget& t) { EXPECT_TRUE(t.WriteSections()); });
  EXPECT_NE(bytes.find("{Sec\\\\tion \\{1\\}}"), std::string::npos);
  EXPECT_NE(bytes.find("{\\tc\\tcl1\\v 1. 'Sec\\\\tion \\{1\\}' section}"), std::string::npos);
  EXPECT_NE(bytes.find("{\\tc\\tcl2\\v Tab\\}le Table}"), std::string::npos);
  EXPECT_NE(bytes.find("{Na\\{me}"), std::string::npos);
  EXPECT_NE(bytes.find("Columns(s) of \"\\{evil\\}\\\\par\" Col\\\\umns"), std::string::npos);
  EXPECT_EQ(bytes.find("{evil}"), std::string::npos);
}

// Nesting ------------------------------------------------------------------------------------------

using test_records::DeepTree;
using test_records::EndlessRecordSet;

// Both views stop at the nesting limit and record why; the run then fails and writes nothing.
TEST_F(RtfTest, NestingDeeperThanTheLimit) {
  EndlessRecordSet endless;
  auto tree = DeepTree(kMaxNestingDepth + 5);
  const std::string tabular =
      Part([&](CGenRTFTarget& t) { t.WriteTabularTable(&endless, tree->GetRoot(), nullptr, 2); });
  EXPECT_EQ(Count(tabular, "\\trhdr"), 2u * kMaxNestingDepth);  // a title bar and a header each

  auto target = Target();
  ASSERT_TRUE(target->CreateFile());
  target->WriteHierarchicalRows(&endless, tree->GetRoot(), 0, 3);
  target->CloseFile();
  EXPECT_EQ(Count(Written(), "\\trhdr"), static_cast<std::size_t>(kMaxNestingDepth));
  EXPECT_NE(target->FailureReason().find(NestingTooDeepReason()), std::string::npos);
}

}  // namespace
}  // namespace rtf_test

// The TEXT generator: cells and line ends, the flattening of nested record sets with and without
// duplicates, the files it writes (compared byte for byte and read back with Python's csv
// module), and what happens when the file cannot be written or the user cancels.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "quillet/host/model_host.h"
#include "quillet/platform/file_io.h"
#include "quillet/platform/shell.h"
#include "quillet/template/preferences.h"
#include "quillet/template/template.h"
#include "quillet/text/gen_csv_target.h"
#include "quillet/ui/run_progress.h"
#include "tests/fake_host/fake_host.h"
#include "tests/fake_ui/scripted_ui.h"
#include "tests/unit/file_size_limit.h"
#include "tests/unit/temp_folder.h"

namespace fs = std::filesystem;

namespace {

using Rows = std::vector<std::vector<std::string>>;

std::string ReadText(const std::string& path) {
  std::vector<std::uint8_t> bytes = ReadWholeFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// Python's csv module reading a file ------------------------------------------------------------

bool HavePython() { return std::system("python3 -c 'import csv' >/dev/null 2>&1") == 0; }

// The rows printed by csv_read_check.py; nothing when its output is not in that form.
std::optional<Rows> ParseRows(const std::string& out) {
  Rows rows;
  std::size_t pos = 0;
  auto header = [&](char kind, std::size_t& n) {
    std::size_t nl = out.find('\n', pos);
    if (nl == std::string::npos || nl - pos < 3 || out[pos] != kind || out[pos + 1] != ' ') return false;
    n = std::stoul(out.substr(pos + 2, nl - pos - 2));
    pos = nl + 1;
    return true;
  };
  while (pos < out.size()) {
    std::size_t nCells = 0;
    if (!header('R', nCells)) return std::nullopt;
    auto& row = rows.emplace_back();
    for (std::size_t i = 0; i < nCells; ++i) {
      std::size_t nBytes = 0;
      if (!header('C', nBytes) || pos + nBytes + 1 > out.size()) return std::nullopt;
      row.push_back(out.substr(pos, nBytes));
      pos += nBytes + 1;
    }
  }
  return rows;
}

// The rows Python's csv module finds in path, read with the delimiter and qualifier of settings
// (single-character delimiters only: the module knows no others).
std::optional<Rows> ReadBack(const std::string& path, const QLTTextExport& settings) {
  const std::string script = (fs::path(__FILE__).parent_path().parent_path() / "csv_read_check.py").string();
  const std::string qualifier = settings.m_nQualifier == QLT_QUALIFIER_DOUBLE   ? "34"
                                : settings.m_nQualifier == QLT_QUALIFIER_SINGLE ? "39"
                                                                                : "none";
  const std::string command = "python3 '" + script + "' '" + path + "' " +
                              std::to_string(static_cast<unsigned char>(settings.m_strDelimiter.at(0))) +
                              " " + qualifier;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  if (::pclose(pipe) != 0) return std::nullopt;
  return ParseRows(out);
}

// Models of the fake host ------------------------------------------------------------------------

using fake::Property;

fake::Object MakeObject(std::map<std::int32_t, std::string> values,
                        std::map<std::int32_t, std::vector<fake::Object>> nested = {}) {
  fake::Object o;
  for (auto& [id, text] : values) o.values[id] = {false, text, {}};
  for (auto& [id, objects] : nested) o.values[id] = {false, "", objects};
  return o;
}

fake::Model ModelOf(fake::ObjectType table) {
  fake::Model model;
  model.types = {std::move(table)};
  model.categories = {{"Tables", 10, {100}}};
  return model;
}

// Table (100) with Name (101) and Comment (102), one object per pair.
fake::Model ValuesModel(const std::vector<std::pair<std::string, std::string>>& rows) {
  fake::ObjectType table;
  table.name = "Table";
  table.id = 100;
  table.root = {
      "Table",
      100,
      Property::Nested,
      false,
      5,
      {{"Name", 101, Property::Leaf, false, 2, {}}, {"Comment", 102, Property::Leaf, false, 2, {}}}};
  for (const auto& [name, comment] : rows) table.objects.push_back(MakeObject({{101, name}, {102, comment}}));
  return ModelOf(std::move(table));
}

// Table (100): Name (101), Columns (110: Column Name 111, Data Type 112) and Keys (130: Key Name
// 131, Parts 135: Part 136).
//   Customers: three columns, one key with one part.
//   Orders: one column, no keys at all (the Keys block never learns its width: the template's).
//   Notes: two columns, one key without parts (the Parts block takes the template's width).
//   Empty: no columns, no keys (still one line, of empty cells).
fake::Model NestedModel() {
  fake::ObjectType table;
  table.name = "Table";
  table.id = 100;
  table.root = {
      "Table",
      100,
      Property::Nested,
      false,
      5,
      {{"Name", 101, Property::Leaf, false, 2, {}},
       {"Columns",
        110,
        Property::Nested,
        false,
        5,
        {{"Column Name", 111, Property::Leaf, false, 2, {}},
         {"Data Type", 112, Property::Leaf, false, 2, {}}}},
       {"Keys",
        130,
        Property::Nested,
        false,
        5,
        {{"Key Name", 131, Property::Leaf, false, 2, {}},
         {"Parts", 135, Property::Nested, false, 5, {{"Part", 136, Property::Leaf, false, 2, {}}}}}}}};
  auto column = [](const std::string& name, const std::string& type) {
    return MakeObject({{111, name}, {112, type}});
  };
  table.objects = {
      MakeObject({{101, "Customers"}},
                 {{110, {column("id", "INTEGER"), column("name", "TEXT"), column("email", "TEXT")}},
                  {130, {MakeObject({{131, "pk_customers"}}, {{135, {MakeObject({{136, "id"}})}}})}}}),
      MakeObject({{101, "Orders"}}, {{110, {column("id", "INTEGER")}}}),
      MakeObject({{101, "Notes"}}, {{110, {column("id", "INTEGER"), column("body", "TEXT")}},
                                    {130, {MakeObject({{131, "k_notes"}})}}}),
      MakeObject({{101, "Empty"}}),
  };
  return ModelOf(std::move(table));
}

const std::set<std::int32_t> kNestedColumns = {101, 110, 111, 112, 130, 131, 135, 136};

std::string Label(const QLTTextExport& s) {
  return "delimiter kind " + std::to_string(s.m_nDelimiter) + " \"" + s.m_strDelimiter + "\", qualifier " +
         std::to_string(s.m_nQualifier) + (s.m_bDuplicates ? ", duplicates" : ", no duplicates");
}

// Every test starts from a template "Sales" with its document item, writing into a fresh folder,
// with scripted user-interface services.
class CsvTarget : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::ResetCounters();
    fake::CurrentInterface() = nullptr;
    CQLTModelHost::Instance().Connect(&fake::Factory);  // no host: sections get their trees from the test
    CQLTPreferences::Instance().SetDefaults();
    NewTemplate(m_temp.path());
    m_pUI = new CScriptedUIServices;
    m_savedUI = SetUIServices(std::unique_ptr<CUIServices>(m_pUI));
  }
  void TearDown() override {
    SetUIServices(std::move(m_savedUI));
    CQLTTemplate::Instance().Clear();
    CQLTPreferences::Instance().SetDefaults();
  }

  static void NewTemplate(const std::string& folder) {
    CQLTTemplate& tmpl = CQLTTemplate::Instance();
    tmpl.Clear();
    tmpl.SetFileName("Sales", "qlt");
    tmpl.AddDocument();
    tmpl.SetOutputFolder(folder);
  }

  static void SelectIds(CQLTModelObjectProperty* pNode, const std::set<std::int32_t>& ids) {
    for (auto* c = pNode->GetFirstChild(); c; c = pNode->GetNextChild()) {
      if (ids.count(dynamic_cast<ID_OBJECTLong*>(c->GetID())->m_lValue)) c->Select();
      SelectIds(c, ids);
    }
  }

  // A section over the host's Table type with the given properties ticked: its query tree goes to
  // the template, its record set and heading to data.
  static void AddSection(fake::FakeInterface& host, const std::set<std::int32_t>& ids, CGenData& data) {
    fake::FakeID type(100);
    CQLTModelObjectProperty* pMop = host.GetObjectProperties(&type);
    SelectIds(pMop, ids);
    CQLTRecordSet* pRecordSet = host.GetRecordSet(pMop, QLT_OUTPUT_TEXT);
    CQueryTree* pTree = BuildQueryTree(pMop);
    pMop->Release();
    CQLTTemplate& tmpl = CQLTTemplate::Instance();
    const int n = tmpl.AddSection(&type, "Tables");
    tmpl.SetItemTree(n, pTree);
    data.AddRecordSet(pRecordSet);
    data.AddTitle(std::to_string(n) + ". 'Tables' section");
  }

  static void SetExport(const QLTTextExport& settings) {
    auto* pDoc = dynamic_cast<CQLTDocFormat*>(CQLTTemplate::Instance().GetItem(0)->GetFormat());
    ASSERT_NE(pDoc, nullptr);
    pDoc->SetTextExport(settings);
  }

  // Runs the generator over pData (adopted) as a run does, with a progress window.
  static BOOL Generate(CGenData* pData) {
    CQLTRunProgress progress;
    progress.Create();
    progress.SetRange(0, pData->GetCount(), 1);
    CGenCSVTarget target(pData, SRunContext::Current(&progress));
    return target.Generate();
  }

  TempFolder m_temp;
  CScriptedUIServices* m_pUI = nullptr;  // owned by the services slot while installed
  std::unique_ptr<CUIServices> m_savedUI;
};

// Cells and line ends -----------------------------------------------------------------------------

const QLTTextExport kComma(true, QLT_DELIM_COMMA, QLT_QUALIFIER_DOUBLE, ",");
const QLTTextExport kTabSingle(true, QLT_DELIM_TAB, QLT_QUALIFIER_SINGLE, "\t");
const QLTTextExport kCommaNone(true, QLT_DELIM_COMMA, QLT_QUALIFIER_NONE, ",");
const QLTTextExport kBars(true, QLT_DELIM_OTHER, QLT_QUALIFIER_DOUBLE, "||");
const QLTTextExport kEmpty(true, QLT_DELIM_OTHER, QLT_QUALIFIER_DOUBLE, "");

TEST(CsvCells, QuoteField) {
  struct Case {
    QLTTextExport settings;
    std::string value, expected;
  } const cases[] = {
      {kComma, "plain", "plain"},
      {kComma, "", ""},
      {kComma, "say \"hi\"", "\"say \"\"hi\"\"\""},
      {kComma, "\"\"", "\"\"\"\"\"\""},
      {kComma, "two words", "\"two words\""},
      {kComma, "a,b", "\"a,b\""},
      {kComma, "tab\there", "\"tab\there\""},
      {kComma, "line\nfeed", "\"line\nfeed\""},
      {kComma, "cr\rhere", "\"cr\rhere\""},
      {kComma, "it's", "it's"},
      {kTabSingle, "it's", "'it''s'"},
      {kTabSingle, "say \"hi\"", "'say \"hi\"'"},
      {kTabSingle, "a,b", "a,b"},
      {kCommaNone, "two words", "two words"},
      {kCommaNone, "say \"hi\", it's", "say \"hi\", it's"},
      {kBars, "x||y", "\"x||y\""},
      {kBars, "x|y", "x|y"},
      // An empty "Other" delimiter is no reason to enclose a value (read literally it is inside
      // every value, which would enclose them all); qualifiers, blanks and line ends still are.
      {kEmpty, "abc", "abc"},
      {kEmpty, "a b", "\"a b\""},
      // A NUL is the replacement character, as in every output type.
      {kComma, std::string("a\0b", 3),
       "a\xEF\xBF\xBD"
       "b"},
      {kComma, std::string("\0 x", 3), "\"\xEF\xBF\xBD x\""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CGenCSVTarget::QuoteField(c.value, c.settings), c.expected)
        << Label(c.settings) << ", value [" << c.value << "]";
}

TEST(CsvCells, FinishLine) {
  struct Case {
    QLTTextExport settings;
    std::string line, expected;
  } const cases[] = {
      {kBars, "a||b||", "a||b\n"},
      {kBars, "a|", "a|\n"},  // no trailing delimiter: only the line end is added
      {kTabSingle, "a\tb\t", "a\tb\n"},
      {kTabSingle, "a\r\nb\t", "a\r\nb\n"},  // a text file keeps carriage returns
      // A header without cells (no selected column is in the model any more) still ends its line:
      // without the line end the next line would be glued to it.
      {kTabSingle, "", "\n"},
      {kEmpty, "ab", "ab\n"},
      {kComma, "a,b,", "a,b\r\n"},
      {kComma, "\"x\r\ny\",b\r,", "\"x\ny\",b\r\n"},  // CSV: every CR goes, the LF in a value stays
      {kComma, "", "\r\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CGenCSVTarget::FinishLine(c.line, c.settings), c.expected)
        << Label(c.settings) << ", line [" << c.line << "]";
}

// Whole files -----------------------------------------------------------------------------------

// Awkward values through every delimiter kind and qualifier: the exact bytes on disk, and what a
// csv reader makes of them where it can read the delimiter.
TEST_F(CsvTarget, WritesEachDelimiterAndQualifier) {
  fake::FakeInterface host(ValuesModel({{"say \"hi\"", "plain"},
                                        {"it's here", "a,b"},
                                        {"tab\there", "line\nfeed"},
                                        {"carriage\rreturn", "über"},
                                        {"", "x||y"}}));
  const QLTTextExport kSpace(true, QLT_DELIM_SPACE, QLT_QUALIFIER_DOUBLE, " ");
  struct Case {
    QLTTextExport settings;
    std::string file, expected;
    std::optional<Rows> rows;  // what Python's csv module reads back
  } const cases[] = {
      {kComma, "Sales.csv",
       "\"Table Name\",\"Table Comment\"\r\n"
       "\"say \"\"hi\"\"\",plain\r\n"
       "\"it's here\",\"a,b\"\r\n"
       "\"tab\there\",\"line\nfeed\"\r\n"
       "\"carriagereturn\",über\r\n"
       ",x||y\r\n"
       "\r\n\r\n",
       Rows{{"Table Name", "Table Comment"},
            {"say \"hi\"", "plain"},
            {"it's here", "a,b"},
            {"tab\there", "line\nfeed"},
            {"carriagereturn", "über"},
            {"", "x||y"},
            {},
            {}}},
      {kTabSingle, "Sales.txt",
       "'Table Name'\t'Table Comment'\r\n"
       "'say \"hi\"'\tplain\r\n"
       "'it''s here'\ta,b\r\n"
       "'tab\there'\t'line\r\nfeed'\r\n"
       "'carriage\rreturn'\tüber\r\n"
       "\tx||y\r\n"
       "\r\n\r\n",
       Rows{{"Table Name", "Table Comment"},
            {"say \"hi\"", "plain"},
            {"it's here", "a,b"},
            {"tab\there", "line\r\nfeed"},
            {"carriage\rreturn", "über"},
            {"", "x||y"},
            {},
            {}}},
      {kSpace, "Sales.txt",
       "\"Table Name\" \"Table Comment\"\r\n"
       "\"say \"\"hi\"\"\" plain\r\n"
       "\"it's here\" a,b\r\n"
       "\"tab\there\" \"line\r\nfeed\"\r\n"
       "\"carriage\rreturn\" über\r\n"
       " x||y\r\n"
       "\r\n\r\n",
       Rows{{"Table Name", "Table Comment"},
            {"say \"hi\"", "plain"},
            {"it's here", "a,b"},
            {"tab\there", "line\r\nfeed"},
            {"carriage\rreturn", "über"},
            {"", "x||y"},
            {},
            {}}},
      {kBars, "Sales.txt",
       "\"Table Name\"||\"Table Comment\"\r\n"
       "\"say \"\"hi\"\"\"||plain\r\n"
       "\"it's here\"||a,b\r\n"
       "\"tab\there\"||\"line\r\nfeed\"\r\n"
       "\"carriage\rreturn\"||über\r\n"
       "||\"x||y\"\r\n"
       "\r\n\r\n",
       std::nullopt},
      {kCommaNone, "Sales.csv",
       "Table Name,Table Comment\r\n"
       "say \"hi\",plain\r\n"
       "it's here,a,b\r\n"
       "tab\there,line\nfeed\r\n"
       "carriagereturn,über\r\n"
       ",x||y\r\n"
       "\r\n\r\n",
       std::nullopt},
      {kEmpty, "Sales.txt",
       "\"Table Name\"\"Table Comment\"\r\n"
       "\"say \"\"hi\"\"\"plain\r\n"
       "\"it's here\"a,b\r\n"
       "\"tab\there\"\"line\r\nfeed\"\r\n"
       "\"carriage\rreturn\"über\r\n"
       "x||y\r\n"
       "\r\n\r\n",
       std::nullopt},
  };

  std::vector<std::pair<const Case*, std::string>> written;
  for (const Case& c : cases) {
    SCOPED_TRACE(Label(c.settings));
    const std::string folder = m_temp / ("case" + std::to_string(written.size()));
    NewTemplate(folder);
    SetExport(c.settings);
    auto* pData = new CGenData("Sales");
    AddSection(host, {101, 102}, *pData);
    ASSERT_EQ(Generate(pData), TRUE);
    const std::string path = folder + "/" + c.file;
    EXPECT_EQ(ReadText(path), c.expected);
    EXPECT_FALSE(PathExists(folder + (c.file == "Sales.csv" ? "/Sales.txt" : "/Sales.csv")));
    written.emplace_back(&c, path);
  }
  EXPECT_TRUE(m_pUI->messages.empty());

  if (!HavePython()) GTEST_SKIP() << "python3 is missing: files not read back";
  for (const auto& [pCase, path] : written) {
    if (!pCase->rows) continue;
    EXPECT_EQ(ReadBack(path, pCase->settings), pCase->rows) << Label(pCase->settings);
  }
}

// Nested blocks of 3 and 1 lines beside a plain value; a block without records, a record whose
// nested block has no records, and a record whose nested tables are all empty. Every line spans
// the header's five cells. Nested tables prefix their header cells with the table title.
TEST_F(CsvTarget, FlattensNestedRecordSets) {
  fake::FakeInterface host(NestedModel());
  const std::string header =
      "\"Table Name\",\"Columns Column Name\",\"Columns Data Type\",\"Keys Key Name\",\"Parts Part\"\r\n";
  const Rows headerRow = {
      {"Table Name", "Columns Column Name", "Columns Data Type", "Keys Key Name", "Parts Part"}};
  struct Case {
    bool bDuplicates;
    std::string expected;
    Rows rows;
  } const cases[] = {
      {true,
       header + "Customers,id,INTEGER,pk_customers,id\r\n"
                "Customers,name,TEXT,pk_customers,id\r\n"
                "Customers,email,TEXT,pk_customers,id\r\n"
                "Orders,id,INTEGER,,\r\n"
                "Notes,id,INTEGER,k_notes,\r\n"
                "Notes,body,TEXT,k_notes,\r\n"
                "Empty,,,,\r\n"
                "\r\n\r\n",
       {{"Customers", "id", "INTEGER", "pk_customers", "id"},
        {"Customers", "name", "TEXT", "pk_customers", "id"},
        {"Customers", "email", "TEXT", "pk_customers", "id"},
        {"Orders", "id", "INTEGER", "", ""},
        {"Notes", "id", "INTEGER", "k_notes", ""},
        {"Notes", "body", "TEXT", "k_notes", ""},
        {"Empty", "", "", "", ""},
        {},
        {}}},
      {false,
       header + "Customers,id,INTEGER,pk_customers,id\r\n"
                ",name,TEXT,,\r\n"
                ",email,TEXT,,\r\n"
                "Orders,id,INTEGER,,\r\n"
                "Notes,id,INTEGER,k_notes,\r\n"
                ",body,TEXT,,\r\n"
                "Empty,,,,\r\n"
                "\r\n\r\n",
       {{"Customers", "id", "INTEGER", "pk_customers", "id"},
        {"", "name", "TEXT", "", ""},
        {"", "email", "TEXT", "", ""},
        {"Orders", "id", "INTEGER", "", ""},
        {"Notes", "id", "INTEGER", "k_notes", ""},
        {"", "body", "TEXT", "", ""},
        {"Empty", "", "", "", ""},
        {},
        {}}},
  };

  std::vector<std::pair<const Case*, std::string>> written;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bDuplicates ? "duplicates" : "no duplicates");
    const std::string folder = m_temp / (c.bDuplicates ? "dups" : "nodups");
    NewTemplate(folder);
    SetExport(QLTTextExport(c.bDuplicates, QLT_DELIM_COMMA, QLT_QUALIFIER_DOUBLE, ","));
    auto* pData = new CGenData("Sales");
    AddSection(host, kNestedColumns, *pData);
    ASSERT_EQ(Generate(pData), TRUE);
    EXPECT_EQ(ReadText(folder + "/Sales.csv"), c.expected);
    written.emplace_back(&c, folder + "/Sales.csv");
  }

  if (!HavePython()) GTEST_SKIP() << "python3 is missing: files not read back";
  for (const auto& [pCase, path] : written) {
    Rows expected = headerRow;
    expected.insert(expected.end(), pCase->rows.begin(), pCase->rows.end());
    EXPECT_EQ(ReadBack(path, kComma), expected) << (pCase->bDuplicates ? "duplicates" : "no duplicates");
  }
}

// Empty nested blocks leave as many empty cells as they span (their first record's width, else the
// template's), with duplicates on or off, and a record with only empty blocks keeps its line.
TEST_F(CsvTarget, EmptyNestedBlockLeavesItsWidthInEmptyCells) {
  fake::FakeInterface host(NestedModel());
  fake::FakeID type(100);
  CQLTModelObjectProperty* pMop = host.GetObjectProperties(&type);
  SelectIds(pMop, kNestedColumns);
  std::unique_ptr<CQLTRecordSet> pRecordSet(host.GetRecordSet(pMop, QLT_OUTPUT_TEXT));
  std::unique_ptr<CQueryTree> pTree(BuildQueryTree(pMop));
  pMop->Release();

  for (bool bDuplicates : {true, false}) {
    const QLTTextExport settings(bDuplicates, QLT_DELIM_OTHER, QLT_QUALIFIER_DOUBLE, "||");
    CGenCSVTarget target(new CGenData("Sales"), SRunContext::Current(nullptr));
    CSVRows rows = target.BuildRows(pRecordSet.get(), pTree->GetRoot(), settings);
    EXPECT_EQ(rows.m_nColumns, 5);  // Name, two Columns cells, Key Name and Part of the first record
    ASSERT_EQ(rows.m_arrRows.size(), 7u) << "every record keeps at least one line";
    EXPECT_EQ(rows.m_arrRows[3], "Orders||id||INTEGER||||||");
    EXPECT_EQ(rows.m_arrRows[4], "Notes||id||INTEGER||k_notes||||");
    EXPECT_EQ(rows.m_arrRows[5], bDuplicates ? "Notes||body||TEXT||k_notes||||" : "||body||TEXT||||||");
    EXPECT_EQ(rows.m_arrRows[6], "Empty||||||||||");
  }
}

// A first record without nested records still gives the nested tables their header cells, taken
// from the template, so the header spans what the lines span.
TEST_F(CsvTarget, HeaderOfEmptyNestedTablesComesFromTheTemplate) {
  fake::Model model = NestedModel();
  std::rotate(model.types[0].objects.begin(), model.types[0].objects.begin() + 3,
              model.types[0].objects.end());
  fake::FakeInterface host(model);  // "Empty" first
  fake::FakeID type(100);
  CQLTModelObjectProperty* pMop = host.GetObjectProperties(&type);
  SelectIds(pMop, kNestedColumns);
  std::unique_ptr<CQLTRecordSet> pRecordSet(host.GetRecordSet(pMop, QLT_OUTPUT_TEXT));
  std::unique_ptr<CQueryTree> pTree(BuildQueryTree(pMop));
  pMop->Release();
  CString header;
  CGenCSVTarget(new CGenData("Sales"), SRunContext::Current(nullptr))
      .BuildHeaderLine(pRecordSet.get(), pTree->GetRoot(), header, kComma);
  EXPECT_EQ(header,
            "\"Table Name\",\"Columns Column Name\",\"Columns Data Type\",\"Keys Key Name\",\"Parts Part\",");
}

// Sections of data type 2 (pictures) and 0 (skipped) write nothing, not even a header or a
// separator; every section still takes its progress step.
TEST_F(CsvTarget, WritesOnlyRecordSetSections) {
  fake::FakeInterface host(ValuesModel({{"Customers", "main"}, {"Orders", ""}}));
  SetExport(kComma);
  auto* pData = new CGenData("Sales");
  AddSection(host, {101}, *pData);
  fake::FakeID diagram(200);
  CQLTTemplate::Instance().AddSection(&diagram, "Diagrams");
  pData->AddPictures(new QLTPictureList);
  pData->AddTitle("2. 'Diagrams' section");
  CQLTTemplate::Instance().AddSection(&diagram, "Nothing");
  pData->AddEmpty();
  AddSection(host, {101, 102}, *pData);

  ASSERT_EQ(Generate(pData), TRUE);
  EXPECT_EQ(ReadText(m_temp / "Sales.csv"),
            "\"Table Name\"\r\nCustomers\r\nOrders\r\n\r\n\r\n"
            "\"Table Name\",\"Table Comment\"\r\nCustomers,main\r\nOrders,\r\n\r\n\r\n");
  EXPECT_EQ(m_pUI->statusTexts,
            (std::vector<CString>{"Generating section: 1. 'Tables' section",
                                  "Generating section: 2. 'Diagrams' section",
                                  "Generating section: ", "Generating section: 4. 'Tables' section"}));
  EXPECT_EQ(m_pUI->nProgressPos, 4);
}

// A cancel noticed after a section's progress step ends the run before that section is written,
// and the report of an earlier run stays exactly as it was: no half-written file replaces it.
TEST_F(CsvTarget, CancelLeavesTheEarlierReport) {
  fake::FakeInterface host(ValuesModel({{"Customers", "main"}}));
  const std::string earlier = "an earlier report\r\n";
  const std::string whole = "\"Table Name\"\r\nCustomers\r\n\r\n\r\n\"Table Comment\"\r\nmain\r\n\r\n\r\n";
  struct Case {
    int nCancelAfterStatus;
    BOOL bResult;
    std::string expected;
  } const cases[] = {{1, FALSE, earlier}, {2, FALSE, earlier}, {-1, TRUE, whole}};
  for (const Case& c : cases) {
    SCOPED_TRACE("cancel after status " + std::to_string(c.nCancelAfterStatus));
    const std::string folder = m_temp / ("cancel" + std::to_string(c.nCancelAfterStatus));
    fs::create_directories(folder);
    std::ofstream(folder + "/Sales.csv", std::ios::binary) << earlier;
    NewTemplate(folder);
    SetExport(kComma);
    auto* pData = new CGenData("Sales");
    AddSection(host, {101}, *pData);
    AddSection(host, {102}, *pData);
    m_pUI->statusTexts.clear();
    m_pUI->nCancelAfterStatus = c.nCancelAfterStatus;
    EXPECT_EQ(Generate(pData), c.bResult);
    EXPECT_EQ(ReadText(folder + "/Sales.csv"), c.expected);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
        << "no temporary file left";
  }
}

// Without a progress window (no run around the generator) the file is still written.
TEST_F(CsvTarget, GeneratesWithoutProgressWindow) {
  fake::FakeInterface host(ValuesModel({{"Customers", "main"}}));
  SetExport(kTabSingle);
  auto* pData = new CGenData("Sales");
  AddSection(host, {101, 102}, *pData);
  CGenCSVTarget target(pData, SRunContext::Current(nullptr));
  EXPECT_EQ(target.GetFileName(), m_temp / "Sales.txt");
  ASSERT_EQ(target.Generate(), TRUE);
  EXPECT_EQ(ReadText(m_temp / "Sales.txt"), "'Table Name'\t'Table Comment'\r\nCustomers\tmain\r\n\r\n\r\n");
}

// Failures ----------------------------------------------------------------------------------------

// A folder where the file should be: Retry asks again, Cancel gives up.
TEST_F(CsvTarget, FileThatCannotBeCreatedAsksRetryOrCancel) {
  fake::FakeInterface host(ValuesModel({{"Customers", "main"}}));
  for (const QLTTextExport& settings : {kComma, kTabSingle}) {
    SCOPED_TRACE(Label(settings));
    const std::string folder = m_temp / ("blocked" + std::to_string(settings.m_nDelimiter));
    const std::string path =
        folder + (settings.m_nDelimiter == QLT_DELIM_COMMA ? "/Sales.csv" : "/Sales.txt");
    fs::create_directories(path);
    NewTemplate(folder);
    SetExport(settings);
    auto* pData = new CGenData("Sales");
    AddSection(host, {101}, *pData);
    m_pUI->messages.clear();
    m_pUI->answers = {IDRETRY, IDCANCEL};

    EXPECT_EQ(Generate(pData), FALSE);
    ASSERT_EQ(m_pUI->messages.size(), 2u);
    for (const SRecordedMessage& m : m_pUI->messages) {
      EXPECT_EQ(m.strText, "Cannot open file " + path +
                               " for writing! It might be already loaded in the TEXT reader!\n" + path +
                               ": " + SystemErrorText(EISDIR));
      EXPECT_EQ(m.buttons, MsgButtons::RetryCancel);
      EXPECT_EQ(m.icon, MsgIcon::Error);
    }
    EXPECT_TRUE(fs::is_directory(path));
  }
}

// The user closes whatever held the file and answers Retry: the second attempt writes it.
TEST_F(CsvTarget, RetryWritesTheFileOnceItCanBeCreated) {
  class CFreeThenRetry : public CScriptedUIServices {
   public:
    explicit CFreeThenRetry(std::string path) : m_path(std::move(path)) {}
    int MessageBox(const CString& text, MsgButtons buttons, MsgIcon icon) override {
      fs::remove(m_path);
      answers.push_back(IDRETRY);
      return CScriptedUIServices::MessageBox(text, buttons, icon);
    }
    std::string m_path;
  };
  fake::FakeInterface host(ValuesModel({{"Customers", "main"}}));
  fs::create_directory(m_temp / "Sales.csv");
  SetExport(kComma);
  auto* pUI = new CFreeThenRetry(m_temp / "Sales.csv");
  auto pScripted = SetUIServices(std::unique_ptr<CUIServices>(pUI));

  auto* pData = new CGenData("Sales");
  AddSection(host, {101}, *pData);
  const BOOL bResult = CGenCSVTarget(pData, SRunContext::Current(nullptr)).Generate();
  const std::size_t nMessages = pUI->messages.size();
  SetUIServices(std::move(pScripted));

  EXPECT_EQ(bResult, TRUE);
  EXPECT_EQ(nMessages, 1u);
  EXPECT_EQ(ReadText(m_temp / "Sales.csv"), "\"Table Name\"\r\nCustomers\r\n\r\n\r\n");
}

// An output folder below a regular file cannot be made: its own message, no file question.
TEST_F(CsvTarget, FolderThatCannotBeMadeFailsAtOnce) {
  fake::FakeInterface host(ValuesModel({{"Customers", "main"}}));
  std::ofstream(m_temp / "plain") << "x";
  const std::string folder = m_temp / "plain/out";
  CQLTTemplate::Instance().SetOutputFolder(folder);
  auto* pData = new CGenData("Sales");
  AddSection(host, {101}, *pData);

  EXPECT_EQ(Generate(pData), FALSE);
  ASSERT_EQ(m_pUI->messages.size(), 1u);
  EXPECT_EQ(m_pUI->messages[0].strText,
            "Cannot Create Directory " + folder + "\n" + folder + ": " + SystemErrorText(ENOTDIR));
  EXPECT_TRUE(m_pUI->statusTexts.empty());
}

// A write that fails part-way (here a file-size limit, as on a full disk) fails the run with the
// file and the reason, and leaves the earlier report and no temporary file.
TEST_F(CsvTarget, WriteErrorFailsTheRunAndKeepsTheEarlierReport) {
  fake::FakeInterface host(ValuesModel({{std::string(300000, 'x'), "main"}}));
  for (const QLTTextExport& settings : {kComma, kTabSingle}) {
    SCOPED_TRACE(Label(settings));
    const std::string folder = m_temp / ("full" + std::to_string(settings.m_nDelimiter));
    const std::string path =
        folder + (settings.m_nDelimiter == QLT_DELIM_COMMA ? "/Sales.csv" : "/Sales.txt");
    fs::create_directory(folder);
    std::ofstream(path) << "earlier";
    NewTemplate(folder);
    SetExport(settings);
    auto* pData = new CGenData("Sales");
    AddSection(host, {101, 102}, *pData);
    SRunContext context = SRunContext::Current(nullptr);
    CGenCSVTarget target(pData, context);
    {
      FileSizeLimit limit(100000);
      if (!limit.active()) GTEST_SKIP() << "no file-size limit";
      EXPECT_EQ(target.Generate(), FALSE);
    }
    EXPECT_EQ(target.FailureReason(), path + ": " + SystemErrorText(EFBIG));
    EXPECT_EQ(ReadText(path), "earlier");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  }
}

// A symbolic link planted at the report's name is replaced by the report, never written through.
TEST_F(CsvTarget, LinkAtTheReportsNameIsReplacedNotFollowed) {
  fake::FakeInterface host(ValuesModel({{"Customers", "main"}}));
  const fs::path outside = m_temp / "outside.txt";
  std::ofstream(outside) << "not ours";
  fs::create_symlink(outside, m_temp / "Sales.csv");
  SetExport(kComma);
  auto* pData = new CGenData("Sales");
  AddSection(host, {101}, *pData);
  EXPECT_EQ(Generate(pData), TRUE);
  EXPECT_FALSE(fs::is_symlink(m_temp / "Sales.csv"));
  EXPECT_EQ(ReadText(m_temp / "Sales.csv"), "\"Table Name\"\r\nCustomers\r\n\r\n\r\n");
  EXPECT_EQ(ReadText(outside), "not ours");
}

// Opening the result --------------------------------------------------------------------------------

// Puts PATH, QUILLET_OPEN and the opening switch back after a test that changes them.
class CsvTargetOpen : public CsvTarget {
 protected:
  void SetUp() override {
    CsvTarget::SetUp();
    Save("PATH", m_savedPath);
    Save("QUILLET_OPEN", m_savedOpen);
  }
  void TearDown() override {
    Put("PATH", m_savedPath);
    Put("QUILLET_OPEN", m_savedOpen);
    SetShellOpenEnabled(true);
    CsvTarget::TearDown();
  }
  static void Save(const char* name, std::optional<std::string>& saved) {
    if (const char* value = std::getenv(name)) saved = value;
  }
  static void Put(const char* name, const std::optional<std::string>& saved) {
    if (saved)
      ::setenv(name, saved->c_str(), 1);
    else
      ::unsetenv(name);
  }
  std::optional<std::string> m_savedPath, m_savedOpen;
};

TEST_F(CsvTargetOpen, ReportsAViewerThatCannotStart) {
  const std::string emptyFolder = m_temp / "bin";
  fs::create_directory(emptyFolder);
  ::setenv("PATH", emptyFolder.c_str(), 1);
  ::unsetenv("QUILLET_OPEN");
  SetShellOpenEnabled(true);

  CGenCSVTarget target(new CGenData("Sales"), SRunContext::Current(nullptr));
  EXPECT_EQ(target.Open(), FALSE);
  ASSERT_EQ(m_pUI->messages.size(), 1u);
  EXPECT_EQ(m_pUI->messages[0].strText, "Cannot run the TEXT reader (MS Excel,Notepad, etc)!");

  // With opening turned off nothing is started and nothing goes wrong.
  SetShellOpenEnabled(false);
  EXPECT_EQ(target.Open(), TRUE);
  EXPECT_EQ(m_pUI->messages.size(), 1u);
}

}  // namespace

// A cancel that comes while the last section is written is honoured before the file is put in
// place: the run fails and the earlier report stays.
TEST_F(CsvTarget, CancelDuringTheLastSectionIsHonoured) {
  class CCancelOnPump : public CScriptedUIServices {
   public:
    class CView : public CProgressView {
     public:
      explicit CView(int& nPumps) : m_nPumps(nPumps) {}
      void SetRange(int, int) override {}
      void SetPos(int) override {}
      void SetStatus(const CString&) override {}
      bool Pump() override { return ++m_nPumps == 2; }  // the first pump is the section's own step
      int& m_nPumps;
    };
    std::unique_ptr<CProgressView> CreateProgressView(const CString&) override {
      return std::make_unique<CView>(m_nPumps);
    }
    int m_nPumps = 0;
  };
  fake::FakeInterface host(ValuesModel({{"Customers", "main"}}));
  std::ofstream(m_temp / "Sales.csv", std::ios::binary) << "earlier";
  SetExport(kComma);
  auto pPrevious = SetUIServices(std::make_unique<CCancelOnPump>());
  auto* pData = new CGenData("Sales");
  AddSection(host, {101}, *pData);
  const BOOL bResult = Generate(pData);
  SetUIServices(std::move(pPrevious));
  EXPECT_EQ(bResult, FALSE);
  EXPECT_EQ(ReadText(m_temp / "Sales.csv"), "earlier");
}

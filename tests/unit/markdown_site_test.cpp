// The Markdown site over the fake host: a whole run compared file by file with the golden pages in
// tests/data/markdown (the index, a tabular section with a link column and its linked tables, a
// hierarchical section of two levels, a section whose record set is empty, a picture section),
// over a model whose names and values hold every character that opens Markdown.
//
// QUILLET_UPDATE_GOLDEN=1 writes the golden pages anew (look at the difference before committing).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "quillet/generate/run_driver.h"
#include "quillet/host/model_host.h"
#include "quillet/library/output_type_rows.h"
#include "quillet/platform/shell.h"
#include "quillet/platform/ui_services.h"
#include "quillet/template/output_type.h"
#include "quillet/template/preferences.h"
#include "quillet/template/template.h"
#include "tests/fake_host/fake_host.h"
#include "tests/fake_ui/scripted_ui.h"
#include "tests/unit/temp_folder.h"

namespace fs = std::filesystem;

namespace {

using fake::Property;

enum : std::int32_t {
  kTable = 100,
  kName = 101,
  kRows = 102,
  kComment = 103,
  kColumns = 110,
  kColumnName = 111,
  kType = 112,
  kDiagram = 200,
  kDiagramName = 201,
  kShownTable = 202,
  kView = 300,
  kViewName = 301,
};

fake::Object Obj(std::map<std::int32_t, std::string> values, std::vector<fake::Object> columns = {},
                 std::set<std::int32_t> nulls = {}) {
  fake::Object o;
  for (auto& [id, text] : values) o.values[id] = {false, text, {}};
  if (!columns.empty()) o.values[kColumns] = {false, "", columns};
  for (std::int32_t id : nulls) o.values[id] = {true, "", {}};
  return o;
}

// Tables with Name, Rows, Comment and the nested Columns; Views (none in the model); Diagram, a
// picture type whose child "Table" shows tables. The names and comments hold what would be
// markup if it were not escaped.
fake::Model SiteModel() {
  const std::vector<Property> tableProperties = {{"Name", kName, Property::Leaf, false, 2, {}},
                                                 {"Rows", kRows, Property::Leaf, false, 0, {}},
                                                 {"Comment", kComment, Property::Leaf, false, 2, {}},
                                                 {"Columns",
                                                  kColumns,
                                                  Property::Nested,
                                                  false,
                                                  5,
                                                  {{"Column Name", kColumnName, Property::Leaf, false, 2, {}},
                                                   {"Type", kType, Property::Leaf, false, 2, {}}}}};
  fake::ObjectType table;
  table.name = "Table";
  table.id = kTable;
  table.root = {"Table", kTable, Property::Nested, false, 5, tableProperties};
  table.objects = {
      Obj({{kName, "customers"},
           {kRows, "42"},
           {kComment,
            "Who buys | *everything* <b>bold</b> [x](y) `code` \\ #1\n# not a heading\n1. not a list"}},
          {Obj({{kColumnName, "customer_id"}, {kType, "INTEGER"}}),
           Obj({{kColumnName, "name"}, {kType, "TEXT"}})}),
      Obj({{kName, "order_lines"}, {kComment, "<unknown>"}},
          {Obj({{kColumnName, "line_no"}, {kType, "INT"}})}, {kRows}),
      Obj({{kName, "_staging*"}, {kRows, "0"}, {kComment, "see www.example.com or https://example.com"}}),
  };

  fake::ObjectType view;
  view.name = "View";
  view.id = kView;
  view.root = {"View", kView, Property::Nested,
               false,  5,     {{"Name", kViewName, Property::Leaf, false, 2, {}}}};

  fake::ObjectType diagram;
  diagram.name = "Diagram";
  diagram.id = kDiagram;
  diagram.picture = true;
  diagram.root = {"Diagram",
                  kDiagram,
                  Property::Nested,
                  false,
                  5,
                  {{"Name", kDiagramName, Property::Leaf, false, 2, {}},
                   {"Table", kShownTable, Property::Nested, false, 5, tableProperties}}};
  diagram.shownTypes = {{kShownTable, kTable}};
  diagram.pictures = {{"Main [diagram]",
                       {{"customers", "customers", kShownTable, 10, 10, 70, 50},
                        {"order_lines", "order_lines", kShownTable, 90, 10, 150, 50}},
                       true}};

  fake::Model model;
  model.types = {table, view, diagram};
  model.categories = {{"Tables", 10, {kTable, kView}}, {"Diagrams", 20, {kDiagram}}};
  return model;
}

void SelectIds(CQLTModelObjectProperty* pNode, const std::set<std::int32_t>& ids) {
  for (auto* c = pNode->GetFirstChild(); c; c = pNode->GetNextChild()) {
    if (ids.count(dynamic_cast<ID_OBJECTLong*>(c->GetID())->m_lValue)) c->Select();
    SelectIds(c, ids);
  }
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

fs::path GoldenFolder() {
  const char* pData = std::getenv("QUILLET_TEST_DATA");
  return (pData ? fs::path(pData) : fs::path(__FILE__).parent_path().parent_path() / "data") / "markdown";
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    if (const char* p = std::getenv(name)) m_old = p;
    ::setenv(name, value, 1);
    ::tzset();
  }
  ~ScopedEnv() {
    if (m_old)
      ::setenv(m_name.c_str(), m_old->c_str(), 1);
    else
      ::unsetenv(m_name.c_str());
    ::tzset();
  }

 private:
  std::string m_name;
  std::optional<std::string> m_old;
};

const char* const kGoldenPages[] = {"README.md", "1Tablessection.md", "2TableTreesection.md",
                                    "3Viewssection.md", "4Diagramssection.md"};

class MarkdownSite : public ::testing::Test {
 protected:
  void SetUp() override {
    m_previous = SetUIServices(std::unique_ptr<CUIServices>(m_pUI = new CScriptedUIServices));
    CQLTPreferences::Instance().SetDefaults();
    fake::ResetCounters();
    m_host = std::make_unique<fake::FakeInterface>(SiteModel());
    fake::CurrentInterface() = m_host.get();
    CQLTModelHost::Instance().Connect(&fake::Factory);
    SetShellOpenEnabled(false);
    m_site = fs::path(m_temp.path()) / "site";
  }
  void TearDown() override {
    CQLTTemplate::Instance().Clear();
    CQLTModelHost::Instance().Connect(&fake::NullFactory);
    fake::CurrentInterface() = nullptr;
    SetUIServices(std::move(m_previous));
    CQLTPreferences::Instance().SetDefaults();
    SetShellOpenEnabled(true);
  }

  void AddSection(std::int32_t type, const char* name, const std::set<std::int32_t>& ids, int layout) {
    CQLTTemplate& tmpl = CQLTTemplate::Instance();
    fake::FakeID id(type);
    const int n = tmpl.AddSection(&id, name);
    CQLTModelObjectProperty* pMop = m_host->GetObjectProperties(&id);
    SelectIds(pMop, ids);
    tmpl.SetItemTree(n, BuildQueryTree(pMop));
    pMop->Release();
    dynamic_cast<CQLTRepFormat*>(tmpl.GetItem(n)->GetFormat())->SetLayout(layout);
  }

  // The template "Model" in Markdown, run at a fixed moment (SOURCE_DATE_EPOCH, UTC); without the
  // views section when bViews is false.
  int Run(bool bContents = true, bool bViews = true) {
    ScopedEnv epoch("SOURCE_DATE_EPOCH", "1700000000");
    ScopedEnv tz("TZ", "UTC");
    CQLTTemplate& tmpl = CQLTTemplate::Instance();
    tmpl.Clear();
    tmpl.SetFileName("Model", "qlt");
    tmpl.AddDocument();
    tmpl.SetOutputType(QLT_OUTPUT_MARKDOWN);
    tmpl.SetOutputFolder(m_site.string());
    auto* pDoc = dynamic_cast<CQLTDocFormat*>(tmpl.GetItem(0)->GetFormat());
    pDoc->SetTitle("Sales *Model* %Year");
    pDoc->SetDefinition("Tables, views and the diagram of [sales]");
    pDoc->SetHeader("%Organization\n- internal -");
    pDoc->SetFooter("Written %DayD.%MonthD.%Year");
    AddSection(kTable, "Tables", {kName, kRows, kComment, kColumns, kColumnName, kType}, QLT_LAYOUT_TABULAR);
    AddSection(kTable, "Table Tree", {kName, kComment, kColumns, kColumnName, kType},
               QLT_LAYOUT_HIERARCHICAL);
    if (bViews) AddSection(kView, "Views", {kViewName}, QLT_LAYOUT_TABULAR);
    AddSection(kDiagram, "Diagrams", {kDiagramName, kShownTable, kName, kComment}, QLT_LAYOUT_TABULAR);
    if (!bContents) {
      CQueryTree* pTree = tmpl.GetItem(0)->GetTree();
      CQueryNode* pRoot = pTree->GetRoot();
      for (CQueryNode* pChild : pRoot->m_arrChildren)
        if (IsFixedID(pChild->m_info.m_pID, QLT_ID_TOC)) {
          pTree->RemoveNode(pChild);
          break;
        }
    }
    RegisterOutputTypes();
    return RunReport();
  }

  std::set<std::string> FilesIn(const fs::path& folder) const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
  }

  TempFolder m_temp;
  fs::path m_site;
  CScriptedUIServices* m_pUI = nullptr;
  std::unique_ptr<CUIServices> m_previous;
  std::unique_ptr<fake::FakeInterface> m_host;
};

// A whole run, compared with the golden pages byte for byte; LF line ends; the picture kept
// under images/.
TEST_F(MarkdownSite, GoldenRun) {
  ASSERT_EQ(Run(), 1);
  const bool bUpdate = std::getenv("QUILLET_UPDATE_GOLDEN") != nullptr;
  if (bUpdate) fs::create_directories(GoldenFolder());
  for (const char* page : kGoldenPages) {
    const std::string written = ReadFile(m_site / page);
    if (bUpdate) std::ofstream(GoldenFolder() / page, std::ios::binary) << written;
    EXPECT_EQ(written, ReadFile(GoldenFolder() / page)) << page;
    EXPECT_EQ(written.find('\r'), std::string::npos) << page;
  }
  std::set<std::string> expected(std::begin(kGoldenPages), std::end(kGoldenPages));
  expected.insert({"images", ".quillet-markdown-pages"});
  EXPECT_EQ(FilesIn(m_site), expected);
  EXPECT_EQ(FilesIn(m_site / "images").size(), 1u);
  EXPECT_TRUE(m_pUI->messages.empty());
}

// The site as GitHub renders it (cmark-gfm, scripts/install-deps clients): every table row as wide
// as its header, every link and anchor resolved, the picture there, and none of the model's
// markup characters turned into markup.
TEST_F(MarkdownSite, ReadsAsGitHubRendersIt) {
  if (std::system("command -v cmark-gfm >/dev/null 2>&1") != 0) GTEST_SKIP() << "cmark-gfm is not installed";
  ASSERT_EQ(Run(), 1);
  const fs::path script = fs::path(__FILE__).parent_path().parent_path() / "markdown_site_check.py";
  const std::string command = "python3 '" + script.string() + "' '" + m_site.string() + "' >'" +
                              (fs::path(m_temp.path()) / "check.txt").string() + "' 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << ReadFile(fs::path(m_temp.path()) / "check.txt");
}

// A second run removes the page of a section the template no longer has, by the trace of the first;
// a page the user wrote, and one the user changed, stay.
TEST_F(MarkdownSite, RemovesOnlyItsOwnStalePages) {
  ASSERT_EQ(Run(), 1);
  std::ofstream(m_site / "notes.md") << "mine";
  ASSERT_EQ(Run(true, false), 1);
  EXPECT_FALSE(fs::exists(m_site / "3Viewssection.md"));
  EXPECT_TRUE(fs::exists(m_site / "notes.md"));
  EXPECT_TRUE(fs::exists(m_site / "3Diagramssection.md"));
  EXPECT_FALSE(fs::exists(m_site / "4Diagramssection.md"));

  std::ofstream(m_site / "3Diagramssection.md", std::ios::app) << "\nmy note\n";
  ASSERT_EQ(Run(), 1);
  EXPECT_TRUE(fs::exists(m_site / "4Diagramssection.md"));
  EXPECT_NE(ReadFile(m_site / "3Diagramssection.md").find("my note"), std::string::npos);
}

// Without the contents switch the index lists the sections only.
TEST_F(MarkdownSite, ContentsSwitch) {
  ASSERT_EQ(Run(false), 1);
  const std::string readme = ReadFile(m_site / "README.md");
  EXPECT_NE(readme.find("- [1\\. 'Tables' section](1Tablessection.md)\n"), std::string::npos) << readme;
  EXPECT_EQ(readme.find("  - ["), std::string::npos) << readme;
}

}  // namespace

// The picture reports of an HTML site over pictures the fake host draws: the picture page and the
// object pages in both picture modes compared with the golden pages in tests/data/html/pictures,
// object page numbers that go on across pictures and picture sections, areas of objects without a
// page, model text in the map shown as text, the Mallow host's matching, and a whole site whose
// every link and area leads to a page.
//
// QUILLET_UPDATE_GOLDEN=1 writes the golden pages anew (look at the difference before committing).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "quillet/generate/gen_data.h"
#include "quillet/generate/run_driver.h"
#include "quillet/host/model_host.h"
#include "quillet/html/gen_html_target.h"
#include "quillet/library/output_type_rows.h"
#include "quillet/platform/shell.h"
#include "quillet/platform/ui_services.h"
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
  kComment = 103,
  kColumns = 110,
  kColumnName = 111,
  kType = 112,
  kDiagram = 200,
  kDiagramName = 201,
  kShownTable = 202,
  kNotShown = 204,
};

fake::Object Obj(std::map<std::int32_t, std::string> values, std::vector<fake::Object> columns = {}) {
  fake::Object o;
  for (auto& [id, text] : values) o.values[id] = {false, text, {}};
  o.values[kColumns] = {false, "", std::move(columns)};
  return o;
}

// Tables with Name, Comment and the nested Columns; Diagram, a picture type whose child "Table"
// (202) shows tables. "Main" shows Customers, Orders (with a display name that needs escaping), a
// table without records ("Ghost") and an object of a type no section shows; "Detail" shows Orders
// again; "Broken" was not drawn.
fake::Model PictureModel() {
  const std::vector<Property> tableProperties = {{"Name", kName, Property::Leaf, false, 2, {}},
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
      Obj({{kName, "Customers"}, {kComment, "Who buys <everything>"}},
          {Obj({{kColumnName, "id"}, {kType, "INTEGER"}}), Obj({{kColumnName, "name"}, {kType, "TEXT"}})}),
      Obj({{kName, "Orders"}, {kComment, "<unknown>"}}),
  };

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
  diagram.pictures = {
      {"Main",
       {{"Customers", "Customers", kShownTable, 10, 10, 70, 50},
        {"O'Brien <Orders>", "Orders", kShownTable, 90, 10, 150, 50},
        {"Ghost", "Ghost", kShownTable, 10, 60, 70, 90},
        {"Stray", "Stray", kNotShown, 90, 60, 150, 90}},
       true},
      {"Detail", {{"Orders", "Orders", kShownTable, 20, 20, 80, 60}}, true},
      {"Broken", {}, false},
  };

  fake::Model model;
  model.types = {table, diagram};
  model.categories = {{"Tables", 10, {kTable}}, {"Diagrams", 20, {kDiagram}}};
  return model;
}

void SelectIds(CQLTModelObjectProperty* pNode, const std::set<std::int32_t>& ids) {
  for (auto* c = pNode->GetFirstChild(); c; c = pNode->GetNextChild()) {
    if (ids.count(dynamic_cast<ID_OBJECTLong*>(c->GetID())->m_lValue)) c->Select();
    SelectIds(c, ids);
  }
}

fs::path GoldenFolder() {
  const char* pData = std::getenv("QUILLET_TEST_DATA");
  return (pData ? fs::path(pData) : fs::path(__FILE__).parent_path().parent_path() / "data") / "html" /
         "pictures";
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Runs a command through the shell; its exit status, or -1.
int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

const std::set<std::int32_t> kAllColumns = {kDiagramName, kShownTable, kName, kComment,
                                            kColumns,     kColumnName, kType};

class HtmlPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    m_previous = SetUIServices(std::unique_ptr<CUIServices>(m_pUI = new CScriptedUIServices));
    CQLTPreferences::Instance().SetDefaults();
    fake::ResetCounters();
    m_host = std::make_unique<fake::FakeInterface>(PictureModel());
    fake::CurrentInterface() = m_host.get();
    CQLTModelHost::Instance().Connect(&fake::Factory);
    SetShellOpenEnabled(false);
    CQLTTemplate& tmpl = CQLTTemplate::Instance();
    tmpl.Clear();
    tmpl.SetFileName("Model", "qlt");
    tmpl.AddDocument();
    tmpl.SetOutputType(QLT_OUTPUT_HTML);
    tmpl.SetOutputFolder((fs::path(m_temp.path()) / "site").string());
    m_pData = new CGenData("Model");
  }
  void TearDown() override {
    delete m_pData;
    g_bMallowHost = 0;
    CQLTTemplate::Instance().Clear();
    CQLTModelHost::Instance().Connect(&fake::NullFactory);
    fake::CurrentInterface() = nullptr;
    SetUIServices(std::move(m_previous));
    CQLTPreferences::Instance().SetDefaults();
    SetShellOpenEnabled(true);
  }

  static void SetPictureMode(int nMode) {
    CQLTTemplate::Instance().GetDocumentFormat()->SetPictureMode(nMode);
  }

  // A diagram section with the given columns ticked: its tree to the template, the pictures the
  // fake host draws into the staging folder and its heading to the run data.
  void AddDiagramSection(const std::string& strName, const std::set<std::int32_t>& ids) {
    fake::FakeID type(kDiagram);
    CQLTModelObjectProperty* pMop = m_host->GetObjectProperties(&type);
    SelectIds(pMop, ids);
    CQLTTemplate& tmpl = CQLTTemplate::Instance();
    const int n = tmpl.AddSection(&type, strName);
    tmpl.SetItemTree(n, BuildQueryTree(pMop));
    m_pData->AddPictures(m_host->GeneratePictures(pMop, 2, m_temp.path(), FALSE));
    pMop->Release();
    m_pData->AddTitle(std::to_string(n) + ". " + tmpl.GetItem(n)->GetFormat()->GetDescription());
  }

  // A section of the tables with the given columns ticked: its tree to the template and the
  // host's record set to the run data.
  void AddTableSection(const std::string& strName, const std::set<std::int32_t>& ids) {
    fake::FakeID type(kTable);
    CQLTModelObjectProperty* pMop = m_host->GetObjectProperties(&type);
    SelectIds(pMop, ids);
    CQLTTemplate& tmpl = CQLTTemplate::Instance();
    const int n = tmpl.AddSection(&type, strName);
    tmpl.SetItemTree(n, BuildQueryTree(pMop));
    m_pData->AddRecordSet(m_host->GetRecordSet(pMop, QLT_OUTPUT_HTML));
    pMop->Release();
    m_pData->AddTitle(std::to_string(n) + ". " + tmpl.GetItem(n)->GetFormat()->GetDescription());
  }

  // Writes the site of the run data into memory.
  void Generate() {
    SRunContext context = SRunContext::Current(nullptr);
    context.pSink = m_sink.get();
    context.strPictureFolder = m_temp.path();
    CGenData* pData = m_pData;
    m_pData = nullptr;
    CGenHTMLTarget gen(pData, context);
    ASSERT_TRUE(gen.Generate()) << gen.FailureReason();
  }

  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const CString& name : m_sink->Names()) names.insert(name);
    return names;
  }

  // Compares page of the memory site with golden file folder/page.
  void ExpectGolden(const std::string& folder, const std::string& page) {
    const std::string& written = m_sink->Contents(page);
    const fs::path golden = GoldenFolder() / folder / page;
    if (std::getenv("QUILLET_UPDATE_GOLDEN")) {
      fs::create_directories(golden.parent_path());
      std::ofstream(golden, std::ios::binary) << written;
      return;
    }
    EXPECT_EQ(written, ReadFile(golden)) << folder << "/" << page;
  }

  TempFolder m_temp;
  std::unique_ptr<COutputSink> m_sink = COutputSink::Memory();
  CScriptedUIServices* m_pUI = nullptr;
  std::unique_ptr<CUIServices> m_previous;
  std::unique_ptr<fake::FakeInterface> m_host;
  CGenData* m_pData = nullptr;  // until a generator takes it
};

// Pop-up mode: the picture page with its script and map, an object's frame set, content page and
// the shared button bar, the page of an object without data, a section whose tree shows no
// object type (areas without links, no object pages), and the page of a picture not drawn, which
// says so.
TEST_F(HtmlPictures, PopUpModeGolden) {
  SetPictureMode(0);
  AddDiagramSection("Diagrams", kAllColumns);
  AddDiagramSection("Names only", {kDiagramName});
  Generate();
  for (const char* page :
       {"1Diagramssection0.htm", "PictureTabLkd0.htm", "PictureTabLkd0_2.htm", "PictureFrame.htm",
        "PictureTabLkd2_2.htm", "2Namesonlysection0.htm", "1Diagramssection2.htm"})
    ExpectGolden("popup", page);

  // Objects 0 to 3 on "Main" (3 has no page: its type is not shown), 4 on "Detail"; the
  // section without object types writes none.
  const std::set<std::string> names = Names();
  for (const char* page :
       {"PictureTabLkd1.htm", "PictureTabLkd1_2.htm", "PictureTabLkd4.htm", "PictureTabLkd4_2.htm"})
    EXPECT_TRUE(names.count(page)) << page;
  for (const char* page : {"PictureTabLkd3.htm", "PictureTabLkd5.htm"})
    EXPECT_FALSE(names.count(page)) << page;
  const std::string detail = m_sink->Contents("1Diagramssection1.htm");
  EXPECT_NE(detail.find("var rep='PictureTabLkd4'; show_rep(rep);"), std::string::npos);

  // Every picture shown is kept with the site, under the name its page shows.
  const std::regex image("src='(images/[a-z0-9-]+\\.jpeg)'");
  int nImages = 0;
  for (const std::string& page : names) {
    const std::string& text = m_sink->Contents(page);
    for (std::sregex_iterator it(text.begin(), text.end(), image), end; it != end; ++it, ++nImages)
      EXPECT_TRUE(names.count((*it)[1])) << page << ": " << (*it)[1];
  }
  EXPECT_EQ(nImages, 4);  // Main and Detail in both sections
}

// A tree that shows one object type and nothing besides (no column of the picture's own) still
// gets the pages of that type's objects.
TEST_F(HtmlPictures, ATreeOfOneObjectTypeHasItsObjectPages) {
  SetPictureMode(1);
  AddDiagramSection("Tables", {kShownTable, kName});
  Generate();
  EXPECT_NE(m_sink->Contents("1Tablessection0.htm").find("<AREA HREF=PictureTabLkd0.htm alt='Customers'"),
            std::string::npos);
  const std::set<std::string> names = Names();
  for (const char* page : {"PictureTabLkd0.htm", "PictureTabLkd1.htm", "PictureTabLkd4.htm"})
    EXPECT_TRUE(names.count(page)) << page;
}

// Links mode: areas lead to the object pages in the right-hand frame; no button bar and no "_2"
// pages.
TEST_F(HtmlPictures, LinksModeGolden) {
  SetPictureMode(1);
  AddDiagramSection("Diagrams", kAllColumns);
  Generate();
  for (const char* page : {"1Diagramssection0.htm", "PictureTabLkd0.htm", "PictureTabLkd2.htm"})
    ExpectGolden("links", page);
  for (const std::string& name : Names()) {
    EXPECT_EQ(name.find("_2.htm"), std::string::npos) << name;
    EXPECT_NE(name, "PictureFrame.htm");
  }
}

// Object page numbers go on across picture sections, so that no section's pages replace
// another's: the second section's "Main" starts after the first section's five objects.
TEST_F(HtmlPictures, NumbersGoOnAcrossSections) {
  SetPictureMode(1);
  AddDiagramSection("Diagrams", kAllColumns);
  AddDiagramSection("Again", kAllColumns);
  Generate();
  const std::string second = m_sink->Contents("2Againsection0.htm");
  EXPECT_NE(second.find("<AREA HREF=PictureTabLkd5.htm alt='Customers'"), std::string::npos) << second;
  EXPECT_NE(m_sink->Contents("2Againsection1.htm").find("HREF=PictureTabLkd9.htm"), std::string::npos);
  EXPECT_TRUE(Names().count("PictureTabLkd9.htm"));
  EXPECT_FALSE(Names().count("PictureTabLkd10.htm"));
}

// Under the Mallow host an object is found by its display name in the key column, ignoring case;
// otherwise by its name in the first column, exactly.
TEST_F(HtmlPictures, MallowHostMatchesIgnoringCase) {
  m_host->model.types[1].pictures = {{"Main",
                                      {{"CUSTOMERS", "nothing", kShownTable, 10, 10, 70, 50},
                                       {"Customers", "customers", kShownTable, 90, 10, 150, 50}},
                                      true}};
  struct Case {
    int mallow;
    bool firstFound, secondFound;
  } cases[] = {{0, false, false}, {1, true, true}};
  for (const Case& c : cases) {
    g_bMallowHost = c.mallow;
    m_sink = COutputSink::Memory();
    delete m_pData;
    m_pData = new CGenData("Model");
    CQLTTemplate::Instance().Clear();
    CQLTTemplate::Instance().AddDocument();
    SetPictureMode(1);
    AddDiagramSection("Diagrams", kAllColumns);
    Generate();
    for (int n = 0; n < 2; ++n) {
      const bool bFound = n == 0 ? c.firstFound : c.secondFound;
      const std::string page = m_sink->Contents("PictureTabLkd" + std::to_string(n) + ".htm");
      EXPECT_EQ(page.find("Who buys &lt;everything&gt;") != std::string::npos, bFound)
          << c.mallow << " " << n;
      EXPECT_EQ(page.find("There is no information") == std::string::npos, bFound) << c.mallow << " " << n;
    }
  }
}

// A table's row links its name to the picture drawn for the table, in both views of the tables'
// section, when a picture section holds nothing but pictures named after their first objects
// (the name, or the name, a blank and a parenthesis); a section with one picture of anything
// else, a name that only begins like the object's, or an object of another type than the section's
// gives no link, and nested tables never link.
TEST_F(HtmlPictures, TableRowsLinkToTheirObjectsPictures) {
  // The objects of these pictures name their object type, the tables' type, by its id.
  const auto on = [](const std::string& name, std::int32_t typeId = kTable) {
    return fake::DiagramObject{name, name, typeId, 10, 10, 70, 50};
  };
  struct Case {
    const char* what;
    std::vector<fake::Picture> pictures;
    const char* customers;  // the page the name "Customers" links to, or null
    const char* orders;
  } cases[] = {
      {"one picture per table",
       {{"Orders (keys only)", {on("Orders"), on("Customers")}}, {"Customers", {on("Customers")}}},
       "2Diagramssection1.htm",
       "2Diagramssection0.htm"},
      {"a picture of the whole",
       {{"Whole", {on("Customers")}}, {"Orders", {on("Orders")}}},
       nullptr,
       nullptr},
      {"a name that only begins like the table's", {{"Customers2", {on("Customers")}}}, nullptr, nullptr},
      {"an object of another type", {{"Customers", {on("Customers", kShownTable)}}}, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_host->model.types[1].pictures = c.pictures;
    m_sink = COutputSink::Memory();
    delete m_pData;
    m_pData = new CGenData("Model");
    CQLTTemplate::Instance().Clear();
    CQLTTemplate::Instance().AddDocument();
    SetPictureMode(1);
    AddTableSection("Tables", {kName, kComment, kColumns, kColumnName, kType});
    AddDiagramSection("Diagrams", kAllColumns);
    Generate();
    for (const char* page : {"1TablessectionTabLkd.htm", "1TablessectionLS.htm"}) {
      const std::string text = m_sink->Contents(page);
      for (const auto& [name, link] : {std::pair{"Customers", c.customers}, std::pair{"Orders", c.orders}}) {
        const std::string linked = std::string(">") + (link ? "<A HREF=" + std::string(link) + ">" : "") +
                                   name + (link ? "</A>" : "") + "</FONT>";
        EXPECT_NE(text.find(linked), std::string::npos) << page << ": " << linked;
      }
      EXPECT_EQ(text.find(">id</A>"), std::string::npos) << page << ": a nested table's row links";
    }
  }
}

// The template of a whole run into site: one diagram section with every column, in nMode.
void PrepareSiteRun(const fs::path& site, int nMode, fake::FakeInterface& host) {
  CQLTTemplate& tmpl = CQLTTemplate::Instance();
  tmpl.Clear();
  tmpl.SetFileName("Model", "qlt");
  tmpl.AddDocument();
  tmpl.SetOutputType(QLT_OUTPUT_HTML);
  tmpl.SetOutputFolder(site.string());
  tmpl.GetDocumentFormat()->SetPictureMode(nMode);
  fake::FakeID type(kDiagram);
  const int n = tmpl.AddSection(&type, "Diagrams");
  CQLTModelObjectProperty* pMop = host.GetObjectProperties(&type);
  SelectIds(pMop, kAllColumns);
  tmpl.SetItemTree(n, BuildQueryTree(pMop));
  pMop->Release();
  RegisterOutputTypes();
}

// A whole run into a folder, in both modes: every link and every area of the site leads to a
// page or picture of the site (the link checker follows HREF and SRC; the pop-up areas name their
// pages in script, checked here), and a second run removes the pictures the first kept and it
// did not.
TEST_F(HtmlPictures, EveryAreaLeadsToAPage) {
  const fs::path checker = fs::path(__FILE__).parent_path().parent_path() / "html_links_check.py";
  const fs::path site = fs::path(m_temp.path()) / "site";
  for (int nMode : {1, 0}) {
    PrepareSiteRun(site, nMode, *m_host);
    if (nMode == 0) m_host->model.types[1].pictures[1].name = "Other";
    ASSERT_EQ(RunReport(), 1) << nMode;

    EXPECT_EQ(Shell("python3 " + Quoted(checker.string()) + " " + Quoted(site.string())), 0) << nMode;
    const std::regex area("rep='(PictureTabLkd[0-9]+)'");
    int nAreas = 0;
    for (const auto& entry : fs::directory_iterator(site)) {
      if (!entry.is_regular_file()) continue;
      const std::string text = ReadFile(entry.path());
      for (std::sregex_iterator it(text.begin(), text.end(), area), end; it != end; ++it, ++nAreas) {
        EXPECT_TRUE(fs::exists(site / ((*it)[1].str() + ".htm"))) << (*it)[1];
        EXPECT_TRUE(fs::exists(site / ((*it)[1].str() + "_2.htm"))) << (*it)[1];
      }
    }
    EXPECT_EQ(nAreas, nMode == 0 ? 4 : 0);
  }
  // The second run drew "Other" where the first drew "Detail": the site holds only its own
  // pictures, each listed for the next run.
  std::set<std::string> images;
  for (const auto& entry : fs::directory_iterator(site / "images"))
    images.insert(entry.path().filename().string());
  EXPECT_EQ(images, (std::set<std::string>{"diagram-1-main.jpeg", "diagram-1-other.jpeg"}));
  const std::string manifest = ReadFile(site / ".quillet-pages");
  for (const std::string& image : images)
    EXPECT_NE(manifest.find("images/" + image + "\t"), std::string::npos);
}

// The pictures land with the pages, only when the whole site is complete: a run that cannot put
// them in place (a file of the user's took the images folder's name) leaves the earlier site byte
// for byte, with its manifest, and nothing of its own; a link that took the folder's name is
// replaced by a real folder, and nothing is written where it led.
TEST_F(HtmlPictures, PicturesLandOnlyWithTheWholeSite) {
  const fs::path site = fs::path(m_temp.path()) / "site";
  const fs::path elsewhere = fs::path(m_temp.path()) / "elsewhere";
  fs::create_directories(elsewhere);
  PrepareSiteRun(site, 1, *m_host);
  ASSERT_EQ(RunReport(), 1);
  const auto snapshot = [&] {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(site))
      files[fs::relative(entry.path(), site).string()] =
          entry.is_regular_file() ? ReadFile(entry.path()) : "";
    return files;
  };

  fs::remove_all(site / "images");
  std::ofstream(site / "images") << "the user's file";
  const auto before = snapshot();
  m_host->model.name = "Another model";
  SRunOutcome outcome;
  EXPECT_EQ(RunReport(&outcome), 0);
  EXPECT_NE(outcome.strFailure.find((site / "images").string() + ": "), CString::npos) << outcome.strFailure;
  EXPECT_EQ(snapshot(), before);

  fs::remove(site / "images");
  fs::create_directory_symlink(elsewhere, site / "images");
  ASSERT_EQ(RunReport(), 1);
  EXPECT_TRUE(fs::is_empty(elsewhere));
  EXPECT_FALSE(fs::is_symlink(site / "images"));
  EXPECT_TRUE(fs::exists(site / "images/diagram-1-main.jpeg"));
}

}  // namespace

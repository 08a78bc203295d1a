// The HTML site over the fake host: a whole run compared page by page with the golden pages in
// tests/data/html, the pictures, the logo block, what happens on cancel and on files that cannot be
// written, and the site opened in a real browser with every link followed.
//
// QUILLET_UPDATE_GOLDEN=1 writes the golden pages anew (look at the difference before committing).
// QUILLET_HTML_SITE_DIR=<folder> keeps the browser test's site and screenshots there.
#include <fmt/printf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "quillet/generate/run_driver.h"
#include "quillet/generate/site_manifest.h"
#include "quillet/host/model_host.h"
#include "quillet/html/gen_html_target.h"
#include "quillet/library/output_type_rows.h"
#include "quillet/platform/shell.h"
#include "quillet/platform/ui_services.h"
#include "quillet/resources/string_table.h"
#include "quillet/template/preferences.h"
#include "quillet/template/template.h"
#include "quillet/ui/run_progress.h"
#include "tests/fake_host/fake_host.h"
#include "tests/fake_ui/scripted_ui.h"
#include "tests/unit/temp_folder.h"

namespace fs = std::filesystem;

namespace {

using fake::Property;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

fs::path TestData() {
  const char* pData = std::getenv("QUILLET_TEST_DATA");
  return pData ? fs::path(pData) : fs::path(__FILE__).parent_path().parent_path() / "data";
}

fs::path SourceTests() { return fs::path(__FILE__).parent_path().parent_path(); }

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

fake::Object Obj(std::map<std::int32_t, std::string> values,
                 std::map<std::int32_t, std::vector<fake::Object>> nested = {},
                 std::set<std::int32_t> nulls = {}) {
  fake::Object o;
  for (auto& [id, text] : values) o.values[id] = {false, text, {}};
  for (auto& [id, objects] : nested) o.values[id] = {false, "", objects};
  for (std::int32_t id : nulls) o.values[id] = {true, "", {}};
  return o;
}

// Tables (100) with Name, Rows (a number), Comment and the nested Columns (Column Name, Type and
// the nested Checks with Check); Diagram (200) is a picture type with two pictures.
fake::Model SiteModel() {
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
       {"Rows", 102, Property::Leaf, false, 0, {}},
       {"Comment", 103, Property::Leaf, false, 2, {}},
       {"Columns",
        110,
        Property::Nested,
        false,
        5,
        {{"Column Name", 111, Property::Leaf, false, 2, {}},
         {"Type", 112, Property::Leaf, false, 2, {}},
         {"Checks", 115, Property::Nested, false, 5, {{"Check", 116, Property::Leaf, false, 2, {}}}}}}}};
  auto column = [](const char* name, const char* type, std::vector<fake::Object> checks) {
    return Obj({{111, name}, {112, type}}, {{115, checks}});
  };
  table.objects = {
      Obj({{101, "Customers"},
           {102, "42"},
           {103, "Everyone who buys from us \xe2\x80\x94 the caf\xc3\xa9 crowd"}},
          {{110, {column("id", "INTEGER", {Obj({{116, "id > 0"}})}), column("name", "TEXT", {})}}}),
      Obj({{101, "Orders"}, {103, "<unknown>"}}, {{110, {column("id", "INTEGER", {})}}}, {102}),
      Obj({{101, "<script>alert(1)</script>"}, {102, "0"}, {103, "   "}}, {{110, {}}}),
  };

  fake::ObjectType diagram;
  diagram.name = "Diagram";
  diagram.id = 200;
  diagram.picture = true;
  diagram.root = {"Diagram", 200, Property::Nested, false, 5, {{"Name", 201, Property::Leaf, false, 2, {}}}};
  diagram.pictureNames = {"Main <diagram>", "D\xc3\xa9tail"};

  fake::Model model;
  model.types = {table, diagram};
  model.categories = {{"Tables", 10, {100}}, {"Diagrams", 20, {200}}};
  return model;
}

void SelectIds(CQLTModelObjectProperty* pNode, const std::set<std::int32_t>& ids) {
  for (auto* c = pNode->GetFirstChild(); c; c = pNode->GetNextChild()) {
    if (ids.count(dynamic_cast<ID_OBJECTLong*>(c->GetID())->m_lValue)) c->Select();
    SelectIds(c, ids);
  }
}

// The pages of the golden run, in tests/data/html.
const char* const kGoldenPages[] = {"Sales.htm", "Components.htm", "Title.htm", "1TablessectionTabLkd.htm",
                                    "2TableTreesectionLS.htm"};
// Links the golden site knowingly leaves without a page: the two sections without data.
const char* const kPagesLeftOut[] = {"TabLkd.htm", "LS.htm"};

class HtmlSite : public ::testing::Test {
 protected:
  void SetUp() override {
    m_pTemp = std::make_unique<TempFolder>();
    m_dir = m_pTemp->path();
    m_site = m_dir / "Sales";
    m_previous = SetUIServices(std::unique_ptr<CUIServices>(m_pUI = new CScriptedUIServices));
    CQLTPreferences::Instance().SetDefaults();
    fake::ResetCounters();
    m_host = std::make_unique<fake::FakeInterface>(SiteModel());
    fake::CurrentInterface() = m_host.get();
    CQLTModelHost::Instance().Connect(&fake::Factory);
    SetShellOpenEnabled(false);
  }
  void TearDown() override {
    CQLTTemplate::Instance().Clear();
    CQLTModelHost::Instance().Connect(&fake::NullFactory);
    fake::CurrentInterface() = nullptr;
    SetUIServices(std::move(m_previous));
    CQLTPreferences::Instance().SetDefaults();
    SetShellOpenEnabled(true);
    m_pTemp.reset();
  }

  // The template "Sales": a tabular section with two levels of linked tables, a hierarchical one,
  // two sections without columns (one of each layout) and a picture section.
  void BuildTemplate(const fs::path& site) {
    CQLTTemplate& tmpl = CQLTTemplate::Instance();
    tmpl.Clear();
    tmpl.SetFileName("Sales", "qlt");
    tmpl.AddDocument();
    tmpl.SetOutputType(QLT_OUTPUT_HTML);
    tmpl.SetOutputFolder(site.string());
    auto* pDoc = dynamic_cast<CQLTDocFormat*>(tmpl.GetItem(0)->GetFormat());
    pDoc->SetTitle("Sales Model %Year");
    pDoc->SetHeader("%Organization, %DayD.%MonthD.%Year");
    pDoc->SetHeaderAlign(QLT_ALIGN_CENTER);
    pDoc->SetFooter(
        "Written by %Author \xe2\x80\x94 s\xc3\xa9"
        "ance");
    pDoc->SetFooterAlign(QLT_ALIGN_RIGHT);
    pDoc->SetMaxColumnWidth(24);

    AddSection(100, "Tables", {101, 102, 103, 110, 111, 112, 115, 116}, QLT_LAYOUT_TABULAR);
    AddSection(100, "Table Tree", {101, 110, 111, 112}, QLT_LAYOUT_HIERARCHICAL);
    AddSection(100, "Later", {}, QLT_LAYOUT_TABULAR);
    AddSection(100, "Unused", {}, QLT_LAYOUT_HIERARCHICAL);
    AddSection(200, "Diagrams", {201}, QLT_LAYOUT_TABULAR);
    dynamic_cast<CQLTRepFormat*>(tmpl.GetItem(2)->GetFormat())->SetAlign(QLT_ALIGN_CENTER);
  }

  void AddSection(std::int32_t type, const char* name, const std::set<std::int32_t>& ids, int layout) {
    CQLTTemplate& tmpl = CQLTTemplate::Instance();
    fake::FakeID id(type);
    const int n = tmpl.AddSection(&id, name);
    if (!ids.empty()) {
      CQLTModelObjectProperty* pMop = m_host->GetObjectProperties(&id);
      SelectIds(pMop, ids);
      tmpl.SetItemTree(n, BuildQueryTree(pMop));
      pMop->Release();
    }
    dynamic_cast<CQLTRepFormat*>(tmpl.GetItem(n)->GetFormat())->SetLayout(layout);
  }

  // A whole run at a fixed moment (SOURCE_DATE_EPOCH, UTC).
  int Run(const fs::path& site) {
    ScopedEnv epoch("SOURCE_DATE_EPOCH", "1700000000");
    ScopedEnv tz("TZ", "UTC");
    BuildTemplate(site);
    RegisterOutputTypes();
    return RunReport();
  }

  std::set<std::string> FilesIn(const fs::path& folder) const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
  }

  std::unique_ptr<TempFolder> m_pTemp;
  fs::path m_dir, m_site;
  CScriptedUIServices* m_pUI = nullptr;
  std::unique_ptr<CUIServices> m_previous;
  std::unique_ptr<fake::FakeInterface> m_host;
};

// The width and height of a baseline JPEG (its SOF0 segment); nothing when it is not one.
std::optional<std::pair<int, int>> JpegSize(const std::string& bytes) {
  if (bytes.size() < 4 || bytes.compare(0, 2, "\xff\xd8") != 0 ||
      bytes.compare(bytes.size() - 2, 2, "\xff\xd9") != 0)
    return std::nullopt;
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  for (std::size_t pos = 2; pos + 9 < bytes.size();) {
    if (byte(pos) != 0xFF) return std::nullopt;
    const int marker = byte(pos + 1);
    const std::size_t length = byte(pos + 2) * 256u + byte(pos + 3);
    if (marker == 0xC0)
      return std::make_pair(byte(pos + 7) * 256 + byte(pos + 8), byte(pos + 5) * 256 + byte(pos + 6));
    pos += 2 + length;
  }
  return std::nullopt;
}

// A whole run, compared with the golden pages byte for byte; every page CR LF and ASCII only; the
// pictures; the progress bar full at the end.
TEST_F(HtmlSite, GoldenRun) {
  ASSERT_EQ(Run(m_site), 1);
  const bool bUpdate = std::getenv("QUILLET_UPDATE_GOLDEN") != nullptr;
  for (const char* page : kGoldenPages) {
    const std::string written = ReadFile(m_site / page);
    if (bUpdate) std::ofstream(TestData() / "html" / page, std::ios::binary) << written;
    EXPECT_EQ(written, ReadFile(TestData() / "html" / page)) << page;
  }

  EXPECT_EQ(FilesIn(m_site),
            (std::set<std::string>{
                ".quillet-pages", "Sales.htm", "Components.htm", "Title.htm", "1TablessectionTabLkd.htm",
                "1TablessectionLS.htm", "2TableTreesectionTabLkd.htm", "2TableTreesectionLS.htm",
                "5Diagramssection0.htm", "5Diagramssection1.htm", "images", "link.jpeg", "company.jpeg"}));
  EXPECT_EQ(FilesIn(m_site / "images"),
            (std::set<std::string>{"diagram-1-main--diagram-.jpeg", "diagram-1-d--tail.jpeg"}));
  for (const std::string& name : FilesIn(m_site)) {
    if (fs::path(name).extension() != ".htm") continue;
    const std::string page = ReadFile(m_site / name);
    for (std::size_t i = 0; i < page.size(); ++i) {
      ASSERT_LT(static_cast<unsigned char>(page[i]), 128u) << name << " at " << i;
      if (page[i] == '\n') {
        ASSERT_TRUE(i > 0 && page[i - 1] == '\r') << name << ": a bare line feed at " << i;
      }
    }
    // The model's table named <script>... is shown, never run.
    EXPECT_EQ(page.find("<script"), std::string::npos) << name;
  }
  EXPECT_EQ(JpegSize(ReadFile(m_site / "link.jpeg")), std::make_pair(26, 13));
  EXPECT_EQ(JpegSize(ReadFile(m_site / "company.jpeg")), std::make_pair(150, 85));

  const std::vector<CString> expectedStatus = {LoadString(32846) + "'Tables' section",
                                               LoadString(32846) + "'Table Tree' section",
                                               LoadString(32846) + "'Later' section",
                                               LoadString(32846) + "'Unused' section",
                                               LoadString(32846) + "'Diagrams' section",
                                               LoadString(32837),
                                               LoadString(32838),
                                               LoadString(32839),
                                               LoadString(32835) + "1Tablessection",
                                               LoadString(32835) + "2TableTreesection",
                                               LoadString(32835),
                                               LoadString(32835),
                                               LoadString(32835) + "5Diagramssection"};
  EXPECT_EQ(m_pUI->statusTexts, expectedStatus);
  EXPECT_EQ(m_pUI->nProgressPos, m_pUI->nProgressUpper);
  const auto& c = fake::counters();
  EXPECT_EQ(c.recordSetsCreated, c.recordSetsDeleted);
}

// Cancel stops before the next page is opened, and the site of an earlier run stays as it was: the
// new pages are moved into place only when all of them are complete.
TEST_F(HtmlSite, CancelLeavesTheEarlierSite) {
  ASSERT_NE(Run(m_site), 0);
  const std::set<std::string> before = FilesIn(m_site);
  const std::string index = ReadFile(m_site / "Components.htm");
  m_pUI->nCancelAfterStatus = 7;  // five sections gathered, the main page, then Cancel
  EXPECT_EQ(Run(m_site), 0);
  EXPECT_EQ(FilesIn(m_site), before);
  EXPECT_EQ(ReadFile(m_site / "Components.htm"), index);
}

// A run removes only the pages an earlier run listed in the folder's manifest, did not write
// again, and that still have the bytes that run wrote (size and hash); a line without that record
// (a manifest of an earlier version, or one planted) removes nothing, and pages and files of the
// user's stay. A run without sections still writes the three fixed pages, the index with its
// heading and an empty list.
TEST_F(HtmlSite, ZeroSectionsAndOldPages) {
  BuildTemplate(m_site);
  fs::create_directories(m_site / "images");
  std::ofstream(m_site / "Users.htm") << "the user's own page";
  std::ofstream(m_site / "notes.htm") << "the user's notes";
  std::ofstream(m_site / "images/photo.jpeg") << "the user's photo";
  std::ofstream(m_site / "Stale.htm") << "an earlier run's page";
  std::ofstream(m_site / "Edited.htm") << "an earlier run's page";
  const auto record = [&](const char* name) {
    SManifestEntry entry;
    entry.strName = name;
    EXPECT_TRUE(ReadRecord((m_site / name).string(), entry)) << name;
    return ManifestLine(entry);
  };
  // A trace line as every earlier version wrote it (FNV-1a of the page's bytes): its page is ours.
  std::ofstream(m_site / "Older.htm") << "a page an earlier version wrote";
  std::ofstream(m_site / ".quillet-pages")
      << record("Stale.htm") << record("Edited.htm") << "Older.htm\t31\t902e92c53af29f37\n"
      << "notes.htm\nimages/photo.jpeg\nSales.htm\n../keep.txt\n";
  std::ofstream(m_site / "Edited.htm") << "a page the user edits";  // the same size
  std::ofstream(m_site / "keep.txt") << "keep";
  CGenHTMLTarget gen(new CGenData("Sales"), SRunContext::Current(nullptr));
  EXPECT_TRUE(gen.Generate());
  EXPECT_EQ(FilesIn(m_site), (std::set<std::string>{".quillet-pages", "Sales.htm", "Components.htm",
                                                    "Title.htm", "Users.htm", "notes.htm", "images",
                                                    "Edited.htm", "keep.txt", "link.jpeg", "company.jpeg"}));
  EXPECT_EQ(ReadFile(m_site / "images/photo.jpeg"), "the user's photo");
  // Each page with the record of the file this run put in place.
  std::string manifest;
  for (const char* name : {"Sales.htm", "Components.htm", "Title.htm"}) manifest += record(name);
  EXPECT_EQ(ReadFile(m_site / ".quillet-pages"), manifest);
  const std::string index = ReadFile(m_site / "Components.htm");
  EXPECT_NE(index.find("Report Components:</FONT></B>\r\n<P><TABLE>\r\n</TABLE>\r\n</BODY>\r\n</HTML>"),
            std::string::npos);
  EXPECT_TRUE(m_pUI->messages.empty());
}

// Files that cannot be written: the output folder (nothing written), a page (the run stops and no
// page of it is put in place; the message adds the file and the reason), a picture (left out, the
// run goes on).
TEST_F(HtmlSite, FilesThatCannotBeWritten) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
    bool result;
    CString message;
    std::set<std::string> files;
  };
  const fs::path blocker = m_dir / "blocker";
  const Case cases[] = {
      {"folder",
       [&] { std::ofstream(blocker) << "x"; },
       false,
       LoadString(32820) + (blocker / "Sales").string() + "\n" + (blocker / "Sales").string() + ": " +
           SystemErrorText(ENOTDIR),
       {}},
      {"page",
       [&] { fs::create_directories(m_site / "Components.htm"); },
       false,
       fmt::sprintf(LoadString(32805), "Components") + "\n" + (m_site / "Components.htm").string() + ": " +
           SystemErrorText(EISDIR),
       {"Components.htm"}},
      {"picture",
       [&] { fs::create_directories(m_site / "link.jpeg"); },
       true,
       fmt::sprintf(LoadString(32805), (m_site / "link.jpeg").string()),
       {".quillet-pages", "Sales.htm", "Components.htm", "Title.htm", "link.jpeg", "company.jpeg"}},
  };
  for (const Case& c : cases) {
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
    m_pUI->messages.clear();
    const fs::path site = std::string(c.name) == "folder" ? blocker / "Sales" : m_site;
    BuildTemplate(site);
    c.prepare();
    CGenHTMLTarget gen(new CGenData("Sales"), SRunContext::Current(nullptr));
    EXPECT_EQ(gen.Generate(), c.result) << c.name;
    ASSERT_EQ(m_pUI->messages.size(), 1u) << c.name;
    EXPECT_EQ(m_pUI->messages[0].strText, c.message) << c.name;
    if (!c.files.empty()) {
      EXPECT_EQ(FilesIn(site), c.files) << c.name;
    }
  }
}

// The logo block of the index page by the preferences: no logo, the built-in one, the user's
// picture copied beside the pages, and the link around it.
TEST_F(HtmlSite, Logo) {
  const fs::path pictures = m_dir / "pictures";
  fs::create_directories(pictures);
  std::ofstream(pictures / "my \"best\" logo.jpg") << "picture";
  std::ofstream(pictures / "plain.jpg") << "plain";
  struct Case {
    const char* name;
    int logo, internal;
    std::string file, link, expected, copied;
    bool message = false;
  } cases[] = {
      {"no logo", 0, 1, "", "", "", ""},
      {"built in, no link", 1, 1, "", "", "<P><IMG src=\"company.jpeg\"><P>", "company.jpeg"},
      {"a link gets http://", 1, 1, "", "www.example.org",
       "<P><A HREF=http://www.example.org TARGET=REPWINDOW><IMG src=\"company.jpeg\"></A><P>",
       "company.jpeg"},
      {"http:// anywhere is kept", 1, 1, "", "see http://example.org/a",
       "<P><A HREF=see http://example.org/a TARGET=REPWINDOW><IMG src=\"company.jpeg\"></A><P>",
       "company.jpeg"},
      {"the search is case-sensitive", 1, 1, "", "HTTP://EXAMPLE.ORG",
       "<P><A HREF=http://HTTP://EXAMPLE.ORG TARGET=REPWINDOW><IMG src=\"company.jpeg\"></A><P>",
       "company.jpeg"},
      {"the user's picture under its own name", 1, 0, (pictures / "my \"best\" logo.jpg").string(), "",
       "<P><IMG src=\"my &quot;best&quot; logo.jpg\"><P>", "my \"best\" logo.jpg"},
      {"a path without a folder", 1, 0, "plain.jpg", "", "<P><IMG src=\"plain.jpg\"><P>", "plain.jpg"},
      {"a picture that is not there", 1, 0, (pictures / "missing.jpg").string(), "",
       "<P><IMG src=\"missing.jpg\"><P>", "", true},
  };
  const fs::path cwd = fs::current_path();
  fs::current_path(pictures);
  for (const Case& c : cases) {
    fs::remove_all(m_site);
    fs::create_directories(m_site);
    m_pUI->messages.clear();
    BuildTemplate(m_site);
    CQLTPreferences& prefs = CQLTPreferences::Instance();
    prefs.m_bLogo = c.logo;
    prefs.m_bInternalLogo = c.internal;
    prefs.m_strLogoFile = c.file;
    prefs.m_strLogoLink = c.link;
    std::unique_ptr<COutputSink> sink = COutputSink::Memory();
    SRunContext context = SRunContext::Current(nullptr);
    context.pSink = sink.get();
    CGenHTMLTarget gen(new CGenData("Sales"), context);
    ASSERT_TRUE(gen.OpenPage("logo"));
    gen.WriteLogo();
    gen.ClosePage();
    EXPECT_EQ(sink->Contents("logo.htm"), c.expected) << c.name;
    std::vector<CString> expectedFiles;
    if (!c.copied.empty()) expectedFiles.push_back(c.copied);
    expectedFiles.push_back("logo.htm");
    std::vector<CString> names = sink->Names();
    std::sort(names.begin(), names.end());
    std::sort(expectedFiles.begin(), expectedFiles.end());
    EXPECT_EQ(names, expectedFiles) << c.name;
    if (c.internal == 0 && !c.copied.empty()) {
      EXPECT_EQ(sink->Contents(c.copied), ReadFile(pictures / c.copied)) << c.name;
    }
    ASSERT_EQ(m_pUI->messages.size(), c.message ? 1u : 0u) << c.name;
    if (c.message) {
      EXPECT_EQ(m_pUI->messages[0].strText, SystemErrorText(ENOENT)) << c.name;
      EXPECT_EQ(m_pUI->messages[0].icon, MsgIcon::Information) << c.name;
    }
  }
  fs::current_path(cwd);

  // A company.jpeg that cannot be written: the message names it, and the page shows no logo.
  fs::remove_all(m_site);
  fs::create_directories(m_site / "company.jpeg");
  m_pUI->messages.clear();
  CQLTPreferences::Instance().SetDefaults();
  CGenHTMLTarget gen(new CGenData("Sales"), SRunContext::Current(nullptr));
  ASSERT_TRUE(gen.OpenPage("logo"));
  gen.WriteLogo();
  gen.ClosePage();
  EXPECT_EQ(ReadFile(m_site / "logo.htm"), "");
  ASSERT_EQ(m_pUI->messages.size(), 1u);
  EXPECT_EQ(m_pUI->messages[0].strText, fmt::sprintf(LoadString(32805), (m_site / "company.jpeg").string()));
}

// Runs a command through the shell; its exit status, or -1.
int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

std::string LinkCheck(const fs::path& site, const std::vector<std::string>& leftOut) {
  std::string command = "python3 " + Quoted((SourceTests() / "html_links_check.py").string()) + " " +
                        Quoted(site.string()) + " --allow-missing";
  for (const std::string& name : leftOut) command += " " + Quoted(name);
  return command;
}

// The link checker itself finds what it is there to find.
TEST_F(HtmlSite, TheLinkCheckerFindsBrokenLinks) {
  fs::create_directories(m_site);
  std::ofstream(m_site / "a.htm") << "<A HREF=b.htm#there>b</A><IMG src=link.jpeg>";
  std::ofstream(m_site / "b.htm") << "<A NAME = \"here\"></A>";
  std::ofstream(m_site / "link.jpeg") << "x";
  const std::string quiet = " >/dev/null";
  EXPECT_EQ(Shell(LinkCheck(m_site, {}) + quiet), 1);  // no anchor "there"
  std::ofstream(m_site / "b.htm") << "<A NAME = \"there\"></A>";
  EXPECT_EQ(Shell(LinkCheck(m_site, {}) + quiet), 0);
  std::ofstream(m_site / "a.htm") << "<A HREF=c.htm>c</A>";
  EXPECT_EQ(Shell(LinkCheck(m_site, {}) + quiet), 1);  // no page c.htm
  EXPECT_EQ(Shell(LinkCheck(m_site, {"c.htm"}) + quiet), 0);
  std::ofstream(m_site / "a.htm") << "<A HREF=../outside.htm>c</A>";
  std::ofstream(m_dir / "outside.htm") << "x";
  EXPECT_EQ(Shell(LinkCheck(m_site, {}) + quiet), 1);
  std::ofstream(m_site / "a.htm") << "caf\xc3\xa9";
  EXPECT_EQ(Shell(LinkCheck(m_site, {}) + quiet), 1);  // not ASCII
}

// The golden site in a real browser: headless Chromium opens the main page (with its frames) and a
// section page from disk and takes screenshots; every link of every page leads to a file and
// anchor of the site, apart from the pages the site knowingly leaves out.
TEST_F(HtmlSite, InABrowser) {
  if (Shell("command -v chromium >/dev/null 2>&1") != 0) GTEST_SKIP() << "chromium is not installed";
  const char* pKeep = std::getenv("QUILLET_HTML_SITE_DIR");
  const fs::path out = pKeep ? fs::path(pKeep) : m_dir / "browser";
  const fs::path site = out / "Sales";
  fs::remove_all(site);
  ASSERT_EQ(Run(site), 1);

  EXPECT_EQ(Shell(LinkCheck(site, {std::begin(kPagesLeftOut), std::end(kPagesLeftOut)})), 0);

  for (const char* page : {"Sales.htm", "1TablessectionTabLkd.htm"}) {
    const fs::path shot = out / (fs::path(page).stem().string() + ".png");
    const fs::path profile = m_dir / ("profile-" + fs::path(page).stem().string());
    fs::remove(shot);
    const std::string command =
        "timeout 120 chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run "
        "--disable-background-networking --disable-component-update --disable-sync --user-data-dir=" +
        Quoted(profile.string()) + " --screenshot=" + Quoted(shot.string()) + " --window-size=1200,800 " +
        Quoted("file://" + (site / page).string()) + " >" + Quoted((m_dir / "chromium.log").string()) +
        " 2>&1";
    EXPECT_EQ(Shell(command), 0) << ReadFile(m_dir / "chromium.log");
    const std::string png = ReadFile(shot);
    ASSERT_GT(png.size(), 24u) << page << ": no screenshot";
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n") << page;
    auto be32 = [&](std::size_t i) {
      return (static_cast<unsigned char>(png[i]) << 24) | (static_cast<unsigned char>(png[i + 1]) << 16) |
             (static_cast<unsigned char>(png[i + 2]) << 8) | static_cast<unsigned char>(png[i + 3]);
    };
    EXPECT_EQ(be32(16), 1200) << page;
    EXPECT_EQ(be32(20), 800) << page;
  }
}

}  // namespace

// Every text reaches a page escaped, whoever typed it, and page names leave out what breaks a file
// name or a link: a section name with markup, '#' and '?', and one too long for a file name. The
// pages exist under the names the index and the view bar link to; a name without such characters
// keeps its bytes.
TEST_F(HtmlSite, AuthorTextIsEscapedAndPageNamesAreSafe) {
  const std::string longName(300, 'L');
  CQLTTemplate& tmpl = CQLTTemplate::Instance();
  tmpl.Clear();
  tmpl.SetFileName("Sales", "qlt");
  tmpl.AddDocument();
  tmpl.SetOutputType(QLT_OUTPUT_HTML);
  tmpl.SetOutputFolder(m_site.string());
  dynamic_cast<CQLTDocFormat*>(tmpl.GetItem(0)->GetFormat())->SetTitle("R&D <draft>");
  AddSection(100, "R&D <b>#1?</b>", {101}, QLT_LAYOUT_TABULAR);
  AddSection(100, longName.c_str(), {101}, QLT_LAYOUT_HIERARCHICAL);
  AddSection(100, "Plain", {101}, QLT_LAYOUT_TABULAR);
  RegisterOutputTypes();
  ASSERT_EQ(RunReport(), 1);

  const std::string title = ReadFile(m_site / "Title.htm");
  EXPECT_NE(title.find("R&amp;D &lt;draft&gt;"), std::string::npos);
  const std::string index = ReadFile(m_site / "Components.htm");
  EXPECT_NE(index.find("1. 'R&amp;D &lt;b&gt;#1?&lt;/b&gt;' section"), std::string::npos);
  EXPECT_EQ(index.find("<b>"), std::string::npos);

  // Every page the index links to is there.
  const std::regex link("HREF = ([^ ]+\\.htm)");
  std::vector<std::string> targets;
  for (auto it = std::sregex_iterator(index.begin(), index.end(), link); it != std::sregex_iterator(); ++it)
    targets.push_back((*it)[1]);
  ASSERT_EQ(targets.size(), 3u);
  // A link is an attribute: its & is escaped like any text's, and the browser reads the file name.
  EXPECT_EQ(targets[0], "1R&amp;Db1bsectionTabLkd.htm");
  EXPECT_EQ(targets[2], "3PlainsectionTabLkd.htm");
  EXPECT_LT(targets[1].size(), 255u - 20u);
  for (std::string target : targets) {
    if (const auto at = target.find("&amp;"); at != std::string::npos) target.replace(at, 5, "&");
    EXPECT_TRUE(fs::exists(m_site / target)) << target;
  }
  const std::string section = ReadFile(m_site / "1R&Db1bsectionTabLkd.htm");
  EXPECT_NE(section.find("R&amp;D &lt;b&gt;#1?&lt;/b&gt;"), std::string::npos);
  EXPECT_NE(section.find("<A HREF=1R&amp;Db1bsectionLS.htm>"), std::string::npos);
}

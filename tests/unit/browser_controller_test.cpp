// The template browser's rules with a fake window: what is listed, what the buttons allow, and
// what New, Edit, Remove, Run and Browse do to the files, the template and the host.
#include "quillet/ui/browser_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "quillet/host/model_host.h"
#include "quillet/resources/string_table.h"
#include "quillet/template/format.h"
#include "quillet/template/preferences.h"
#include "quillet/template/template.h"
#include "quillet/ui/browser_actions.h"
#include "tests/fake_host/fake_host.h"
#include "tests/fake_ui/scripted_ui.h"
#include "tests/unit/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Records what the controller pushes into the window. Replacing or removing names clears the
// selection, so a test must select again after any refill.
class FakeBrowserView : public CBrowserView {
 public:
  void SetTemplateNames(const std::vector<CString>& n) override {
    names = n;
    nSelected = -1;
  }
  void RemoveTemplateName(int nIndex) override {
    names.erase(names.begin() + nIndex);
    nSelected = -1;
  }
  int GetSelectedTemplate() override { return nSelected; }
  void SetDefinition(const CString& text) override { definition = text; }
  void SetOutputTypeNames(const std::vector<CString>& n) override { typeNames = n; }
  void SelectOutputType(int nIndex) override { nType = nIndex; }
  int GetSelectedOutputType() override { return nType; }
  void SetDirectoryText(const CString& text) override { directory = text; }
  void EnableControl(int nId, bool bEnable) override { enabled[nId] = bEnable; }
  void EnableWindow(bool bEnable) override { bWindowEnabled = bEnable; }
  void Activate() override { ++nActivations; }

  // Buttons as "NERU" letters for the enabled ones (New, Edit, Remove, rUn), "-" for the others.
  std::string Buttons() const {
    std::string s;
    // A control the controller never enabled has no map entry and counts as disabled.
    for (auto [nId, c] : {std::pair{CQLTBrowser::IDC_NEW, 'N'},
                          {CQLTBrowser::IDC_EDIT, 'E'},
                          {CQLTBrowser::IDC_REMOVE, 'R'},
                          {CQLTBrowser::IDC_RUN, 'U'}}) {
      auto it = enabled.find(nId);
      s += it != enabled.end() && it->second ? c : '-';
    }
    return s;
  }

  std::vector<CString> names, typeNames;
  int nSelected = -1;
  // Starts non-empty so a test can tell that the controller really set an empty definition.
  CString definition = "stale";
  int nType = -1;
  CString directory;
  std::map<int, bool> enabled;
  bool bWindowEnabled = true;
  int nActivations = 0;
};

// What the installed editor and runner saw.
struct SSeen {
  std::vector<std::pair<CString, int>> edits;
  CString editTitle;
  int nRuns = 0;
  int nRunOutputType = -1;
  CString runTitle;
  bool bWindowEnabledDuringRun = true;
  // Lets the runner look at the window's state while the run is going on.
  FakeBrowserView* pView = nullptr;
};
// The installed editor and runner capture nothing, so they report through this global, which SetUp
// resets before each test.
SSeen g_seen;

class BrowserTest : public ::testing::Test {
 protected:
  // Order matters: the fake host and factory come first so the model is reachable, the report
  // folder points into the temporary folder with a trailing slash, and the view is attached only
  // after the editor and runner are installed.
  void SetUp() override {
    g_seen = SSeen{};
    g_seen.pView = &view;
    host = std::make_unique<fake::FakeInterface>(fake::SampleModel());
    fake::CurrentInterface() = host.get();
    CQLTModelHost::Instance().Connect(&fake::Factory);
    CQLTPreferences::Instance().SetDefaults();
    // Ownership of the scripted services passes to SetUIServices; the raw pointer stays usable for
    // scripting answers and reading messages, and the previous services are kept so TearDown can
    // put them back.
    previousUI = SetUIServices(std::unique_ptr<CUIServices>(ui = new CScriptedUIServices));
    savedReports = g_strReportDirectory;
    g_strReportDirectory = folder.path() + "/";
    previousEditor = SetTemplateEditor([](const CString& path, int nType) {
      g_seen.edits.emplace_back(path, nType);
      g_seen.editTitle = CQLTTemplate::Instance().GetTitle();
      return 1;
    });
    previousRunner = SetTemplateRunner([] {
      ++g_seen.nRuns;
      g_seen.nRunOutputType = CQLTTemplate::Instance().GetOutputType();
      g_seen.runTitle = CQLTTemplate::Instance().GetTitle();
      g_seen.bWindowEnabledDuringRun = g_seen.pView->bWindowEnabled;
      return 1;
    });
    browser.Attach(&view);
  }
  // Undoes SetUp in reverse order and clears the singleton template, so no loaded template leaks
  // into the next test.
  void TearDown() override {
    browser.Attach(nullptr);
    SetTemplateEditor(previousEditor);
    SetTemplateRunner(previousRunner);
    CQLTTemplate::Instance().Clear();
    SetUIServices(std::move(previousUI));
    g_strReportDirectory = savedReports;
    fake::CurrentInterface() = nullptr;
    CQLTModelHost::Instance().Connect(&fake::NullFactory);
  }

  // A template file in the reports folder with a definition and an output type.
  void SaveTemplate(const std::string& title, int nOutputType, const std::string& definition) {
    // Works through the singleton template and clears it before and after, so it must not be
    // called while a test still needs a loaded template.
    CQLTTemplate& t = CQLTTemplate::Instance();
    t.Clear();
    t.SetFileName(title, "qlt");
    t.AddDocument();
    t.SetOutputType(nOutputType);
    t.GetDocumentFormat()->m_strDefinition = definition;
    ASSERT_TRUE(t.Save(0));
    t.Clear();
  }
  void WriteFile(const std::string& name, const std::string& text) { std::ofstream(folder / name) << text; }
  // Sets the selection, then sends the change notification the controller would otherwise receive
  // from the list. A failed ASSERT returns only from this helper.
  void Select(const CString& name) {
    auto it = std::find(view.names.begin(), view.names.end(), name);
    ASSERT_NE(it, view.names.end()) << name;
    view.nSelected = static_cast<int>(it - view.names.begin());
    browser.OnSelChangeTemplate();
  }

  TempFolder folder;
  FakeBrowserView view;
  CQLTBrowser browser;
  CScriptedUIServices* ui = nullptr;
  std::unique_ptr<CUIServices> previousUI;
  std::unique_ptr<fake::FakeInterface> host;
  CString savedReports;
  TemplateEditor previousEditor = nullptr;
  TemplateRunner previousRunner = nullptr;
};

// Expected order: templates sorted by name first, then foreign reports, where "OLDER.KVX" sorts
// before "old.kvx" by byte value. The .txt file, the nameless ".qlt" and the folder named
// folder.qlt are all left out.
TEST_F(BrowserTest, OpeningListsTemplatesThenForeignReportsAndSelectsNone) {
  host->foreignTypes = {{"kvx", "/opt/kvx.so"}};
  SaveTemplate("beta", QLT_OUTPUT_HTML, "B");
  SaveTemplate("alpha", QLT_OUTPUT_RTF, "A");
  WriteFile("old.kvx", "not read by the browser");
  WriteFile("OLDER.KVX", "foreign types match without regard to case");
  WriteFile("notes.txt", "");
  WriteFile(".qlt", "a name without a title");
  fs::create_directory(folder / "folder.qlt");
  browser.OnInitDialog();

  EXPECT_EQ(view.names, (std::vector<CString>{"alpha.qlt", "beta.qlt", "OLDER.KVX", "old.kvx"}));
  EXPECT_EQ(view.typeNames, (std::vector<CString>{"NONE", "HTML", "RTF", "TEXT", "PDF", "Markdown"}));
  EXPECT_EQ(view.nType, 0);
  EXPECT_EQ(view.directory, "Directory: " + folder.path());
  EXPECT_EQ(view.Buttons(), "N---");
  EXPECT_TRUE(ui->messages.empty());
}

// The single message is string-table entry 32802; nothing is listed.
TEST_F(BrowserTest, AFolderThatCannotBeListedSaysSoAndListsNothing) {
  g_strReportDirectory = folder.path() + "/missing/";
  browser.OnInitDialog();
  EXPECT_TRUE(view.names.empty());
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_EQ(ui->messages[0].strText, LoadString(32802));
}

// The enable rules: selection, the template's output type, "NONE", foreign reports.
TEST_F(BrowserTest, SelectionAndOutputTypeDecideTheButtons) {
  host->foreignTypes = {{"kvx", "/opt/kvx.so"}};
  SaveTemplate("html", QLT_OUTPUT_HTML, "an HTML report");
  SaveTemplate("pdf", QLT_OUTPUT_PDF, "a PDF report");
  WriteFile("old.kvx", "garbage: never read on selection");
  browser.OnInitDialog();

  struct Step {
    const char* name;
    const char* select;  // null: clear the selection
    int nChooseType;     // -1: leave the combo as the selection set it
    int nType;
    const char* definition;
    const char* buttons;
  };
  // Each step starts from the state the previous one left. Choosing NONE (index 0) disables only
  // Run; a foreign report shows HTML and no definition; clearing the selection leaves the combo at
  // HTML but disables everything except New.
  const Step steps[] = {
      {"a template shows its type and definition", "pdf.qlt", -1, QLT_OUTPUT_PDF, "a PDF report", "NERU"},
      {"NONE chosen: no Run", "pdf.qlt", 0, 0, "a PDF report", "NER-"},
      {"another type chosen: Run again", "pdf.qlt", QLT_OUTPUT_TEXT, QLT_OUTPUT_TEXT, "a PDF report", "NERU"},
      {"another template", "html.qlt", -1, QLT_OUTPUT_HTML, "an HTML report", "NERU"},
      {"a foreign report: HTML, no definition", "old.kvx", -1, QLT_OUTPUT_HTML, "", "NERU"},
      {"no selection", nullptr, -1, QLT_OUTPUT_HTML, "", "N---"},
  };
  for (const Step& s : steps) {
    if (s.select) {
      Select(s.select);
    } else {
      view.nSelected = -1;
      browser.OnSelChangeTemplate();
    }
    if (s.nChooseType >= 0) {
      view.nType = s.nChooseType;
      browser.OnSelChangeOutputType();
    }
    EXPECT_EQ(view.nType, s.nType) << s.name;
    EXPECT_EQ(view.definition, s.definition) << s.name;
    EXPECT_EQ(view.Buttons(), s.buttons) << s.name;
  }
  EXPECT_TRUE(ui->messages.empty());
}

TEST_F(BrowserTest, RemoveAsksFirstAndCancelKeepsTheFile) {
  SaveTemplate("keep", QLT_OUTPUT_HTML, "");
  SaveTemplate("gone", QLT_OUTPUT_HTML, "");
  browser.OnInitDialog();

  Select("keep.qlt");
  // The scripted message box returns these answers in order, one for each question.
  ui->answers = {IDCANCEL};
  browser.OnRemove();
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_EQ(ui->messages[0].strText, "Are you sure you want to delete the selected report template?");
  EXPECT_EQ(ui->messages[0].buttons, MsgButtons::OKCancel);
  EXPECT_TRUE(fs::exists(folder / "keep.qlt"));
  EXPECT_EQ(view.names.size(), 2u);
  // After a cancel the selection and its buttons stay as they were.
  EXPECT_EQ(view.Buttons(), "NERU") << "still selected, so still removable";

  Select("gone.qlt");
  ui->answers = {IDOK};
  browser.OnRemove();
  EXPECT_FALSE(fs::exists(folder / "gone.qlt"));
  EXPECT_TRUE(fs::exists(folder / "keep.qlt"));
  EXPECT_EQ(view.names, (std::vector<CString>{"keep.qlt"}));
  // After a delete, the browser's own list matches the view, the combo returns to NONE, and only
  // New remains enabled.
  EXPECT_EQ(browser.GetTemplateNames(), view.names);
  EXPECT_EQ(view.definition, "");
  EXPECT_EQ(view.nType, 0);
  EXPECT_EQ(view.Buttons(), "N---");
}

TEST_F(BrowserTest, ARemoveThatFailsShowsTheSystemsReason) {
  SaveTemplate("vanishing", QLT_OUTPUT_HTML, "");
  browser.OnInitDialog();
  Select("vanishing.qlt");
  fs::remove(folder / "vanishing.qlt");  // gone behind the browser's back
  ui->answers = {IDOK};
  browser.OnRemove();
  ASSERT_EQ(ui->messages.size(), 2u);
  // The first message is the confirmation; the second is the path followed by the system's error
  // text.
  EXPECT_EQ(ui->messages[1].strText, folder / "vanishing.qlt" + ": No such file or directory");
  EXPECT_EQ(view.names.size(), 1u) << "the entry stays when the file could not be deleted";
}

TEST_F(BrowserTest, RunAppliesTheChosenOutputTypeWithTheWindowDisabledAndClearsAfter) {
  SaveTemplate("report", QLT_OUTPUT_HTML, "");
  browser.OnInitDialog();
  struct Case {
    const char* name;
    int nChoose;
    int nRunType;
  };
  // Each case selects again and clears host->currentTemplate, so it shows that every run sets the
  // current template afresh.
  for (const Case& c : {Case{"the template's type", QLT_OUTPUT_HTML, QLT_OUTPUT_HTML},
                        Case{"another type chosen", QLT_OUTPUT_PDF, QLT_OUTPUT_PDF}}) {
    g_seen.nRuns = 0;
    host->currentTemplate.clear();
    Select("report.qlt");
    view.nType = c.nChoose;
    browser.OnSelChangeOutputType();
    browser.OnRun();
    EXPECT_EQ(g_seen.nRuns, 1) << c.name;
    EXPECT_EQ(g_seen.nRunOutputType, c.nRunType) << c.name;
    EXPECT_EQ(g_seen.runTitle, "report") << c.name;
    // The window is disabled while the runner runs and enabled again once it returns.
    EXPECT_FALSE(g_seen.bWindowEnabledDuringRun) << c.name;
    EXPECT_TRUE(view.bWindowEnabled) << c.name;
    EXPECT_EQ(host->currentTemplate, folder / "report.qlt") << c.name;
    EXPECT_EQ(CQLTTemplate::Instance().GetCount(), 0) << c.name << ": cleared after the run";
  }
  // The file keeps its own type: the choice applied to the run alone.
  int nType = 0;
  CString definition;
  // Reads the output type back from the file itself, not from the controller.
  ASSERT_TRUE(CQLTTemplate::Instance().ReadTemplateInfo("report.qlt", nType, definition));
  EXPECT_EQ(nType, QLT_OUTPUT_HTML);
}

TEST_F(BrowserTest, NewAndEditOpenTheEditorAndRefillTheListAfter) {
  SaveTemplate("existing", QLT_OUTPUT_RTF, "");
  browser.OnInitDialog();

  // New opens the editor with an empty path and type 0, while the template's title reads
  // "Untitled".
  browser.OnNew();
  ASSERT_EQ(g_seen.edits.size(), 1u);
  EXPECT_EQ(g_seen.edits[0], (std::pair<CString, int>{"", 0}));
  EXPECT_EQ(g_seen.editTitle, "Untitled");

  // The editor saved a new template meanwhile: it is listed afterwards.
  SaveTemplate("made", QLT_OUTPUT_HTML, "");
  Select("existing.qlt");
  view.nType = QLT_OUTPUT_PDF;
  browser.OnSelChangeOutputType();
  browser.OnEdit();
  ASSERT_EQ(g_seen.edits.size(), 2u);
  // The chosen output type travels with the path; the editor applies it once the file is loaded.
  EXPECT_EQ(g_seen.edits[1], (std::pair<CString, int>{folder / "existing.qlt", QLT_OUTPUT_PDF}));
  EXPECT_EQ(g_seen.editTitle, "existing");
  EXPECT_EQ(host->currentTemplate, folder / "existing.qlt");
  EXPECT_EQ(view.names, (std::vector<CString>{"existing.qlt", "made.qlt"}));
  // The list was refilled after editing, which cleared the selection, so only New is enabled.
  EXPECT_EQ(view.Buttons(), "N---");
  EXPECT_EQ(CQLTTemplate::Instance().GetCount(), 0);
  EXPECT_EQ(CQLTTemplate::Instance().GetTitle(), "");
}

TEST_F(BrowserTest, BrowseChangesTheReportsFolderOnlyWhenOneIsChosen) {
  SaveTemplate("here", QLT_OUTPUT_HTML, "");
  browser.OnInitDialog();
  Select("here.qlt");

  // A nullopt answer stands for a cancelled folder dialog: the folder and the list stay as they
  // were.
  ui->folders = {std::nullopt};
  browser.OnBrowse();
  EXPECT_EQ(g_strReportDirectory, folder.path() + "/");
  EXPECT_EQ(view.names, (std::vector<CString>{"here.qlt"}));

  TempFolder other;
  std::ofstream(other / "there.qlt") << "x";
  // A chosen folder is stored with a trailing slash, passed on to the host, and the list is
  // refilled from it.
  ui->folders = {other.path()};
  browser.OnBrowse();
  EXPECT_EQ(g_strReportDirectory, other.path() + "/");
  EXPECT_EQ(host->reportDirectory, other.path() + "/");
  EXPECT_EQ(view.directory, "Directory: " + other.path());
  EXPECT_EQ(view.names, (std::vector<CString>{"there.qlt"}));
  EXPECT_EQ(view.nType, 0);
  EXPECT_EQ(view.Buttons(), "N---");
}

}  // namespace

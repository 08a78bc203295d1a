// The template editor's commands: opening in both modes, the available sections, adding sections,
// SaveIfModified with every answer, Save and Save As in both layouts, Open, closing, Delete and
// the properties sheet following the selection.
#include "quillet/editor/editor_controller.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

#include "quillet/template/template_file.h"
#include "tests/unit/editor_fixture.h"

namespace {

class FakeEditorView : public IMainDlgView {
 public:
  void SetTitle(const CString& s) override { strTitle = s; }
  void LayoutChanged() override { ++nLayoutChanges; }
  void SelectLine(int n) override { nSelected = n; }
  void ClearSections() override { sections.clear(); }
  void AddSectionNode(int nNode, int nCategory, const CString& strName, int) override {
    EXPECT_EQ(nNode, static_cast<int>(sections.size()));
    sections.push_back((nCategory < 0 ? "" : "  ") + strName);
  }
  void SectionsFilled() override {}
  void ClearSectionSelection() override { ++nSectionSelectionCleared; }
  std::optional<SChosenFile> ChooseFile(bool bSave, const CString& strTitle, const CString&,
                                        const std::vector<SFileType>& types) override {
    dialogs.push_back({bSave, strTitle, types});
    if (files.empty()) return std::nullopt;
    auto f = files.front();
    files.pop_front();
    return f;
  }
  void SetBusy(bool b) override { busy.push_back(b); }
  void ShowPropertiesSheet() override { ++nSheetShown; }
  void RefreshPropertiesSheet(bool bReplaced) override { nPagesReplaced += bReplaced; }
  void DestroyPropertiesSheet() override { ++nSheetDestroyed; }
  bool ShowPreferences(CQLTPreferencesSheet&) override { return false; }
  void ShowAbout() override {}
  void CloseWindow() override { bClosed = true; }

  struct SDialog {
    bool bSave;
    CString strTitle;
    std::vector<SFileType> types;
  };
  CString strTitle;
  int nLayoutChanges = 0, nSelected = -1, nSectionSelectionCleared = 0;
  int nSheetShown = 0, nPagesReplaced = 0, nSheetDestroyed = 0;
  std::vector<CString> sections;
  std::vector<SDialog> dialogs;
  std::deque<std::optional<SChosenFile>> files;
  std::vector<bool> busy;
  bool bClosed = false;
};

class EditorControllerTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    Tmpl().SetFileName("Untitled", "qlt");
  }
  std::unique_ptr<CQLTMainDlg> OpenEditor(int nMode) {
    auto pDlg = std::make_unique<CQLTMainDlg>(Tmpl(), nullptr, nMode);
    pDlg->SetRunner([this] {
      ++nRuns;
      return 1;
    });
    bInit = pDlg->Init(&view);
    return pDlg;
  }
  std::vector<CString> Texts(CQLTMainDlg& dlg) {
    std::vector<CString> texts;
    for (const SLayoutEntry& e : dlg.List().Entries()) texts.push_back(e.strText);
    return texts;
  }

  FakeEditorView view;
  bool bInit = false;
  int nRuns = 0;
};

TEST_F(EditorControllerTest, NewModeShowsTheDocumentAndTheHostsTypes) {
  auto dlg = OpenEditor(CQLTMainDlg::kModeNew);
  EXPECT_TRUE(bInit);
  EXPECT_EQ(view.strTitle, "Quillet - " + folder.path() + "/Untitled");
  EXPECT_EQ(dlg->List().GetCount(), 5);
  EXPECT_FALSE(dlg->HasFile());
  EXPECT_EQ(view.sections, (std::vector<CString>{"Tables", "  Table", "Diagrams", "  Diagram"}));
}

TEST_F(EditorControllerTest, OpenModeLoadsTheFileOrCloses) {
  {
    auto dlg = OpenEditor(CQLTMainDlg::kModeOpen);
    EXPECT_FALSE(bInit);  // no such file: the window closes at once
    EXPECT_FALSE(ui->messages.empty());
  }
  Tmpl().SetFileName("Saved", "qlt");
  Tmpl().AddDocument();
  AddTableSection({{{101, "Name"}}});
  ASSERT_TRUE(Tmpl().Save(0));
  Tmpl().Clear();
  Tmpl().SetFileName("Saved", "qlt");
  auto dlg = OpenEditor(CQLTMainDlg::kModeOpen);
  EXPECT_TRUE(bInit);
  EXPECT_TRUE(dlg->HasFile());
  EXPECT_EQ(Texts(*dlg).back(), "'Name' column");
}

TEST_F(EditorControllerTest, TheBrowsersOutputTypeCountsOnceTheFileIsLoaded) {
  Tmpl().SetFileName("Typed", "qlt");
  Tmpl().AddDocument();
  ASSERT_TRUE(Tmpl().Save(0));
  for (int nType : std::initializer_list<int>{0, QLT_OUTPUT_HTML, QLT_OUTPUT_PDF}) {
    Tmpl().Clear();
    Tmpl().SetFileName("Typed", "qlt");
    CQLTMainDlg dlg(Tmpl(), nullptr, CQLTMainDlg::kModeOpen);
    dlg.SetInitialOutputType(nType);
    ASSERT_TRUE(dlg.Init(&view));
    EXPECT_EQ(Tmpl().GetOutputType(), nType == QLT_OUTPUT_PDF ? QLT_OUTPUT_PDF : QLT_OUTPUT_HTML) << nType;
    // A change is an edit: closing asks to save it.
    EXPECT_EQ(Tmpl().IsSaved() != FALSE, nType != QLT_OUTPUT_PDF) << nType;
    EXPECT_EQ(dlg.List().GetEntry(4).strText, nType == QLT_OUTPUT_PDF ? "PDF" : "HTML");
  }
}

TEST_F(EditorControllerTest, AddSelectedSection) {
  auto dlg = OpenEditor(CQLTMainDlg::kModeNew);
  dlg->AddSelectedSection(0);  // a category: ignored
  EXPECT_EQ(Tmpl().GetCount(), 1);
  const int nTable = dlg->FindSectionNode("Table");
  dlg->AddSelectedSection(nTable);
  dlg->AddSelectedSection(nTable);
  // Two independent sections of one type.
  ASSERT_EQ(Tmpl().GetCount(), 3);
  EXPECT_NE(Tmpl().GetItem(1)->GetFormat(), Tmpl().GetItem(2)->GetFormat());
  EXPECT_EQ(view.nSelected, 6);
  EXPECT_EQ(dlg->List().GetEntry(6).strText, "'Table' section");
  EXPECT_EQ(view.nSectionSelectionCleared, 2);
}

TEST_F(EditorControllerTest, SaveIfModifiedAnswers) {
  struct SCase {
    const char* pszName;
    bool bModified;
    bool bHasFile;      // saved once before, so Save needs no dialog
    int nAnswer;        // 0: no question expected
    bool bDialogPicks;  // Save As's dialog picks a file (else it is cancelled)
    bool bBadFolder;    // the file cannot be written
    bool bContinue;
    bool bSavedAfter;
  };
  const SCase cases[] = {
      {"saved: no question", false, false, 0, false, false, true, true},
      {"No goes on without saving", true, false, IDNO, false, false, true, false},
      {"Cancel stops", true, false, IDCANCEL, false, false, false, false},
      {"Yes saves to the file", true, true, IDYES, false, false, true, true},
      {"Yes without a file asks for one", true, false, IDYES, true, false, true, true},
      {"Yes, then the dialog cancelled, stops", true, false, IDYES, false, false, false, false},
      {"Yes, then the save fails, stops", true, true, IDYES, false, true, false, false},
  };
  for (const SCase& c : cases) {
    Tmpl().Clear();
    Tmpl().SetFileName("Untitled", "qlt");
    g_strReportDirectory = folder.path() + "/";
    auto dlg = OpenEditor(CQLTMainDlg::kModeNew);
    if (c.bHasFile) {
      view.files = {SChosenFile{folder / "kept.qlt", 0}};
      ASSERT_TRUE(dlg->OnSaveAs()) << c.pszName;
    }
    if (c.bBadFolder) g_strReportDirectory = folder / "missing/";
    Tmpl().SetSaved(c.bModified ? FALSE : TRUE);
    ui->messages.clear();
    ui->answers.clear();
    if (c.nAnswer) ui->answers = {c.nAnswer};
    view.files.clear();
    if (c.bDialogPicks) view.files = {SChosenFile{folder / "picked.qlt", 0}};
    EXPECT_EQ(dlg->SaveIfModified(), c.bContinue) << c.pszName;
    EXPECT_EQ(Tmpl().IsSaved() != FALSE, c.bSavedAfter) << c.pszName;
    ASSERT_FALSE(ui->messages.empty() && c.nAnswer) << c.pszName;
    if (c.nAnswer) {
      EXPECT_EQ(ui->messages[0].strText, "The report template has been modified! Do you want to save it?");
      EXPECT_EQ(ui->messages[0].buttons, MsgButtons::YesNoCancel);
    }
    if (c.bBadFolder) {
      // The failure says which file and why.
      ASSERT_EQ(ui->messages.size(), 2u) << c.pszName;
      EXPECT_NE(ui->messages[1].strText.find(folder / "missing/kept.qlt"), CString::npos)
          << ui->messages[1].strText;
      EXPECT_NE(ui->messages[1].strText.find("No such file"), CString::npos) << ui->messages[1].strText;
    }
  }
}

TEST_F(EditorControllerTest, ClosingAsksFirst) {
  auto dlg = OpenEditor(CQLTMainDlg::kModeNew);
  dlg->AddSelectedSection(dlg->FindSectionNode("Table"));
  ui->answers = {IDCANCEL};
  EXPECT_FALSE(dlg->OnClose());
  EXPECT_FALSE(view.bClosed);
  ui->answers = {IDNO};
  EXPECT_TRUE(dlg->OnClose());
  EXPECT_TRUE(view.bClosed);
}

TEST_F(EditorControllerTest, SaveAsInBothLayouts) {
  auto dlg = OpenEditor(CQLTMainDlg::kModeNew);
  dlg->AddSelectedSection(dlg->FindSectionNode("Table"));
  std::filesystem::create_directories(folder / "other");
  struct SCase {
    int nType;
    QLTTreeLayout layout;
  };
  for (const SCase& c : {SCase{0, QLTTreeLayout::Path}, SCase{1, QLTTreeLayout::Level}}) {
    Tmpl().m_treeLayout = c.layout == QLTTreeLayout::Path ? QLTTreeLayout::Level : QLTTreeLayout::Path;
    const CString strName = "layout" + std::to_string(c.nType);
    view.files = {SChosenFile{folder / ("other/" + strName), c.nType}};
    EXPECT_TRUE(dlg->OnSaveAs());
    EXPECT_EQ(Tmpl().m_treeLayout, c.layout);
    EXPECT_TRUE(std::filesystem::exists(folder / ("other/" + strName + ".qlt")));
    EXPECT_EQ(g_strReportDirectory, folder / "other/");
    EXPECT_EQ(Host().currentTemplate, folder / ("other/" + strName + ".qlt"));
    EXPECT_EQ(Tmpl().GetTitle(), strName);
    EXPECT_TRUE(dlg->HasFile());
    EXPECT_TRUE(Tmpl().IsSaved());
  }
  ASSERT_EQ(view.dialogs.size(), 2u);
  EXPECT_EQ(view.dialogs[0].types[0].strLabel, "Quillet 1.1");
  EXPECT_EQ(view.dialogs[0].types[1].strLabel, "Quillet");
}

TEST_F(EditorControllerTest, OpenCommand) {
  auto dlg = OpenEditor(CQLTMainDlg::kModeNew);
  Tmpl().SetSaved(TRUE);
  // A name that is no template is refused.
  view.files = {SChosenFile{folder / "notes.txt", 0}};
  EXPECT_FALSE(dlg->OnOpen());
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_EQ(ui->messages[0].strText, "Error loading reports!");
  ui->messages.clear();
  EXPECT_EQ(view.dialogs.back().strTitle, "Quillet - Open");
  // A saved template opens, with its folder as the reports folder.
  // A section without ticks would be dropped when the file is read again.
  dlg->AddSelectedSection(dlg->FindSectionNode("Diagram"));
  Tmpl().GetItem(1)->AddPath(Path({201, 200}), {{"Name", 1}, {"Diagram", 1}});
  view.files = {SChosenFile{folder / "two.qlt", 1}};
  ASSERT_TRUE(dlg->OnSaveAs());
  ASSERT_TRUE(dlg->OnNew());
  EXPECT_EQ(Tmpl().GetCount(), 1);
  EXPECT_FALSE(dlg->HasFile());
  Tmpl().SetSaved(TRUE);
  view.files = {SChosenFile{folder / "two.qlt", 0}};
  EXPECT_TRUE(dlg->OnOpen());
  EXPECT_TRUE(ui->messages.empty());
  EXPECT_EQ(Tmpl().GetCount(), 2);
  EXPECT_EQ(Texts(*dlg).back(), "Name");
  EXPECT_EQ(view.strTitle, "Quillet - " + folder.path() + "/two");
}

TEST_F(EditorControllerTest, DeleteOnTheDocumentDoesNothing) {
  auto dlg = OpenEditor(CQLTMainDlg::kModeNew);
  dlg->OnSelectLine(0);
  Tmpl().SetSaved(TRUE);
  EXPECT_FALSE(dlg->Command(QLT_CMD_DELETE));
  EXPECT_EQ(dlg->List().GetCount(), 5);
  EXPECT_TRUE(Tmpl().IsSaved());
}

TEST_F(EditorControllerTest, RunKeepsTheWindowBusyMeanwhile) {
  auto dlg = OpenEditor(CQLTMainDlg::kModeNew);
  EXPECT_TRUE(dlg->Command(QLT_CMD_RUN));
  EXPECT_EQ(nRuns, 1);
  EXPECT_EQ(view.busy, (std::vector<bool>{true, false}));
}

TEST_F(EditorControllerTest, ThePropertiesSheetFollowsTheSelectionAndItsNodes) {
  auto dlg = OpenEditor(CQLTMainDlg::kModeNew);
  dlg->AddSelectedSection(dlg->FindSectionNode("Table"));
  dlg->OnSelectLine(5);
  dlg->Command(QLT_CMD_PROPERTIES);
  dlg->Command(QLT_CMD_PROPERTIES);  // already open: nothing more
  EXPECT_EQ(view.nSheetShown, 1);
  CQLTTreePage& tree = dlg->Sheet().TreePage();
  EXPECT_EQ(tree.GetItem(), 1);
  tree.ToggleTick(tree.FindNode(0, "Name"));
  tree.ToggleTick(tree.FindNode(0, "Comment"));
  EXPECT_EQ(Texts(*dlg).back(), "'Comment' column");
  // Select the Name column, then untick it in the tree: the sheet falls back to the section.
  dlg->OnSelectLine(7);
  ASSERT_EQ(dlg->Sheet().GetKind(), QLT_ENTRY_COLUMN);
  tree.ToggleTick(tree.FindNode(0, "Name"));
  EXPECT_EQ(dlg->GetSelection(), 5);
  EXPECT_EQ(dlg->Sheet().GetKind(), QLT_ENTRY_SECTION);
  EXPECT_EQ(dlg->Sheet().GetFormat(), Tmpl().GetItem(1)->GetFormat());
  // Renaming the section on its page renames its line.
  dlg->Sheet().Pages()[0].SetText("Tables");
  EXPECT_EQ(dlg->List().GetEntry(5).strText, "'Tables' section");
  ui->answers = {IDNO};
  EXPECT_TRUE(dlg->OnClose());
  EXPECT_EQ(view.nSheetDestroyed, 1);
}

}  // namespace

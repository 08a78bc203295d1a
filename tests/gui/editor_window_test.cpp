// The template editor as a user meets it, opened from the browser on a real model: a new template
// made with the mouse and the keyboard alone (a section from "Available Sections", three ticked
// properties, a column dragged above another, the section's font, a column deleted), and closed
// with unsaved edits (Cancel keeps it open, No closes it without saving); Save As in both layouts.
#include <gtest/gtest.h>
#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>
#include <wx/vlbox.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "modelhost/core/loaders.h"
#include "modelhost/host/host.h"
#include "quillet/editor/layout_list.h"
#include "quillet/host/model_host.h"
#include "quillet/library/browser_entry.h"
#include "quillet/library/direct_run.h"
#include "quillet/template/format.h"
#include "quillet/template/template.h"
#include "tests/gui/gui_harness.h"
#include "tests/gui/sheets_fixture.h"

namespace {

using namespace gui;
namespace fs = std::filesystem;

const std::string kSource = QUILLET_SOURCE_DIR;
const std::string kModel = kSource + "/examples/sample-schema.sql";

bool IsEditor(wxWindow* pWindow) {
  auto* pFrame = dynamic_cast<wxFrame*>(pWindow);
  return pFrame && pFrame->GetTitle().StartsWith("Quillet - ");
}

// What the harness does with an editor a failed step left open: nothing of the test's is worth
// keeping, so the template counts as saved and the window closes without asking.
void CloseEditor(wxWindow* pWindow) {
  CQLTTemplate::Instance().SetSaved(TRUE);
  pWindow->Close();
}

template <class T>
T* FindDescendant(wxWindow* pRoot, const std::function<bool(T*)>& match = {}) {
  std::vector<wxWindow*> stack{pRoot};
  while (!stack.empty()) {
    wxWindow* pWindow = stack.back();
    stack.pop_back();
    if (auto* p = dynamic_cast<T*>(pWindow); p && (!match || match(p))) return p;
    for (wxWindow* pChild : pWindow->GetChildren()) stack.push_back(pChild);
  }
  return nullptr;
}

// The lines of the layout list, as the list draws them.
std::vector<std::string> LayoutTexts() {
  std::vector<std::string> texts;
  const CQLTTemplate& tmpl = CQLTTemplate::Instance();
  for (int i = 0; i < tmpl.GetCount(); ++i)
    for (const SLayoutEntry& entry : BuildLayoutEntries(tmpl, i)) texts.push_back(entry.strText);
  return texts;
}
// The first line of template item nItem.
int ItemLine(int nItem) {
  int nLine = 0;
  for (int i = 0; i < nItem; ++i)
    nLine += static_cast<int>(BuildLayoutEntries(CQLTTemplate::Instance(), i).size());
  return nLine;
}
int LineOf(const std::string& text, int nFrom = 0) {
  const std::vector<std::string> texts = LayoutTexts();
  for (int i = nFrom; i < static_cast<int>(texts.size()); ++i)
    if (texts[static_cast<size_t>(i)] == text) return i;
  return -1;
}

// Keys go to the window under the pointer (the virtual screen has no window manager to give
// one the focus): the pointer rests on pWindow, and pWindow takes the focus.
void KeysTo(wxWindow* pWindow) {
  const wxRect rect = pWindow->GetScreenRect();
  const wxPoint point = rect.GetBottomRight() - wxSize(6, 6);
  wxUIActionSimulator().MouseMove(point);
  WaitUntil([&] { return wxGetMousePosition() == point; }, 2s);
  pWindow->SetFocus();
  WaitUntil([&] { return wxWindow::FindFocus() == pWindow; }, 1s);
}

// A point on line n of the list: dy is the fraction of the line's height from its top.
wxPoint LinePoint(wxVListBox* pList, int n, double dy = 0.5) {
  pList->ScrollToRow(static_cast<size_t>(n));
  const wxRect rect = pList->GetItemRect(static_cast<size_t>(n));
  return {rect.x + 40, rect.y + static_cast<int>(rect.height * dy)};
}

wxTreeItemId FindChild(wxTreeCtrl* pTree, const wxTreeItemId& parent, const wxString& text) {
  wxTreeItemIdValue cookie;
  for (wxTreeItemId item = pTree->GetFirstChild(parent, cookie); item.IsOk();
       item = pTree->GetNextChild(parent, cookie))
    if (pTree->GetItemText(item) == text) return item;
  return {};
}

// Clicks an item's label, or with bTickBox the tick box drawn left of it.
void ClickTreeItem(wxTreeCtrl* pTree, const wxTreeItemId& item, bool bTickBox = false, bool bDouble = false) {
  ASSERT_TRUE(item.IsOk());
  pTree->EnsureVisible(item);
  WaitUntil([] { return false; }, 50ms);  // the scroll is drawn
  wxRect rect;
  ASSERT_TRUE(pTree->GetBoundingRect(item, rect, true));
  wxPoint point(rect.x + std::min(rect.width / 2, 20), rect.y + rect.height / 2);
  if (bTickBox) {
    // The tick box is wherever the tree says its state image is, on the label's row.
    int nFlags = 0;
    for (point.x = 0; point.x < rect.x; ++point.x) {
      pTree->HitTest(point, nFlags);
      if (nFlags & wxTREE_HITTEST_ONITEMSTATEICON) break;
    }
    ASSERT_TRUE(nFlags & wxTREE_HITTEST_ONITEMSTATEICON) << "no tick box on " << pTree->GetItemText(item);
    point.x += 3;
  }
  ClickAt(pTree, point, bDouble);
}

// A "Table" section from "Available Sections": the object type clicked, then the arrow button;
// the template then holds nItems items.
void AddTableSection(wxWindow* pEditor, wxTreeCtrl* pSections, int nItems) {
  const wxTreeItemId schema = FindChild(pSections, pSections->GetRootItem(), "Schema");
  ClickTreeItem(pSections, FindChild(pSections, schema, "Table"));
  ASSERT_TRUE(WaitUntil([&] { return pSections->GetSelection().IsOk(); }, 3s));
  Click(pEditor->FindWindow(1038));
  ASSERT_TRUE(WaitUntil([&] { return CQLTTemplate::Instance().GetCount() == nItems; }, 3s));
}

// Enter on the layout list's selected line opens the properties sheet; its first page is the
// property tree.
wxTreeCtrl* OpenPropertyTree(wxVListBox* pList) {
  KeysTo(pList);
  PressKey(WXK_RETURN);
  wxWindow* pSheet = WaitForWindow("Properties", 5s);
  return pSheet ? Control<wxTreeCtrl>(pSheet, 1039) : nullptr;
}

class EditorWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    reports = TempFolder("editor-reports");
    settings = TempFolder("editor-settings");
    g_strSettingsFolder = settings;
    model = std::make_shared<const modelhost::Model>(modelhost::LoadModel(kModel));
    host = std::make_unique<modelhost::ModelInterface>(model, settings);
    modelhost::SetFactoryInterface(host.get());
    CQLTModelHost::Instance().Connect(&modelhost::Factory);
    ASSERT_TRUE(PrepareBrowser(reports));
  }
  void TearDown() override {
    modelhost::SetFactoryInterface(nullptr);
    CQLTModelHost::Instance().Connect(&modelhost::Factory);
  }

  // The browser on the reports folder; its New opens the editor, where editorScript runs. Once the
  // editor has closed, browserScript checks the browser's template list, and the browser closes.
  void NewFromBrowser(const std::function<void(wxWindow*)>& editorScript,
                      const std::function<void(wxListBox*)>& browserScript) {
    RunModal([&] { ShowTemplateBrowser(); },
             [&] {
               wxWindow* pBrowser = WaitForWindow("Report Templates");
               ASSERT_NE(pBrowser, nullptr);
               auto* pTemplates = Control<wxListBox>(pBrowser, 1030);
               ASSERT_NE(pTemplates, nullptr);
               {
                 CWhenShown editor(IsEditor, editorScript, CloseEditor, 30s);
                 Click(pBrowser->FindWindow(1027));
                 EXPECT_TRUE(WaitUntil([&] { return editor.Ran() && !FindShownWindow("Properties"); }, 120s));
               }
               browserScript(pTemplates);
               Click(pBrowser->FindWindow(wxID_CLOSE));
             },
             180s);
  }

  std::string reports, settings;
  std::shared_ptr<const modelhost::Model> model;
  std::unique_ptr<modelhost::ModelInterface> host;
};

TEST_F(EditorWindow, NewTemplateMadeWithMouseAndKeysAsksBeforeClosing) {
  bool bEditorClosed = false;

  auto editorScript = [&](wxWindow* pEditor) {
    auto* pSections = Control<wxTreeCtrl>(pEditor, 1069);
    auto* pList = FindDescendant<wxVListBox>(pEditor);
    ASSERT_TRUE(pSections && pList);
    Screenshot("editor-new");

    ASSERT_NO_FATAL_FAILURE(AddTableSection(pEditor, pSections, 2));
    EXPECT_EQ(pList->GetItemCount(), LayoutTexts().size());
    const int nSection = ItemLine(1);
    EXPECT_EQ(pList->GetSelection(), nSection) << "the new section is selected";
    EXPECT_FALSE(pSections->GetSelection().IsOk() && pSections->IsSelected(pSections->GetSelection()))
        << "the tree's selection is cleared";

    // Enter opens the properties sheet on the section; its first page is the property tree.
    auto* pTree = OpenPropertyTree(pList);
    ASSERT_NE(pTree, nullptr);
    wxWindow* pSheet = wxGetTopLevelParent(pTree);
    const wxTreeItemId root = pTree->GetRootItem();
    for (const char* name : {"Name", "Comment", "SQL"}) {
      const wxTreeItemId item = FindChild(pTree, root, name);
      ClickTreeItem(pTree, item, true);
      EXPECT_TRUE(WaitUntil([&] { return pTree->GetItemState(item) == 1; }, 3s)) << name << " ticked";
    }
    ASSERT_TRUE(WaitUntil([&] { return pList->GetItemCount() == LayoutTexts().size(); }, 3s));
    const int nName = LineOf("'Name' column", nSection), nSql = LineOf("'SQL' column", nSection);
    ASSERT_GT(nSql, nName) << ::testing::PrintToString(LayoutTexts());
    Screenshot("editor-ticked");

    // SQL dragged onto the upper half of Name's line goes before it.
    DragFromTo(pList, LinePoint(pList, nSql), LinePoint(pList, nName, 0.25));
    ASSERT_TRUE(
        WaitUntil([&] { return LineOf("'SQL' column", nSection) < LineOf("'Name' column", nSection); }, 3s))
        << "the column moved above the other";
    EXPECT_EQ(pList->GetSelection(), LineOf("'SQL' column", nSection)) << "the moved line stays selected";

    // The section's font on its own page: italic, 14 points typed into the size box.
    ClickLine(pList, nSection);
    wxBookCtrlBase* pBook = Book(pSheet);
    ASSERT_NE(pBook, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return pBook->GetPageCount() == 2; }, 3s));
    ClickTab(pBook, 1);
    auto* pItalic = Control<wxCheckBox>(pBook->GetPage(1), 3371);
    auto* pSize = FindDescendant<wxComboBox>(pBook->GetPage(1));
    ASSERT_TRUE(pItalic && pSize);
    ASSERT_FALSE(pItalic->IsChecked());
    Click(pItalic);
    EXPECT_TRUE(WaitUntil([&] { return pItalic->IsChecked(); }, 3s));
    TypeText(pSize, "14");
    PressKey(WXK_RETURN);
    const auto* pFormat = dynamic_cast<CQLTRepFormat*>(CQLTTemplate::Instance().GetItem(1)->GetFormat());
    ASSERT_NE(pFormat, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return pFormat->GetFont()->lfHeight == 14; }, 3s));
    EXPECT_EQ(pFormat->GetFont()->lfItalic, 1);
    Screenshot("editor-section-page");

    // An unsaved edit: Delete removes the selected column; Escape asks, Cancel keeps the editor.
    ClickLine(pList, LineOf("'Comment' column", nSection));
    PressKey(WXK_DELETE);
    ASSERT_TRUE(WaitUntil([] { return LineOf("'Comment' column", 1) < 0; }, 3s))
        << "Delete removed the column";
    EXPECT_FALSE(CQLTTemplate::Instance().IsSaved());
    {
      CDialogAnswerer cancel("Quillet", wxID_CANCEL);
      PressKey(WXK_ESCAPE);
      EXPECT_TRUE(WaitUntil([&] { return cancel.Answered(); }, 5s));
      EXPECT_EQ(cancel.Message(), "The report template has been modified! Do you want to save it?");
    }
    WaitUntil([] { return false; }, 300ms);  // a close would have happened by now
    ASSERT_TRUE(pEditor->IsShown()) << "Cancel keeps the editor open";
    {
      CDialogAnswerer no("Quillet", wxID_NO);
      KeysTo(pList);
      PressKey(WXK_ESCAPE);
      bEditorClosed = WaitUntil([&] { return !pEditor->IsShown(); }, 5s);
    }
    EXPECT_TRUE(bEditorClosed);
  };

  NewFromBrowser(editorScript, [](wxListBox* pTemplates) {
    // Nothing was saved: the list stays empty.
    EXPECT_EQ(pTemplates->GetCount(), 0u);
  });
  ASSERT_TRUE(bEditorClosed);
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The template saved as name.qlt, through its JSON form and back: the JSON (to check its tree
// layout) and the bytes `template build` writes from it.
struct SRoundTrip {
  std::string json, rebuilt;
};
SRoundTrip ThroughJson(const std::string& folder, const std::string& name) {
  const std::string saved = folder + "/" + name + ".qlt", json = folder + "/" + name + ".json",
                    rebuilt = folder + "/rebuilt-" + name + ".qlt";
  std::string err;
  EXPECT_EQ(RunProgram({QUILLET_PROGRAM, "template", "dump", saved, "-o", json}, {}, &err), 0) << err;
  EXPECT_EQ(
      RunProgram({QUILLET_PROGRAM, "template", "build", json, "--model", kModel, "-o", rebuilt}, {}, &err), 0)
      << err;
  return {FileBytes(json), FileBytes(rebuilt)};
}

TEST_F(EditorWindow, SaveAsWritesBothLayoutsAsTheirJsonFormBuildsThem) {
  bool bEditorClosed = false;

  auto editorScript = [&](wxWindow* pEditor) {
    auto* pSections = Control<wxTreeCtrl>(pEditor, 1069);
    auto* pList = FindDescendant<wxVListBox>(pEditor);
    ASSERT_TRUE(pSections && pList);
    ASSERT_NO_FATAL_FAILURE(AddTableSection(pEditor, pSections, 2));
    ASSERT_FALSE(CQLTTemplate::Instance().IsSaved());
    // Two properties ticked in the section's sheet; the second section added below keeps none.
    auto* pTree = OpenPropertyTree(pList);
    ASSERT_NE(pTree, nullptr);
    for (const char* name : {"Name", "SQL"}) {
      const wxTreeItemId item = FindChild(pTree, pTree->GetRootItem(), name);
      ClickTreeItem(pTree, item, true);
      ASSERT_TRUE(WaitUntil([&] { return pTree->GetItemState(item) == 1; }, 3s)) << name << " ticked";
    }

    // Save As from the keyboard; the chooser's first file type is the older layout.
    {
      CFileChooserAnswer answer(reports + "/first", 0);
      KeysTo(pList);
      PressKey('S', wxMOD_CONTROL | wxMOD_SHIFT);
      ASSERT_TRUE(WaitUntil([] { return CQLTTemplate::Instance().IsSaved(); }, 5s)) << "Save As saved";
      EXPECT_EQ(answer.Asked(), 1);
      EXPECT_TRUE(answer.Saves());
      EXPECT_EQ(answer.FileTypes(), "Quillet 1.1|*.qlt|Quillet|*.qlt");
    }
    EXPECT_TRUE(fs::exists(reports + "/first.qlt")) << "the name typed without .qlt gets it";
    EXPECT_EQ(dynamic_cast<wxFrame*>(pEditor)->GetTitle(), "Quillet - " + reports + "/first");

    // Save As again, the second file type: the level layout.
    {
      CFileChooserAnswer answer(reports + "/second.qlt", 1);
      PressKey('S', wxMOD_CONTROL | wxMOD_SHIFT);
      ASSERT_TRUE(WaitUntil([&] { return fs::exists(reports + "/second.qlt"); }, 5s));
      EXPECT_EQ(answer.Asked(), 1);
    }
    EXPECT_TRUE(CQLTTemplate::Instance().IsSaved());

    // A change (a second section), then Save: the template has its file now, so no chooser opens.
    ASSERT_NO_FATAL_FAILURE(AddTableSection(pEditor, pSections, 3));
    ASSERT_FALSE(CQLTTemplate::Instance().IsSaved());
    {
      CFileChooserAnswer none("");
      const std::string before = FileBytes(reports + "/second.qlt");
      PressKey('S', wxMOD_CONTROL);
      ASSERT_TRUE(WaitUntil([] { return CQLTTemplate::Instance().IsSaved(); }, 5s)) << "Save saved";
      EXPECT_EQ(none.Asked(), 0);
      EXPECT_NE(FileBytes(reports + "/second.qlt"), before);
    }

    // Save As cancelled in the chooser writes nothing and keeps the template modified.
    KeysTo(pList);
    ClickLine(pList, ItemLine(2));
    PressKey(WXK_DELETE);
    ASSERT_TRUE(WaitUntil([] { return !CQLTTemplate::Instance().IsSaved(); }, 3s));
    EXPECT_EQ(CQLTTemplate::Instance().GetCount(), 2);
    {
      CFileChooserAnswer cancel("");
      PressKey('S', wxMOD_CONTROL | wxMOD_SHIFT);
      ASSERT_TRUE(WaitUntil([&] { return cancel.Asked() == 1; }, 5s));
    }
    EXPECT_FALSE(CQLTTemplate::Instance().IsSaved());
    {
      CDialogAnswerer no("Quillet", wxID_NO);
      PressKey(WXK_ESCAPE);
      bEditorClosed = WaitUntil([&] { return !pEditor->IsShown(); }, 5s);
    }
  };

  NewFromBrowser(editorScript, [](wxListBox* pTemplates) {
    // The browser lists what the editor saved.
    EXPECT_TRUE(WaitUntil([&] { return pTemplates->GetCount() == 2u; }, 3s));
  });
  ASSERT_TRUE(bEditorClosed);

  // Each saved file is what its JSON form builds, byte for byte, in the layout it was saved in.
  const SRoundTrip first = ThroughJson(reports, "first"), second = ThroughJson(reports, "second");
  EXPECT_NE(first.json.find("\"treeLayout\": \"path\""), std::string::npos) << first.json.substr(0, 200);
  EXPECT_NE(second.json.find("\"treeLayout\": \"level\""), std::string::npos) << second.json.substr(0, 200);
  EXPECT_EQ(first.rebuilt, FileBytes(reports + "/first.qlt"));
  EXPECT_EQ(second.rebuilt, FileBytes(reports + "/second.qlt"));
  EXPECT_NE(FileBytes(reports + "/first.qlt"), FileBytes(reports + "/second.qlt"));
}

}  // namespace

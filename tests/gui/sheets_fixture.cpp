/*
 * Gives each sheet test a fresh world and the helpers that drive the template editor with real
 * input. SetUp points the program's settings and report folders at new temporary folders, loads
 * the sample model behind a model interface, makes it the factory's interface and connects the
 * host singleton to the factory; preferences and template are reset on both sides of a test.
 * WithEditor needs SetUp done (and a template named first, when one should be opened); it runs the
 * editor's own loop through RunModal and exposes the controller only while the script runs. Clicks
 * are simulated at screen points, so whatever is clicked must be on screen and in view.
 */
#include "tests/gui/sheets_fixture.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include "modelhost/core/loaders.h"
#include "quillet/host/model_host.h"
#include "quillet/library/output_type_rows.h"
#include "quillet/template/preferences.h"
#include "quillet/template/template.h"
#include "quillet/ui/desktop.h"
#include "tests/gui/gui_harness.h"

namespace gui {

namespace {

// The examples and the sample model are read from the source tree that the build names.
const std::string kSource = QUILLET_SOURCE_DIR;
const std::string kModel = kSource + "/examples/sample-schema.sql";

// A real click at a point of the screen.
void ClickScreenPoint(const wxPoint& point) {
  // The pointer is moved first, and the click waits (at most a second) until the pointer is seen
  // there, so that it does not land where the pointer was; a wait on a condition that is never
  // true is used as a bounded turn of the event loop.
  wxUIActionSimulator sim;
  sim.MouseMove(point);
  WaitUntil([&] { return wxGetMousePosition() == point; }, 1s);
  sim.MouseClick();
  WaitUntil([] { return false; }, 50ms);
}

// The first window of type T among pRoot and its descendants.
template <class T>
T* FindInside(wxWindow* pRoot) {
  // A depth-first search with a stack: children are pushed in order and popped last first, so
  // among siblings the last child is searched first, and "first" means first in that order.
  std::vector<wxWindow*> pending{pRoot};
  while (!pending.empty()) {
    wxWindow* pWindow = pending.back();
    pending.pop_back();
    if (auto* pFound = dynamic_cast<T*>(pWindow)) return pFound;
    for (wxWindow* pChild : pWindow->GetChildren()) pending.push_back(pChild);
  }
  return nullptr;
}

}  // namespace

void SheetsFixture::SetUp() {
  reports = TempFolder("sheet-reports");
  settings = TempFolder("sheet-settings");
  g_strSettingsFolder = settings;
  // The report directory carries a trailing slash and the settings folder does not.
  g_strReportDirectory = reports + "/";
  // The model is shared with the interface, which the fixture owns, so the interface outlives its
  // use as the factory's interface until TearDown clears that.
  m_model = std::make_shared<const modelhost::Model>(modelhost::LoadModel(kModel));
  m_host = std::make_unique<modelhost::ModelInterface>(m_model, settings);
  modelhost::SetFactoryInterface(m_host.get());
  // The host is connected after the factory has this test's interface, so that it connects to that
  // interface.
  CQLTModelHost::Instance().Connect(&modelhost::Factory);
  CQLTPreferences::Instance().SetDefaults();
  CQLTTemplate::Instance().Clear();
  RegisterOutputTypes();  // what the editor's Run writes with
}

void SheetsFixture::TearDown() {
  CQLTTemplate::Instance().Clear();
  CQLTPreferences::Instance().SetDefaults();
  // The factory's interface is cleared before the fixture, and m_host with it, goes away; the host
  // is connected again so that it follows that change.
  modelhost::SetFactoryInterface(nullptr);
  CQLTModelHost::Instance().Connect(&modelhost::Factory);
  g_strSettingsFolder.clear();
}

// The example is built by the program's own "template build" command with the sample model; on a
// nonzero exit the program's standard error is printed. A fatal assertion returns from UseExample
// only, so on failure no template is named and the test goes on.
void SheetsFixture::UseExample(const std::string& name) {
  std::string err;
  ASSERT_EQ(
      RunProgram({QUILLET_PROGRAM, "template", "build", kSource + "/examples/templates/" + name + ".json",
                  "--model", kModel, "-o", reports + "/" + name + ".qlt"},
                 {}, &err),
      0)
      << err;
  UseTemplateFile(name);
}

void SheetsFixture::WithEditor(const std::function<void(wxWindow*)>& script, IFontCatalogue* pFonts) {
  using PFNShowEditor = int (*)(CQLTMainDlg*);
  // The show function is looked up by name in the desktop library; the test stops when that
  // library has none.
  const auto pfnShow = DesktopFunction<PFNShowEditor>("QuilletDesktopShowEditor");
  ASSERT_NE(pfnShow, nullptr);
  CDesktopServicesScope services;
  CQLTTemplate& tmpl = CQLTTemplate::Instance();
  // The template's name is given without its extension, with "qlt" separately; a named template
  // opens the editor in open mode, none in new mode.
  if (!m_templateName.empty()) tmpl.SetFileName(m_templateName, "qlt");
  CQLTMainDlg editor(tmpl, pFonts ? pFonts : &fonts,
                     m_templateName.empty() ? CQLTMainDlg::kModeNew : CQLTMainDlg::kModeOpen);
  // m_pEditor points at a local object, so Editor() is valid only while this call runs; it is
  // reset once RunModal returns.
  m_pEditor = &editor;
  int nShown = -1;
  // The show function returns only when the editor's loop ends; its result is kept in nShown, and
  // 1 is expected.
  RunModal([&] { nShown = pfnShow(&editor); },
           [&] {
             // The frame is found by the controller's title; when it does not show within 10
             // seconds the script is skipped but the closing steps still run, so the loop ends.
             wxWindow* pFrame = WaitForWindow(wxString::FromUTF8(editor.WindowTitle()));
             if (pFrame) script(pFrame);
             // Whatever the script did, the editor closes without asking to save.
             for (wxWindow* pTop : wxTopLevelWindows)
               if (auto* pDialog = dynamic_cast<wxDialog*>(pTop); pDialog && pDialog->IsModal())
                 pDialog->EndModal(wxID_CANCEL);
             // Any modal dialog the script left open is ended first, and the template is marked
             // saved, so the exit command closes the editor without a question.
             tmpl.SetSaved(1);
             editor.Command(QLT_CMD_EXIT);
             // This check comes last because a fatal failure returns from the lambda and would
             // skip the closing steps above.
             ASSERT_NE(pFrame, nullptr) << "the editor did not show";
           });
  m_pEditor = nullptr;
  EXPECT_EQ(nShown, 1);
}

wxVListBox* LayoutList(wxWindow* pEditor) { return FindInside<wxVListBox>(pEditor); }

// A linear scan that returns the first match; an empty strText matches any text.
int FindLine(CQLTMainDlg& editor, int nKind, const CString& strText) {
  const auto& entries = editor.List().Entries();
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].nKind == nKind && (strText.empty() || entries[i].strText == strText))
      return static_cast<int>(i);
  return -1;
}

void ClickLine(wxVListBox* pList, int nLine) {
  ASSERT_NE(pList, nullptr);
  ASSERT_GE(nLine, 0);
  // The 50 ms turn of the event loop after scrolling lets the row's rectangle reflect the new
  // position; a row out of view gives an empty rectangle.
  pList->ScrollToRow(static_cast<size_t>(nLine));
  WaitUntil([] { return false; }, 50ms);
  const wxRect rect = pList->GetItemRect(static_cast<size_t>(nLine));
  ASSERT_FALSE(rect.IsEmpty()) << "line " << nLine << " is not in view";
  // The click goes a third of the row's width in, at most 60 pixels, and halfway down: a row at y
  // 40, 200 wide and 20 high is clicked at x 60 and y 50 of the list.
  ClickScreenPoint(
      pList->ClientToScreen(wxPoint(rect.x + std::min(rect.width / 3, 60), rect.y + rect.height / 2)));
  ASSERT_TRUE(WaitUntil([&] { return pList->GetSelection() == nLine; }, 3s)) << "line " << nLine;
}

wxWindow* OpenPropertiesOn(wxVListBox* pList, int nLine) {
  ClickLine(pList, nLine);
  // The list is given the focus before Enter, since PressKey sends to whichever window has it.
  pList->SetFocus();
  PressKey(WXK_RETURN);
  return WaitForWindow("Properties");
}

wxBookCtrlBase* Book(wxWindow* pSheet) { return FindInside<wxBookCtrlBase>(pSheet); }

void ClickTab(wxBookCtrlBase* pBook, int nPage) {
  ASSERT_NE(pBook, nullptr);
  // The tabs have no rectangles of their own: the book is searched for a point over the tab.
  const wxSize size = pBook->GetSize();
  // A grid with steps of 6 across and 4 down, starting at 2; the first point over the tab is
  // clicked 3 right and 2 down from it, so the click lands inside the tab, e.g. a first hit at (8,
  // 2) is clicked at (11, 4).
  for (int y = 2; y < size.y; y += 4)
    for (int x = 2; x < size.x; x += 6)
      if (pBook->HitTest(wxPoint(x, y)) == nPage) {
        ClickScreenPoint(pBook->ClientToScreen(wxPoint(x + 3, y + 2)));
        ASSERT_TRUE(WaitUntil([&] { return pBook->GetSelection() == nPage; }, 3s))
            << "page " << nPage << " did not come up";
        return;
      }
  // Reached only when no grid point lies over the tab, such as a tab that is out of sight.
  FAIL() << "no tab of page " << nPage << " (\"" << pBook->GetPageText(static_cast<size_t>(nPage))
         << "\") can be seen";
}

std::vector<wxString> PageTitles(wxBookCtrlBase* pBook) {
  std::vector<wxString> titles;
  // A null book gives no titles.
  for (size_t i = 0; pBook && i < pBook->GetPageCount(); ++i) titles.push_back(pBook->GetPageText(i));
  return titles;
}

void TypeText(wxWindow* pControl, const wxString& text) {
  ASSERT_NE(pControl, nullptr);
  pControl->SetFocus();
  // Up to a second is given for the focus to arrive; Ctrl+A selects what the control holds, so the
  // typed text replaces it.
  WaitUntil([&] { return wxWindow::FindFocus() != nullptr; }, 1s);
  wxUIActionSimulator sim;
  sim.Char('a', wxMOD_CONTROL);
  sim.Text(text.utf8_str());
  WaitUntil([] { return false; }, 50ms);
}

void ExpectControlsInside(wxWindow* pWindow, const std::string& what) {
  std::vector<wxWindow*> pending{pWindow};
  while (!pending.empty()) {
    wxWindow* pParent = pending.back();
    pending.pop_back();
    // The parent's client area starts at the origin, and each child's rectangle is in the parent's
    // client coordinates, so Contains tells whether the child fits.
    const wxRect area(pParent->GetClientSize());
    for (wxWindow* pChild : pParent->GetChildren()) {
      // Hidden children are skipped with everything inside them, and top-level children are not
      // laid out inside this window, so they are skipped too.
      if (!pChild->IsShown() || pChild->IsTopLevel()) continue;
      pending.push_back(pChild);
      const wxRect rect = pChild->GetRect();
      EXPECT_TRUE(area.Contains(rect))
          << what << ": \"" << pChild->GetLabel() << "\" (" << pChild->GetId() << ") at " << rect.x << ","
          << rect.y << " " << rect.width << "x" << rect.height << " lies outside its parent's " << area.width
          << "x" << area.height;
      // A label narrower than its text is cut off.
      if (dynamic_cast<wxStaticText*>(pChild) || dynamic_cast<wxCheckBox*>(pChild) ||
          dynamic_cast<wxRadioButton*>(pChild) || dynamic_cast<wxButton*>(pChild)) {
        // The best size's width is what the label needs, so anything narrower cuts its text.
        EXPECT_GE(rect.width, pChild->GetBestSize().x)
            << what << ": \"" << pChild->GetLabel() << "\" is cut off";
      }
    }
  }
}

}  // namespace gui

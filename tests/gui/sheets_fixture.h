// The sheets' tests' world: the sample model behind the reference host, factory preferences in a
// settings folder of the test's own, an example template in a reports folder, and the template
// editor opened on it, from which the sheets are reached as a user reaches them.
#pragma once

#include <gtest/gtest.h>
#include <wx/bookctrl.h>
#include <wx/vlbox.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "modelhost/host/host.h"
#include "quillet/editor/editor_controller.h"
#include "quillet/editor/font_colour_group.h"

namespace gui {

// A font list of the test's choosing: two outline families and one bitmap family (the system's
// fonts are all outline fonts).
class CTestFonts : public IFontCatalogue {
 public:
  static constexpr const char* kBitmapFamily = "Fixed";
  std::vector<CString> Families() override { return {"DejaVu Sans", "DejaVu Serif", kBitmapFamily}; }
  bool IsScalable(const CString& strFamily) override { return strFamily != kBitmapFamily; }
};

class SheetsFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes examples/templates/NAME.json as NAME.qlt into the reports folder and names it as the
  // template the editor opens.
  void UseExample(const std::string& name);
  // Names NAME.qlt of the reports folder as the template the editor opens.
  void UseTemplateFile(const std::string& name) { m_templateName = name; }
  // Opens the editor on that template (or on a new one when none was named), runs script with its
  // window, then closes it without saving. pFonts: the font list of the pages (the test's own by
  // default).
  void WithEditor(const std::function<void(wxWindow* pEditor)>& script, IFontCatalogue* pFonts = nullptr);

  // The editor's controller while WithEditor runs.
  CQLTMainDlg& Editor() { return *m_pEditor; }

  std::string reports, settings;
  CTestFonts fonts;

 private:
  std::shared_ptr<const modelhost::Model> m_model;
  std::unique_ptr<modelhost::ModelInterface> m_host;
  std::string m_templateName;
  CQLTMainDlg* m_pEditor = nullptr;
};

// The editor's "Report Layout:" list.
wxVListBox* LayoutList(wxWindow* pEditor);
// The line of the layout list whose entry has kind nKind (and, when given, text), or -1.
int FindLine(CQLTMainDlg& editor, int nKind, const CString& strText = CString());
// Clicks line nLine of the layout list (scrolling it into view first).
void ClickLine(wxVListBox* pList, int nLine);
// Clicks line nLine and presses Enter: the properties sheet opens (or follows) on it.
wxWindow* OpenPropertiesOn(wxVListBox* pList, int nLine);
// The sheet's book of pages.
wxBookCtrlBase* Book(wxWindow* pSheet);
// Clicks the tab of page nPage; fails when no tab of it can be seen.
void ClickTab(wxBookCtrlBase* pBook, int nPage);
// The page titles of a book, in order.
std::vector<wxString> PageTitles(wxBookCtrlBase* pBook);

// Types text into the focused control as keys, replacing what it holds (Ctrl+A first).
void TypeText(wxWindow* pControl, const wxString& text);

// Fails for every shown control of window that lies outside its parent's visible area (cut off).
void ExpectControlsInside(wxWindow* pWindow, const std::string& what);

}  // namespace gui

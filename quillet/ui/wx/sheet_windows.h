// The two sheets: the modeless properties sheet of the selected layout entry (the tree page, then
// the pages of the entry's kind, replaced when the kind changes), and the modal preferences sheet.
#pragma once

#include <wx/propdlg.h>

#include <functional>
#include <vector>

#include "quillet/editor/preferences_sheet.h"
#include "quillet/editor/properties_sheet.h"
#include "quillet/ui/wx/format_page_window.h"
#include "quillet/ui/wx/property_tree_page_window.h"

class CWxPropertiesSheet : public wxPropertySheetDialog {
 public:
  // fnClosed: the user closed the window (it destroys itself afterwards).
  CWxPropertiesSheet(wxWindow* pParent, CQLTPropertiesSheet& sheet, std::function<void()> fnClosed);
  // Shows the sheet's item: new pages when they were replaced, else the pages' values again.
  void Reload(bool bPagesReplaced);
  void Detach() { m_bDetached = true; }
  // The records may have changed behind the pages (the preferences' "Apply"): shows them again.
  void ShowRecordsAgain();
  CWxTreePage* TreePage() { return m_pTree; }
  const std::vector<CWxFormatPage*>& Pages() const { return m_pages; }

 private:
  void OnClose(wxCloseEvent& event);
  CQLTPropertiesSheet& m_sheet;
  std::function<void()> m_fnClosed;
  CWxTreePage* m_pTree = nullptr;
  std::vector<CWxFormatPage*> m_pages;
  bool m_bDetached = false;
};

class CWxPreferencesSheet : public wxPropertySheetDialog {
 public:
  CWxPreferencesSheet(wxWindow* pParent, CQLTPreferencesSheet& sheet);
  const std::vector<CWxFormatPage*>& Pages() const { return m_pages; }

 private:
  CQLTPreferencesSheet& m_sheet;
  std::vector<CWxFormatPage*> m_pages;
};

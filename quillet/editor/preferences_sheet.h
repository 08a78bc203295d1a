// The preferences sheet: nine pages over working copies of the preferences, each able to push its
// group (or, with "Apply All Preferences", every group) into the open template, and saved to the
// preferences file when the sheet is closed with OK.
#pragma once

#include <vector>

#include "quillet/editor/format_page.h"

class CQLTPreferencesSheet {
 public:
  static constexpr int kApplyButtonId = 1080;
  static constexpr int kApplyAllId = 1126;

  CQLTPreferencesSheet(CQLTPreferences& prefs, CQLTTemplate& tmpl, IFontCatalogue* pFonts);
  virtual ~CQLTPreferencesSheet() = default;

  // Title, Header, Footer, Section, Table, Column Header, Column Cell, Export, General.
  std::vector<CQLTFormatPage>& Pages() { return m_pages; }
  CQLTFormatPage& Page(int i) { return m_pages.at(static_cast<size_t>(i)); }
  // Whether page i offers "Apply to the Current Template" and "Apply All Preferences".
  virtual bool HasApply(int i) const;
  void SetApplyAll(int i, bool b) { m_applyAll.at(static_cast<size_t>(i)) = b; }
  bool GetApplyAll(int i) const { return m_applyAll.at(static_cast<size_t>(i)); }

  // "Apply to the Current Template" on page i: asks first; on Yes saves the page (or every page)
  // into the preferences and applies its group (or all groups) to the template. True when applied.
  virtual bool Apply(int i);
  // OK: every page that was shown saves, then the preferences file is written.
  virtual BOOL SaveAll();

 private:
  void SavePages();
  CQLTPreferences& m_prefs;
  CQLTTemplate& m_tmpl;
  std::vector<CQLTFormatPage> m_pages;
  std::vector<bool> m_applyAll;
};

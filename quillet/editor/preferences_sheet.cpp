/*
 * Holds the nine preference pages and links them to both the preferences file and the open
 * template. Apply saves one page, or every page when its flag is set, into the preferences, then
 * pushes the matching group into the template. SaveAll saves every page and then writes the
 * preferences file.
 */
#include "quillet/editor/preferences_sheet.h"

#include <cerrno>

#include "quillet/platform/app_state.h"
#include "quillet/platform/ui_services.h"
#include "quillet/resources/string_ids.h"
#include "quillet/resources/string_table.h"

CQLTPreferencesSheet::CQLTPreferencesSheet(CQLTPreferences& prefs, CQLTTemplate& tmpl, IFontCatalogue* pFonts)
    : m_prefs(prefs), m_tmpl(tmpl) {
  for (EPage page : {EPage::Title, EPage::Header, EPage::Footer, EPage::Section, EPage::Table,
                     EPage::ColumnHeader, EPage::ColumnCell, EPage::Export, EPage::General})
    m_pages.push_back(CQLTFormatPage::ForPreferences(page, prefs, pFonts));
  // One "Apply All Preferences" flag per page, all off at the start.
  m_applyAll.assign(m_pages.size(), false);
}

bool CQLTPreferencesSheet::HasApply(int i) const {
  return m_pages.at(static_cast<size_t>(i)).GetPage() != EPage::General;
}

void CQLTPreferencesSheet::SavePages() {
  for (CQLTFormatPage& page : m_pages) page.SaveToPreferences();
  SetPreferencesOrganization(m_prefs.m_strOrganization);
}

bool CQLTPreferencesSheet::Apply(int i) {
  if (!HasApply(i)) return false;
  // On No, nothing is saved and nothing is applied.
  if (AfxMessageBox(LoadString(IDS_APPLY_TO_TEMPLATE), MsgButtons::YesNo) != IDYES) return false;
  CQLTFormatPage& page = Page(i);
  int nGroup = page.Info().nPrefGroup;
  if (GetApplyAll(i)) {
    SavePages();
    // With the flag set, every page is saved and every group is applied.
    nGroup = QLT_PREF_ALL;
  } else {
    page.SaveToPreferences();
  }
  // Without a document item there is nothing to apply to; the preferences still changed.
  if (m_tmpl.GetCount() == 0) return false;
  m_tmpl.ApplyPreferences(nGroup);
  return true;
}

BOOL CQLTPreferencesSheet::SaveAll() {
  SavePages();
  const CString strPath = CQLTPreferences::GetPreferencesPath();
  if (strPath.empty()) {
    // The pages are already saved into the preferences here; only the file write is skipped.
    AfxMessageBox(SystemErrorText(ENOENT), MsgButtons::OK, MsgIcon::Information);
    return FALSE;
  }
  return m_prefs.Save(strPath);
}

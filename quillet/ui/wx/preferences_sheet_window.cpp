#include <wx/listbook.h>

#include "quillet/resources/string_ids.h"
#include "quillet/ui/wx/app_start.h"
#include "quillet/ui/wx/sheet_windows.h"

CWxPreferencesSheet::CWxPreferencesSheet(wxWindow* pParent, CQLTPreferencesSheet& sheet) : m_sheet(sheet) {
  // Nine pages do not fit side by side as tabs: their names stand in a list on the left, where
  // every page can be seen and reached at once.
  SetSheetStyle(wxPROPSHEET_LISTBOOK);
  Create(pParent, wxID_ANY, LoadWxString(IDS_PREFERENCES_TITLE), wxDefaultPosition, wxDefaultSize,
         wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
  // OK and Cancel; the sheet has no Apply button (each page has its own).
  CreateButtons(wxOK | wxCANCEL);
  wxBookCtrlBase* pBook = GetBookCtrl();
  for (int i = 0; i < static_cast<int>(sheet.Pages().size()); ++i) {
    CQLTFormatPage& page = sheet.Page(i);
    std::function<void()> fnApply;
    std::function<void(bool)> fnApplyAll;
    if (sheet.HasApply(i)) {
      fnApply = [this, i] {
        if (!m_sheet.Apply(i)) return;
        m_pages.at(static_cast<size_t>(i))->Load();
        // An open properties sheet shows the template's records as they now are.
        for (wxWindow* pWindow : wxTopLevelWindows)
          if (auto* pProperties = dynamic_cast<CWxPropertiesSheet*>(pWindow)) pProperties->ShowRecordsAgain();
      };
      fnApplyAll = [this, i](bool b) { m_sheet.SetApplyAll(i, b); };
    }
    if (i == 0) page.Activate();
    auto* pPage = new CWxFormatPage(pBook, page, page.Font().Catalogue(), fnApply, fnApplyAll);
    pBook->AddPage(pPage, page.Info().pszTitle);
    m_pages.push_back(pPage);
  }
  // A page is filled from the preferences the first time it is shown; one never shown saves nothing.
  pBook->Bind(wxEVT_LISTBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& event) {
    const int i = event.GetSelection();
    if (i < 0 || i >= static_cast<int>(m_pages.size())) return;
    if (!m_sheet.Page(i).IsInitialised()) {
      m_sheet.Page(i).Activate();
      m_pages[static_cast<size_t>(i)]->Load();
    }
  });
  LayoutDialog();
  wxSize size = ConvertDialogToPixels(wxSize(232, 223));
  size.IncTo(GetClientSize());
  SetClientSize(size);
}

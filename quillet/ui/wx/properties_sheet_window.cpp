#include <wx/bookctrl.h>
#include <wx/sizer.h>
#include <wx/wupdlock.h>

#include "quillet/resources/string_ids.h"
#include "quillet/ui/wx/app_start.h"
#include "quillet/ui/wx/sheet_windows.h"

namespace {

// The width the book's tabs take side by side: each tab's title with the theme's padding
// around it (about four average characters), plus the strip's ends.
int TabStripWidth(wxBookCtrlBase* pBook) {
  const int nPadding = 4 * pBook->GetCharWidth();
  int nWidth = 2 * pBook->GetCharWidth();
  for (size_t i = 0; i < pBook->GetPageCount(); ++i)
    nWidth += pBook->GetTextExtent(pBook->GetPageText(i)).x + nPadding;
  return nWidth;
}

}  // namespace

CWxPropertiesSheet::CWxPropertiesSheet(wxWindow* pParent, CQLTPropertiesSheet& sheet,
                                       std::function<void()> fnClosed)
    : m_sheet(sheet), m_fnClosed(std::move(fnClosed)) {
  Create(pParent, wxID_ANY, LoadWxString(IDS_PROPERTIES_TITLE), wxDefaultPosition, wxDefaultSize,
         wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
  CreateButtons(wxCLOSE);
  m_pTree = new CWxTreePage(GetBookCtrl(), sheet.TreePage());
  GetBookCtrl()->AddPage(m_pTree, "Properties");
  LayoutDialog();
  wxSize size = ConvertDialogToPixels(wxSize(232, 196));
  size.IncTo(GetClientSize());
  SetClientSize(size);
  Bind(wxEVT_CLOSE_WINDOW, &CWxPropertiesSheet::OnClose, this);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); }, wxID_CLOSE);
}

void CWxPropertiesSheet::Reload(bool bPagesReplaced) {
  if (m_bDetached) return;
  const wxWindowUpdateLocker noFlicker(this);
  wxBookCtrlBase* pBook = GetBookCtrl();
  if (bPagesReplaced) {
    // Every page after the tree page goes; the pages of the new kind come.
    while (pBook->GetPageCount() > 1) pBook->DeletePage(pBook->GetPageCount() - 1);
    m_pages.clear();
    for (CQLTFormatPage& page : m_sheet.Pages()) {
      auto* pPage = new CWxFormatPage(pBook, page, page.Font().Catalogue());
      pBook->AddPage(pPage, page.Info().pszTitle);
      m_pages.push_back(pPage);
    }
    // The sheet only grows, so that the pages do not jump about as the selection moves, and it
    // grows wide enough to show every tab: a tab behind the strip's scroll arrows is easily missed.
    const wxSize current = GetClientSize();
    Fit();
    wxSize size = GetClientSize();
    size.IncTo(current);
    size.IncTo(wxSize(TabStripWidth(pBook) + (size.x - pBook->GetSize().x), 0));
    SetClientSize(size);
  } else {
    for (CWxFormatPage* pPage : m_pages) pPage->Load();
  }
}

void CWxPropertiesSheet::ShowRecordsAgain() {
  if (m_bDetached) return;
  for (CWxFormatPage* pPage : m_pages) {
    pPage->Controller().SetFormat(pPage->Controller().GetFormat());
    pPage->Load();
  }
}

void CWxPropertiesSheet::OnClose(wxCloseEvent&) {
  Hide();
  if (!m_bDetached && m_fnClosed) m_fnClosed();
  m_bDetached = true;
  Destroy();
}

/*
 * Ties each dialog and property page to a help context. The resource id is written to the library
 * whenever a dialog is activated or a page is shown, and again on F1 or a help command. Both bases
 * share one helper, which maps F1 to wxID_HELP and binds both the menu command and the help event
 * to OnHelp.
 */
#include "quillet/ui/wx/app_base_dialog.h"

#include <wx/accel.h>

#include "quillet/ui/wx/app_start.h"

namespace {

// F1 raises the help command in the window and its children.
void BindHelpKey(wxWindow* pWindow, std::function<void()> onHelp) {
  wxAcceleratorEntry entry(wxACCEL_NORMAL, WXK_F1, wxID_HELP);
  pWindow->SetAcceleratorTable(wxAcceleratorTable(1, &entry));
  pWindow->Bind(
      wxEVT_MENU, [onHelp](wxCommandEvent&) { onHelp(); }, wxID_HELP);
  pWindow->Bind(wxEVT_HELP, [onHelp](wxHelpEvent&) { onHelp(); });
}

}  // namespace

QLTBaseDialog::QLTBaseDialog(wxWindow* pParent, int nResourceId, const wxString& title, long nStyle)
    : wxDialog(pParent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, nStyle),
      m_nResourceId(nResourceId) {
  Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& event) {
    if (event.GetActive()) DesktopLibrary().WriteHelpContext(m_nResourceId);
    // Skip lets the toolkit's own activation handling run as well.
    event.Skip();
  });
  BindHelpKey(this, [this] { OnHelp(); });
}

void QLTBaseDialog::OnHelp() { DesktopLibrary().WriteHelpContext(m_nResourceId); }

QLTBasePPage::QLTBasePPage(wxWindow* pParent, int nResourceId)
    : wxPanel(pParent), m_nResourceId(nResourceId) {
  Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
    if (event.IsShown()) DesktopLibrary().WriteHelpContext(m_nResourceId);
    event.Skip();
  });
  BindHelpKey(this, [this] { OnHelp(); });
}

void QLTBasePPage::OnHelp() { DesktopLibrary().WriteHelpContext(m_nResourceId); }

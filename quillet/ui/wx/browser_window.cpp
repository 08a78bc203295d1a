/*
 * Builds the "Report Templates" dialog and serves as the browser controller's view. Every user
 * action is passed to CQLTBrowser, and the controller drives the controls back through the view
 * methods. The constructor lays out the controls, binds the events, then attaches itself to the
 * controller and calls OnInitDialog; the destructor detaches it again. QuilletDesktopShowBrowser
 * runs one such window modally on the stack.
 */
#include "quillet/ui/wx/browser_window.h"

#include <wx/sizer.h>
#include <wx/statline.h>

#include <algorithm>

#include "quillet/ui/wx/app_start.h"

namespace {
// The product name and the dialog's title.
constexpr const char* kTitle = "Report Templates";
}  // namespace

CWxBrowserWindow::CWxBrowserWindow(wxWindow* pParent, CQLTBrowser& controller)
    : QLTBaseDialog(pParent, CQLTBrowser::kDialogId, kTitle, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_controller(controller) {
  // Left: the list of templates over the directory line. Right: the definition, the output type
  // and the buttons. The list and the definition grow with the window.
  auto* pListLabel = new wxStaticText(this, wxID_ANY, _("Available &Templates:"));
  // The controls use the controller's own ids, so EnableControl and FindWindow reach a control by
  // the same id the controller uses.
  m_pTemplates = new wxListBox(this, CQLTBrowser::IDC_TEMPLATES, wxDefaultPosition, DialogUnits(130, 120), 0,
                               nullptr, wxLB_SINGLE | wxLB_HSCROLL | wxLB_NEEDED_SB);
  // Ellipsizing in the middle keeps both ends of a long folder path visible; the full text is also
  // set as the tooltip.
  m_pDirectory = new wxStaticText(this, CQLTBrowser::IDC_DIRECTORY, wxEmptyString, wxDefaultPosition,
                                  wxDefaultSize, wxST_ELLIPSIZE_MIDDLE);
  auto* pDefinitionLabel = new wxStaticText(this, wxID_ANY, _("Report Template &Definition:"));
  m_pDefinition = new wxTextCtrl(this, CQLTBrowser::IDC_DEFINITION, wxEmptyString, wxDefaultPosition,
                                 DialogUnits(150, 70), wxTE_MULTILINE | wxTE_READONLY | wxTE_WORDWRAP);
  auto* pTypeLabel = new wxStaticText(this, wxID_ANY, _("&Output Type:"));
  m_pOutputType = new wxChoice(this, CQLTBrowser::IDC_OUTPUT_TYPE);

  auto* pButtons = new wxBoxSizer(wxHORIZONTAL);
  // Adds each button to the row with a 4-dialog-unit gap on its right, and returns it so that Run
  // can be made the default.
  auto addButton = [&](int nId, const wxString& label) {
    auto* pButton = new wxButton(this, nId, label);
    pButtons->Add(pButton, 0, wxRIGHT, DialogUnits(4, 0).x);
    return pButton;
  };
  addButton(CQLTBrowser::IDC_NEW, _("&New..."));
  addButton(CQLTBrowser::IDC_EDIT, _("&Edit..."));
  addButton(CQLTBrowser::IDC_REMOVE, _("Re&move..."));
  wxButton* pRun = addButton(CQLTBrowser::IDC_RUN, _("&Run"));
  addButton(CQLTBrowser::IDC_BROWSE, _("&Browse..."));
  pButtons->AddStretchSpacer();
  // The framework's IDOK (1) is the dialog's Close button.
  auto* pClose = new wxButton(this, wxID_CLOSE, _("Close"));
  pButtons->Add(pClose, 0);
  pRun->SetDefault();

  const int nGap = DialogUnits(7, 7).x;
  auto* pLeft = new wxBoxSizer(wxVERTICAL);
  pLeft->Add(pListLabel, 0, wxBOTTOM, nGap / 2);
  pLeft->Add(m_pTemplates, 1, wxEXPAND);
  auto* pRight = new wxBoxSizer(wxVERTICAL);
  pRight->Add(pDefinitionLabel, 0, wxBOTTOM, nGap / 2);
  pRight->Add(m_pDefinition, 1, wxEXPAND);
  auto* pType = new wxBoxSizer(wxHORIZONTAL);
  pType->Add(pTypeLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, nGap);
  pType->Add(m_pOutputType, 1);
  pRight->Add(pType, 0, wxEXPAND | wxTOP, nGap);
  auto* pColumns = new wxBoxSizer(wxHORIZONTAL);
  pColumns->Add(pLeft, 1, wxEXPAND | wxRIGHT, nGap);
  pColumns->Add(pRight, 1, wxEXPAND);

  auto* pSizer = new wxBoxSizer(wxVERTICAL);
  pSizer->Add(pColumns, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, nGap);
  pSizer->Add(m_pDirectory, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, nGap);
  pSizer->Add(new wxStaticLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, nGap);
  pSizer->Add(pButtons, 0, wxEXPAND | wxALL, nGap);
  SetSizerAndFit(pSizer);
  // The fitted size becomes the minimum, so resizing can only enlarge the two growing columns.
  SetMinSize(GetSize());
  // Escape acts as Close and ends the modal loop with wxID_CLOSE.
  SetEscapeId(wxID_CLOSE);

  m_pTemplates->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { m_controller.OnSelChangeTemplate(); });
  // A double click edits, as users expect of a list of documents.
  m_pTemplates->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) {
    // Checking the Edit button's state keeps a double click from editing while the controller has
    // Edit disabled.
    if (FindWindow(CQLTBrowser::IDC_EDIT)->IsEnabled()) m_controller.OnEdit();
  });
  m_pTemplates->Bind(wxEVT_KEY_DOWN, &CWxBrowserWindow::OnKey, this);
  m_pOutputType->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { m_controller.OnSelChangeOutputType(); });
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { m_controller.OnNew(); }, CQLTBrowser::IDC_NEW);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { m_controller.OnEdit(); }, CQLTBrowser::IDC_EDIT);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { m_controller.OnRemove(); }, CQLTBrowser::IDC_REMOVE);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { m_controller.OnRun(); }, CQLTBrowser::IDC_RUN);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { m_controller.OnBrowse(); }, CQLTBrowser::IDC_BROWSE);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CLOSE); }, wxID_CLOSE);
  // This binding is made after the base dialog's own wxID_HELP binding and does not skip the
  // event, so the controller's OnHelp handles the help command.
  Bind(
      wxEVT_MENU, [this](wxCommandEvent&) { m_controller.OnHelp(); }, wxID_HELP);

  // Attach comes first so that the controller already holds this view while OnInitDialog runs.
  m_controller.Attach(this);
  m_controller.OnInitDialog();
  CentreOnScreen();
  m_pTemplates->SetFocus();
}

// Detaching stops the controller from calling into a window that is being destroyed.
CWxBrowserWindow::~CWxBrowserWindow() { m_controller.Attach(nullptr); }

void CWxBrowserWindow::OnKey(wxKeyEvent& event) {
  // Delete removes the selected template (after asking); Enter runs it.
  const int nKey = event.GetKeyCode();
  // Delete and Enter act only while the matching button is enabled, following the controller's
  // rules for those buttons; any other key goes on to the list.
  if ((nKey == WXK_DELETE || nKey == WXK_NUMPAD_DELETE) && FindWindow(CQLTBrowser::IDC_REMOVE)->IsEnabled()) {
    m_controller.OnRemove();
    return;
  }
  if ((nKey == WXK_RETURN || nKey == WXK_NUMPAD_ENTER) && FindWindow(CQLTBrowser::IDC_RUN)->IsEnabled()) {
    m_controller.OnRun();
    return;
  }
  event.Skip();
}

void CWxBrowserWindow::SetTemplateNames(const std::vector<CString>& names) {
  wxArrayString items;
  for (const CString& name : names) items.Add(ToWx(name));
  m_pTemplates->Set(items);
}

void CWxBrowserWindow::RemoveTemplateName(int nIndex) {
  if (nIndex >= 0 && nIndex < static_cast<int>(m_pTemplates->GetCount()))
    m_pTemplates->Delete(static_cast<unsigned>(nIndex));
  // The platform's list moves its selection to the next entry without telling anyone: after a
  // deletion nothing is selected, as the buttons and the empty definition say.
  m_pTemplates->SetSelection(wxNOT_FOUND);
}

// Returns wxNOT_FOUND (-1) when nothing is selected.
int CWxBrowserWindow::GetSelectedTemplate() { return m_pTemplates->GetSelection(); }

// ChangeValue, unlike SetValue, sends no text-changed event.
void CWxBrowserWindow::SetDefinition(const CString& text) { m_pDefinition->ChangeValue(ToWx(text)); }

void CWxBrowserWindow::SetOutputTypeNames(const std::vector<CString>& names) {
  m_pOutputType->Clear();
  for (const CString& name : names) m_pOutputType->Append(ToWx(name));
}

void CWxBrowserWindow::SelectOutputType(int nIndex) { m_pOutputType->SetSelection(nIndex); }

// No selection (-1) reads as 0, the first output type.
int CWxBrowserWindow::GetSelectedOutputType() { return std::max(m_pOutputType->GetSelection(), 0); }

void CWxBrowserWindow::SetDirectoryText(const CString& text) {
  m_pDirectory->SetLabel(ToWx(text));
  m_pDirectory->SetToolTip(ToWx(text));
}

void CWxBrowserWindow::EnableControl(int nId, bool bEnable) {
  // An id with no control in this dialog is ignored.
  if (wxWindow* pControl = FindWindow(nId)) pControl->Enable(bEnable);
}

// Enables or disables the dialog, and with it all its controls.
void CWxBrowserWindow::EnableWindow(bool bEnable) { Enable(bEnable); }

void CWxBrowserWindow::Activate() {
  Raise();
  m_pTemplates->SetFocus();
}

// Shows the browser modally for the controller; returns 1 when it was shown.
QLT_DESKTOP_EXPORT int QuilletDesktopShowBrowser(CQLTBrowser* pController) {
  if (!pController) return 0;
  // With no parent, the browser is a top-level dialog, centred on the screen by its constructor.
  CWxBrowserWindow window(nullptr, *pController);
  window.ShowModal();
  return 1;
}

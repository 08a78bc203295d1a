#include "quillet/ui/wx/run_progress_window.h"

#include <wx/app.h>
#include <wx/sizer.h>

#include <algorithm>

#include "quillet/ui/wx/app_start.h"

CWxProgressWindow::CWxProgressWindow(const wxString& title)
    : QLTBaseDialog(nullptr, kDialogId, title, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX) {
  // 188 x 61 dialog units: the bar 174 wide, the status line below it, Cancel centred underneath.
  const wxSize bar = DialogUnits(174, 11);
  m_pBar = new wxGauge(this, kBarId, 100, wxDefaultPosition, bar, wxGA_HORIZONTAL | wxGA_SMOOTH);
  m_pStatus = new wxTextCtrl(this, kStatusId, wxEmptyString, wxDefaultPosition, wxSize(bar.x, -1),
                             wxTE_READONLY | wxTE_DONTWRAP);
  auto* pCancel = new wxButton(this, wxID_CANCEL, _("Cancel"));

  auto* pSizer = new wxBoxSizer(wxVERTICAL);
  const int nMargin = DialogUnits(7, 7).x;
  pSizer->Add(m_pBar, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, nMargin);
  pSizer->Add(m_pStatus, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, nMargin);
  pSizer->Add(pCancel, 0, wxALIGN_CENTER | wxALL, nMargin);
  SetSizerAndFit(pSizer);

  pCancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RequestCancel(); });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { RequestCancel(); });  // stays up until the run ends
  // Escape is Cancel too.
  SetEscapeId(wxID_CANCEL);

  CentreOnScreen();
  Show();
  // Every other window is disabled while the run goes on; this one keeps its Cancel button.
  m_pDisabler = std::make_unique<wxWindowDisabler>(this);
  // The focus on Cancel: Escape and Enter stop the run, and no caret blinks in the status line.
  pCancel->SetFocus();
  Raise();
  Update();
}

CWxProgressWindow::~CWxProgressWindow() = default;

void CWxProgressWindow::EndRun() { m_pDisabler.reset(); }

void CWxProgressWindow::SetRange(int nLower, int nUpper) {
  m_nLower = nLower;
  m_pBar->SetRange(std::max(nUpper - nLower, 1));
}

void CWxProgressWindow::SetPos(int nPos) {
  m_pBar->SetValue(std::clamp(nPos - m_nLower, 0, m_pBar->GetRange()));
}

void CWxProgressWindow::SetStatus(const wxString& text) {
  // One line: a name with a line feed must not push the rest out of the box.
  wxString line = text;
  line.Replace("\n", " ");
  line.Replace("\r", " ");
  m_pStatus->ChangeValue(line);
  m_pStatus->SetInsertionPointEnd();
}

bool CWxProgressWindow::TakeCancelRequest() {
  const bool bRequested = m_bCancelRequested;
  m_bCancelRequested = false;
  return bRequested;
}

void CWxProgressWindow::RequestCancel() {
  // The run stops at its next check; the window closes now, as a cancelled dialog does.
  m_bCancelRequested = true;
  Hide();
}

CWxProgressView::CWxProgressView(const CString& title) : m_pWindow(new CWxProgressWindow(ToWx(title))) {}

CWxProgressView::~CWxProgressView() {
  m_pWindow->EndRun();
  m_pWindow->Hide();
  m_pWindow->Destroy();
  // Destroy only queues the deletion; let it happen before the caller goes on.
  if (wxTheApp) wxTheApp->ProcessIdle();
}

void CWxProgressView::SetRange(int nLower, int nUpper) { m_pWindow->SetRange(nLower, nUpper); }
void CWxProgressView::SetPos(int nPos) { m_pWindow->SetPos(nPos); }
void CWxProgressView::SetStatus(const CString& text) { m_pWindow->SetStatus(ToWx(text)); }

bool CWxProgressView::Pump() {
  // Handles what is waiting (paint, clicks on Cancel) without blocking; input to the disabled
  // windows is not delivered.
  if (wxTheApp) wxTheApp->Yield(true);
  return m_pWindow->TakeCancelRequest();
}

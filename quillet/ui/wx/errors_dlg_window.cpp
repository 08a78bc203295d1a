/*
 * Builds the read-only errors dialog: a multi-line, unwrapped text box that takes all extra room
 * as the dialog is resized, and an OK button that is the default, the escape target and the
 * focused control, so Enter or Escape both close it.
 */
#include "quillet/ui/wx/errors_dlg_window.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

CWxErrorsWindow::CWxErrorsWindow(wxWindow* pParent, const wxString& title, const wxString& text)
    : QLTBaseDialog(pParent, kDialogId, title, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
  // 240 x 202 dialog units; the text fills the window and grows with it.
  auto* pText = new wxTextCtrl(this, kTextId, text, wxDefaultPosition, DialogUnits(220, 160),
                               wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP | wxHSCROLL | wxVSCROLL);
  auto* pOk = new wxButton(this, wxID_OK, _("OK"));
  pOk->SetDefault();

  auto* pSizer = new wxBoxSizer(wxVERTICAL);
  // One margin for every side, taken from the horizontal part of a 10-dialog-unit size so it
  // scales with the dialog font.
  const int nMargin = DialogUnits(10, 10).x;
  pSizer->Add(pText, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, nMargin);
  pSizer->Add(pOk, 0, wxALIGN_RIGHT | wxALL, nMargin);
  SetSizerAndFit(pSizer);
  SetEscapeId(wxID_OK);
  CentreOnScreen();
  pOk->SetFocus();
}

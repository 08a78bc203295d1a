// The bases of every dialog and property page of the desktop. A dialog writes its resource id to
// the host's help context when it becomes active, a page when it is shown; F1 and the dialogs'
// help commands write it too, so that the host shows the topic of the window the user is in.
#pragma once

#include <wx/dialog.h>
#include <wx/panel.h>

class QLTBaseDialog : public wxDialog {
 public:
  // nResourceId: the dialog's resource id, which is what the help context receives.
  QLTBaseDialog(wxWindow* pParent, int nResourceId, const wxString& title,
                long nStyle = wxDEFAULT_DIALOG_STYLE);
  int GetResourceId() const { return m_nResourceId; }
  // The help command: the host's help context gets this dialog's id.
  void OnHelp();
  // A size given in dialog units, as the dialogs' layouts are given.
  wxSize DialogUnits(int nWidth, int nHeight) { return ConvertDialogToPixels(wxSize(nWidth, nHeight)); }

 private:
  int m_nResourceId;
};

class QLTBasePPage : public wxPanel {
 public:
  QLTBasePPage(wxWindow* pParent, int nResourceId);
  int GetResourceId() const { return m_nResourceId; }
  void OnHelp();

 private:
  int m_nResourceId;
};

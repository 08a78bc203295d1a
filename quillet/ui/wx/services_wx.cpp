#include "quillet/ui/wx/services_wx.h"

#include <wx/app.h>
#include <wx/dirdlg.h>
#include <wx/msgdlg.h>
// After the message box's common declarations, which it builds on.
#include <wx/generic/msgdlgg.h>
#include <wx/toplevel.h>

#include "quillet/ui/wx/app_start.h"
#include "quillet/ui/wx/errors_dlg_window.h"
#include "quillet/ui/wx/run_progress_window.h"

namespace {

constexpr const char* kCaption = "Quillet";

// The window a question belongs to: the active one, so that the box is centred on it and modal
// for it.
wxWindow* OwnerWindow() {
  wxWindow* pActive = wxGetActiveWindow();
  if (pActive) return wxGetTopLevelParent(pActive);
  return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

long StyleOf(MsgButtons buttons, MsgIcon icon) {
  long nStyle = wxCENTRE;
  switch (buttons) {
    case MsgButtons::OK:
      nStyle |= wxOK;
      break;
    case MsgButtons::OKCancel:
    case MsgButtons::RetryCancel:
      nStyle |= wxOK | wxCANCEL;
      break;
    case MsgButtons::YesNo:
      nStyle |= wxYES_NO;
      break;
    case MsgButtons::YesNoCancel:
      nStyle |= wxYES_NO | wxCANCEL;
      break;
  }
  switch (icon) {
    case MsgIcon::Information:
      nStyle |= wxICON_INFORMATION;
      break;
    case MsgIcon::Warning:
      nStyle |= wxICON_WARNING;
      break;
    case MsgIcon::Error:
      nStyle |= wxICON_ERROR;
      break;
    case MsgIcon::None:
      break;
  }
  return nStyle;
}

int AnswerOf(int nWxId, MsgButtons buttons) {
  switch (nWxId) {
    case wxID_OK:
      return buttons == MsgButtons::RetryCancel ? IDRETRY : IDOK;
    case wxID_YES:
      return IDYES;
    case wxID_NO:
      return IDNO;
    case wxID_CANCEL:
      return IDCANCEL;
  }
  // Closed some other way: the answer that does nothing unasked.
  return SafeAnswer(buttons);
}

}  // namespace

int CWxUIServices::MessageBox(const CString& text, MsgButtons buttons, MsgIcon icon) {
  // The toolkit's own box (not the native one) so that the buttons are ordinary windows with the
  // standard ids, which keyboard users and the GUI tests reach alike.
  wxGenericMessageDialog box(OwnerWindow(), ToWx(text), kCaption, StyleOf(buttons, icon));
  if (buttons == MsgButtons::RetryCancel) box.SetOKCancelLabels(_("&Retry"), _("Cancel"));
  return AnswerOf(box.ShowModal(), buttons);
}

std::unique_ptr<CProgressView> CWxUIServices::CreateProgressView(const CString& title) {
  return std::make_unique<CWxProgressView>(title);
}

void CWxUIServices::ShowErrors(const CString& title, const CString& text) {
  CWxErrorsWindow window(OwnerWindow(), ToWx(title), ToWx(text));
  window.ShowModal();
}

std::optional<CString> CWxUIServices::ChooseFolder(const CString& prompt, const CString& initialFolder) {
  wxDirDialog dialog(OwnerWindow(), ToWx(prompt), ToWx(initialFolder),
                     wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  return FromWx(dialog.GetPath());
}

QLT_DESKTOP_EXPORT CUIServices* QuilletDesktopCreateServices() { return new CWxUIServices; }

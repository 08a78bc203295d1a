// The desktop's user-interface services: message boxes with the buttons asked for, the progress
// window with Cancel, the errors window, the folder chooser.
#pragma once

#include "quillet/platform/ui_services.h"

class CWxUIServices : public CUIServices {
 public:
  int MessageBox(const CString& text, MsgButtons buttons, MsgIcon icon) override;
  std::unique_ptr<CProgressView> CreateProgressView(const CString& title) override;
  void ShowErrors(const CString& title, const CString& text) override;
  std::optional<CString> ChooseFolder(const CString& prompt, const CString& initialFolder) override;
};

// The run's errors ("Quillet Errors"): the lines collected during a run, read-only, with OK.
#pragma once

#include "quillet/ui/wx/app_base_dialog.h"

class CWxErrorsWindow : public QLTBaseDialog {
 public:
  enum { kDialogId = 199, kTextId = 1077 };
  CWxErrorsWindow(wxWindow* pParent, const wxString& title, const wxString& text);
};

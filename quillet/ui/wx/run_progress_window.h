// The run's progress window ("Quillet Running"): a bar, a status line and Cancel. Modeless; while
// it is up every other window of the application is disabled, and the run lets it handle its
// events whenever it pumps.
#pragma once

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <memory>

#include "quillet/platform/ui_services.h"
#include "quillet/ui/wx/app_base_dialog.h"

class CWxProgressWindow : public QLTBaseDialog {
 public:
  enum { kDialogId = 198, kBarId = 1076, kStatusId = 1078 };

  explicit CWxProgressWindow(const wxString& title);
  ~CWxProgressWindow() override;

  void SetRange(int nLower, int nUpper);
  void SetPos(int nPos);
  void SetStatus(const wxString& text);
  // True once after the user pressed Cancel (or closed the window).
  bool TakeCancelRequest();
  // The run is over: the other windows are enabled again.
  void EndRun();

 private:
  void RequestCancel();

  wxGauge* m_pBar;
  wxTextCtrl* m_pStatus;
  int m_nLower = 0;
  bool m_bCancelRequested = false;
  std::unique_ptr<wxWindowDisabler> m_pDisabler;
};

// The progress view the run driver sees: the window above, pumped with the toolkit's Yield.
class CWxProgressView : public CProgressView {
 public:
  explicit CWxProgressView(const CString& title);
  ~CWxProgressView() override;
  void SetRange(int nLower, int nUpper) override;
  void SetPos(int nPos) override;
  void SetStatus(const CString& text) override;
  bool Pump() override;

 private:
  CWxProgressWindow* m_pWindow;  // destroyed with this view
};

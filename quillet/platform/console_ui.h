// The console services: messages on stderr, a progress bar on one terminal line (plain status
// lines when stderr is not a terminal), Ctrl-C as Cancel, and a policy that answers questions.
#pragma once

#include <functional>

#include "quillet/platform/ui_services.h"

// True when Ctrl-C was pressed while a progress view is up and no Pump has taken it yet. Asking does
// not take it: work that runs between two Pumps can stop early and leave the run to notice.
bool ConsoleInterruptPending();

class CConsoleUIServices : public CUIServices {
 public:
  // Decides the answer to a question; the default gives SafeAnswer.
  using AnswerPolicy = std::function<int(const CString& text, MsgButtons buttons)>;

  CConsoleUIServices();
  explicit CConsoleUIServices(AnswerPolicy policy);

  int MessageBox(const CString& text, MsgButtons buttons, MsgIcon icon) override;
  std::unique_ptr<CProgressView> CreateProgressView(const CString& title) override;
  void ShowErrors(const CString& title, const CString& text) override;
  std::optional<CString> ChooseFolder(const CString& prompt, const CString& initialFolder) override;
  // Yes when the services were told to list a run's errors (SetShowErrors), else the question
  // goes through MessageBox like any other.
  int AskToSeeErrors(const CString& text) override;
  // An unattended run lists its errors at the end without being asked.
  void SetShowErrors(bool bShow) { m_bShowErrors = bShow; }

 private:
  AnswerPolicy m_policy;
  bool m_bShowErrors = false;
};

// Services for tests: answers come from a queue, and every message, progress step and errors
// view is recorded for the test to read.
#pragma once

#include <deque>
#include <vector>

#include "quillet/platform/ui_services.h"

struct SRecordedMessage {
  CString strText;
  MsgButtons buttons;
  MsgIcon icon;
  int nAnswer;
};

class CScriptedUIServices : public CUIServices {
 public:
  // Answers given to the next message boxes, in order; once empty, SafeAnswer.
  std::deque<int> answers;
  // Folders returned by the next ChooseFolder calls; an empty optional means "cancelled".
  std::deque<std::optional<CString>> folders;
  // Pump reports a Cancel request once this many status texts have been shown (-1: never).
  int nCancelAfterStatus = -1;
  // Pump number n (counting from 1, across progress views) reports a Cancel request (-1: never).
  int nCancelAtPump = -1;
  int nPumps = 0;  // every Pump so far, across progress views

  std::vector<SRecordedMessage> messages;
  std::vector<CString> statusTexts;  // every status text, across progress views
  int nProgressLower = 0, nProgressUpper = 0, nProgressPos = 0;
  int nProgressViews = 0;
  std::vector<CString> shownErrors;  // text of every ShowErrors call

  int MessageBox(const CString& text, MsgButtons buttons, MsgIcon icon) override;
  std::unique_ptr<CProgressView> CreateProgressView(const CString& title) override;
  void ShowErrors(const CString& title, const CString& text) override;
  std::optional<CString> ChooseFolder(const CString& prompt, const CString& initialFolder) override;
};

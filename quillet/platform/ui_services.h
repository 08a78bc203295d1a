// Everything the library shows goes through these services: message boxes, the run's progress
// view, the errors view and the folder chooser. The desktop, the console and the tests each
// install their own implementation; the core never talks to a toolkit directly.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "quillet/win_types.h"

enum class MsgButtons { OK, OKCancel, YesNo, YesNoCancel, RetryCancel };
enum class MsgIcon { None, Information, Warning, Error };

// The answers a message box gives, with the framework's values.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDRETRY = 4;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// The answer that never does anything a user did not ask for: Cancel where there is a Cancel,
// else No, else OK.
inline int SafeAnswer(MsgButtons buttons) {
  switch (buttons) {
    case MsgButtons::OKCancel:
    case MsgButtons::YesNoCancel:
    case MsgButtons::RetryCancel:
      return IDCANCEL;
    case MsgButtons::YesNo:
      return IDNO;
    case MsgButtons::OK:
      break;
  }
  return IDOK;
}

// A progress window: a bar, a status line and a Cancel request.
// The two interfaces below are defined wholly in this header (no out-of-line member), so that the
// desktop's windows, a shared object of their own that reaches the library only through virtual
// calls, can implement them.
class CProgressView {
 public:
  virtual ~CProgressView() = default;
  // The bar's range and current position.
  virtual void SetRange(int nLower, int nUpper) = 0;
  virtual void SetPos(int nPos) = 0;
  virtual void SetStatus(const CString& text) = 0;
  // Lets the window handle what is waiting (clicks, Ctrl-C); returns true when the user asked
  // to cancel since the last call.
  virtual bool Pump() = 0;
};

class CUIServices {
 public:
  virtual ~CUIServices() = default;
  // Shows text with the given buttons and icon; returns IDOK, IDCANCEL, IDRETRY, IDYES or IDNO.
  virtual int MessageBox(const CString& text, MsgButtons buttons, MsgIcon icon) = 0;
  // A modeless progress window with the given title; destroyed with the returned object.
  virtual std::unique_ptr<CProgressView> CreateProgressView(const CString& title) = 0;
  // Shows the run's error lines (each ended by "\n") in a read-only view with the given title.
  virtual void ShowErrors(const CString& title, const CString& text) = 0;
  // Lets the user choose a folder; nothing when the user cancelled.
  virtual std::optional<CString> ChooseFolder(const CString& prompt, const CString& initialFolder) = 0;
  // Asks whether to show the run's errors (text is the question); IDYES or IDNO. By default a
  // Yes/No message box; services that answer unattended may say Yes on their own.
  virtual int AskToSeeErrors(const CString& text) {
    return MessageBox(text, MsgButtons::YesNo, MsgIcon::Warning);
  }
};

// The services in use. The console services serve until a host installs others.
CUIServices& UIServices();
// Installs services (null restores the console services); returns the previous ones.
std::unique_ptr<CUIServices> SetUIServices(std::unique_ptr<CUIServices> services);

// The framework's message-box call with the services in use.
int AfxMessageBox(const CString& text, MsgButtons buttons = MsgButtons::OK, MsgIcon icon = MsgIcon::None);

// The system's text for an error number (the "last error" of a failed file call).
CString SystemErrorText(int nErrno);

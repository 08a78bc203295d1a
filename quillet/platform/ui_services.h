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
int SafeAnswer(MsgButtons buttons);

// A progress window: a bar, a status line and a Cancel request.
class CProgressView {
 public:
  virtual ~CProgressView();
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
  virtual ~CUIServices();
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
  virtual int AskToSeeErrors(const CString& text);
};

// The services in use. The console services serve until a host installs others.
CUIServices& UIServices();
// Installs services (null restores the console services); returns the previous ones.
std::unique_ptr<CUIServices> SetUIServices(std::unique_ptr<CUIServices> services);

// The framework's message-box call with the services in use.
int AfxMessageBox(const CString& text, MsgButtons buttons = MsgButtons::OK, MsgIcon icon = MsgIcon::None);

// The system's text for an error number (the "last error" of a failed file call).
CString SystemErrorText(int nErrno);

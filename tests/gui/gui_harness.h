// What the GUI tests share: the desktop started once under the test's display, waits that end
// when a condition holds or a time runs out (never fixed sleeps), clicks and keys through the
// toolkit's input simulator, answers to dialogs that open while a test waits in another, and
// screenshots of the whole screen.
#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/window.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace gui {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Handles pending events until done() is true or timeout passes; false on timeout.
bool WaitUntil(const std::function<bool()>& done, Clock::duration timeout = 10s);

// The shown top-level window whose title is title (null when none).
wxWindow* FindShownWindow(const wxString& title);
// The shown top-level window with that title, waited for.
wxWindow* WaitForWindow(const wxString& title, Clock::duration timeout = 10s);
// The control with id inside window, cast to T (null when none or of another kind).
template <class T>
T* Control(wxWindow* pWindow, int nId) {
  return pWindow ? dynamic_cast<T*>(pWindow->FindWindow(nId)) : nullptr;
}

// A left click in the middle of the window, through the input simulator (a real X event).
void Click(wxWindow* pWindow);
// A key press (with modifiers, wxMOD_*) sent to whichever window has the focus.
void PressKey(int nKeyCode, int nModifiers = 0);

// While a test waits inside one modal window, another may open (a question): the answerer
// clicks the button with id nButtonId of the next shown dialog titled title, from a timer that
// keeps running in nested modal loops. Answered() says whether that happened.
class CDialogAnswerer {
 public:
  // inspect, when given, sees the dialog first (checks, screenshots).
  CDialogAnswerer(const wxString& title, int nButtonId, std::function<void(wxWindow*)> inspect = {});
  ~CDialogAnswerer();
  bool Answered() const;
  // The dialog's message text when it was answered.
  const wxString& Message() const;

 private:
  struct SState;
  SState* m_pState;
};

// The platform's file and folder choosers are not windows of the toolkit's, so no click can reach
// them. While this lives, every such chooser is answered through the toolkit's modal-dialog hook
// before it is shown, as a user would answer it: a path typed (and, for files, a file type picked
// from the chooser's list) and OK, or, with an empty path, Cancel. What the program asked is kept
// for checks.
class CFileChooserAnswer {
 public:
  CFileChooserAnswer(const std::string& path, int nFileType = 0);
  ~CFileChooserAnswer();
  int Asked() const;
  // The last chooser's title, its file types ("label|pattern|..."), and whether it saves.
  const wxString& Title() const;
  const wxString& FileTypes() const;
  bool Saves() const;

 private:
  struct SState;
  SState* m_pState;
};

// A left click (or, with bDouble, a double click) at point, in pWindow's client coordinates.
void ClickAt(wxWindow* pWindow, const wxPoint& point, bool bDouble = false);
// A right click at point, in pWindow's client coordinates.
void RightClickAt(wxWindow* pWindow, const wxPoint& point);
// Presses the left button at from and releases it at to (client coordinates of pWindow), moving
// the pointer there in small steps as a hand would, so that the window sees a drag.
void DragFromTo(wxWindow* pWindow, const wxPoint& from, const wxPoint& to);

// For a window that runs an event loop of its own (a frame shown modally, such as the template
// editor): arm this before the action that opens the window. A timer, which keeps running in
// nested loops, runs script(window) once a shown top-level window satisfies match, inside that
// window's loop. When the script returns with the window still shown, or when no such window
// came up within timeout, every modal dialog left is ended and close(window) is called (for a
// window that came up), so that its loop ends and a failure never hangs the test.
class CWhenShown {
 public:
  CWhenShown(std::function<bool(wxWindow*)> match, std::function<void(wxWindow*)> script,
             std::function<void(wxWindow*)> close, Clock::duration timeout = 60s);
  ~CWhenShown();
  bool Ran() const;

 private:
  struct SState;
  SState* m_pState;
};

// Runs script inside the modal loop that open() starts (open returns when the dialog closes).
// When the script returns (or fails), every dialog still modal is ended, so that a failure
// never leaves the test waiting; a watchdog ends them too after timeout.
void RunModal(const std::function<void()>& open, const std::function<void()>& script,
              Clock::duration timeout = 60s);

// Writes a PNG of the whole screen as name.png in the screenshot folder (shown in the test's
// output); returns its path, empty when import failed.
std::string Screenshot(const std::string& name);

// Runs a program (found on PATH or by path) with arguments and extra environment entries
// ("NAME=value"; "NAME" alone removes NAME); returns its exit status, -1 when it could not run.
// Its standard error is kept in *pStderr when given.
int RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
               std::string* pStderr = nullptr);

// A new empty folder under the test's temporary folder.
std::string TempFolder(const std::string& name);

}  // namespace gui

/*
 * Drives wxWidgets windows from the test's own thread: WaitUntil pumps pending events (without
 * Yield) while polling a condition, and the click, key and drag helpers send real pointer and key
 * events through wxUIActionSimulator, then pump so their handlers run before the next step.
 * RunModal queues the test script with CallAfter before opening a modal window, so the script runs
 * inside that window's loop, while a one-shot watchdog ends modal dialogs left open too long.
 * CDialogAnswerer and CWhenShown poll every 50 ms from a wxTimer for a window and then answer or
 * script it; CFileChooserAnswer instead hooks every modal dialog and answers file and folder
 * choosers without showing them. Each keeps its state in a heap SState whose pointer the handler
 * captures; the destructor stops the timer or unregisters the hook before deleting it. RunProgram
 * spawns outside programs, which Screenshot also uses, and TempFolder gives per-process scratch
 * folders.
 */
#include "tests/gui/gui_harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/dirdlg.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

// The process environment, copied into the child's by RunProgram.
extern char** environ;

namespace gui {

namespace {

// Handles what is waiting without entering the toolkit's Yield: a run started from a test's click
// pumps its progress window with Yield, which does nothing while another Yield is under way.
void DispatchPending() {
  if (wxEventLoopBase* pLoop = wxEventLoopBase::GetActive()) {
    while (pLoop->Pending()) pLoop->Dispatch();
  }
  // With no active loop, only the application's own queues and one idle pass are handled.
  if (wxTheApp) {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
  }
}

// Shown modal dialogs among all top-level windows, in list order; callers end them or compare them
// against an earlier snapshot.
std::vector<wxDialog*> ModalDialogs() {
  std::vector<wxDialog*> dialogs;
  for (wxWindow* pWindow : wxTopLevelWindows) {
    auto* pDialog = dynamic_cast<wxDialog*>(pWindow);
    // Ended but not yet out of its loop: not ended twice.
    if (pDialog && pDialog->IsModal() && pDialog->IsShown()) dialogs.push_back(pDialog);
  }
  return dialogs;
}

void EndModalDialogs() {
  // Each is ended with wxID_CANCEL whatever buttons it has.
  for (wxDialog* pDialog : ModalDialogs()) pDialog->EndModal(wxID_CANCEL);
}

wxString DialogMessage(wxWindow* pDialog) {
  // The message of the toolkit's generic message box is its longest static text.
  wxString longest;
  // Only direct children count, and on equal lengths the first text wins; no static text gives an
  // empty message.
  for (wxWindow* pChild : pDialog->GetChildren()) {
    if (auto* pText = dynamic_cast<wxStaticText*>(pChild);
        pText && pText->GetLabel().length() > longest.length())
      longest = pText->GetLabel();
  }
  return longest;
}

}  // namespace

// The condition is checked after every pump and at least once even with a zero timeout, so
// WaitUntil([] { return false; }, 50ms) serves as a sleep that keeps events flowing.
bool WaitUntil(const std::function<bool()>& done, Clock::duration timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    DispatchPending();
    if (done()) return true;
    if (Clock::now() > deadline) return false;
    // A short sleep between polls keeps the loop from spinning; a met condition is seen within
    // about 5 ms plus the time a pump takes.
    std::this_thread::sleep_for(5ms);
  }
}

wxWindow* FindShownWindow(const wxString& title) {
  for (wxWindow* pWindow : wxTopLevelWindows) {
    auto* pTop = dynamic_cast<wxTopLevelWindow*>(pWindow);
    // The title must match exactly; the first such window in list order wins, and windows being
    // deleted are skipped so a closing dialog is not found again.
    if (pTop && pTop->IsShown() && pTop->GetTitle() == title && !pTop->IsBeingDeleted()) return pTop;
  }
  return nullptr;
}

wxWindow* WaitForWindow(const wxString& title, Clock::duration timeout) {
  wxWindow* pFound = nullptr;
  // WaitUntil's result is not used: on timeout the last search's result is returned, which can be
  // null or a window not yet on screen.
  WaitUntil(
      [&] {
        pFound = FindShownWindow(title);
        // Mapped and placed: its controls have screen positions a click can reach.
        return pFound && pFound->IsShownOnScreen() && !pFound->GetScreenRect().IsEmpty();
      },
      timeout);
  return pFound;
}

void Click(wxWindow* pWindow) {
  ASSERT_NE(pWindow, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return pWindow->IsShownOnScreen() && pWindow->IsEnabled(); }))
      << "not clickable: " << pWindow->GetLabel();
  const wxRect rect = pWindow->GetScreenRect();
  wxUIActionSimulator sim;
  // The pointer goes to the window's centre.
  sim.MouseMove(rect.GetPosition() + wxSize(rect.width / 2, rect.height / 2));
  // Let the pointer arrive before the button goes down, so the press lands on the window.
  WaitUntil([&] { return wxFindWindowAtPoint(wxGetMousePosition()) == pWindow; }, 2s);
  sim.MouseClick();
  // Pumped so the click's handlers have run when Click returns.
  DispatchPending();
}

void PressKey(int nKeyCode, int nModifiers) {
  wxUIActionSimulator sim;
  // Modifiers go with the key, e.g. 'S' with wxMOD_CONTROL | wxMOD_SHIFT for Save As.
  sim.Char(nKeyCode, nModifiers);
  DispatchPending();
}

// The timer handler captures a pointer to this state, so it must outlive the timer; the destructor
// stops the timer before freeing it.
struct CDialogAnswerer::SState {
  wxString title;
  int nButtonId = 0;
  std::function<void(wxWindow*)> inspect;
  bool bAnswered = false;
  wxString message;
  // Ticks are handled only while some loop dispatches events, such as the dialog's modal loop or a
  // WaitUntil pump.
  wxTimer timer;
};

CDialogAnswerer::CDialogAnswerer(const wxString& title, int nButtonId, std::function<void(wxWindow*)> inspect)
    : m_pState(new SState) {
  m_pState->title = title;
  m_pState->nButtonId = nButtonId;
  m_pState->inspect = std::move(inspect);
  SState* pState = m_pState;
  pState->timer.Bind(wxEVT_TIMER, [pState](wxTimerEvent&) {
    if (pState->bAnswered) return;
    wxWindow* pDialog = FindShownWindow(pState->title);
    // Waits until the dialog is on screen so its button has a screen rectangle to click.
    if (!pDialog || !pDialog->IsShownOnScreen()) return;
    auto* pButton = dynamic_cast<wxButton*>(pDialog->FindWindow(pState->nButtonId));
    // A window with that title but without that button is left alone, and polling goes on.
    if (!pButton) return;
    pState->bAnswered = true;
    // The message is read before the inspector and the click, while the dialog is certainly still
    // open.
    pState->message = DialogMessage(pDialog);
    // Answers once: the flag and the stopped timer keep later ticks from clicking again.
    pState->timer.Stop();
    if (pState->inspect) pState->inspect(pDialog);
    // A real click: the simulator's events reach the dialog through its own modal loop.
    const wxRect rect = pButton->GetScreenRect();
    wxUIActionSimulator sim;
    sim.MouseMove(rect.GetPosition() + wxSize(rect.width / 2, rect.height / 2));
    sim.MouseClick();
  });
  // Polls every 50 ms until answered or destroyed.
  pState->timer.Start(50);
}

CDialogAnswerer::~CDialogAnswerer() {
  m_pState->timer.Stop();
  delete m_pState;
}

bool CDialogAnswerer::Answered() const { return m_pState->bAnswered; }
const wxString& CDialogAnswerer::Message() const { return m_pState->message; }

struct CFileChooserAnswer::SState : wxModalDialogHook {
  std::string path;
  int nFileType = 0;
  int nAsked = 0;
  wxString title, fileTypes;
  bool bSaves = false;

  // A return other than wxID_NONE becomes ShowModal's result without the dialog being shown.
  int Enter(wxDialog* pDialog) override {
    if (auto* pFolders = dynamic_cast<wxDirDialog*>(pDialog)) {
      ++nAsked;
      title = pFolders->GetMessage();
      // Folder dialogs have no file types, so those of an earlier chooser are cleared.
      fileTypes.clear();
      bSaves = false;
      if (path.empty()) return wxID_CANCEL;
      // The platform's dialog keeps the folder it reports only when the user accepts it; the
      // toolkit's own record of it (the base class's) is what accepting sets.
      pFolders->SetPath(wxString::FromUTF8(path));
      pFolders->wxDirDialogBase::SetPath(wxString::FromUTF8(path));
      return wxID_OK;
    }
    auto* pChooser = dynamic_cast<wxFileDialog*>(pDialog);
    if (!pChooser) return wxID_NONE;  // any other dialog is shown as usual
    ++nAsked;
    title = pChooser->GetMessage();  // the chooser's title
    fileTypes = pChooser->GetWildcard();
    bSaves = pChooser->HasFlag(wxFD_SAVE);
    // The title, types and mode are recorded before an empty path answers Cancel, so a test can
    // check what was asked even while declining.
    if (path.empty()) return wxID_CANCEL;
    pChooser->SetPath(wxString::FromUTF8(path));
    // Picks a pair of the wildcard: with "A|*.qlt|B|*.qlt", index 1 selects B.
    pChooser->SetFilterIndex(nFileType);
    return wxID_OK;
  }
  void Exit(wxDialog*) override {}
};

CFileChooserAnswer::CFileChooserAnswer(const std::string& path, int nFileType) : m_pState(new SState) {
  m_pState->path = path;
  m_pState->nFileType = nFileType;
  // Registered on construction, so only dialogs opened while this object lives are answered; the
  // destructor unregisters before deleting.
  m_pState->Register();
}
CFileChooserAnswer::~CFileChooserAnswer() {
  m_pState->Unregister();
  delete m_pState;
}
int CFileChooserAnswer::Asked() const { return m_pState->nAsked; }
const wxString& CFileChooserAnswer::Title() const { return m_pState->title; }
const wxString& CFileChooserAnswer::FileTypes() const { return m_pState->fileTypes; }
bool CFileChooserAnswer::Saves() const { return m_pState->bSaves; }

namespace {

void MoveTo(wxUIActionSimulator& sim, const wxPoint& screen) {
  sim.MouseMove(screen);
  // Let the pointer arrive before a button goes down, so the press lands where it was meant to.
  WaitUntil([&] { return wxGetMousePosition() == screen; }, 2s);
}

}  // namespace

void ClickAt(wxWindow* pWindow, const wxPoint& point, bool bDouble) {
  ASSERT_NE(pWindow, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return pWindow->IsShownOnScreen() && pWindow->IsEnabled(); }))
      << "not clickable: " << pWindow->GetLabel();
  wxUIActionSimulator sim;
  // The point is in pWindow's client coordinates.
  MoveTo(sim, pWindow->ClientToScreen(point));
  if (bDouble)
    sim.MouseDblClick();
  else
    sim.MouseClick();
  DispatchPending();
}

void RightClickAt(wxWindow* pWindow, const wxPoint& point) {
  // Unlike ClickAt, this does not wait for the window to be shown and enabled.
  ASSERT_NE(pWindow, nullptr);
  wxUIActionSimulator sim;
  MoveTo(sim, pWindow->ClientToScreen(point));
  sim.MouseClick(wxMOUSE_BTN_RIGHT);
  DispatchPending();
}

void DragFromTo(wxWindow* pWindow, const wxPoint& from, const wxPoint& to) {
  ASSERT_NE(pWindow, nullptr);
  wxUIActionSimulator sim;
  MoveTo(sim, pWindow->ClientToScreen(from));
  sim.MouseDown();
  // Pumped so the window sees the press before any motion.
  DispatchPending();
  const int nSteps = 8;
  // Eight moves, each awaited, so drag handlers see motion; from (40,100) to (40,20) the pointer
  // stops at y 90, 80, ... 20, since (to - from) * i / 8 is (0, -10i); integer division truncates
  // uneven steps.
  for (int i = 1; i <= nSteps; ++i) MoveTo(sim, pWindow->ClientToScreen(from + (to - from) * i / nSteps));
  sim.MouseUp();
  DispatchPending();
}

struct CWhenShown::SState {
  std::function<bool(wxWindow*)> match;
  std::function<void(wxWindow*)> script, close;
  Clock::time_point deadline;
  bool bRan = false;
  wxTimer timer;
};

CWhenShown::CWhenShown(std::function<bool(wxWindow*)> match, std::function<void(wxWindow*)> script,
                       std::function<void(wxWindow*)> close, Clock::duration timeout)
    : m_pState(new SState) {
  m_pState->match = std::move(match);
  m_pState->script = std::move(script);
  m_pState->close = std::move(close);
  m_pState->deadline = Clock::now() + timeout;
  SState* pState = m_pState;
  pState->timer.Bind(wxEVT_TIMER, [pState](wxTimerEvent&) {
    wxWindow* pFound = nullptr;
    // When several shown windows match, the last one in the list is used.
    for (wxWindow* pWindow : wxTopLevelWindows)
      if (pWindow->IsShownOnScreen() && !pWindow->IsBeingDeleted() && pState->match(pWindow))
        pFound = pWindow;
    if (!pFound) {
      // After the deadline polling stops and a failure is recorded with the screenshot's path;
      // Ran() stays false.
      if (Clock::now() > pState->deadline) {
        pState->timer.Stop();
        ADD_FAILURE() << "the awaited window did not come up; " << Screenshot("when-shown-timeout");
      }
      return;
    }
    pState->timer.Stop();
    pState->bRan = true;
    // Dialogs modal below the window (the one that opened it) are not the script's to end.
    const std::vector<wxDialog*> below = ModalDialogs();
    pState->script(pFound);
    // Whatever the script left open is closed, so that the window's loop ends.
    if (FindShownWindow(static_cast<wxTopLevelWindow*>(pFound)->GetTitle()) == pFound) {
      for (wxDialog* pDialog : ModalDialogs())
        if (std::find(below.begin(), below.end(), pDialog) == below.end()) pDialog->EndModal(wxID_CANCEL);
      pState->close(pFound);
    }
  });
  pState->timer.Start(50);
}

CWhenShown::~CWhenShown() {
  m_pState->timer.Stop();
  delete m_pState;
}

bool CWhenShown::Ran() const { return m_pState->bRan; }

void RunModal(const std::function<void()>& open, const std::function<void()>& script,
              Clock::duration timeout) {
  // One-shot timer local to this call; it can fire only while open() is still in its modal loop.
  wxTimer watchdog;
  watchdog.Bind(wxEVT_TIMER, [](wxTimerEvent&) {
    std::string open;
    for (wxWindow* pWindow : wxTopLevelWindows)
      if (pWindow->IsShown()) open += " \"" + pWindow->GetLabel().ToStdString() + "\"";
    ADD_FAILURE() << "a dialog stayed open past the test's time limit; shown:" << open << "; "
                  << Screenshot("watchdog");
    EndModalDialogs();
  });
  watchdog.StartOnce(
      static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count()));
  // Queued before open() runs, so it starts once open()'s modal loop dispatches pending calls; the
  // script's waits pump that same loop.
  wxTheApp->CallAfter([script] {
    script();
    // Whatever the script left open (a failed step) is closed, so open() returns.
    EndModalDialogs();
  });
  open();
  // Stopped so it cannot fire after the modal window has returned.
  watchdog.Stop();
}

std::string Screenshot(const std::string& name) {
  namespace fs = std::filesystem;
  // Let pending paints reach the server before the picture is taken.
  for (wxWindow* pWindow : wxTopLevelWindows) pWindow->Update();
  // A 300 ms pause that keeps pumping events, capped at one second.
  const auto settle = Clock::now() + 300ms;
  WaitUntil([&] { return Clock::now() > settle; }, 1s);

  fs::create_directories(QUILLET_SCREENSHOT_DIR);
  const std::string path = (fs::path(QUILLET_SCREENSHOT_DIR) / (name + ".png")).string();
  // The external import program captures the whole root window; an empty string on failure still
  // streams cleanly into failure messages.
  if (RunProgram({"import", "-window", "root", path}) != 0) return "";
  std::printf("screenshot: %s\n", path.c_str());
  return path;
}

int RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& env,
               std::string* pStderr) {
  std::vector<std::string> environment;
  // Variables named in env are dropped from the copy, then env's entries containing '=' are added:
  // {"LANG=C"} replaces LANG, and an entry "HOME" without '=' removes HOME and adds nothing.
  for (char** p = environ; *p; ++p) {
    const std::string entry = *p;
    const std::string name = entry.substr(0, entry.find('='));
    bool bReplaced = false;
    for (const std::string& e : env) bReplaced = bReplaced || e.substr(0, e.find('=')) == name;
    if (!bReplaced) environment.push_back(entry);
  }
  for (const std::string& e : env)
    if (e.find('=') != std::string::npos) environment.push_back(e);
  // Pointers into the strings' own buffers, so the vectors must stay alive and unchanged until the
  // spawn; args is copied because it is const.
  auto pointers = [](std::vector<std::string>& words) {
    std::vector<char*> out;
    for (std::string& w : words) out.push_back(w.data());
    out.push_back(nullptr);
    return out;
  };
  std::vector<std::string> argWords = args;
  std::vector<char*> argv = pointers(argWords), envp = pointers(environment);

  // Standard error goes to a fresh file in a folder TempFolder wipes on each call; standard output
  // is inherited.
  const std::string errPath = TempFolder("stderr") + "/stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  // posix_spawnp searches PATH for argv[0].
  const int nSpawn = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // -1 means the spawn failed, the wait failed, or the child did not exit normally (e.g. a
  // signal); otherwise the child's exit code, 0 to 255, is returned.
  if (nSpawn != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  if (pStderr) {
    std::ifstream in(errPath);
    *pStderr = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return WEXITSTATUS(status);
}

std::string TempFolder(const std::string& name) {
  namespace fs = std::filesystem;
  // The process id in the path keeps concurrent test processes apart.
  const fs::path folder = fs::temp_directory_path() / ("quillet-gui-" + std::to_string(::getpid())) / name;
  // Anything an earlier call left there is removed, so each call returns an empty folder.
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder.string();
}

}  // namespace gui

// The user-interface services: the safe answer, the process-wide services slot, the scripted
// services tests rely on, the console services (answers, log lines, progress on a pipe and on a
// terminal, Ctrl-C as Cancel) and the shell's "open".
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "quillet/platform/console_ui.h"
#include "quillet/platform/shell.h"
#include "quillet/platform/terminal_text.h"
#include "quillet/platform/ui_services.h"
#include "tests/fake_ui/scripted_ui.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

// Installs services for one test and puts the previous ones back.
class ServicesScope {
 public:
  // The raw pointer is taken before the move so get() can return it. SetUIServices hands back the
  // services it replaces.
  explicit ServicesScope(std::unique_ptr<CUIServices> services) : m_pServices(services.get()) {
    m_previous = SetUIServices(std::move(services));
  }
  // Restores the earlier services when the test ends.
  ~ServicesScope() { SetUIServices(std::move(m_previous)); }
  CUIServices* get() const { return m_pServices; }

 private:
  CUIServices* m_pServices;
  std::unique_ptr<CUIServices> m_previous;
};

TEST(PlatformSafeAnswer, PrefersCancelThenNoThenOK) {
  // SafeAnswer picks Cancel whenever it is offered, otherwise No, otherwise OK: YesNoCancel gives
  // Cancel, and YesNo gives No.
  const std::pair<MsgButtons, int> cases[] = {
      {MsgButtons::OK, IDOK},
      {MsgButtons::OKCancel, IDCANCEL},
      {MsgButtons::YesNo, IDNO},
      {MsgButtons::YesNoCancel, IDCANCEL},
      {MsgButtons::RetryCancel, IDCANCEL},
  };
  // The enum is printed as a number so a failing row can be identified.
  for (auto [buttons, nAnswer] : cases) EXPECT_EQ(SafeAnswer(buttons), nAnswer) << static_cast<int>(buttons);
}

// The services slot ----------------------------------------------------------------------------

TEST(PlatformUIServices, InstalledServicesServeUntilReplaced) {
  auto scripted = std::make_unique<CScriptedUIServices>();
  CScriptedUIServices* pScripted = scripted.get();
  // The previous services are kept so they can be reinstalled at the end.
  std::unique_ptr<CUIServices> previous = SetUIServices(std::move(scripted));

  EXPECT_EQ(&UIServices(), pScripted);
  pScripted->answers.push_back(IDYES);
  // AfxMessageBox goes through whatever services are installed, so the queued answer comes back
  // and the text is recorded.
  EXPECT_EQ(AfxMessageBox("Replace?", MsgButtons::YesNo, MsgIcon::Warning), IDYES);
  ASSERT_EQ(pScripted->messages.size(), 1u);
  EXPECT_EQ(pScripted->messages[0].strText, "Replace?");

  // Null puts console services back; the services taken out are handed to the caller.
  std::unique_ptr<CUIServices> taken = SetUIServices(nullptr);
  EXPECT_EQ(taken.get(), pScripted);
  // After null, the installed services are console services.
  EXPECT_NE(dynamic_cast<CConsoleUIServices*>(&UIServices()), nullptr);

  // Reinstalls the original services. taken still owns the scripted services and frees them when
  // the test ends.
  SetUIServices(std::move(previous));
}

// Scripted services ----------------------------------------------------------------------------

TEST(PlatformScriptedUI, AnswersFromQueueThenSafeAnswer) {
  CScriptedUIServices ui;
  // Two queued answers. The third question finds the queue empty and gets SafeAnswer, which is No
  // for YesNo.
  ui.answers = {IDYES, IDRETRY};

  EXPECT_EQ(ui.MessageBox("first", MsgButtons::YesNoCancel, MsgIcon::Warning), IDYES);
  EXPECT_EQ(ui.MessageBox("second", MsgButtons::RetryCancel, MsgIcon::Error), IDRETRY);
  EXPECT_EQ(ui.MessageBox("third", MsgButtons::YesNo, MsgIcon::None), IDNO);

  ASSERT_EQ(ui.messages.size(), 3u);
  EXPECT_EQ(ui.messages[1].strText, "second");
  EXPECT_EQ(ui.messages[1].buttons, MsgButtons::RetryCancel);
  EXPECT_EQ(ui.messages[1].icon, MsgIcon::Error);
  // Each record keeps the answer that was given, whether it came from the queue or from the
  // fallback.
  EXPECT_EQ(ui.messages[1].nAnswer, IDRETRY);
  EXPECT_EQ(ui.messages[2].nAnswer, IDNO);
}

TEST(PlatformScriptedUI, ProgressIsRecordedAndCancelComesOnceAfterNStatusTexts) {
  CScriptedUIServices ui;
  // With 2, the first Pump after the second SetStatus reports Cancel. Pumps before that do not.
  ui.nCancelAfterStatus = 2;
  {
    std::unique_ptr<CProgressView> view = ui.CreateProgressView("Run");
    view->SetRange(0, 40);
    view->SetPos(7);
    EXPECT_FALSE(view->Pump());
    view->SetStatus("one");
    EXPECT_FALSE(view->Pump());
    view->SetStatus("two");
    EXPECT_TRUE(view->Pump());
    // Cancel is reported only once, not on every later Pump.
    EXPECT_FALSE(view->Pump());
    view->SetStatus("three");
    EXPECT_FALSE(view->Pump());
  }
  std::unique_ptr<CProgressView> second = ui.CreateProgressView("Again");
  second->SetStatus("four");
  // A new view does not bring Cancel back: the once-only count belongs to the services object, not
  // to the view.
  EXPECT_FALSE(second->Pump());

  // The counters span both views. Range and position hold the last values set, and status texts
  // build up across views.
  EXPECT_EQ(ui.nProgressViews, 2);
  EXPECT_EQ(ui.nProgressLower, 0);
  EXPECT_EQ(ui.nProgressUpper, 40);
  EXPECT_EQ(ui.nProgressPos, 7);
  EXPECT_EQ(ui.statusTexts, (std::vector<CString>{"one", "two", "three", "four"}));
}

TEST(PlatformScriptedUI, CancelAfterZeroComesAtFirstPump) {
  CScriptedUIServices ui;
  // Zero means the very first Pump cancels, with no status text needed.
  ui.nCancelAfterStatus = 0;
  std::unique_ptr<CProgressView> view = ui.CreateProgressView("Run");
  EXPECT_TRUE(view->Pump());
  EXPECT_FALSE(view->Pump());
}

TEST(PlatformScriptedUI, FoldersFromQueueThenCancelledAndErrorsRecorded) {
  CScriptedUIServices ui;
  // A queued nullopt acts as the user cancelling. Once the queue is empty, every further call also
  // gives nullopt.
  ui.folders = {CString("/tmp/out/"), std::nullopt};

  EXPECT_EQ(ui.ChooseFolder("Where?", "/"), std::optional<CString>("/tmp/out/"));
  EXPECT_EQ(ui.ChooseFolder("Where?", "/"), std::nullopt);
  EXPECT_EQ(ui.ChooseFolder("Where?", "/"), std::nullopt);

  // ShowErrors records only the error text, not the title.
  ui.ShowErrors("Errors", "line 1\nline 2\n");
  EXPECT_EQ(ui.shownErrors, std::vector<CString>{"line 1\nline 2\n"});
}

// Console services -----------------------------------------------------------------------------

TEST(PlatformConsoleUI, AnswersFromPolicyAndLogsWhatWasAnswered) {
  struct Case {
    const char* name;
    MsgButtons buttons;
    MsgIcon icon;
    int nPolicyAnswer;  // 0: no policy
    int nAnswer;
    const char* logged;
  };
  // Warning and Error add a "warning: " or "error: " prefix. Buttons appear in brackets, with the
  // chosen one after "->". A plain OK message shows no brackets. A policy answer that is not
  // offered falls back to SafeAnswer, giving Cancel for OKCancel.
  const Case cases[] = {
      {"default is safe", MsgButtons::YesNo, MsgIcon::Warning, 0, IDNO, "warning: Q? [Yes/No] -> No\n"},
      {"default cancels", MsgButtons::YesNoCancel, MsgIcon::None, 0, IDCANCEL,
       "Q? [Yes/No/Cancel] -> Cancel\n"},
      {"policy answers", MsgButtons::YesNo, MsgIcon::Information, IDYES, IDYES, "Q? [Yes/No] -> Yes\n"},
      {"policy retries", MsgButtons::RetryCancel, MsgIcon::Error, IDRETRY, IDRETRY,
       "error: Q? [Retry/Cancel] -> Retry\n"},
      {"answer not offered", MsgButtons::OKCancel, MsgIcon::None, IDYES, IDCANCEL,
       "Q? [OK/Cancel] -> Cancel\n"},
      {"plain message", MsgButtons::OK, MsgIcon::Error, 0, IDOK, "error: Q?\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CString askedText;
    // Either default services or ones built with a policy. The lambda captures askedText and the
    // case by reference and records the text it was asked.
    CConsoleUIServices ui = c.nPolicyAnswer == 0 ? CConsoleUIServices()
                                                 : CConsoleUIServices([&](const CString& text, MsgButtons) {
                                                     askedText = text;
                                                     return c.nPolicyAnswer;
                                                   });
    ::testing::internal::CaptureStderr();
    int nAnswer = ui.MessageBox("Q?", c.buttons, c.icon);
    // The console services log to stderr, so the captured text is the log line.
    std::string logged = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(nAnswer, c.nAnswer);
    EXPECT_EQ(logged, c.logged);
    if (c.nPolicyAnswer != 0) {
      // The policy receives the message text exactly as given.
      EXPECT_EQ(askedText, "Q?");
    }
  }
}

TEST(PlatformConsoleUI, ErrorsViewAndFolderChooser) {
  CConsoleUIServices ui;
  ::testing::internal::CaptureStderr();
  // The title goes first on its own line. A final line feed is added when the text lacks one.
  ui.ShowErrors("Report errors", "line 1\nline 2");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Report errors\nline 1\nline 2\n");
  // The console never chooses a folder, so the result is always nullopt.
  EXPECT_EQ(ui.ChooseFolder("Where?", "/tmp"), std::nullopt);
}

// Names in messages and in the errors list are shown, never obeyed: every control character but
// the line feed of a message of several lines becomes an escape; other text stays byte for byte.
TEST(PlatformConsoleUI, MessagesShowControlCharactersAsEscapes) {
  struct Case {
    const char* text;
    const char* kept;     // line feeds kept
    const char* oneLine;  // line feeds escaped too
  };
  const Case cases[] = {
      {"plain caf\xC3\xA9", "plain caf\xC3\xA9", "plain caf\xC3\xA9"},
      {"\x1B]0;PWNED\a\x1B[2J\x1B[31mRED", "\\x1B]0;PWNED\\x07\\x1B[2J\\x1B[31mRED",
       "\\x1B]0;PWNED\\x07\\x1B[2J\\x1B[31mRED"},
      {"a\nb\rc\td\x7F", "a\nb\\rc\\td\\x7F", "a\\nb\\rc\\td\\x7F"},
      // U+009B, the one-byte form of ESC [, and a lone continuation byte kept as it is.
      {"\xC2\x9B"
       "31m \xC2\xA0 \x9B",
       "\\u009B31m \xC2\xA0 \x9B", "\\u009B31m \xC2\xA0 \x9B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TerminalText(c.text, true), c.kept);
    EXPECT_EQ(TerminalText(c.text, false), c.oneLine);
  }

  CConsoleUIServices ui;
  ::testing::internal::CaptureStderr();
  // A message keeps its line feed but escapes the screen-clearing sequence.
  ui.MessageBox("table \x1B[2J\nsecond line", MsgButtons::OK, MsgIcon::Error);
  // The title is escaped as one line. In the error text the line feeds stay and the escapes are
  // shown.
  ui.ShowErrors("Errors \x1B]0;x\a", "t\x1B[31m - Picture not generated!\nnext\n");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "error: table \\x1B[2J\nsecond line\n"
            "Errors \\x1B]0;x\\x07\nt\\x1B[31m - Picture not generated!\nnext\n");
}

// Captured stderr is not a terminal, so each SetStatus prints one "title: status" line. Range and
// position print nothing, and the line feed in a status is escaped.
TEST(PlatformConsoleUI, ProgressOffTerminalIsOneLinePerStatus) {
  CConsoleUIServices ui;
  ::testing::internal::CaptureStderr();
  {
    std::unique_ptr<CProgressView> view = ui.CreateProgressView("Run");
    view->SetRange(0, 3);
    view->SetStatus("Reading template");
    view->SetPos(1);
    view->SetStatus("Writing pages");
    // Control characters of a name are shown, not obeyed.
    view->SetStatus("Section: evil\n\x1b[2Jname\x7f");
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Run: Reading template\nRun: Writing pages\nRun: Section: evil\\n\\x1B[2Jname\\x7F\n");
}

TEST(PlatformConsoleUI, CtrlCOrTermIsOneCancelWhileProgressIsShown) {
  for (int nSignal : {SIGINT, SIGTERM}) {
    // The handler in place before the view is saved, to check afterwards that the view put it
    // back.
    struct sigaction before {};
    ASSERT_EQ(::sigaction(nSignal, nullptr, &before), 0);
    CConsoleUIServices ui;
    {
      ::testing::internal::CaptureStderr();
      std::unique_ptr<CProgressView> view = ui.CreateProgressView("Run");
      EXPECT_FALSE(view->Pump());
      EXPECT_FALSE(ConsoleInterruptPending());
      // raise delivers the signal to this thread before returning. The view's handler records it
      // instead of ending the process.
      std::raise(nSignal);
      // Asking whether Ctrl-C was pressed leaves it for the run's Pump.
      EXPECT_TRUE(ConsoleInterruptPending());
      EXPECT_TRUE(ConsoleInterruptPending());
      // Pump consumes the pending interrupt and reports Cancel once.
      EXPECT_TRUE(view->Pump());
      EXPECT_FALSE(ConsoleInterruptPending());
      EXPECT_FALSE(view->Pump());
      // Destroying the view must restore the earlier handler, which is checked below.
      view.reset();
      ::testing::internal::GetCapturedStderr();
    }
    struct sigaction after {};
    ASSERT_EQ(::sigaction(nSignal, nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
  }
}

// Points stderr at a pseudo-terminal of a given width and collects what reaches it.
class PseudoTerminalStderr {
 public:
  explicit PseudoTerminalStderr(unsigned short nColumns) {
    // O_NOCTTY keeps the pseudo-terminal from becoming the process's controlling terminal.
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    // On any failure m_savedStderr stays -1, so ok() is false and the test skips.
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) return;
    int slave = ::open(::ptsname(m_master), O_RDWR | O_NOCTTY);
    if (slave < 0) return;
    winsize size{};
    size.ws_col = nColumns;
    size.ws_row = 24;
    ::ioctl(slave, TIOCSWINSZ, &size);
    // Flushes first, so text already buffered goes to the real stderr and not to the terminal.
    std::fflush(stderr);
    m_savedStderr = ::dup(STDERR_FILENO);
    ::dup2(slave, STDERR_FILENO);
    ::close(slave);
  }
  // Restores stderr even if Finish was never called.
  ~PseudoTerminalStderr() {
    Restore();
    if (m_master >= 0) ::close(m_master);
  }
  bool ok() const { return m_savedStderr >= 0; }

  // Puts stderr back and returns everything written to the terminal.
  std::string Finish() {
    Restore();
    std::string out;
    char buffer[4096];
    // Reads until no data arrives for 100 ms or read ends, which can happen once no descriptor for
    // the terminal's other side is left open.
    while (::poll(std::array<pollfd, 1>{pollfd{m_master, POLLIN, 0}}.data(), 1, 100) > 0) {
      ssize_t n = ::read(m_master, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
  }

 private:
  void Restore() {
    // Safe to call twice: after the first call m_savedStderr is -1.
    if (m_savedStderr < 0) return;
    std::fflush(stderr);
    ::dup2(m_savedStderr, STDERR_FILENO);
    ::close(m_savedStderr);
    m_savedStderr = -1;
  }
  int m_master = -1;
  int m_savedStderr = -1;
};

TEST(PlatformConsoleUI, ProgressOnTerminalRedrawsOneLineWithinItsWidth) {
  PseudoTerminalStderr terminal(60);
  if (!terminal.ok()) GTEST_SKIP() << "no pseudo-terminal";
  CConsoleUIServices ui;
  {
    std::unique_ptr<CProgressView> view = ui.CreateProgressView("Run");
    view->SetRange(0, 10);
    view->SetPos(5);
    view->SetStatus("Writing\na page whose name is far too long for this terminal");
  }
  std::string out = terminal.Finish();

  // No line feed at all: drawings overwrite one line, and the line feed in the status is escaped.
  EXPECT_EQ(out.find('\n'), std::string::npos) << out;
  ASSERT_GE(out.size(), 4u);
  EXPECT_EQ(out.substr(out.size() - 4), "\r\033[K") << "the line is cleared when the view goes";
  // Every drawing starts at the line's start and fits in the width less one column.
  std::string lastDrawing;
  std::stringstream drawings(out);
  // Each drawing starts after a '\r'. A trailing erase-to-end-of-line is stripped before
  // measuring, and each drawing must fit in 60 - 1 = 59 columns.
  for (std::string drawing; std::getline(drawings, drawing, '\r');) {
    if (drawing.size() >= 3 && drawing.compare(drawing.size() - 3, 3, "\033[K") == 0)
      drawing.resize(drawing.size() - 3);
    EXPECT_LE(drawing.size(), 59u) << drawing;
    if (!drawing.empty()) lastDrawing = drawing;
  }
  // At 5 of 10 the 30-cell bar has 15 '#' and 15 '-'. "Run [" (5) + 30 + "]" (1) + "  50% " (6) =
  // 42 columns, leaving 17 for the status. Its escaped "\n" takes two of them, so the status is
  // cut after "a page w".
  EXPECT_EQ(lastDrawing, "Run [###############---------------]  50% Writing\\na page w");
}

// Shell "open" ---------------------------------------------------------------------------------

// Runs each case with PATH pointing at a folder of our own (with or without a stand-in xdg-open
// that records its arguments), and puts PATH, QUILLET_OPEN and the switch back afterwards.
class PlatformShellOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place with a unique name and creates the folder.
    std::string pattern = (fs::temp_directory_path() / "quillet-shell-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_folder = pattern;
    // Missing variables are recorded as unset, so TearDown unsets them again rather than leaving
    // them empty.
    Save("PATH", m_savedPath);
    Save("QUILLET_OPEN", m_savedOpen);
    ::setenv("PATH", m_folder.c_str(), 1);
    ::unsetenv("QUILLET_OPEN");
    // The switch is process-wide, so it is reset here in case an earlier test left it off.
    SetShellOpenEnabled(true);  // whatever an earlier test left
  }
  void TearDown() override {
    Put("PATH", m_savedPath);
    Put("QUILLET_OPEN", m_savedOpen);
    SetShellOpenEnabled(true);
    std::error_code ec;
    // The error_code overload keeps TearDown from throwing if removal fails.
    fs::remove_all(m_folder, ec);
  }

  // A stand-in that writes one argument a line, renaming at the end so a reader never sees half.
  void InstallRecorder() {
    std::string script = m_folder + "/xdg-open";
    // The script sets its own PATH because the test's PATH holds only its folder. It writes to
    // .part and then renames, so the presence of .args means the arguments are complete.
    std::ofstream(script) << "#!/bin/sh\nPATH=/usr/bin:/bin\nprintf '%s\\n' \"$@\" > \"$0.part\" && mv "
                             "\"$0.part\" \"$0.args\"\n";
    ::chmod(script.c_str(), 0755);
  }

  // The recording script may finish after ShellOpen returns, so this polls every 10 ms for up to
  // 10 seconds.
  std::optional<std::string> WaitForArguments() {
    std::string path = m_folder + "/xdg-open.args";
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(std::chrono::milliseconds(10))) {
      if (fs::exists(path)) {
        std::stringstream text;
        text << std::ifstream(path).rdbuf();
        return text.str();
      }
    }
    return std::nullopt;
  }

  std::string m_folder;

 private:
  static void Save(const char* name, std::optional<std::string>& saved) {
    if (const char* value = std::getenv(name)) saved = value;
  }
  static void Put(const char* name, const std::optional<std::string>& saved) {
    if (saved) {
      ::setenv(name, saved->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  std::optional<std::string> m_savedPath, m_savedOpen;
};

// With no xdg-open on PATH a spawn fails, so TRUE shows that nothing was started.
TEST_F(PlatformShellOpen, TurnedOffSucceedsWithoutStarting) {
  SetShellOpenEnabled(false);
  EXPECT_EQ(ShellOpen("/tmp/report/index.htm"), TRUE);

  SetShellOpenEnabled(true);
  ::setenv("QUILLET_OPEN", "none", 1);
  // QUILLET_OPEN set to "none" also turns opening off.
  EXPECT_EQ(ShellOpen("/tmp/report/index.htm"), TRUE);
}

TEST_F(PlatformShellOpen, FailsWhenXdgOpenCannotStart) {
  EXPECT_EQ(ShellOpen("/tmp/report/index.htm"), FALSE);
  ::setenv("QUILLET_OPEN", "browser", 1);
  EXPECT_EQ(ShellOpen("/tmp/report/index.htm"), FALSE);
}

TEST_F(PlatformShellOpen, PassesThePathAsOneArgumentWithoutAShell) {
  InstallRecorder();
  // Exactly one recorded line, matching the text, shows the path reached xdg-open as one argument
  // with no shell expansion.
  EXPECT_EQ(ShellOpen("/tmp/my report;$(touch x)|*.htm"), TRUE);
  EXPECT_EQ(WaitForArguments(), "/tmp/my report;$(touch x)|*.htm\n");
}

TEST_F(PlatformShellOpen, PathLikeAnOptionStaysAFileName) {
  InstallRecorder();
  EXPECT_EQ(ShellOpen("--help.htm"), TRUE);
  // A name starting with "--" gets a "./" prefix so it is read as a file rather than an option.
  EXPECT_EQ(WaitForArguments(), "./--help.htm\n");
}

}  // namespace

#include "quillet/platform/console_ui.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string_view>

#include "quillet/platform/interrupts.h"
#include "quillet/platform/terminal_text.h"

namespace {

// True while a progress bar occupies the current terminal line, so that a message printed in
// the middle of a run starts on a clean line instead of behind the bar.
bool g_bBarOnLine = false;

// A status text stays on its line: a line feed in it would break the redraw-in-place.
CString Visible(std::string_view text) { return TerminalText(text, false); }

void WriteStderr(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void ClearBarLine() {
  if (!g_bBarOnLine) return;
  WriteStderr("\r\033[K");
  g_bBarOnLine = false;
}

const char* ChoicesText(MsgButtons buttons) {
  switch (buttons) {
    case MsgButtons::OK:
      return "OK";
    case MsgButtons::OKCancel:
      return "OK/Cancel";
    case MsgButtons::YesNo:
      return "Yes/No";
    case MsgButtons::YesNoCancel:
      return "Yes/No/Cancel";
    case MsgButtons::RetryCancel:
      return "Retry/Cancel";
  }
  return "";
}

bool IsChoice(MsgButtons buttons, int nAnswer) {
  auto among = [nAnswer](std::initializer_list<int> answers) {
    return std::find(answers.begin(), answers.end(), nAnswer) != answers.end();
  };
  switch (buttons) {
    case MsgButtons::OK:
      return among({IDOK});
    case MsgButtons::OKCancel:
      return among({IDOK, IDCANCEL});
    case MsgButtons::YesNo:
      return among({IDYES, IDNO});
    case MsgButtons::YesNoCancel:
      return among({IDYES, IDNO, IDCANCEL});
    case MsgButtons::RetryCancel:
      return among({IDRETRY, IDCANCEL});
  }
  return false;
}

const char* AnswerText(int nAnswer) {
  switch (nAnswer) {
    case IDOK:
      return "OK";
    case IDCANCEL:
      return "Cancel";
    case IDRETRY:
      return "Retry";
    case IDYES:
      return "Yes";
    case IDNO:
      return "No";
  }
  return "?";
}

const char* IconPrefix(MsgIcon icon) {
  switch (icon) {
    case MsgIcon::Error:
      return "error: ";
    case MsgIcon::Warning:
      return "warning: ";
    case MsgIcon::Information:
    case MsgIcon::None:
      break;
  }
  return "";
}

int TerminalColumns() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

// Cuts text to at most nColumns characters without splitting a UTF-8 sequence. Counting code
// points is close enough to columns for a status line; wide characters may overshoot slightly.
void TruncateToColumns(CString& text, int nColumns) {
  int nSeen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // continuation byte
    if (nSeen == nColumns) {
      text.resize(i);
      return;
    }
    ++nSeen;
  }
}

class CConsoleProgressView : public CProgressView {
 public:
  explicit CConsoleProgressView(const CString& title)
      : m_strTitle(title), m_bTerminal(isatty(STDERR_FILENO) == 1) {}

  ~CConsoleProgressView() override {
    if (m_bTerminal && m_bDrawn) ClearBarLine();
  }

  void SetRange(int nLower, int nUpper) override {
    m_nLower = nLower;
    m_nUpper = nUpper;
    Redraw();
  }

  void SetPos(int nPos) override {
    m_nPos = nPos;
    Redraw();
  }

  void SetStatus(const CString& text) override {
    m_strStatus = text;
    if (m_bTerminal) {
      Redraw();
    } else {
      WriteStderr((m_strTitle.empty() ? Visible(text) : m_strTitle + ": " + Visible(text)) + "\n");
    }
  }

  bool Pump() override { return TakeInterrupt(); }

 private:
  static constexpr int kBarCells = 30;

  void Redraw() {
    if (!m_bTerminal) return;
    long long nSpan = static_cast<long long>(m_nUpper) - m_nLower;
    long long nDone = std::clamp(static_cast<long long>(m_nPos) - m_nLower, 0LL, std::max(nSpan, 0LL));
    int nPercent = nSpan > 0 ? static_cast<int>(nDone * 100 / nSpan) : 0;
    int nFilled = nSpan > 0 ? static_cast<int>(nDone * kBarCells / nSpan) : 0;

    CString line = m_strTitle;
    if (!line.empty()) line += ' ';
    line += '[';
    line.append(nFilled, '#');
    line.append(kBarCells - nFilled, '-');
    char percent[8];
    std::snprintf(percent, sizeof percent, "%3d%%", nPercent);
    line += "] ";
    line += percent;
    if (!m_strStatus.empty()) line += ' ';
    // A line feed or tab in a status text would break the redraw-in-place.
    line += Visible(m_strStatus);
    // One column short of the width: writing into the last column makes some terminals wrap.
    TruncateToColumns(line, std::max(TerminalColumns() - 1, 1));

    if (line == m_strLine && g_bBarOnLine) return;
    m_strLine = line;
    WriteStderr("\r" + line + "\033[K");
    g_bBarOnLine = true;
    m_bDrawn = true;
  }

  CString m_strTitle;
  CString m_strStatus;
  CString m_strLine;  // what was last drawn
  int m_nLower = 0, m_nUpper = 100, m_nPos = 0;
  bool m_bTerminal;
  bool m_bDrawn = false;
  // Ctrl-C and SIGTERM ask the run to cancel while the view is up.
  CInterruptScope m_interrupts;
};

}  // namespace

bool ConsoleInterruptPending() { return InterruptPending(); }

CConsoleUIServices::CConsoleUIServices() = default;

CConsoleUIServices::CConsoleUIServices(AnswerPolicy policy) : m_policy(std::move(policy)) {}

int CConsoleUIServices::AskToSeeErrors(const CString& text) {
  return m_bShowErrors ? IDYES : MessageBox(text, MsgButtons::YesNo, MsgIcon::Warning);
}

int CConsoleUIServices::MessageBox(const CString& text, MsgButtons buttons, MsgIcon icon) {
  int nAnswer = m_policy ? m_policy(text, buttons) : SafeAnswer(buttons);
  // A message box can only return one of its own buttons; a policy that answers something else
  // gets the safe answer instead.
  if (!IsChoice(buttons, nAnswer)) nAnswer = SafeAnswer(buttons);

  // Model and template text in a message is shown, never obeyed by the terminal.
  CString line = IconPrefix(icon) + TerminalText(text, true);
  if (buttons != MsgButtons::OK) {
    // Say what was asked and what was answered, so that a log of an unattended run explains itself.
    line += " [";
    line += ChoicesText(buttons);
    line += "] -> ";
    line += AnswerText(nAnswer);
  }
  ClearBarLine();
  WriteStderr(line + "\n");
  return nAnswer;
}

std::unique_ptr<CProgressView> CConsoleUIServices::CreateProgressView(const CString& title) {
  return std::make_unique<CConsoleProgressView>(title);
}

void CConsoleUIServices::ShowErrors(const CString& title, const CString& text) {
  ClearBarLine();
  CString out = TerminalText(title, false) + "\n" + TerminalText(text, true);
  if (!text.empty() && text.back() != '\n') out += '\n';
  WriteStderr(out);
}

// A console has no folder chooser to offer, so the choice always comes back as cancelled; hosts
// that run without a desktop take folders from their command line instead.
std::optional<CString> CConsoleUIServices::ChooseFolder(const CString& /*prompt*/,
                                                        const CString& /*initialFolder*/) {
  return std::nullopt;
}

#include "quillet/platform/interrupts.h"

#include <signal.h>
#include <unistd.h>

#include "quillet/platform/temporary_registry.h"

namespace {

// Set by the handler; read and cleared by TakeInterrupt.
volatile std::sig_atomic_t g_bRequested = 0;
// Signals received while scopes were up: the first asks to cancel, the second ends the process.
volatile std::sig_atomic_t g_nReceived = 0;
int g_nScopes = 0;

constexpr int kSignals[] = {SIGINT, SIGTERM};
struct sigaction g_previous[2] = {};
bool g_bInstalled[2] = {};

extern "C" void OnInterrupt(int) {
  g_bRequested = 1;
  g_nReceived = g_nReceived + 1;
  if (g_nReceived >= 2) {
    RemoveRegisteredTemporaries();
    static const char kMessage[] = "\nquillet: interrupted\n";
    (void)!::write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    ::_exit(1);
  }
}

}  // namespace

CInterruptScope::CInterruptScope() {
  if (g_nScopes++ > 0) return;
  g_bRequested = 0;
  g_nReceived = 0;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  for (int signal : kSignals) sigaddset(&action.sa_mask, signal);
  // Interrupted reads and writes restart: the signal only asks the run to stop at its next check.
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < 2; ++i) g_bInstalled[i] = sigaction(kSignals[i], &action, &g_previous[i]) == 0;
}

CInterruptScope::~CInterruptScope() {
  if (--g_nScopes > 0) return;
  for (int i = 0; i < 2; ++i)
    if (g_bInstalled[i]) sigaction(kSignals[i], &g_previous[i], nullptr);
}

bool TakeInterrupt() {
  if (!g_bRequested) return false;
  g_bRequested = 0;
  return true;
}

bool InterruptPending() { return g_bRequested != 0; }

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

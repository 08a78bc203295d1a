#include "quillet/platform/shell.h"

#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <system_error>
#include <thread>

extern char** environ;

namespace {

std::atomic<bool> g_bShellOpenEnabled{true};

bool OpeningTurnedOff() {
  if (!g_bShellOpenEnabled.load()) return true;
  const char* pSetting = std::getenv("QUILLET_OPEN");
  return pSetting != nullptr && std::strcmp(pSetting, "none") == 0;
}

}  // namespace

void SetShellOpenEnabled(bool bEnabled) { g_bShellOpenEnabled.store(bEnabled); }

bool HasDisplayVariable() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

BOOL ShellOpen(const CString& path) {
  if (OpeningTurnedOff()) return TRUE;

  // A name starting with '-' would be read as an option; "./" keeps it a file name.
  CString argument = !path.empty() && path.front() == '-' ? "./" + path : path;
  char program[] = "xdg-open";
  char* argv[] = {program, argument.data(), nullptr};

  pid_t pid = 0;
  int nError = ::posix_spawnp(&pid, program, nullptr, nullptr, argv, environ);
  if (nError != 0) {
    errno = nError;
    return FALSE;
  }
  // xdg-open may wait for the application it starts; the caller must not. A detached thread
  // reaps it so that no zombie is left, whenever it ends.
  try {
    std::thread([pid] {
      int nStatus = 0;
      while (::waitpid(pid, &nStatus, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the file is being opened all the same; only the exit status is left
    // unread until the process ends.
  }
  return TRUE;
}

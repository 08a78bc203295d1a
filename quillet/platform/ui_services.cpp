#include "quillet/platform/ui_services.h"

#include <cstring>
#include <mutex>

#include "quillet/platform/console_ui.h"

namespace {

std::mutex g_servicesMutex;
// Empty until first use or until a host installs its own; the console services are made on demand
// so that a host that installs others never pays for them.
std::unique_ptr<CUIServices> g_pServices;

// strerror_r comes in two shapes depending on the feature macros: the GNU one returns the text,
// the XSI one fills the buffer and returns a status. Overloads pick whichever is declared.
[[maybe_unused]] const char* ErrorTextFrom(const char* pText, const char* /*buffer*/) { return pText; }
[[maybe_unused]] const char* ErrorTextFrom(int nStatus, const char* buffer) {
  return nStatus == 0 ? buffer : nullptr;
}

}  // namespace

CUIServices& UIServices() {
  std::lock_guard lock(g_servicesMutex);
  if (!g_pServices) g_pServices = std::make_unique<CConsoleUIServices>();
  return *g_pServices;
}

std::unique_ptr<CUIServices> SetUIServices(std::unique_ptr<CUIServices> services) {
  std::lock_guard lock(g_servicesMutex);
  std::unique_ptr<CUIServices> previous = std::move(g_pServices);
  // Null leaves the slot empty: the next UIServices() call makes fresh console services.
  g_pServices = std::move(services);
  return previous;
}

int AfxMessageBox(const CString& text, MsgButtons buttons, MsgIcon icon) {
  return UIServices().MessageBox(text, buttons, icon);
}

CString SystemErrorText(int nErrno) {
  char buffer[256] = {};
  const char* pText = ErrorTextFrom(strerror_r(nErrno, buffer, sizeof buffer), buffer);
  if (pText == nullptr || *pText == '\0') return "Unknown error " + std::to_string(nErrno);
  return pText;
}

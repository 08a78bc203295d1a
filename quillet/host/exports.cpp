#include "quillet/host/exports.h"

#include <cstdio>
#include <exception>

#include "quillet/host/model_host.h"
#include "quillet/platform/ui_services.h"
#include "quillet/template/template.h"
#include "quillet/ui/template_browser.h"

extern "C" {

int StartQLT(QLTModelInterfaceFactory factory, BOOL runDirectly, const CString& templatePath,
             const CString& settingsFolder) {
  try {
    if (!CQLTModelHost::Instance().Connect(factory)) return 0;
    g_strSettingsFolder = settingsFolder;
    if (runDirectly) {
      RunTemplateFile(templatePath);
      return 1;
    }
    if (!PrepareBrowser("")) return 0;
    // The browser window is not part of this build yet: say so rather than claim work not done.
    AfxMessageBox("The template browser is not available in this build.", MsgButtons::OK, MsgIcon::Error);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quillet: unexpected error: %s\n", e.what());
    return 0;
  } catch (...) {
    return 0;
  }
}

bool QLTDups() {
  try {
    return CQLTTemplate::Instance().GetDuplicates();
  } catch (...) {
    return false;
  }
}

int QLTOutputType() {
  try {
    return CQLTTemplate::Instance().GetOutputType();
  } catch (...) {
    return 0;
  }
}

int QLTLastRunResult() {
  try {
    // The first use of the process state allocates it.
    return CQLTModelHost::Instance().GetLastRunResult();
  } catch (...) {
    return 0;
  }
}

void MallowReporting() { g_bMallowHost = 1; }

void SetHelpContext(int* pHelpContext) { g_pHelpContext = pHelpContext; }

}  // extern "C"

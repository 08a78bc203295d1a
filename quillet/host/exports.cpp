#include "quillet/host/exports.h"

#include <cstdio>
#include <exception>

#include "quillet/host/model_host.h"
#include "quillet/platform/ui_services.h"
#include "quillet/template/template.h"

extern "C" {

int StartQLT(QLTModelInterfaceFactory factory, BOOL runDirectly, const CString& templatePath,
             const CString& settingsFolder) {
  try {
    if (!CQLTModelHost::Instance().Connect(factory)) return 0;
    g_strSettingsFolder = settingsFolder;
    // The template reader, the run driver and the browser are not part of this build yet: say so
    // rather than claim work that was not done.
    if (runDirectly)
      AfxMessageBox("Running a template directly is not available in this build: " + templatePath,
                    MsgButtons::OK, MsgIcon::Error);
    else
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

void MallowReporting() { g_bMallowHost = 1; }

void SetHelpContext(int* pHelpContext) { g_pHelpContext = pHelpContext; }

}  // extern "C"

/*
 * The library's C entry points. StartQLT registers every output type's generator, connects the
 * model host through the caller's factory and stores the settings folder. It then either runs one
 * template file directly or prepares the browser and hands control to the interactive entry. The
 * other exports read state from the template or the host, or store a value from the caller. Each
 * entry catches every exception, so none crosses the C boundary; a failure returns 0 or false
 * instead.
 */
#include "quillet/exports.h"

#include <cstdio>
#include <exception>

#include "quillet/host/model_host.h"
#include "quillet/library/browser_entry.h"
#include "quillet/library/direct_run.h"
#include "quillet/library/output_type_rows.h"
#include "quillet/platform/terminal_text.h"
#include "quillet/platform/ui_services.h"
#include "quillet/template/template.h"
#include "quillet/ui/interactive_entry.h"

extern "C" {

int StartQLT(QLTModelInterfaceFactory factory, BOOL runDirectly, const CString& templatePath,
             const CString& settingsFolder) {
  try {
    RegisterOutputTypes();
    // A failed connection returns 0 before the settings folder is stored.
    if (!CQLTModelHost::Instance().Connect(factory)) return 0;
    g_strSettingsFolder = settingsFolder;
    if (runDirectly) {
      const SRunOutcome outcome = RunTemplateFile(templatePath);
      // A failure the run has not already shown is shown here; a direct run returns 1 even when it
      // failed.
      if (!outcome.strFailure.empty() && !outcome.bFailureShown)
        AfxMessageBox(outcome.strFailure, MsgButtons::OK, MsgIcon::Error);
      return 1;
    }
    if (!PrepareBrowser("")) return 0;
    RegisterTemplateBrowser();
    return RunInteractiveEntry();
  } catch (const std::exception& e) {
    // The exception's text goes to stderr through TerminalText before the 0 is returned.
    std::fprintf(stderr, "quillet: unexpected error: %s\n", TerminalText(e.what(), true).c_str());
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

// The caller's pointer itself is kept, not the int it points to.
void SetHelpContext(int* pHelpContext) { g_pHelpContext = pHelpContext; }

}  // extern "C"

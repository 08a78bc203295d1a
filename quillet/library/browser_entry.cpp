/*
 * Installs the template browser as the interactive entry and shows it through a function looked up
 * in the desktop library. ShowTemplateBrowser registers the callbacks again on every call, so the
 * run and editor commands are in place before the browser shows.
 */
#include "quillet/library/browser_entry.h"

#include "quillet/editor/editor_controller.h"
#include "quillet/generate/run_driver.h"
#include "quillet/library/output_type_rows.h"
#include "quillet/platform/ui_services.h"
#include "quillet/ui/browser_actions.h"
#include "quillet/ui/browser_controller.h"
#include "quillet/ui/desktop.h"
#include "quillet/ui/interactive_entry.h"

namespace {

int RunTheCurrentTemplate() { return RunReport(); }

}  // namespace

int ShowTemplateBrowser() {
  RegisterTemplateBrowser();
  const EDesktopState state = StartDesktop();
  using PFNShowBrowser = int (*)(CQLTBrowser*);
  const auto pfnShow = DesktopFunction<PFNShowBrowser>("QuilletDesktopShowBrowser");
  if (state != EDesktopState::kReady || !pfnShow) {
    // A ready desktop without the show function is reported as a missing library, not as ready.
    AfxMessageBox(DesktopProblemText(state == EDesktopState::kReady ? EDesktopState::kNoLibrary : state),
                  MsgButtons::OK, MsgIcon::Error);
    return 0;
  }
  // Messages, the run's progress and errors, and the folder chooser are windows while the
  // browser is up.
  const CDesktopServicesScope services;
  CQLTBrowser browser;
  return pfnShow(&browser);
}

void RegisterTemplateBrowser() {
  RegisterOutputTypes();
  SetInteractiveEntry(&ShowTemplateBrowser);
  SetTemplateRunner(&RunTheCurrentTemplate);
  SetTemplateEditor(&ShowTemplateEditor);
}

/*
 * Keeps the installed editor and runner in two file-local function pointers; each setter swaps its
 * pointer and returns the old one so a caller can put it back, and each caller forwards to
 * whichever hook is installed.
 */
#include "quillet/ui/browser_actions.h"

#include "quillet/platform/ui_services.h"

namespace {
TemplateEditor g_pfnEditor = nullptr;
TemplateRunner g_pfnRunner = nullptr;
}  // namespace

TemplateEditor SetTemplateEditor(TemplateEditor pfnEditor) {
  const TemplateEditor pfnPrevious = g_pfnEditor;
  g_pfnEditor = pfnEditor;
  return pfnPrevious;
}

int EditTemplate(const CString& strPath, int nOutputType) {
  if (g_pfnEditor) return g_pfnEditor(strPath, nOutputType);
  AfxMessageBox("The template editor is not available in this build.", MsgButtons::OK, MsgIcon::Error);
  return 0;
}

TemplateRunner SetTemplateRunner(TemplateRunner pfnRunner) {
  const TemplateRunner pfnPrevious = g_pfnRunner;
  g_pfnRunner = pfnRunner;
  return pfnPrevious;
}

int RunCurrentTemplate() { return g_pfnRunner ? g_pfnRunner() : 0; }

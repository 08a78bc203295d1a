#include "quillet/ui/interactive_entry.h"

#include "quillet/platform/ui_services.h"

namespace {
InteractiveEntry g_pfnEntry = nullptr;
}  // namespace

InteractiveEntry SetInteractiveEntry(InteractiveEntry pfnEntry) {
  const InteractiveEntry pfnPrevious = g_pfnEntry;
  g_pfnEntry = pfnEntry;
  return pfnPrevious;
}

int RunInteractiveEntry() {
  if (g_pfnEntry) return g_pfnEntry();
  // The browser window is not part of this build yet: say so rather than claim work not done.
  AfxMessageBox("The template browser is not available in this build.", MsgButtons::OK, MsgIcon::Error);
  return 0;
}

// The template browser's work that needs no window: preparing the reports folder and the
// preferences, and the direct run of one template file.
#pragma once

#include "quillet/platform/win_types.h"

// The reports folder (the given one, or the host's when none is given) and the preferences.
// FALSE when the browser must not start.
BOOL PrepareBrowser(const CString& strFolder);

// What a host may change in a template for one run, as the browser's output-type choice does.
struct SRunOverrides {
  int nOutputType = 0;      // 0 keeps the template's
  CString strOutputFolder;  // empty keeps the template's
};

// Runs one template file without showing the browser: the reports folder becomes the file's
// folder, the host is told, the template is opened and run, and everything is cleared after.
void RunTemplateFile(const CString& strPath, const SRunOverrides& overrides = {});

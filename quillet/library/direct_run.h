// What a host program needs to run templates without the browser's window: preparing the reports
// folder and the preferences, the direct run of one template file, and the output types this
// build can write. The quillet program uses this header alone to run a template.
#pragma once

#include "quillet/generate/run_driver.h"
#include "quillet/win_types.h"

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
// The outcome says whether and where the report was written.
SRunOutcome RunTemplateFile(const CString& strPath, const SRunOverrides& overrides = {});

// The output type a word names ("html", "rtf", "text" (or "csv", "txt"), "pdf"); 0 when none.
int OutputTypeOfWord(const CString& strWord);
// The name messages use for an output type ("HTML"); "?" for none.
const char* OutputTypeName(int nOutputType);
// Whether this build has a generator for the output type.
bool IsOutputTypeBuilt(int nOutputType);
// Whether reports of the output type show pictures (the host draws them for it).
bool ShowsPictures(int nOutputType);

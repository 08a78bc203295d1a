// What one run hands its generator: the template being run, the preferences, the host, the output
// folder, the moment of the run, the progress window and where the files go. Generators read these
// and never the process-wide template, preferences or host, so that tests and hosts can run them on
// their own.
#pragma once

#include <ctime>

#include "quillet/host_interface.h"
#include "quillet/platform/output_sink.h"
#include "quillet/template/preferences.h"
#include "quillet/template/template.h"
#include "quillet/ui/run_progress.h"

struct SRunContext {
  const CQLTTemplate* pTemplate = nullptr;
  const CQLTPreferences* pPreferences = nullptr;
  // The host the run reads: the model's name for the macros, whether a section's object type is a
  // picture type. Not owned; null when none is connected.
  CQLTModelObjectInterface* pHost = nullptr;
  // The host asked for its own way of reporting pictures (MallowReporting), which the picture
  // writers follow when they find a diagram's objects and lay out their pages.
  bool bMallowHost = false;
  // The template's output folder, as the run driver made sure it exists.
  CString strOutputFolder;
  // Where the host drew this run's pictures: a staging folder whose "images" subfolder holds the
  // image files until a report that shows them keeps them. Empty when the run has no pictures.
  CString strPictureFolder;
  // The folder of the program's settings, where the PDF index switch is kept. Empty: none.
  CString strSettingsFolder;
  // The moment of the run, for date and time macros: taken once, so a document never mixes two.
  std::time_t tNow = 0;
  // The run's progress window; not owned, may be null.
  CQLTRunProgress* pProgress = nullptr;
  // Where the report's files go; not owned. Null: a folder sink over strOutputFolder that the
  // generator makes itself.
  COutputSink* pSink = nullptr;

  // The context of a run of the current template with the current preferences and host, now.
  static SRunContext Current(CQLTRunProgress* pProgress);
};

// The run driver: gathers every section of the current template from the host, then lets the
// generator of the template's output type write the report.
#pragma once

#include "quillet/win_types.h"

// What a run left behind, for hosts that report it (a command line, say).
struct SRunOutcome {
  // 1 when the generator wrote its report completely.
  int nWritten = 0;
  // The report's main file when one was written.
  CString strReportPath;
  // Why the generator failed on a file (the file and the system's reason); empty otherwise.
  CString strFailure;
  // The user was shown strFailure in a message box during the run.
  bool bFailureShown = false;
  // The user cancelled the run.
  bool bCancelled = false;
};

// The model host's run operation. Runs the current template: gathers every section's data from
// the host, writes the report with the generator of its output type and opens it. 0 when the run
// was abandoned or the generator failed, 1 when a section was too large, else the result of
// opening the report. Records whether the report was written in the process state (and in
// pOutcome when given). Why the run failed on a file is shown in a message box when pOutcome is
// null and the run has not shown it; a caller that passes pOutcome shows strFailure itself.
int RunReport(SRunOutcome* pOutcome = nullptr);

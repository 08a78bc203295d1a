// The functions a host calls. Plain C names; no exception leaves any of them.
#pragma once

#include "quillet/host_interface.h"

extern "C" {

// The host's factory: returns the model interface for this call (host-owned).
typedef CQLTModelObjectInterface* (*QLTModelInterfaceFactory)();

// Connects to the host's model through factory and records the settings folder (where the
// preferences file lives). With runDirectly set, runs the template file at templatePath without
// showing the browser; otherwise shows the template browser. Returns 0 when the host could not be
// reached or the browser could not be prepared.
QLT_EXPORT int StartQLT(QLTModelInterfaceFactory factory, BOOL runDirectly, const CString& templatePath,
                        const CString& settingsFolder);

// 1 when the last run's generator wrote its report; 0 when the template could not be opened, the
// run was cancelled or stopped, nothing was gathered, or the generator failed. A command-line host
// reads it after a direct run for its exit code.
QLT_EXPORT int QLTLastRunResult();

// Whether the current template keeps duplicate rows in TEXT output (false when none is loaded).
QLT_EXPORT bool QLTDups();

// The output type of the current template: 1 HTML, 2 RTF, 3 TEXT, 4 PDF; 0 when none is loaded.
QLT_EXPORT int QLTOutputType();

// Announces the process-modelling host: tree images come from icons and picture reports change.
QLT_EXPORT void MallowReporting();

// From now on dialogs write their resource id to *pHelpContext when activated (nothing when null).
QLT_EXPORT void SetHelpContext(int* pHelpContext);

}  // extern "C"

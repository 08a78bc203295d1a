// The shell's "open" verb: hands a file to the desktop's default application.
#pragma once

#include "quillet/win_types.h"

// Starts xdg-open on path (with an argument vector, never through a shell) and returns TRUE when
// it started. With opening turned off (QUILLET_OPEN=none, or SetShellOpenEnabled(false)) it
// starts nothing and returns TRUE.
BOOL ShellOpen(const CString& path);
void SetShellOpenEnabled(bool bEnabled);
// True when the environment names a display (DISPLAY or WAYLAND_DISPLAY): a desktop session in
// which windows can be opened and a viewer can show a file.
bool HasDisplayVariable();

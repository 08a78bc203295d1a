// How StartQLT reaches the template browser: the desktop registers its browser here when it is
// built and a display is there; without one the interactive entry says what is missing.
#pragma once

#include "quillet/win_types.h"

// Shows the template browser modally; returns what StartQLT returns.
using InteractiveEntry = int (*)();

// Installs the browser (null removes it); returns the previous entry.
InteractiveEntry SetInteractiveEntry(InteractiveEntry pfnEntry);
// Runs the installed browser, or tells the user that this build has none and returns 0.
int RunInteractiveEntry();

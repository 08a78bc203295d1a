// What the template browser (and the editor) start but do not own: the template editor and a run
// of the current template. Both live in other layers or in the desktop's other dialogs, which
// install them here; the library's desktop entry installs the run driver.
#pragma once

#include "quillet/win_types.h"

// Opens the template editor modally: on an empty path a new template (the current template's
// title and extension are set already), else the file at the full path, which the editor loads.
// nOutputType, when not 0, is the output type the user chose in the browser: the editor applies it
// after loading the file (leaving the template modified when it differs). Returns 1 when the
// editor was shown.
using TemplateEditor = int (*)(const CString& strPath, int nOutputType);
// Installs the editor (null removes it); returns the previous one.
TemplateEditor SetTemplateEditor(TemplateEditor pfnEditor);
// Opens the installed editor, or tells the user this build has none and returns 0.
int EditTemplate(const CString& strPath, int nOutputType);

// Runs the current template (the run driver: gathers, writes and opens the report). Returns what
// the run driver returns.
using TemplateRunner = int (*)();
TemplateRunner SetTemplateRunner(TemplateRunner pfnRunner);
// Runs with the installed runner; 0 without one.
int RunCurrentTemplate();

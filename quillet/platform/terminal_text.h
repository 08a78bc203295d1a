// Text that goes to a terminal: whatever a model, a template or a file name puts into a message,
// the terminal shows it and never takes it as a command (no title change, no cleared screen, no
// colours, no overwritten line).
#pragma once

#include <string_view>

#include "quillet/win_types.h"

// Control characters (C0, DEL, and the C1 controls U+0080..U+009F) as escapes: \n, \r, \t, \xHH
// for a byte, \u00HH for a C1 control. With bKeepLineFeeds a line feed stays a line feed (a
// message of several lines); otherwise it becomes \n too (a status that must stay on one line).
// Other text, malformed UTF-8 included, is kept byte for byte.
CString TerminalText(std::string_view text, bool bKeepLineFeeds);

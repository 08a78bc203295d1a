// Text macros of titles, headers and footers: a percent sign and a keyword ("%Author", "%Year").
#pragma once

#include <ctime>

#include "quillet/generate/run_context.h"
#include "quillet/win_types.h"

// The moment a run starts: SOURCE_DATE_EPOCH when set (reproducible reports), else the clock.
std::time_t QLTNow();

// strftime of the local time now, at most 127 characters.
CString FormatNow(const char* format, std::time_t now);
// The value of a keyword (case-sensitive) in the run of context: the model's name from its host, the
// author and organization from its preferences ("" without them), dates and times at its moment.
// FALSE and "" when it is none.
BOOL LookupMacro(const CString& keyword, CString& value, const SRunContext& context);
int GetMacroCount();
// The description (from the string table) and code of row index; "" and -1 outside the table.
void GetMacroInfo(int index, CString& description, int& code);
// The keyword of the first row with that code, or "".
CString GetKeywordByCode(int code);

// Text macros of titles, headers and footers: a percent sign and a keyword ("%Author", "%Year").
#pragma once

#include <ctime>

#include "quillet/win_types.h"

// The moment a run starts: SOURCE_DATE_EPOCH when set (reproducible reports), else the clock.
std::time_t QLTNow();

// strftime of the local time now, at most 127 characters.
CString FormatNow(const char* format, std::time_t now);
// The value of a keyword (case-sensitive); FALSE and "" when it is none.
BOOL LookupMacro(const CString& keyword, CString& value, std::time_t now);
int GetMacroCount();
// The description (from the string table) and code of row index; "" and -1 outside the table.
void GetMacroInfo(int index, CString& description, int& code);
// The keyword of the first row with that code, or "".
CString GetKeywordByCode(int code);

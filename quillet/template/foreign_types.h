// The report types the host keeps in older forms: file extension (without the dot) → the
// conversion library that turns such a file into a template (CQLTTemplate::ConvertForeignReport).
#pragma once

#include <vector>

#include "quillet/win_types.h"

// The extensions the host announces, in the order of its map: the template browser lists files
// with these extensions beside the templates. Empty without a connected host.
std::vector<CString> ForeignReportExtensions();
// The conversion library of an extension, compared without regard to case; false when the host
// names none.
bool FindConversionLibrary(const CString& strExtension, CString& strLibrary);
// True when ext (without the dot) is one of the host's foreign report types.
bool IsForeignReportExtension(const CString& strExtension);

// Named switches of the program, kept in the settings folder: the file "quillet.conf" holds one
// "NAME=1" or "NAME=0" line per switch. Names are letters, digits and underscores.
#pragma once

#include "quillet/win_types.h"

namespace FBC {

// The configuration file of a settings folder.
CString ConfigurationPath(const CString& strFolder);
// The stored value of strName; false (bValue untouched) when the folder has no file, the file
// cannot be read, or it holds no valid line for the name.
bool GetConfigurationBoolean(const CString& strFolder, const CString& strName, bool& bValue);
// Stores bValue under strName, keeping the file's other lines; the file is replaced only once the
// new one is complete. False, with the file and the system's reason in strError, when it cannot
// be written (also when no settings folder is set or the name is not valid).
bool SetConfigurationBoolean(const CString& strFolder, const CString& strName, bool bValue,
                             CString& strError);

}  // namespace FBC

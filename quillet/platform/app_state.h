// Process-wide names: the running host application's name and the company-name text used in
// report titles and document properties.
#pragma once

#include "quillet/win_types.h"

// The host application's name, as the host set it (empty until then).
const CString& ApplicationName();
void SetApplicationName(const CString& name);

namespace PSX {
// The organization of the user's preferences when it is set, else "Quillet".
CString CompanyName();
}  // namespace PSX

// The organization the preferences carry; the preferences set it when they load or change.
void SetPreferencesOrganization(const CString& organization);

/*
 * Holds two process-wide names in one static built on first use; the setters overwrite them and
 * the getters read them back.
 */
#include "quillet/platform/app_state.h"

namespace {
struct SAppNames {
  CString strApplication;
  CString strOrganization;
};
SAppNames& Names() {
  static SAppNames s_names;
  return s_names;
}
}  // namespace

const CString& ApplicationName() { return Names().strApplication; }
void SetApplicationName(const CString& name) { Names().strApplication = name; }

void SetPreferencesOrganization(const CString& organization) { Names().strOrganization = organization; }

CString PSX::CompanyName() {
  const CString& org = Names().strOrganization;
  // An empty organization, including one never set, yields the fixed "Quillet".
  return org.empty() ? CString("Quillet") : org;
}

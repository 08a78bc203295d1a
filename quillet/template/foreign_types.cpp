/*
 * Reads the host's map of foreign report types, from extension to conversion library, each time it
 * is asked. It either lists the keys or finds one by a case-insensitive scan. Without a host
 * interface, or when the host gives no map, there are no extensions and no library is found.
 */
#include "quillet/template/foreign_types.h"

#include "quillet/host/model_host.h"

namespace {

const CMapStringToString* HostTypes() {
  CQLTModelObjectInterface* pHost = CQLTModelHost::Instance().GetInterface();
  return pHost ? pHost->GetForeignReportTypes() : nullptr;
}

// Extensions are ASCII words; letters compare without regard to case.
bool EqualsIgnoringCase(const CString& a, const CString& b) {
  if (a.size() != b.size()) return false;
  // Only A to Z are folded, so any byte above 127 must match exactly.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (CString::size_type i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

}  // namespace

std::vector<CString> ForeignReportExtensions() {
  std::vector<CString> extensions;
  if (const CMapStringToString* pTypes = HostTypes())
    for (const auto& [strExtension, strLibrary] : *pTypes) extensions.push_back(strExtension);
  return extensions;
}

bool FindConversionLibrary(const CString& strExtension, CString& strLibrary) {
  const CMapStringToString* pTypes = HostTypes();
  if (!pTypes) return false;
  for (const auto& [strKey, strValue] : *pTypes) {
    // The first key that matches, in map order, wins. When none matches, strLibrary is left
    // untouched.
    if (EqualsIgnoringCase(strKey, strExtension)) {
      strLibrary = strValue;
      return true;
    }
  }
  return false;
}

bool IsForeignReportExtension(const CString& strExtension) {
  CString strLibrary;
  return FindConversionLibrary(strExtension, strLibrary);
}

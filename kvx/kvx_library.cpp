// libquillet-kvx.so: the reference host's conversion library for ".kvx" report files. Quillet loads
// it by its full path, hands it the host's model interface (QLTSetConversionHost) and calls
// GetAlienReportsAsMOP; a file that cannot be converted is reported on standard error with its
// line, and nothing is returned.
#include <cstdio>
#include <exception>

#include "kvx_convert.h"

#define KVX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
// Only valid during one conversion: Quillet sets it just before each call.
CQLTModelObjectInterface* g_pHost = nullptr;
}  // namespace

KVX_EXPORT void QLTSetConversionHost(CQLTModelObjectInterface* pHost) { g_pHost = pHost; }

KVX_EXPORT CQLTForeignReportArray* GetAlienReportsAsMOP(const CString& strPath) {
  CQLTModelObjectInterface* pHost = g_pHost;
  g_pHost = nullptr;
  std::vector<kvx::Resolved> resolved;
  try {
    if (!kvx::ConvertFile(strPath, pHost, resolved, stderr)) return nullptr;
    return kvx::Pack(resolved);
  } catch (const std::exception& e) {
    // Nothing may cross into the caller: what was made is given back, and the file is not converted.
    kvx::ReleaseAll(resolved);
    std::fprintf(stderr, "%s: cannot convert: %s\n", strPath.c_str(), e.what());
    return nullptr;
  }
}

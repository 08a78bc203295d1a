/*
 * Holds the process-wide state that persists between StartQLT calls: the host connection
 * singleton, the folder and flag globals, and a shared identifier prototype holding -1.
 */
#include "quillet/host/model_host.h"

#include "quillet/platform/singletons.h"

CString g_strReportDirectory;
CString g_strSettingsFolder;
int* g_pHelpContext = nullptr;
int g_bMallowHost = 0;

CQLTModelHost& CQLTModelHost::Instance() { return ProcessSingleton<CQLTModelHost>(); }

BOOL CQLTModelHost::Connect(QLTModelInterfaceFactory factory) {
  if (!factory) return FALSE;
  // A null result still overwrites the earlier pointer, so a failed reconnect leaves no interface.
  m_pInterface = factory();
  return m_pInterface != nullptr;
}

namespace {
struct SIdentifierPrototype {
  ID_OBJECTLong id{-1};
};
}  // namespace

ID_OBJECTLong& QLTIdentifierPrototype() { return ProcessSingleton<SIdentifierPrototype>().id; }

void WriteHelpContext(int nId) {
  if (g_pHelpContext) *g_pHelpContext = nId;
}

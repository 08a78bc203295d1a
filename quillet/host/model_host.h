// The process state that lives between calls of StartQLT: the connection to the host's model and
// the folders and flags the host or the user set.
#pragma once

#include "quillet/exports.h"
#include "quillet/host_interface.h"

class CQLTModelHost {
 public:
  static CQLTModelHost& Instance();

  // Calls the factory and keeps its result (replacing any earlier pointer without touching it).
  // FALSE when the factory is null or returns null.
  BOOL Connect(QLTModelInterfaceFactory factory);
  // The host's model interface for the current call; every use of the host goes through here.
  CQLTModelObjectInterface* GetInterface() const { return m_pInterface; }

  // 1 when the last run's generator wrote its report, else 0. The run driver (generate/) sets it.
  int GetLastRunResult() const { return m_nLastRunResult; }
  void SetLastRunResult(int nResult) { m_nLastRunResult = nResult; }
  void ClearLastRunResult() { m_nLastRunResult = 0; }

 private:
  CQLTModelObjectInterface* m_pInterface = nullptr;  // host-owned, never deleted here
  int m_nLastRunResult = 0;
};

// The reports folder: where templates are kept and the base of default output folders. Ends
// with '/' once set from a path.
extern CString g_strReportDirectory;
// The folder of the preferences file.
extern CString g_strSettingsFolder;
// Where dialogs write their resource id when activated; null until SetHelpContext.
extern int* g_pHelpContext;
// 1 once the process-modelling host announced itself.
extern int g_bMallowHost;

// The process-wide identifier -1 that serializes identifiers when the host's prototype is not
// to be used.
ID_OBJECTLong& QLTIdentifierPrototype();

// Writes id to the help context when the host asked for one.
void WriteHelpContext(int nId);

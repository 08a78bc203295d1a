// One run at a time in a folder: an advisory lock (flock) on a lock file in it, held while a run
// writes there. A second run waits a little for the first, then gives up with a message naming
// the folder. The holder removes the lock file when it lets go; a run that took the lock on a
// file removed meanwhile tries again on the new one, so no run ever removes another's.
#pragma once

#include "quillet/platform/temporary_registry.h"
#include "quillet/win_types.h"

class CFolderLock {
 public:
  // The name of the lock file in the folder.
  static constexpr const char* kFileName = ".quillet-lock";

  CFolderLock() = default;
  ~CFolderLock() { Release(); }
  CFolderLock(const CFolderLock&) = delete;
  CFolderLock& operator=(const CFolderLock&) = delete;

  // Takes the lock of strFolder, waiting up to nWaitMilliseconds while another process holds it.
  // False, with the message in strError, when it cannot. On a file system without locks it holds
  // nothing and says true.
  bool Acquire(const CString& strFolder, int nWaitMilliseconds, CString& strError);
  // Removes the lock file and lets go; nothing when not held.
  void Release();

 private:
  int m_fd = -1;
  CString m_strPath;
  CTemporaryRegistration m_registration;
};

// The folder the host draws a run's pictures into. It is made inside the output folder on first
// use, as a hidden folder with a random name, so that a picture reaches the report only when the
// report is put in place (the generator keeps it through its sink), and an abandoned run leaves
// the earlier report's pictures as they were. What the run did not keep is removed at the end.
#pragma once

#include "quillet/platform/temporary_registry.h"
#include "quillet/win_types.h"

class CPictureStaging {
 public:
  explicit CPictureStaging(CString strOutputFolder);
  // Removes the staging folder with the files left in it.
  ~CPictureStaging();
  CPictureStaging(const CPictureStaging&) = delete;
  CPictureStaging& operator=(const CPictureStaging&) = delete;

  // The staging folder, made on the first call; empty, with the folder and the system's reason
  // in strError, when it cannot be made.
  CString Folder(CString& strError);
  // The staging folder once made; empty before.
  const CString& Path() const { return m_strFolder; }

 private:
  CString m_strOutputFolder;
  CString m_strFolder;
  CTemporaryRegistration m_registration;  // a process that must end at once removes it too
};

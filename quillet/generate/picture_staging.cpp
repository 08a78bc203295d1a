#include "quillet/generate/picture_staging.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "quillet/platform/file_io.h"
#include "quillet/platform/ui_services.h"

namespace {

// Unlinks the regular files directly in folder and then the folder; anything else (a folder the
// host made, a link) stays, and so does the folder then.
void RemoveFilesAndFolder(const CString& strFolder) {
  if (DIR* pDir = ::opendir(strFolder.c_str())) {
    std::vector<CString> files;
    while (const dirent* pEntry = ::readdir(pDir)) {
      const CString strPath = JoinPath(strFolder, pEntry->d_name);
      struct stat st {};
      if (::lstat(strPath.c_str(), &st) == 0 && S_ISREG(st.st_mode)) files.push_back(strPath);
    }
    ::closedir(pDir);
    for (const CString& strPath : files) ::unlink(strPath.c_str());
  }
  ::rmdir(strFolder.c_str());
}

}  // namespace

CPictureStaging::CPictureStaging(CString strOutputFolder) : m_strOutputFolder(std::move(strOutputFolder)) {}

CPictureStaging::~CPictureStaging() {
  if (m_strFolder.empty()) return;
  // The folder is this run's own (made here with a fresh name): the host wrote into it only
  // because the run asked it to, so what is left in it is the run's to remove.
  RemoveFilesAndFolder(JoinPath(m_strFolder, "images"));
  RemoveFilesAndFolder(m_strFolder);
}

CString CPictureStaging::Folder(CString& strError) {
  if (!m_strFolder.empty()) return m_strFolder;
  CString strTemplate = JoinPath(m_strOutputFolder, ".quillet-pictures-XXXXXX");
  if (!::mkdtemp(strTemplate.data())) {
    strError = JoinPath(m_strOutputFolder, ".quillet-pictures-*") + ": " + SystemErrorText(errno);
    return CString();
  }
  m_strFolder = strTemplate;
  m_registration = CTemporaryRegistration(CTemporaryRegistration::Kind::kFolder, m_strFolder);
  return m_strFolder;
}

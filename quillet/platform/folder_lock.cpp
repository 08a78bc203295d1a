#include "quillet/platform/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "quillet/platform/file_io.h"
#include "quillet/platform/ui_services.h"

bool CFolderLock::Acquire(const CString& strFolder, int nWaitMilliseconds, CString& strError) {
  Release();
  const CString strPath = JoinPath(strFolder, kFileName);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nWaitMilliseconds);
  for (;;) {
    const int fd = ::open(strPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      strError = strPath + ": " + SystemErrorText(errno);
      return false;
    }
    struct stat held {};
    const int nStatus = ::fstat(fd, &held) != 0 ? errno : S_ISREG(held.st_mode) ? 0 : EINVAL;
    if (nStatus != 0) {
      strError = strPath + ": " + SystemErrorText(nStatus);
      ::close(fd);
      return false;
    }
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int nErrno = errno;
      if (nErrno == EINTR) continue;
      if (nErrno == ENOLCK || nErrno == EOPNOTSUPP || nErrno == ENOSYS) {
        // A file system without locks: the run goes on as runs did before there was a lock; the
        // file stays, as it may be another's.
        ::close(fd);
        return true;
      }
      if (nErrno != EWOULDBLOCK) {
        strError = strPath + ": " + SystemErrorText(nErrno);
        ::close(fd);
        return false;
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        strError = "another run is writing into " + strFolder + "; try again when it has finished";
        ::close(fd);
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The holder we waited for removes its lock file as it lets go: a lock on that file guards
    // nothing, and the next run makes a new one.
    struct stat now {};
    if (::lstat(strPath.c_str(), &now) == 0 && now.st_dev == held.st_dev && now.st_ino == held.st_ino) {
      m_fd = fd;
      m_strPath = strPath;
      m_registration = CTemporaryRegistration(CTemporaryRegistration::Kind::kFile, strPath);
      return true;
    }
    ::close(fd);
  }
}

void CFolderLock::Release() {
  if (m_fd < 0) return;
  m_registration.Release();
  // Removed while still held, so that no other run can have taken it on this file.
  ::unlink(m_strPath.c_str());
  ::close(m_fd);
  m_fd = -1;
  m_strPath.clear();
}

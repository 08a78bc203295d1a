#include "quillet/platform/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

#include "quillet/exceptions.h"
#include "quillet/platform/temporary_registry.h"
#include "quillet/platform/ui_services.h"
#include "quillet/resources/string_ids.h"
#include "quillet/resources/string_table.h"

namespace {

[[noreturn]] void ThrowFileError(const std::string& action, const std::string& path, int nErrno,
                                 bool bCreating = false) {
  throw CFileException(action + " " + path + ": " + SystemErrorText(nErrno), nErrno, bCreating);
}

// Writes all of data, going on after partial writes and interrupted calls; false (errno set) on
// the first real failure.
bool WriteAll(int fd, const void* pData, std::size_t nSize) {
  const char* p = static_cast<const char*>(pData);
  while (nSize > 0) {
    ssize_t nWritten = ::write(fd, p, nSize);
    if (nWritten < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += nWritten;
    nSize -= static_cast<std::size_t>(nWritten);
  }
  return true;
}

// The process's file-creation mask. Asking umask() means setting it, which races with other
// threads creating files; the kernel also reports it in /proc/self/status, so read it there first.
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

// The permission bits the replacement gets: the old file's, or what a new file would get.
mode_t ReplacementMode(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return st.st_mode & 07777;
  return 0666 & ~CurrentUmask();
}

// Makes a rename in folder durable. Best effort: the data itself is already on disk.
void SyncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Should a directory entry that matched a DeleteFiles pattern go? Regular files and symbolic
// links (the link, not what it points at) do, unless the link leads to a folder: deleting "*"
// in a folder must never look like it removed a folder.
bool IsDeletableFile(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  if (S_ISREG(st.st_mode)) return true;
  if (!S_ISLNK(st.st_mode)) return false;
  struct stat target {};
  return ::stat(path.c_str(), &target) != 0 || !S_ISDIR(target.st_mode);
}

}  // namespace

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) ThrowFileError("cannot open", path, errno, true);

  std::vector<std::uint8_t> data;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) data.reserve(static_cast<std::size_t>(st.st_size));

  // Read until end of file rather than trusting the size: files can grow, and some report none.
  std::uint8_t buffer[65536];
  for (;;) {
    ssize_t nRead = ::read(fd, buffer, sizeof buffer);
    if (nRead < 0) {
      if (errno == EINTR) continue;
      int nErrno = errno;
      ::close(fd);
      ThrowFileError("cannot read", path, nErrno);
    }
    if (nRead == 0) break;
    data.insert(data.end(), buffer, buffer + nRead);
  }
  ::close(fd);
  return data;
}

void ReadFileInPieces(const std::string& path, std::size_t nPiece,
                      const std::function<void(const std::uint8_t* pBytes, std::size_t nSize)>& onPiece) {
  // Not blocking on open: a FIFO put in the file's place must fail, not wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) ThrowFileError("cannot open", path, errno);
  // Closed however this ends, onPiece throwing included.
  const std::unique_ptr<const int, void (*)(const int*)> closer(&fd, [](const int* p) { ::close(*p); });
  struct stat st {};
  if (::fstat(fd, &st) != 0) ThrowFileError("cannot read", path, errno);
  if (!S_ISREG(st.st_mode)) ThrowFileError("cannot read", path, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  nPiece = std::max<std::size_t>(nPiece, 1);
  const std::unique_ptr<std::uint8_t[]> piece(new std::uint8_t[nPiece]);
  for (;;) {
    // Whole pieces: a caller that looks at the first bytes finds them in the first piece.
    std::size_t nHave = 0;
    while (nHave < nPiece) {
      const ssize_t nRead = ::read(fd, piece.get() + nHave, nPiece - nHave);
      if (nRead < 0 && errno == EINTR) continue;
      if (nRead < 0) ThrowFileError("cannot read", path, errno);
      if (nRead == 0) break;
      nHave += static_cast<std::size_t>(nRead);
    }
    if (nHave > 0) onPiece(piece.get(), nHave);
    if (nHave < nPiece) return;
  }
}

void ReplaceFileAtomically(const std::string& path, const void* pData, std::size_t nSize) {
  // The temporary file must be in the same folder: rename only replaces atomically within one
  // file system. A leading dot keeps it out of the way of wildcard listings.
  std::string::size_type nSlash = path.rfind('/');
  std::string folderPrefix = nSlash == std::string::npos ? std::string() : path.substr(0, nSlash + 1);
  std::string base = nSlash == std::string::npos ? path : path.substr(nSlash + 1);
  std::string tempPath = folderPrefix + "." + base + ".XXXXXX";

  int fd = ::mkostemp(tempPath.data(), O_CLOEXEC);
  if (fd < 0) ThrowFileError("cannot create a temporary file for", path, errno, true);
  // A process that must end at once removes it too.
  const CTemporaryRegistration registration(CTemporaryRegistration::Kind::kFile, tempPath);

  auto fail = [&](const char* action) {
    int nErrno = errno;
    if (fd >= 0) ::close(fd);
    ::unlink(tempPath.c_str());
    ThrowFileError(action, path, nErrno);
  };

  if (!WriteAll(fd, pData, nSize)) fail("cannot write");
  if (::fchmod(fd, ReplacementMode(path)) != 0) fail("cannot set the permissions of");
  if (::fsync(fd) != 0) fail("cannot flush");
  int nClosed = ::close(fd);
  fd = -1;
  if (nClosed != 0) fail("cannot write");
  if (::rename(tempPath.c_str(), path.c_str()) != 0) fail("cannot replace");
  SyncFolder(folderPrefix.empty() ? "." : folderPrefix);
}

BOOL EnsureFolder(const CString& path) {
  if (::access(path.c_str(), F_OK) == 0) return TRUE;

  for (CString::size_type nSlash = path.find('/'); nSlash != CString::npos;
       nSlash = path.find('/', nSlash + 1)) {
    if (nSlash == 0) continue;  // the root of an absolute path
    // Once one level cannot be made, the ones below it cannot either; the final mkdir reports it.
    if (::mkdir(path.substr(0, nSlash).c_str(), 0777) != 0 && errno != EEXIST) break;
  }

  if (path.empty() || (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)) {
    // The message names the folder; the next line says why it could not be made.
    const CString strCause =
        path.empty() ? CString("no output folder is set") : path + ": " + SystemErrorText(errno);
    AfxMessageBox(LoadString(IDS_CANNOT_CREATE_DIRECTORY) + path + "\n" + strCause, MsgButtons::OK,
                  MsgIcon::Error);
    return FALSE;
  }
  return TRUE;
}

void DeleteFiles(const CString& pattern) {
  CString::size_type nSlash = pattern.rfind('/');
  CString folderPrefix = nSlash == CString::npos ? CString() : pattern.substr(0, nSlash + 1);
  CString namePattern = nSlash == CString::npos ? pattern : pattern.substr(nSlash + 1);

  DIR* pDir = ::opendir(folderPrefix.empty() ? "." : folderPrefix.c_str());
  if (pDir == nullptr) return;
  // Collect first, delete after: removing entries while the folder is being read may make the
  // listing skip or repeat names.
  std::vector<CString> matches;
  while (const dirent* pEntry = ::readdir(pDir)) {
    std::string_view name = pEntry->d_name;
    if (name == "." || name == "..") continue;
    if (::fnmatch(namePattern.c_str(), pEntry->d_name, 0) == 0)
      matches.push_back(folderPrefix + pEntry->d_name);
  }
  ::closedir(pDir);

  for (const CString& path : matches) {
    if (IsDeletableFile(path)) ::unlink(path.c_str());
  }
}

bool PathExists(const CString& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

CString JoinPath(const CString& folder, std::string_view name) {
  CString path = WithTrailingSlash(folder);
  path.append(name);
  return path;
}

CString WithTrailingSlash(const CString& folder) {
  if (folder.empty() || folder.back() == '/') return folder;
  return folder + "/";
}

CTextFile::~CTextFile() { Close(); }

bool CTextFile::Open(const CString& path) {
  Close();
  m_bFailed = false;
  m_pFile = std::fopen(path.c_str(), "wb");
  return m_pFile != nullptr;
}

bool CTextFile::WriteString(std::string_view text) {
  if (m_pFile == nullptr) {
    m_bFailed = true;
    return false;
  }
  // Each run between line feeds goes out in one call; only the line ends are added.
  while (!text.empty()) {
    std::string_view::size_type nFeed = text.find('\n');
    std::string_view run = text.substr(0, nFeed);
    if (!run.empty() && std::fwrite(run.data(), 1, run.size(), m_pFile) != run.size()) m_bFailed = true;
    if (nFeed == std::string_view::npos) break;
    if (std::fwrite("\r\n", 1, 2, m_pFile) != 2) m_bFailed = true;
    text.remove_prefix(nFeed + 1);
  }
  return !m_bFailed;
}

bool CTextFile::Close() {
  if (m_pFile == nullptr) return !m_bFailed;
  // fclose flushes; a full disk often shows only here.
  if (std::fclose(m_pFile) != 0) m_bFailed = true;
  m_pFile = nullptr;
  return !m_bFailed;
}

/*
 * Writes a document to a hidden temporary file beside the target and renames it over the target
 * only on Commit, so the target is either left as it was or fully replaced. Open creates the
 * temporary file and gives it ordinary new-file permissions. Write gathers small pieces into
 * m_buffer, and Flush writes them out a block at a time. A failed write is kept in m_error and
 * refuses all later writes. Commit flushes, syncs, closes, renames and syncs the folder; Abandon,
 * which the destructor also runs, closes and deletes whatever temporary file is still open.
 */
#include "quillet/pdf/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace pdfbinding {

namespace {
// The block the document is written in.
constexpr std::size_t kBlock = 1 << 16;

// The system's text for an errno value, used in every failure message.
std::string Reason(int error) { return std::system_category().message(error); }

// The folder part of a path: "out/a.pdf" gives "out", "/a.pdf" gives "/", and "a.pdf", which has
// no slash, gives ".".
std::string FolderOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}
}  // namespace

OutputFile::~OutputFile() { Abandon(); }

bool OutputFile::Open(const std::string& target, std::string& reason) {
  Abandon();
  struct stat info;
  if (::stat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    reason = "cannot write '" + target + "': it is a folder";
    return false;
  }
  // For "out/report.pdf" the pattern is "out/.report.pdf". Without a slash, npos + 1 wraps to 0,
  // so the whole name is used.
  std::string pattern = FolderOf(target) + "/." + target.substr(target.find_last_of('/') + 1) + ".XXXXXX";
  // mkostemp fills in the X's in place, so pattern then holds the real name that is later renamed
  // or unlinked.
  int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    reason = "cannot create a file for '" + target + "': " + Reason(errno);
    return false;
  }
  // mkostemp makes the file private; a finished report gets the permissions a new file would.
  mode_t mask = ::umask(0);
  ::umask(mask);
  // umask can only be read by setting it, hence the set-and-restore above. With a mask of 022 the
  // file gets 0644.
  if (::fchmod(fd, 0666 & ~mask) != 0) {
    reason = "cannot set the permissions of '" + pattern + "': " + Reason(errno);
    ::close(fd);
    ::unlink(pattern.c_str());
    return false;
  }
  m_fd = fd;
  m_target = target;
  m_temporary = pattern;
  m_error.clear();
  return true;
}

bool OutputFile::Write(const void* data, std::size_t size) {
  // After one failure every later write is refused, so the document cannot go on with a gap in it.
  if (!m_error.empty()) return false;
  m_buffer.append(static_cast<const char*>(data), size);
  // Writing happens only once 65536 bytes or more are gathered; smaller pieces stay in the buffer.
  return m_buffer.size() < kBlock || Flush();
}

bool OutputFile::Flush() {
  if (!m_error.empty()) return false;
  const char* p = m_buffer.data();
  std::size_t size = m_buffer.size();
  while (size > 0) {
    ssize_t n = ::write(m_fd, p, size);
    if (n < 0) {
      // An interrupted write is retried with the same pointer and size.
      if (errno == EINTR) continue;
      m_error = "cannot write '" + m_temporary + "': " + Reason(errno);
      m_buffer.clear();
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  m_buffer.clear();
  return true;
}

void OutputFile::Commit() {
  if (!Flush()) throw std::runtime_error(m_error);
  if (::fsync(m_fd) != 0) throw std::runtime_error("cannot write '" + m_temporary + "': " + Reason(errno));
  // m_fd is cleared before close, so Abandon never closes the descriptor a second time, even when
  // close fails.
  int fd = m_fd;
  m_fd = -1;
  if (::close(fd) != 0) {
    int error = errno;
    ::unlink(m_temporary.c_str());
    m_temporary.clear();
    throw std::runtime_error("cannot write '" + m_target + "': " + Reason(error));
  }
  // The temporary file lies in the target's folder, so rename replaces the target in one step on
  // the same file system.
  if (::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
    int error = errno;
    ::unlink(m_temporary.c_str());
    m_temporary.clear();
    throw std::runtime_error("cannot replace '" + m_target + "': " + Reason(error));
  }
  m_temporary.clear();
  // The rename itself reaches the disk with the folder.
  int folder = ::open(FolderOf(m_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Failing to open or sync the folder is ignored: the rename has already happened.
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
}

void OutputFile::Abandon() {
  m_buffer.clear();
  if (m_fd >= 0) {
    ::close(m_fd);
    m_fd = -1;
  }
  if (!m_temporary.empty()) {
    ::unlink(m_temporary.c_str());
    m_temporary.clear();
  }
}

}  // namespace pdfbinding

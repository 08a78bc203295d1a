#include "modelhost/core/model_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace modelhost {

namespace {

// What a file that is not a regular file is, in words.
const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return nullptr;  // the system's own words serve
  if (S_ISFIFO(mode)) return "it is a FIFO (named pipe), not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a regular file";
  if (S_ISSOCK(mode)) return "it is a socket, not a regular file";
  return "it is not a regular file";
}

[[noreturn]] void Refuse(const std::string& path, int error) {
  if (error == ENOENT || error == ENOTDIR) throw ModelError(path + ": no such file");
  throw ModelError(path + ": cannot be read: " + std::strerror(error));
}

void CheckMode(const std::string& path, mode_t mode) {
  if (S_ISREG(mode)) return;
  if (S_ISDIR(mode)) Refuse(path, EISDIR);
  throw ModelError(path + ": cannot be read: " + KindOf(mode));
}

// A descriptor closed when it goes out of scope.
class File {
 public:
  // Looks before opening, so that a FIFO or device is never opened; then checks what was opened
  // (the name may have changed hands in between). O_NONBLOCK keeps even that open from waiting.
  explicit File(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) Refuse(path, errno);
    CheckMode(path, info.st_mode);
    m_fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (m_fd < 0) Refuse(path, errno);
    if (::fstat(m_fd, &info) != 0) Refuse(path, errno);
    CheckMode(path, info.st_mode);
    m_size = info.st_size;
  }
  ~File() {
    if (m_fd >= 0) ::close(m_fd);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Bytes read into p, 0 at the end; throws ModelError for a failed read.
  std::size_t Read(const std::string& path, char* p, std::size_t size) {
    for (;;) {
      const ssize_t n = ::read(m_fd, p, size);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) Refuse(path, errno);
    }
  }
  off_t Size() const { return m_size; }

 private:
  int m_fd = -1;
  off_t m_size = 0;
};

}  // namespace

void CheckModelFile(const std::string& path) { File file(path); }

std::string ReadModelFile(const std::string& path, const LoadOptions& options) {
  File file(path);
  std::string text;
  constexpr std::size_t kBlock = std::size_t{1} << 20;
  // Room for the whole file and the last, empty read: the text is never moved.
  if (file.Size() > 0) text.reserve(static_cast<std::size_t>(file.Size()) + kBlock);
  for (;;) {
    CheckCancelled(options, path);
    const std::size_t used = text.size();
    text.resize(used + kBlock);
    const std::size_t n = file.Read(path, text.data() + used, kBlock);
    text.resize(used + n);
    if (n == 0) return text;
  }
}

ModelFileKind SniffModelFile(const std::string& path) {
  static constexpr char kSqliteHeader[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                             'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
  File file(path);
  char buffer[4096];
  std::size_t have = 0;
  // The header may come in several reads.
  while (have < sizeof kSqliteHeader) {
    const std::size_t n = file.Read(path, buffer + have, sizeof buffer - have);
    if (n == 0) break;
    have += n;
  }
  if (have >= sizeof kSqliteHeader && std::memcmp(buffer, kSqliteHeader, sizeof kSqliteHeader) == 0)
    return ModelFileKind::Sqlite;
  std::size_t i = have >= 3 && std::memcmp(buffer, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
  for (;;) {
    for (; i < have; ++i)
      if (!std::isspace(static_cast<unsigned char>(buffer[i])))
        return buffer[i] == '{' ? ModelFileKind::Json : ModelFileKind::Script;
    have = file.Read(path, buffer, sizeof buffer);
    if (have == 0) return ModelFileKind::Script;
    i = 0;
  }
}

void CheckCancelled(const LoadOptions& options, const std::string& where) {
  if (options.cancelled && options.cancelled())
    throw LoadCancelled(where + ": loading the model was cancelled");
}

}  // namespace modelhost

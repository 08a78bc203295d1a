#include "modelhost/diagram/picture_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace modelhost {

namespace {

[[noreturn]] void Fail(const std::string& path, int error) {
  throw std::runtime_error(path + ": " + std::strerror(error));
}

}  // namespace

ImageStore::~ImageStore() {
  if (m_fd >= 0) ::close(m_fd);
}

void ImageStore::Open() {
  const char* tmp = std::getenv("TMPDIR");
  std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/quillet-pictures-XXXXXX";
  const int fd = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) Fail(path, errno);
  // Nobody else needs its name, and it goes with the process however that ends.
  if (::unlink(path.c_str()) != 0) {
    const int error = errno;
    ::close(fd);
    Fail(path, error);
  }
  m_fd = fd;
  m_path = path;
  m_end = 0;
}

ImageStore::Slice ImageStore::Put(const std::string& bytes) {
  if (m_fd < 0) Open();
  const Slice slice{m_end, bytes.size()};
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        ::pwrite(m_fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(m_end + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail(m_path, n < 0 ? errno : EIO);
    done += static_cast<std::size_t>(n);
  }
  m_end += bytes.size();
  return slice;
}

std::string ImageStore::Get(const Slice& slice) const {
  std::string bytes(slice.size, '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        ::pread(m_fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(slice.offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail(m_path, n < 0 ? errno : EIO);
    done += static_cast<std::size_t>(n);
  }
  return bytes;
}

void ImageStore::Clear() {
  if (m_fd >= 0 && ::ftruncate(m_fd, 0) != 0) Fail(m_path, errno);
  m_end = 0;
}

const std::vector<DrawnPicture>* PictureCache::Find(const std::string& folder, int nFormat,
                                                    const std::string& key) {
  if (folder != m_folder || nFormat != m_nFormat) {
    m_kept.clear();
    m_store.Clear();
    m_folder = folder;
    m_nFormat = nFormat;
    return nullptr;
  }
  for (auto it = m_kept.begin(); it != m_kept.end(); ++it) {
    if (it->key != key) continue;
    // A report that took the files already, or someone else: draw them again.
    for (const DrawnPicture& picture : it->pictures) {
      struct stat st {};
      if (!picture.fileName.empty() &&
          (::lstat((folder + "/images/" + picture.fileName).c_str(), &st) != 0 || !S_ISREG(st.st_mode))) {
        m_kept.erase(it);
        return nullptr;
      }
    }
    return &it->pictures;
  }
  return nullptr;
}

void PictureCache::Keep(const std::string& key, std::vector<DrawnPicture> pictures) {
  m_kept.push_back({key, std::move(pictures)});
}

}  // namespace modelhost

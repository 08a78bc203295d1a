#include "modelhost/diagram/diagram_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "quillet/exceptions.h"
#include "quillet/html/html_jpeg.h"

namespace modelhost {

namespace {

// A file error, not a runtime error: the run tells a picture that could not be written (a full
// disk) from one that could not be drawn.
[[noreturn]] void Fail(const std::string& path, int error) {
  throw CFileException(path + ": " + std::strerror(error), error);
}

// A descriptor closed on every path.
class Fd {
 public:
  explicit Fd(int fd) : m_fd(fd) {}
  ~Fd() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return m_fd; }
  // Closes now, so that a failed close is seen; the error number, 0 when it succeeded.
  int Close() {
    const int rc = ::close(m_fd);
    m_fd = -1;
    return rc == 0 ? 0 : errno;
  }

 private:
  int m_fd;
};

}  // namespace

bool JpegOfPixels(const unsigned char* data, int width, int height, int stride, std::string& jpeg) {
  if (!data || width <= 0 || height <= 0 || stride < 4 * width) return false;
  return EncodeJpegRows(
      width, height,
      [&](int y, std::uint8_t* rgb) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x, rgb += 3) {
          // Premultiplied 0xAARRGGBB: what is left uncovered shows white.
          const std::uint32_t p = row[x];
          if (p >> 24 == 0xFF) {  // covered: most of a drawing on a white background
            rgb[0] = static_cast<std::uint8_t>(p >> 16);
            rgb[1] = static_cast<std::uint8_t>(p >> 8);
            rgb[2] = static_cast<std::uint8_t>(p);
            continue;
          }
          const std::uint32_t white = 255 - (p >> 24);
          rgb[0] = static_cast<std::uint8_t>(std::min(((p >> 16) & 0xFF) + white, 255u));
          rgb[1] = static_cast<std::uint8_t>(std::min(((p >> 8) & 0xFF) + white, 255u));
          rgb[2] = static_cast<std::uint8_t>(std::min((p & 0xFF) + white, 255u));
        }
      },
      jpeg);
}

std::string FileNamePart(const std::string& name) {
  std::string part;
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (part.size() >= 40) break;
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
      part += static_cast<char>(c);
    else if (c >= 'A' && c <= 'Z')
      part += static_cast<char>(c - 'A' + 'a');
    else if (!part.empty() && part.back() != '-')
      part += '-';
  }
  while (!part.empty() && part.back() == '-') part.pop_back();
  return part.empty() ? "diagram" : part;
}

std::string WriteImageFile(const std::string& folder, const std::string& name, const std::string& bytes,
                           int& nNext) {
  const std::string images = folder + "/images";
  if (::mkdir(images.c_str(), 0777) != 0 && errno != EEXIST) Fail(images, errno);
  // The folder itself, not what a symbolic link of that name leads to.
  Fd dir(::open(images.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (dir.get() < 0) Fail(images, errno);
  const std::string part = FileNamePart(name);
  for (int attempts = 0; attempts < 100000; ++attempts) {
    const std::string file = "diagram-" + std::to_string(nNext++) + "-" + part + ".jpeg";
    const std::string path = images + "/" + file;
    Fd out(::openat(dir.get(), file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (out.get() < 0) {
      if (errno == EEXIST) continue;
      Fail(path, errno);
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(out.get(), bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        const int error = n < 0 ? errno : EIO;
        ::unlinkat(dir.get(), file.c_str(), 0);
        Fail(path, error);
      }
      done += static_cast<std::size_t>(n);
    }
    if (const int error = out.Close(); error != 0) {
      ::unlinkat(dir.get(), file.c_str(), 0);
      Fail(path, error);
    }
    return file;
  }
  Fail(images + "/diagram-*-" + part + ".jpeg", EEXIST);
}

}  // namespace modelhost

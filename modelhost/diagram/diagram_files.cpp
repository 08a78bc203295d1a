#include "modelhost/diagram/diagram_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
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
  // A premultiplied 0xAARRGGBB word lies in memory as B, G, R, A.
  static_assert(std::endian::native == std::endian::little, "pixel words are read as bytes");
  return EncodeJpegRows(
      width, height, JpegPixels::kBgrx,
      [&](int y, std::uint8_t* scratch) -> const std::uint8_t* {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        // A drawing on a white background covers every pixel: its rows are encoded as they are.
        std::uint32_t covered = 0xFF000000u;
        for (int x = 0; x < width; ++x) covered &= row[x];
        if (covered == 0xFF000000u) return reinterpret_cast<const std::uint8_t*>(row);
        // What is left uncovered shows white.
        for (int x = 0; x < width; ++x) {
          const std::uint32_t p = row[x];
          const std::uint32_t white = 255 - (p >> 24);
          const std::uint32_t pixel = std::min(((p >> 16) & 0xFF) + white, 255u) << 16 |
                                      std::min(((p >> 8) & 0xFF) + white, 255u) << 8 |
                                      std::min((p & 0xFF) + white, 255u);
          std::memcpy(scratch + 4 * x, &pixel, 4);
        }
        return scratch;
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

std::string WriteImageFile(const std::string& folder, const std::string& name, DiagramImage format,
                           const std::string& bytes, int& nNext) {
  if (folder.empty()) Fail("images", ENOENT);
  const std::string images = folder + "/images";
  if (::mkdir(images.c_str(), 0777) != 0 && errno != EEXIST) Fail(images, errno);
  // The folder itself, not what a symbolic link of that name leads to.
  Fd dir(::open(images.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (dir.get() < 0) Fail(images, errno);
  const std::string part = FileNamePart(name);
  const char* const extension = format == DiagramImage::kJpeg ? ".jpeg" : ".png";
  for (int attempts = 0; attempts < 100000; ++attempts) {
    const std::string file = "diagram-" + std::to_string(nNext++) + "-" + part + extension;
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
  Fail(images + "/diagram-*-" + part + extension, EEXIST);
}

}  // namespace modelhost

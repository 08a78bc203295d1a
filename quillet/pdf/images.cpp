/*
 * Probes image files for type and pixel size when they are loaded, and opens them again as cairo
 * surfaces at replay. ProbeImage reads the size from the PNG header or from the JPEG frame header.
 * OpenImageSurface reads the file anew: JPEG bytes are attached to a blank surface of the same
 * size, PNG is decoded by cairo. A file whose size no longer matches the probe is refused.
 */
#include "quillet/pdf/images.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <system_error>

namespace pdfbinding {

namespace {

bool ReadFile(const std::string& path, std::vector<std::uint8_t>& data, std::string& reason) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    reason = "cannot open image file '" + path + "': " + std::system_category().message(errno);
    return false;
  }
  data.clear();
  std::uint8_t buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) data.insert(data.end(), buffer, buffer + n);
  bool failed = std::ferror(file) != 0;
  // errno is saved before fclose, which may change it, so the message reports the read error.
  int error = errno;
  std::fclose(file);
  if (failed) {
    reason = "cannot read image file '" + path + "': " + std::system_category().message(error);
    return false;
  }
  return true;
}

bool IsPng(const std::vector<std::uint8_t>& data) {
  static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // 24 bytes cover the 8-byte signature and the IHDR chunk's length, type, width and height; width
  // and height are read big-endian at offsets 16 and 20.
  return data.size() >= 24 && std::memcmp(data.data(), kSignature, 8) == 0;
}

std::uint32_t Be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

}  // namespace

bool JpegSize(const std::vector<std::uint8_t>& data, int& width, int& height) {
  if (data.size() < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
  // Each segment starts with 0xFF and a marker byte; most carry a two-byte big-endian length that
  // counts itself but not the marker.
  std::size_t pos = 2;
  while (pos + 4 <= data.size()) {
    if (data[pos] != 0xFF) return false;
    std::uint8_t marker = data[pos + 1];
    if (marker == 0xFF) {  // fill byte
      ++pos;
      continue;
    }
    // SOI, TEM and the restart markers RST0 to RST7 have no length field, so only the two marker
    // bytes are skipped.
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
      pos += 2;
      continue;
    }
    std::size_t length = (std::size_t{data[pos + 2]} << 8) | data[pos + 3];
    if (length < 2 || pos + 2 + length > data.size()) return false;
    // SOF0 to SOF15 are frame headers except C4, C8 and CC. The header holds length (2), precision
    // (1), height (2) and width (2), hence offsets 5 and 7 from the 0xFF; a length of at least 7
    // keeps both inside the segment.
    bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (length < 7) return false;
      height = (data[pos + 5] << 8) | data[pos + 6];
      width = (data[pos + 7] << 8) | data[pos + 8];
      return width > 0 && height > 0;
    }
    if (marker == 0xD9 || marker == 0xDA) return false;  // end of image or scan before any frame
    pos += 2 + length;
  }
  return false;
}

bool ProbeImage(const std::string& path, const std::string& wanted, ImageInfo& info, std::string& reason) {
  std::vector<std::uint8_t> data;
  if (!ReadFile(path, data, reason)) return false;
  info.path = path;
  bool png = IsPng(data);
  // The PNG signature decides the type: with wanted "jpeg" a PNG reaches the error, and with
  // wanted "png" so does any non-PNG.
  if (png && wanted != "jpeg") {
    info.type = ImageType::Png;
    info.width = static_cast<int>(Be32(data.data() + 16));
    info.height = static_cast<int>(Be32(data.data() + 20));
    if (info.width > 0 && info.height > 0) return true;
  } else if (!png && wanted != "png") {
    info.type = ImageType::Jpeg;
    if (JpegSize(data, info.width, info.height)) return true;
  }
  reason = "'" + path + "' is not a " +
           (wanted == "auto"  ? std::string("JPEG or PNG")
            : wanted == "png" ? "PNG"
                              : "JPEG") +
           " image";
  return false;
}

cairo_surface_t* OpenImageSurface(const ImageInfo& info) {
  std::string reason;
  // For JPEG these bytes go to cairo; for PNG this read only confirms the file is still readable,
  // and cairo reads the file itself.
  auto data = std::make_unique<std::vector<std::uint8_t>>();
  if (!ReadFile(info.path, *data, reason)) throw std::runtime_error(reason);
  int width = 0, height = 0;
  cairo_surface_t* surface = nullptr;
  if (info.type == ImageType::Png) {
    surface = cairo_image_surface_create_from_png(info.path.c_str());
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
      width = cairo_image_surface_get_width(surface);
      height = cairo_image_surface_get_height(surface);
    }
  } else if (JpegSize(*data, width, height)) {
    // The PDF surface writes the JPEG data itself; the pixels are never looked at.
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    // Ownership of the vector passes to cairo, which frees it through the callback when the
    // surface releases the data.
    std::vector<std::uint8_t>* owned = data.release();
    cairo_status_t status = cairo_surface_set_mime_data(
        surface, CAIRO_MIME_TYPE_JPEG, owned->data(), owned->size(),
        [](void* p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, owned);
    if (status != CAIRO_STATUS_SUCCESS) {
      delete owned;
      cairo_surface_destroy(surface);
      throw std::runtime_error("cannot embed image '" + info.path + "': " + cairo_status_to_string(status));
    }
  }
  // cairo returns an error surface, never null, for an unreadable PNG, so its status is checked; a
  // size that differs from the probe means the file has changed.
  if (surface == nullptr || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS || width != info.width ||
      height != info.height) {
    if (surface != nullptr) cairo_surface_destroy(surface);
    throw std::runtime_error("image file '" + info.path + "' changed or cannot be read since it was loaded");
  }
  return surface;
}

}  // namespace pdfbinding

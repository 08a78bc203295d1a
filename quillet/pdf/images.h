// Images of the PDFlib binding. A loaded image keeps its file name and pixel size; the file is
// read again when its page is replayed, so that pictures do not stay in memory for the whole
// document. JPEG files go into the PDF as they are (the JPEG data attached to the cairo surface),
// PNG files are decoded by cairo.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pdfbinding {

enum class ImageType { Jpeg, Png };

struct ImageInfo {
  ImageType type = ImageType::Jpeg;
  std::string path;
  int width = 0, height = 0;  // pixels
};

// Reads the type and pixel size of the file at path (JPEG from its frame header, PNG from its
// header). wanted: "auto", "jpeg" or "png". False with reason when the file cannot be read or is
// not of the wanted type.
bool ProbeImage(const std::string& path, const std::string& wanted, ImageInfo& info, std::string& reason);

// A cairo surface for the image, read now; throws std::runtime_error with the file and the reason
// when the file cannot be read or no longer has the size it had when loaded.
cairo_surface_t* OpenImageSurface(const ImageInfo& info);

// The pixel size in a JPEG stream's frame header; false when there is none.
bool JpegSize(const std::vector<std::uint8_t>& data, int& width, int& height);

}  // namespace pdfbinding

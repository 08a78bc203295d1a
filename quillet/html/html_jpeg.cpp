#include "quillet/html/html_jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

// jpeglib.h expects FILE and size_t to be declared before it.
#include <jpeglib.h>

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return; the default one
// ends the process. This one jumps back to the writer instead.
struct SJpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

[[noreturn]] void OnJpegError(j_common_ptr pInfo) {
  std::longjmp(reinterpret_cast<SJpegError*>(pInfo->err)->jump, 1);
}
void OnJpegMessage(j_common_ptr) {}

// The part that libjpeg may leave through longjmp: no object with a destructor lives in it.
bool Compress(std::FILE* pFile, const std::vector<JSAMPLE>& rgb, int nWidth, int nHeight, int nQuality) {
  jpeg_compress_struct info{};
  SJpegError error{};
  info.err = jpeg_std_error(&error.mgr);
  error.mgr.error_exit = OnJpegError;
  error.mgr.output_message = OnJpegMessage;
  if (setjmp(error.jump) != 0) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, pFile);
  info.image_width = static_cast<JDIMENSION>(nWidth);
  info.image_height = static_cast<JDIMENSION>(nHeight);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, nQuality, TRUE);
  for (int c = 0; c < info.num_components; ++c) {
    info.comp_info[c].h_samp_factor = 1;
    info.comp_info[c].v_samp_factor = 1;
  }
  jpeg_start_compress(&info, TRUE);
  const std::size_t nStride = static_cast<std::size_t>(nWidth) * 3;
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPLE*>(rgb.data() + info.next_scanline * nStride);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

}  // namespace

bool WriteJpegFile(const QLTImage& image, const CString& path, int nQuality) {
  if (image.nWidth <= 0 || image.nHeight <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.nWidth) * static_cast<std::size_t>(image.nHeight))
    return false;

  std::vector<JSAMPLE> rgb;
  rgb.reserve(image.pixels.size() * 3);
  for (std::uint32_t px : image.pixels) {
    rgb.push_back(static_cast<JSAMPLE>(GetRValue(px)));
    rgb.push_back(static_cast<JSAMPLE>(GetGValue(px)));
    rgb.push_back(static_cast<JSAMPLE>(GetBValue(px)));
  }

  std::FILE* pFile = std::fopen(path.c_str(), "wb");
  if (!pFile) return false;
  bool bOk = Compress(pFile, rgb, image.nWidth, image.nHeight, nQuality);
  // A full disk often shows only when the last buffer is flushed.
  if (std::ferror(pFile)) bOk = false;
  if (std::fclose(pFile) != 0) bOk = false;
  if (!bOk) std::remove(path.c_str());
  return bOk;
}

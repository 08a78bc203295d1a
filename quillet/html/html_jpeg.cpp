#include "quillet/html/html_jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <functional>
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

// The part that libjpeg may leave through longjmp: no object with a destructor lives in it, and
// the row callback never throws (EncodeJpegRows catches for it).
bool Compress(unsigned char** ppOut, unsigned long* pSize, JSAMPLE* pRow, int nWidth, int nHeight,
              int nQuality, const std::function<void(int, std::uint8_t*)>* pFill) {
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
  jpeg_mem_dest(&info, ppOut, pSize);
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
  while (info.next_scanline < info.image_height) {
    (*pFill)(static_cast<int>(info.next_scanline), pRow);
    jpeg_write_scanlines(&info, &pRow, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

}  // namespace

bool EncodeJpegRows(int nWidth, int nHeight, const std::function<void(int, std::uint8_t*)>& row,
                    std::string& bytes, int nQuality) {
  if (nWidth <= 0 || nHeight <= 0) return false;
  std::vector<JSAMPLE> rgb(static_cast<std::size_t>(nWidth) * 3);
  bool bRowFailed = false;
  const std::function<void(int, std::uint8_t*)> fill = [&](int y, std::uint8_t* p) {
    if (bRowFailed) return;
    try {
      row(y, p);
    } catch (...) {
      bRowFailed = true;
    }
  };
  // libjpeg allocates the buffer and grows it as needed; it is ours to free, whatever happened.
  unsigned char* pOut = nullptr;
  unsigned long nSize = 0;
  const bool bOk = Compress(&pOut, &nSize, rgb.data(), nWidth, nHeight, nQuality, &fill) && !bRowFailed;
  if (bOk && pOut) bytes.assign(reinterpret_cast<const char*>(pOut), nSize);
  std::free(pOut);
  return bOk && !bytes.empty();
}

bool EncodeJpeg(const QLTImage& image, std::string& bytes, int nQuality) {
  if (image.nWidth <= 0 || image.nHeight <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.nWidth) * static_cast<std::size_t>(image.nHeight))
    return false;
  const auto nWidth = static_cast<std::size_t>(image.nWidth);
  return EncodeJpegRows(
      image.nWidth, image.nHeight,
      [&](int y, std::uint8_t* p) {
        const std::uint32_t* px = image.pixels.data() + static_cast<std::size_t>(y) * nWidth;
        for (std::size_t x = 0; x < nWidth; ++x, p += 3) {
          p[0] = static_cast<std::uint8_t>(GetRValue(px[x]));
          p[1] = static_cast<std::uint8_t>(GetGValue(px[x]));
          p[2] = static_cast<std::uint8_t>(GetBValue(px[x]));
        }
      },
      bytes, nQuality);
}

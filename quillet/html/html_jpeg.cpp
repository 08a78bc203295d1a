#include "quillet/html/html_jpeg.h"

#include <bit>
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

int BytesPerPixel(JpegPixels pixels) { return pixels == JpegPixels::kRgb ? 3 : 4; }

// The colour space libjpeg reads the rows in. A libjpeg without the extended spaces reads only
// R, G, B: rows of four bytes a pixel are then repacked (Repack).
#ifdef JCS_EXTENSIONS
constexpr bool kReadsFourBytes = true;
J_COLOR_SPACE ColorSpace(JpegPixels pixels) {
  switch (pixels) {
    case JpegPixels::kRgbx:
      return JCS_EXT_RGBX;
    case JpegPixels::kBgrx:
      return JCS_EXT_BGRX;
    case JpegPixels::kRgb:
      break;
  }
  return JCS_RGB;
}
#else
constexpr bool kReadsFourBytes = false;
J_COLOR_SPACE ColorSpace(JpegPixels) { return JCS_RGB; }
#endif

void Repack(const std::uint8_t* from, JpegPixels pixels, int nWidth, JSAMPLE* rgb) {
  const bool bBgr = pixels == JpegPixels::kBgrx;
  for (int x = 0; x < nWidth; ++x, from += 4, rgb += 3) {
    rgb[0] = from[bBgr ? 2 : 0];
    rgb[1] = from[1];
    rgb[2] = from[bBgr ? 0 : 2];
  }
}

// The rows, as the caller hands them over and as libjpeg reads them.
struct SRows {
  const std::function<const std::uint8_t*(int, std::uint8_t*)>* pRow;
  JpegPixels pixels;
  std::uint8_t* pScratch;  // one row as the caller lays it out
  JSAMPLE* pRgb;           // one row repacked, when libjpeg reads only R, G, B
  bool bFailed = false;    // the caller's row threw: nothing more is asked of it
};

JSAMPROW NextRow(SRows& rows, int y, int nWidth) {
  const std::uint8_t* pRow = rows.pScratch;
  if (!rows.bFailed) {
    try {
      pRow = (*rows.pRow)(y, rows.pScratch);
    } catch (...) {
      rows.bFailed = true;
    }
  }
  if (rows.pixels == JpegPixels::kRgb || kReadsFourBytes) return const_cast<JSAMPROW>(pRow);
  Repack(pRow, rows.pixels, nWidth, rows.pRgb);
  return rows.pRgb;
}

// The part that libjpeg may leave through longjmp: no object with a destructor lives in it, and
// NextRow never throws.
bool Compress(unsigned char** ppOut, unsigned long* pSize, SRows* pRows, int nWidth, int nHeight,
              int nQuality) {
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
  const bool bFour = kReadsFourBytes && pRows->pixels != JpegPixels::kRgb;
  info.input_components = bFour ? 4 : 3;
  info.in_color_space = bFour ? ColorSpace(pRows->pixels) : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, nQuality, TRUE);
  for (int c = 0; c < info.num_components; ++c) {
    info.comp_info[c].h_samp_factor = 1;
    info.comp_info[c].v_samp_factor = 1;
  }
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW pRow = NextRow(*pRows, static_cast<int>(info.next_scanline), nWidth);
    jpeg_write_scanlines(&info, &pRow, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

}  // namespace

bool EncodeJpegRows(int nWidth, int nHeight, JpegPixels pixels,
                    const std::function<const std::uint8_t*(int, std::uint8_t*)>& row, std::string& bytes,
                    int nQuality) {
  if (nWidth <= 0 || nHeight <= 0) return false;
  std::vector<std::uint8_t> scratch(static_cast<std::size_t>(nWidth) * BytesPerPixel(pixels));
  std::vector<JSAMPLE> rgb(kReadsFourBytes ? 0 : static_cast<std::size_t>(nWidth) * 3);
  SRows rows{&row, pixels, scratch.data(), rgb.data()};
  // libjpeg allocates the buffer and grows it as needed; it is ours to free, whatever happened.
  unsigned char* pOut = nullptr;
  unsigned long nSize = 0;
  const bool bOk = Compress(&pOut, &nSize, &rows, nWidth, nHeight, nQuality) && !rows.bFailed;
  if (bOk && pOut) bytes.assign(reinterpret_cast<const char*>(pOut), nSize);
  std::free(pOut);
  return bOk && !bytes.empty();
}

bool EncodeJpeg(const QLTImage& image, std::string& bytes, int nQuality) {
  if (image.nWidth <= 0 || image.nHeight <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.nWidth) * static_cast<std::size_t>(image.nHeight))
    return false;
  // A COLORREF word (0x00BBGGRR) lies in memory as R, G, B and an unused byte.
  static_assert(std::endian::native == std::endian::little, "pixel words are read as bytes");
  const auto nWidth = static_cast<std::size_t>(image.nWidth);
  return EncodeJpegRows(
      image.nWidth, image.nHeight, JpegPixels::kRgbx,
      [&](int y, std::uint8_t*) {
        return reinterpret_cast<const std::uint8_t*>(image.pixels.data() +
                                                     static_cast<std::size_t>(y) * nWidth);
      },
      bytes, nQuality);
}

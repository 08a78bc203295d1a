// The fake host's pictures: a drawing of the objects' boxes, as JPEG (for image files) and as PNG
// (for embedded pictures). The PNG is written by hand with uncompressed (stored) deflate blocks:
// a valid file that every reader opens, without a compression library.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

// jpeglib.h expects FILE and size_t to be declared before it.
#include <jpeglib.h>

#include "fake_host.h"

namespace fake {

// Starts at 160 by 100 pixels and grows so every rectangle fits with a 10-pixel margin past its
// right and bottom edges; for example one object with right 200 and bottom 50 gives 210 by 100.
// Objects are drawn in order, so a later box covers an earlier one where they overlap.
std::vector<std::uint8_t> DrawPicture(const std::vector<DiagramObject>& objects, int& nWidth, int& nHeight) {
  nWidth = 160;
  nHeight = 100;
  for (const DiagramObject& o : objects) {
    nWidth = std::max(nWidth, o.right + 10);
    nHeight = std::max(nHeight, o.bottom + 10);
  }
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(nWidth) * nHeight * 3, 0xFF);
  // Clips instead of failing, so a rectangle with a negative left or top only loses its off-image
  // pixels.
  auto set = [&](int x, int y, std::uint8_t v) {
    if (x < 0 || y < 0 || x >= nWidth || y >= nHeight) return;
    std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * nWidth + x) * 3];
    p[0] = p[1] = p[2] = v;
  };
  // Bounds are inclusive: the edge pixels become the black frame and the inside is grey.
  for (const DiagramObject& o : objects)
    for (int y = o.top; y <= o.bottom; ++y)
      for (int x = o.left; x <= o.right; ++x)
        set(x, y, x == o.left || x == o.right || y == o.top || y == o.bottom ? 0x00 : 0xC8);
  return rgb;
}

std::string EncodeJpeg(const std::vector<std::uint8_t>& rgb, int nWidth, int nHeight) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr jerr{};
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* pOut = nullptr;
  unsigned long nSize = 0;
  // libjpeg allocates the output buffer with malloc and sets pOut and nSize when compression
  // finishes.
  jpeg_mem_dest(&cinfo, &pOut, &nSize);
  cinfo.image_width = static_cast<JDIMENSION>(nWidth);
  cinfo.image_height = static_cast<JDIMENSION>(nHeight);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 80, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(&rgb[static_cast<std::size_t>(cinfo.next_scanline) * nWidth * 3]);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // The bytes are copied out before the buffer is freed, because the caller owns the buffer
  // jpeg_mem_dest filled.
  std::string bytes(reinterpret_cast<const char*>(pOut), nSize);
  std::free(pOut);
  return bytes;
}

namespace {

// Bitwise CRC-32 with the reflected polynomial, as PNG chunks use. `0u - (crc & 1u)` is all ones
// when the low bit is set and zero otherwise, which replaces a branch.
std::uint32_t Crc32(const std::uint8_t* p, std::size_t n, std::uint32_t crc = 0) {
  crc = ~crc;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// PNG stores its integers big-endian.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The CRC covers the type and data but not the length, which is why nStart is taken after the
// length is written.
void Chunk(std::vector<std::uint8_t>& out, const char* pType, const std::vector<std::uint8_t>& data) {
  Put32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t nStart = out.size();
  out.insert(out.end(), pType, pType + 4);
  out.insert(out.end(), data.begin(), data.end());
  Put32(out, Crc32(&out[nStart], out.size() - nStart));
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const std::vector<std::uint8_t>& rgb, int nWidth, int nHeight) {
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  Put32(header, static_cast<std::uint32_t>(nWidth));
  Put32(header, static_cast<std::uint32_t>(nHeight));
  // Bit depth 8, colour type 2 (RGB), then compression, filter and interlace methods, all 0.
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, no interlace
  Chunk(png, "IHDR", header);

  // The scanlines, each after filter byte 0, in stored deflate blocks of at most 65535 bytes.
  std::vector<std::uint8_t> raw;
  for (int y = 0; y < nHeight; ++y) {
    raw.push_back(0);
    const auto* pRow = &rgb[static_cast<std::size_t>(y) * nWidth * 3];
    raw.insert(raw.end(), pRow, pRow + static_cast<std::size_t>(nWidth) * 3);
  }
  // zlib header: deflate with a 32K window; 0x7801 is 30721 = 31 × 991, which passes the header
  // check.
  std::vector<std::uint8_t> z = {0x78, 0x01};
  // The `pos == 0` test still emits one empty final block when there is no data, and the break on
  // n == 0 ends that case. A 160×100 picture gives 100 × 481 = 48100 bytes, which fit in one
  // block.
  for (std::size_t pos = 0; pos < raw.size() || pos == 0;) {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
    // Low bit is BFINAL; the zero BTYPE bits mark a stored block, whose length follows at the next
    // byte.
    z.push_back(pos + n == raw.size() ? 1 : 0);
    z.insert(z.end(), {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                       static_cast<std::uint8_t>(~n), static_cast<std::uint8_t>(~n >> 8)});
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos),
             raw.begin() + static_cast<std::ptrdiff_t>(pos + n));
    pos += n;
    if (n == 0) break;
  }
  // The zlib trailer: Adler-32 of the uncompressed bytes, big-endian.
  std::uint32_t a = 1, b = 0;  // Adler-32
  for (const std::uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  Put32(z, (b << 16) | a);
  Chunk(png, "IDAT", z);
  Chunk(png, "IEND", {});
  return png;
}

}  // namespace fake

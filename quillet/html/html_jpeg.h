// JPEG files of the site's built-in pictures and of the host's diagrams.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "quillet/win_types.h"

// The bytes of image as a baseline JPEG file, without chroma subsampling so that thin coloured
// lines stay sharp. False when the image cannot be encoded.
bool EncodeJpeg(const QLTImage& image, std::string& bytes, int nQuality = 92);

// How an image's pixels lie in memory, byte by byte: R, G, B; or four bytes a pixel, the fourth
// unused.
enum class JpegPixels { kRgb, kRgbx, kBgrx };

// The same for an image handed over one row at a time: row(y, scratch) returns row y's nWidth
// pixels laid out as pixels say, either where the caller keeps them or written into scratch (room
// for one row). Only one row is held at a time, whatever the image's size; rows kept by the caller
// are encoded where they are.
bool EncodeJpegRows(int nWidth, int nHeight, JpegPixels pixels,
                    const std::function<const std::uint8_t*(int, std::uint8_t*)>& row, std::string& bytes,
                    int nQuality = 92);

// JPEG files of the site's built-in pictures and of the host's diagrams.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "quillet/win_types.h"

// The bytes of image as a baseline JPEG file, without chroma subsampling so that thin coloured
// lines stay sharp. False when the image cannot be encoded.
bool EncodeJpeg(const QLTImage& image, std::string& bytes, int nQuality = 92);

// The same for an image handed over one row at a time: row(y, rgb) fills the nWidth pixels of row
// y as R, G, B bytes. Only one row is held at a time, whatever the image's size.
bool EncodeJpegRows(int nWidth, int nHeight, const std::function<void(int, std::uint8_t*)>& row,
                    std::string& bytes, int nQuality = 92);

// JPEG files of the site's built-in pictures.
#pragma once

#include "quillet/win_types.h"

#include <string>

// The bytes of image as a baseline JPEG file, without chroma subsampling so that thin coloured
// lines stay sharp. False when the image cannot be encoded.
bool EncodeJpeg(const QLTImage& image, std::string& bytes, int nQuality = 92);

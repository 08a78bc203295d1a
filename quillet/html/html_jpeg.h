// JPEG files of the site's built-in pictures.
#pragma once

#include "quillet/platform/win_types.h"

// Writes image as a baseline JPEG file at path (created or replaced), without chroma subsampling
// so that thin coloured lines stay sharp. False when the file cannot be written; nothing is left
// at path then.
bool WriteJpegFile(const QLTImage& image, const CString& path, int nQuality = 92);

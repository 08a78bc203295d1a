// Draws a finished document onto one cairo PDF surface, page by page in final order: each page's
// display list is replayed with consecutive cells of the same colours merged into one path and
// consecutive glyphs of the same font and colour into one run; then the outline and the document
// information. Links are wrapped in a structure element and lead to named destinations (page
// targets through one hidden destination at the top of each target page), because cairo 1.16
// writes a damaged file for a bare link and drops links to later pages.
#pragma once

#include <vector>

#include "quillet/pdf/document.h"
#include "quillet/pdf/fonts.h"
#include "quillet/pdf/images.h"
#include "quillet/pdf/output_file.h"

namespace pdfbinding {

// Throws std::runtime_error (with the file and the reason) when anything cannot be read or
// written; the output is then left uncommitted.
void Replay(Document& document, PageStore& store, FontStore& fonts, const std::vector<ImageInfo>& images,
            OutputFile& out);

}  // namespace pdfbinding

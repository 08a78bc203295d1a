// The stem of a section's page names in the site reports (HTML, Markdown).
#pragma once

#include "quillet/win_types.h"

// The section's anchor (CGenData::GetAnchor) without the characters that are unsafe in a file name
// or a URL (control characters and # ? % " < > | * :), and, when that is too long for a file name,
// a prefix of it and a short hash of the whole, so that every page exists and every link to it
// agrees. Stems within the limit keep their bytes.
CString PageStemOf(const CString& strAnchor);

// Helpers of the run driver.
#pragma once

#include <memory>

#include "quillet/generate/gen_target.h"

// The number of progress texts of a run, plus two: HTML 2n + 3, RTF and PDF 2n + 5, TEXT 2n
// (n counts the document item too); -1 for an unknown type.
int ProgressSteps(int nOutputType, int nItemCount);
// The picture kind the host draws for an output type: 2 for HTML and PDF, 1 for RTF, 0 for TEXT.
int PictureFormatFor(int nOutputType);
// The generator of an output type, or null when this build has none for it.
std::unique_ptr<CGenTarget> MakeGenerator(int nOutputType, CGenData* pData, CQLTRunProgress* pProgress);

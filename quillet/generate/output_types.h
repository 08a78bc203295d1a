// The generators of the output types. What a type is (its number, words, label, pictures ...) is
// its row in template/output_type.h; which generator writes it is registered here by the library's
// composition (library/), so that this layer never depends on the generators.
#pragma once

#include <memory>

#include "quillet/generate/gen_target.h"
#include "quillet/template/output_type.h"

// Makes the generator of a type; adopts pData.
using GeneratorFactory = std::unique_ptr<CGenTarget> (*)(CGenData* pData, const SRunContext& context);

// Sets the generator of a type; null removes it (the type is then one this build cannot write).
void RegisterGenerator(int nOutputType, GeneratorFactory pfnMake);
// True when a generator is registered for the type.
bool HasGenerator(int nOutputType);
// The generator of an output type, or null when this build has none for it.
std::unique_ptr<CGenTarget> MakeGenerator(int nOutputType, CGenData* pData, const SRunContext& context);

// The number of progress texts of a run, plus two: HTML 2n + 3, RTF and PDF 2n + 5, TEXT 2n
// (n counts the document item too); -1 for an unknown type.
int ProgressSteps(int nOutputType, int nItemCount);
// The picture kind the host draws for an output type: 2 for HTML and PDF, 1 for RTF, 0 for TEXT.
int PictureFormatFor(int nOutputType);

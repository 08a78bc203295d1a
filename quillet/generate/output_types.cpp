#include "quillet/generate/output_types.h"

#include <map>

namespace {

// Not a process singleton: the generators describe the build, not the state of a session, and stay
// when the process state is torn down.
std::map<int, GeneratorFactory>& Generators() {
  static std::map<int, GeneratorFactory> generators;
  return generators;
}

}  // namespace

void RegisterGenerator(int nOutputType, GeneratorFactory pfnMake) {
  if (pfnMake)
    Generators().insert_or_assign(nOutputType, pfnMake);
  else
    Generators().erase(nOutputType);
}

bool HasGenerator(int nOutputType) { return Generators().contains(nOutputType); }

std::unique_ptr<CGenTarget> MakeGenerator(int nOutputType, CGenData* pData, const SRunContext& context) {
  const auto it = Generators().find(nOutputType);
  if (it == Generators().end()) return nullptr;
  return it->second(pData, context);
}

int ProgressSteps(int nOutputType, int nItemCount) {
  const SOutputType* pRow = FindOutputType(nOutputType);
  return pRow ? 2 * nItemCount + pRow->nExtraSteps : -1;
}

int PictureFormatFor(int nOutputType) {
  const SOutputType* pRow = FindOutputType(nOutputType);
  return pRow ? pRow->nPictureFormat : 0;
}

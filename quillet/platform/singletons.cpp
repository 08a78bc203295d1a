#include "quillet/platform/singletons.h"

#include <utility>
#include <vector>

namespace {

struct SRegistry {
  std::vector<std::pair<void (*)(void*), void*>> entries;
  ~SRegistry() { DestroyProcessSingletons(); }
};

// The registry itself is a function-local static: the library's static destructors run at unload
// (dlclose or process exit), and this one then destroys the registered objects.
SRegistry& Registry() {
  static SRegistry s_registry;
  return s_registry;
}

}  // namespace

void AtLibraryUnload(void (*pfnDestroy)(void*), void* pObject) {
  Registry().entries.emplace_back(pfnDestroy, pObject);
}

void DestroyProcessSingletons() {
  auto& entries = Registry().entries;
  while (!entries.empty()) {
    const auto [pfnDestroy, pObject] = entries.back();
    entries.pop_back();
    pfnDestroy(pObject);
  }
}

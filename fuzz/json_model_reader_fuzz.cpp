// Drives the JSON model reader with arbitrary bytes: no crash, leak or hang, every error a
// ModelError, and whatever loads can be read through the host classes to its last cell.
#include <cstdint>
#include <memory>
#include <string_view>

#include "fuzz/model_walk.h"
#include "modelhost/core/loaders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::shared_ptr<const modelhost::Model> model;
  try {
    model = std::make_shared<const modelhost::Model>(
        modelhost::LoadJsonText(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json"));
  } catch (const modelhost::ModelError&) {
    return 0;
  }
  fuzz::WalkModel(std::move(model));
  return 0;
}

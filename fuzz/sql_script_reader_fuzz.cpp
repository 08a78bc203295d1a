// Drives the SQL script loader with arbitrary bytes: SQLite runs the script in memory under tight
// limits, then every part of the schema model is read (which parses every CREATE statement the
// script left behind) through the host classes to its last cell. No crash, leak or hang; every
// error a ModelError.
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/model_walk.h"
#include "modelhost/core/loaders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  modelhost::LoadOptions options;
  options.scriptSeconds = 2;
  options.scriptMemory = std::int64_t{64} << 20;
  std::shared_ptr<const modelhost::Model> model;
  try {
    model = std::make_shared<const modelhost::Model>(modelhost::LoadSqlScriptText(
        std::string(reinterpret_cast<const char*>(data), size), "fuzz.sql", options));
    fuzz::WalkModel(std::move(model));
  } catch (const modelhost::ModelError&) {
  }
  return 0;
}

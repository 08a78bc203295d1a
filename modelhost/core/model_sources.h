// The sources a model is read from, in one table: live databases on a server, each named by a
// target of its own form ("postgresql://…"), and model files, chosen by their content. The loader,
// the program's messages and the template reader all ask this table; adding a source is its folder
// and its row.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "modelhost/core/loaders.h"

namespace modelhost {

struct ModelSource {
  std::string_view name;  // what the source is, for people: "PostgreSQL"
  bool server;            // a live database named by a target, not a path of a file
  bool (*recognises)(const std::string& model);
  // The model as messages show it: a target without its password.
  std::string (*shown)(const std::string& model);
  Model (*load)(const std::string& model, const LoadOptions& options);
};

// Every source, model files last: they take whatever no server source recognises.
std::span<const ModelSource> ModelSources();

// The source that reads a model: the first that recognises it.
const ModelSource& SourceOf(const std::string& model);

}  // namespace modelhost

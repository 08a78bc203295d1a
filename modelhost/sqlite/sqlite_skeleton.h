// The fixed category, object types and property trees of the schema model of a SQLite database
// (docs/sqlite-model.md), without objects.
#pragma once

#include <string>

#include "modelhost/core/model.h"

namespace modelhost::sqlite {

// A finished model (Model::Finish) named name: category Schema with Table, View, Index and
// Trigger, then category Diagrams with Diagram, in this order in `types` as well.
Model SkeletonModel(const std::string& name);

}  // namespace modelhost::sqlite

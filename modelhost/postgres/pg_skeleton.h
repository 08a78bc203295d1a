// The categories, object types and property trees of the model of a PostgreSQL database
// (docs/postgresql-model.md), without objects: one category per schema.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "modelhost/core/model.h"

namespace modelhost::pg {

// Appends the category of a schema and its object types (Table, View, Materialized View,
// Sequence, Function, Enum, Domain, in this order, then the picture type Diagram of the schema's
// tables, views and materialized views), with ids from categoryId. The model is not finished.
void AddSchema(Model& model, const std::string& name, std::int32_t categoryId);

}  // namespace modelhost::pg

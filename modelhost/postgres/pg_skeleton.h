// The categories, object types and property trees of the model of a PostgreSQL database
// (docs/postgresql-model.md), without objects: one category per schema.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "modelhost/core/model.h"

namespace modelhost::pg {

// The category ids of schemas, in the order given: kFirstCategory + 100 * slot, the slot taken
// from a hash of the name and, when two names meet, the next free one in the order of the names
// (byte order). The same set of schema names always gets the same ids.
std::vector<std::int32_t> SchemaCategoryIds(const std::vector<std::string>& names);

// Appends the category of a schema and its object types (Table, View, Materialized View,
// Sequence, Function, Enum, Domain, in this order, then the picture type Diagram of the schema's
// tables, views and materialized views), with ids from categoryId. The model is not finished.
void AddSchema(Model& model, const std::string& name, std::int32_t categoryId);

}  // namespace modelhost::pg

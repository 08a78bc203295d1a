// The categories, object types and property trees of the model of a MariaDB or MySQL server
// (docs/mariadb-model.md), without objects: one category per database.
#pragma once

#include <cstdint>
#include <string>

#include "modelhost/core/model.h"

namespace modelhost::mariadb {

// Appends the category of a database and its object types (Table, View, Routine, Trigger, Event,
// then the picture types Diagram and Table Diagram of the database's tables and views), with ids
// from categoryId.
// The model is not finished.
void AddDatabase(Model& model, const std::string& name, std::int32_t categoryId);

}  // namespace modelhost::mariadb

// Reading the catalogue of a PostgreSQL database into a model: a fixed number of queries for the
// whole database, whatever its size, each reading one kind of entry of every schema.
#pragma once

#include <functional>

#include "modelhost/core/model.h"
#include "modelhost/postgres/pg_connection.h"

namespace modelhost::pg {

struct ReadOptions {
  bool systemSchemas = false;            // pg_catalog, information_schema and pg_toast too
  std::function<void()> checkCancelled;  // called between queries; throws to stop
};

// The finished model of the connected database, named after it. Throws ModelError as
// Connection::Query does.
Model ReadDatabase(Connection& connection, const ReadOptions& options);

}  // namespace modelhost::pg

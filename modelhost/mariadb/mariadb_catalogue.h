// Reading the catalogue of a MariaDB or MySQL server into a model: a fixed number of queries of
// information_schema for all the databases read, whatever their size, each sorted on the server
// and streamed into the model's stores row by row.
#pragma once

#include <functional>

#include "modelhost/core/model.h"
#include "modelhost/mariadb/mariadb_connection.h"

namespace modelhost::mariadb {

struct ReadOptions {
  // Without a database in the target: also the system databases (mysql, information_schema,
  // performance_schema, sys).
  bool systemSchemas = false;
  std::function<void()> checkCancelled;  // called between queries and now and then while streaming
};

// The finished model: the target's database, or every database the user may see when it names
// none. Throws ModelError as the connection does.
Model ReadDatabases(Connection& connection, const ReadOptions& options);

}  // namespace modelhost::mariadb

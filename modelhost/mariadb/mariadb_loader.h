// A live MariaDB or MySQL database as a model (docs/mariadb-model.md).
#pragma once

#include <string>

#include "modelhost/core/loaders.h"
#include "modelhost/mariadb/mariadb_limits.h"

namespace modelhost {

// True for "mariadb://…" and "mysql://…".
bool IsMariadbTarget(const std::string& model);

// Reads the databases a target names in one read-only transaction on a consistent snapshot;
// nothing on the server is created or changed. Throws ModelError naming the server and database
// (never a password) and what failed or was refused; LoadCancelled when options.cancelled says so.
// The waits for the server are bounded by the default Limits.
Model LoadMariadbDatabase(const std::string& target, const LoadOptions& options = {});
// The same within other limits: a server that stops answering ends the load with an error once
// limits.readSeconds have passed.
Model LoadMariadbDatabase(const std::string& target, const LoadOptions& options,
                          const mariadb::Limits& limits);

}  // namespace modelhost

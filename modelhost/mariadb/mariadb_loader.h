// A live MariaDB or MySQL database as a model (docs/mariadb-model.md).
#pragma once

#include <string>

#include "modelhost/core/loaders.h"

namespace modelhost {

// True for "mariadb://…" and "mysql://…".
bool IsMariadbTarget(const std::string& model);

// Reads the databases a target names in one read-only transaction on a consistent snapshot;
// nothing on the server is created or changed. Throws ModelError naming the server and database
// (never a password) and what failed or was refused; LoadCancelled when options.cancelled says so.
Model LoadMariadbDatabase(const std::string& target, const LoadOptions& options = {});

}  // namespace modelhost

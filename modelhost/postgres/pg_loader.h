// A live PostgreSQL database as a model (docs/postgresql-model.md).
#pragma once

#include <string>

#include "modelhost/core/loaders.h"

namespace modelhost {

// True for "postgresql://…", "postgres://…" and "postgres:" followed by a connection string.
bool IsPostgresTarget(const std::string& model);

// Reads the schemas of the database a target names, in one read-only transaction; nothing in the
// database is created or changed. Throws ModelError naming the server (without a password) and
// what failed or was refused; LoadCancelled when options.cancelled says so.
Model LoadPostgresDatabase(const std::string& target, const LoadOptions& options = {});

}  // namespace modelhost

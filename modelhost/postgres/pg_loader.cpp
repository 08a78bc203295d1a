/*
 * Turns a PostgreSQL target into a model: checks for cancellation before connecting, opens a
 * connection with default limits, and reads the database with the caller's system-schema choice.
 */
#include "modelhost/postgres/pg_loader.h"

#include "modelhost/core/model_file.h"
#include "modelhost/postgres/pg_catalogue.h"
#include "modelhost/postgres/pg_connection.h"

namespace modelhost {

bool IsPostgresTarget(const std::string& model) { return pg::IsTarget(model); }

Model LoadPostgresDatabase(const std::string& target, const LoadOptions& options) {
  const std::string where = pg::Displayed(target);
  CheckCancelled(options, where);
  pg::Connection connection(target, pg::Limits{});
  pg::ReadOptions read;
  read.systemSchemas = options.systemSchemas;
  // Lets the reader check for cancellation between its steps, reporting the displayed target.
  read.checkCancelled = [&] { CheckCancelled(options, where); };
  return pg::ReadDatabase(connection, read);
}

}  // namespace modelhost

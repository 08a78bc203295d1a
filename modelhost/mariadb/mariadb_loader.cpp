/*
 * Opens a connection to a MariaDB or MySQL target and reads its databases into a Model, checking
 * for cancellation before connecting and again between reads through a callback.
 */
#include "modelhost/mariadb/mariadb_loader.h"

#include "modelhost/core/model_file.h"
#include "modelhost/mariadb/mariadb_catalogue.h"
#include "modelhost/mariadb/mariadb_connection.h"

namespace modelhost {

bool IsMariadbTarget(const std::string& model) { return mariadb::IsTarget(model); }

Model LoadMariadbDatabase(const std::string& target, const LoadOptions& options) {
  return LoadMariadbDatabase(target, options, mariadb::Limits{});
}

Model LoadMariadbDatabase(const std::string& target, const LoadOptions& options,
                          const mariadb::Limits& limits) {
  // Cancellation messages name the displayed target, which has no password in it.
  const std::string where = mariadb::Displayed(target);
  CheckCancelled(options, where);
  mariadb::Connection connection(target, limits);
  mariadb::ReadOptions read;
  read.systemSchemas = options.systemSchemas;
  read.checkCancelled = [&] { CheckCancelled(options, where); };
  return mariadb::ReadDatabases(connection, read);
}

}  // namespace modelhost

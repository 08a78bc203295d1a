/*
 * Chooses, from a server's kind and version, where its check constraints are listed, and builds
 * the one catalogue query that reads them there. The caller passes CheckCatalogueOf's answer to
 * ChecksQuery, whose `in` callback supplies the filter on the database column for that query's own
 * table alias.
 */
#include "modelhost/mariadb/mariadb_dialect.h"

namespace modelhost::mariadb {

CheckCatalogue CheckCatalogueOf(const ServerKind& server) {
  if (!server.mariadb)
    return server.version >= 80016 ? CheckCatalogue::kTableConstraints : CheckCatalogue::kNone;
  // MariaDB added the table to 10.2 and 10.3 in the same month, at 10.2.22 and 10.3.10.
  const bool listed = server.version >= 100310 || (server.version >= 100222 && server.version < 100300);
  return listed ? CheckCatalogue::kWithTableName : CheckCatalogue::kNone;
}

std::string ChecksQuery(CheckCatalogue where, const std::function<std::string(const char*)>& in) {
  switch (where) {
    case CheckCatalogue::kNone:
      return {};
    case CheckCatalogue::kWithTableName:
      // Casting the names to BINARY sorts them by bytes, so the order is the same under any
      // collation the server uses.
      return "SELECT CONSTRAINT_SCHEMA, TABLE_NAME, CONSTRAINT_NAME, CHECK_CLAUSE FROM "
             "information_schema.CHECK_CONSTRAINTS WHERE " +
             in("CONSTRAINT_SCHEMA") +
             " ORDER BY CAST(CONSTRAINT_SCHEMA AS BINARY), CAST(TABLE_NAME AS BINARY), "
             "CAST(CONSTRAINT_NAME AS BINARY)";
    case CheckCatalogue::kTableConstraints:
      // A check's name is unique in its database, so schema and name find its clause.
      return "SELECT tc.CONSTRAINT_SCHEMA, tc.TABLE_NAME, tc.CONSTRAINT_NAME, cc.CHECK_CLAUSE FROM "
             "information_schema.TABLE_CONSTRAINTS tc JOIN information_schema.CHECK_CONSTRAINTS cc ON "
             "cc.CONSTRAINT_SCHEMA = tc.CONSTRAINT_SCHEMA AND cc.CONSTRAINT_NAME = tc.CONSTRAINT_NAME WHERE "
             "tc.CONSTRAINT_TYPE = 'CHECK' AND " +
             in("tc.CONSTRAINT_SCHEMA") +
             " ORDER BY CAST(tc.CONSTRAINT_SCHEMA AS BINARY), CAST(tc.TABLE_NAME AS BINARY), "
             "CAST(tc.CONSTRAINT_NAME AS BINARY)";
  }
  // Reached only for a value outside the enumerators, and then gives the same empty query as
  // kNone.
  return {};
}

}  // namespace modelhost::mariadb

// What the catalogue queries need to know of the server they read: MariaDB and MySQL keep a few
// entries of information_schema in different places, and older versions lack some.
#pragma once

#include <functional>
#include <string>

namespace modelhost::mariadb {

// A server as it introduces itself: MariaDB or MySQL, and its version as
// major * 10000 + minor * 100 + patch (8.0.16 is 80016).
struct ServerKind {
  bool mariadb = true;
  unsigned long version = 0;
};

// Where a server lists check constraints with the tables they belong to.
enum class CheckCatalogue {
  kNone,              // nowhere: MySQL before 8.0.16, MariaDB before 10.2.22 (10.3 before 10.3.10)
  kWithTableName,     // CHECK_CONSTRAINTS names the table (MariaDB; names are per table)
  kTableConstraints,  // only TABLE_CONSTRAINTS does (MySQL; names are per database)
};
CheckCatalogue CheckCatalogueOf(const ServerKind& server);

// The query of the check constraints of the databases `in(column)` selects: database, table, name
// and clause, sorted by database and table (bytes), then name. Empty for kNone.
std::string ChecksQuery(CheckCatalogue where, const std::function<std::string(const char*)>& in);

}  // namespace modelhost::mariadb

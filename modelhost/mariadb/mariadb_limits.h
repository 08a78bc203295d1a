// How long a load of a MariaDB or MySQL database waits for the server (docs/mariadb-model.md).
// The defaults are what the program uses; a host, or a test of a server that stops answering, may
// give shorter ones.
#pragma once

namespace modelhost::mariadb {

struct Limits {
  int connectSeconds = 10;
  int readSeconds = 60;  // waiting for any one answer of the server, or to send it a statement
  int lockSeconds = 10;  // waiting for a metadata lock another session holds
};

}  // namespace modelhost::mariadb

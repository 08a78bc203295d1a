// A private MariaDB server for tests (tests/mariadb_server.sh): started in a temporary folder,
// reachable only on a Unix socket there, stopped and removed when the object goes (and by the
// script's watcher when the test process dies without that).
#pragma once

#include <string>

namespace quillet_test {

class MariadbTestServer {
 public:
  // Starts the server. Throws std::runtime_error when it cannot (the script has printed why).
  MariadbTestServer();
  ~MariadbTestServer();
  MariadbTestServer(const MariadbTestServer&) = delete;
  MariadbTestServer& operator=(const MariadbTestServer&) = delete;

  const std::string& Folder() const { return m_folder; }
  std::string Socket() const { return m_folder + "/mysqld.sock"; }
  // A target for a database (empty: none) and user, without a password.
  std::string Uri(const std::string& database, const std::string& user = "root") const;
  // Runs SQL (several statements may follow each other) as root. Throws std::runtime_error with
  // the server's message.
  void Execute(const std::string& sql) const;
  // Every statement the server has been sent so far, one a line.
  std::string Log() const;

 private:
  std::string m_folder;
};

}  // namespace quillet_test

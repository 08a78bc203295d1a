// What the tests of a private database server share, and a private PostgreSQL server
// (tests/pg_server.sh): started in a temporary folder, reachable only on a Unix socket there,
// stopped and removed when the object goes (and by the script's watcher when the test process dies
// without that).
#pragma once

#include <string>
#include <vector>

namespace quillet_test {

// The source tree's tests/ folder.
std::string TestsFolder();

// Runs a script of the tests/ folder with bash and arguments; its output goes where the test's
// goes. The script's exit status, or -1 when it could not be run or was killed.
int RunTestScript(const std::string& script, std::vector<std::string> args);

class PgTestServer {
 public:
  // Starts the server. Throws std::runtime_error when it cannot (the script has printed why).
  PgTestServer();
  ~PgTestServer();
  PgTestServer(const PgTestServer&) = delete;
  PgTestServer& operator=(const PgTestServer&) = delete;

  // The folder of the socket.
  const std::string& Folder() const { return m_folder; }
  // A connection URI for a database and role, without a password.
  std::string Uri(const std::string& database, const std::string& role = "postgres") const;
  // Runs SQL (several statements may follow each other) as the superuser. Throws
  // std::runtime_error with the server's message.
  void Execute(const std::string& database, const std::string& sql) const;
  // What the server has logged so far (every statement is logged, with the application's name
  // before it and a '|').
  std::string Log() const;

 private:
  std::string m_folder;
};

}  // namespace quillet_test

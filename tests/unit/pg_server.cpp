/*
 * Runs the bash scripts of the tests folder and manages a PostgreSQL server for tests through the
 * pg_server.sh script, which is started by the constructor and stopped by the destructor in a
 * fresh folder under /tmp. That folder is also the host part of every connection URI, so clients
 * reach the server through it. Execute opens a libpq connection per call and runs one SQL text,
 * and Log reads the server's log from the same folder.
 */
#include "tests/unit/pg_server.h"

#include <libpq-fe.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

// Passed to posix_spawnp so bash inherits this program's environment.
extern char** environ;

namespace quillet_test {

std::string TestsFolder() {
  if (const char* data = std::getenv("QUILLET_TEST_DATA")) return std::string(data) + "/..";
  // This file's path as the build gave it: absolute, or relative to the build folder, which holds
  // the test program in its tests/ folder.
  const std::filesystem::path file(__FILE__);
  const std::filesystem::path source =
      file.is_absolute() ? file
                         : std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / file;
  // Two parent steps from tests/unit/pg_server.cpp give the tests folder.
  return source.lexically_normal().parent_path().parent_path().string();
}

int RunTestScript(const std::string& script, std::vector<std::string> args) {
  args.insert(args.begin(), {"bash", TestsFolder() + "/" + script});
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // A failed spawn returns -1, the same as a script ended by a signal.
  if (posix_spawnp(&pid, "bash", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  // Keeps waiting while waitpid reports failure, such as an interruption by a signal.
  while (waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

PgTestServer::PgTestServer() {
  // Under /tmp, which the unprivileged user the server runs as (when the tests run as root) can
  // reach whatever TMPDIR says.
  char folder[] = "/tmp/quillet-pg.XXXXXX";
  if (!mkdtemp(folder)) throw std::runtime_error("cannot make a folder for the test server in /tmp");
  m_folder = folder;
  if (RunTestScript("pg_server.sh", {"start", m_folder, std::to_string(getpid())}) != 0) {
    // A throwing constructor gets no destructor call, so stop is run here before the throw.
    RunTestScript("pg_server.sh", {"stop", m_folder});
    throw std::runtime_error("the PostgreSQL test server did not start (tests/pg_server.sh said why above)");
  }
}

PgTestServer::~PgTestServer() { RunTestScript("pg_server.sh", {"stop", m_folder}); }

std::string PgTestServer::Uri(const std::string& database, const std::string& role) const {
  // A host that is a path makes libpq connect over the Unix socket in that folder.
  return "postgresql://" + role + "@/" + database + "?host=" + m_folder;
}

void PgTestServer::Execute(const std::string& database, const std::string& sql) const {
  const std::string uri = Uri(database);
  std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectdb(uri.c_str()), &PQfinish);
  if (PQstatus(conn.get()) != CONNECTION_OK)
    throw std::runtime_error("cannot connect to " + uri + ": " + PQerrorMessage(conn.get()));
  std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(conn.get(), sql.c_str()), &PQclear);
  const ExecStatusType status = PQresultStatus(result.get());
  // Statements with and without rows both pass; the message is read while the connection is still
  // open.
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
    throw std::runtime_error("on " + uri + ": " + PQerrorMessage(conn.get()));
}

std::string PgTestServer::Log() const {
  // A missing log yields an empty string.
  std::ifstream in(m_folder + "/server.log", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace quillet_test

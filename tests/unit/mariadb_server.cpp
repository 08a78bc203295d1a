/*
 * Starts a private MariaDB server in a fresh folder under /tmp through tests/mariadb_server.sh,
 * and stops it through the same script when the object goes. Every other member works from
 * m_folder, which the constructor sets before anything else runs. Uri builds a socket target from
 * it. Execute opens a new root connection on each call, sends the whole SQL text and drains every
 * result. Log reads the server's general log from that folder.
 */
#include "tests/unit/mariadb_server.h"

#include <mysql.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "tests/unit/pg_server.h"

namespace quillet_test {

MariadbTestServer::MariadbTestServer() {
  // Under /tmp, which the unprivileged user the server runs as (when the tests run as root) can
  // reach whatever TMPDIR says; short, as a socket's path must be.
  char folder[] = "/tmp/quillet-mdb.XXXXXX";
  if (!mkdtemp(folder)) throw std::runtime_error("cannot make a folder for the test server in /tmp");
  m_folder = folder;
  // The test process's id goes to the script so its watcher can stop the server if this process
  // dies. On failure, stop runs here because a constructor that throws never reaches the
  // destructor.
  if (RunTestScript("mariadb_server.sh", {"start", m_folder, std::to_string(getpid())}) != 0) {
    RunTestScript("mariadb_server.sh", {"stop", m_folder});
    throw std::runtime_error(
        "the MariaDB test server did not start (tests/mariadb_server.sh said why above)");
  }
}

MariadbTestServer::~MariadbTestServer() { RunTestScript("mariadb_server.sh", {"stop", m_folder}); }

std::string MariadbTestServer::Uri(const std::string& database, const std::string& user) const {
  return "mariadb://" + user + "@/" + database + "?socket=" + Socket();
}

void MariadbTestServer::Execute(const std::string& sql) const {
  // The handle is closed on every path out, the throws included.
  std::unique_ptr<MYSQL, decltype(&mysql_close)> mysql(mysql_init(nullptr), &mysql_close);
  // A null host with a socket path connects over the Unix socket. CLIENT_MULTI_STATEMENTS lets one
  // string carry several statements.
  if (!mysql_real_connect(mysql.get(), nullptr, "root", nullptr, nullptr, 0, Socket().c_str(),
                          CLIENT_MULTI_STATEMENTS))
    throw std::runtime_error("cannot connect to the test server: " + std::string(mysql_error(mysql.get())));
  mysql_set_character_set(mysql.get(), "utf8mb4");
  int status = mysql_real_query(mysql.get(), sql.data(), sql.size());
  // A status of 0 means the statement succeeded. Its result, if any, must be stored and freed
  // before the next one can be read. mysql_next_result returns -1 when none remain and above 0
  // when a later statement failed, so only the latter throws.
  while (status == 0) {
    if (MYSQL_RES* result = mysql_store_result(mysql.get())) mysql_free_result(result);
    status = mysql_next_result(mysql.get());
  }
  if (status > 0) throw std::runtime_error("on the test server: " + std::string(mysql_error(mysql.get())));
}

std::string MariadbTestServer::Log() const {
  std::ifstream in(m_folder + "/general.log", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace quillet_test

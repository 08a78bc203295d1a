// A connection to a MariaDB or MySQL server as the model loader uses it: opened through
// libmariadb (whose option files, "[client]" of ~/.my.cnf, and MYSQL_PWD supply the password and
// what the target leaves out), inside one read-only transaction on a consistent snapshot, with
// results streamed row by row.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "modelhost/mariadb/mariadb_dialect.h"
#include "modelhost/mariadb/mariadb_limits.h"

struct st_mysql;
struct st_mysql_res;

namespace modelhost::mariadb {

// True for a model named as a MariaDB or MySQL database: "mariadb://…" or "mysql://…".
bool IsTarget(const std::string& model);

// The target as messages show it: a password written into it is left out.
std::string Displayed(const std::string& model);

// What a target says: mariadb://[USER@][HOST][:PORT][/DBNAME][?socket=PATH]. Empty parts are left
// to the client library (its option files, then its defaults).
struct Target {
  std::string user, host, database, socket;
  unsigned port = 0;
};

// Throws ModelError naming the displayed target for a target that cannot be read, and for one
// that carries a password: a password is never taken from the command line.
Target ParseTarget(const std::string& model);

class Connection;

// The rows of one query, fetched from the server one at a time; the rest is read and dropped when
// this goes.
class Rows {
 public:
  Rows(Connection& connection, const char* what, st_mysql_res* result);
  ~Rows();
  Rows(const Rows&) = delete;
  Rows& operator=(const Rows&) = delete;

  // The next row; false after the last. Throws ModelError when the server fails mid-way.
  bool Next();
  bool IsNull(int col) const { return m_row[col] == nullptr; }
  // Valid until the next call of Next.
  std::string_view Text(int col) const;

 private:
  Connection& m_connection;
  const char* m_what;
  st_mysql_res* m_result;
  char** m_row = nullptr;
  unsigned long* m_lengths = nullptr;
};

class Connection {
 public:
  // Connects to the server a target names and starts the reading transaction. Throws ModelError
  // naming the displayed target and the server's reason when it cannot.
  Connection(const std::string& model, const Limits& limits);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Runs a statement that returns no rows; `what` says what it is for, in messages.
  void Execute(const char* what, const std::string& sql);
  // Runs a catalogue query; its rows are streamed. `what` says what it reads ("the tables").
  Rows Query(const char* what, const std::string& sql);
  // A text as an SQL string literal, escaped for the connection's character set.
  std::string Literal(std::string_view text);

  const std::string& Where() const { return m_where; }
  // The database the target names; empty when it names none.
  const std::string& Database() const { return m_target.database; }
  // The server's kind and version: MariaDB and MySQL keep a few catalogue entries in different
  // places.
  ServerKind Server() const;

 private:
  friend class Rows;
  [[noreturn]] void Fail(const std::string& doing) const;

  struct Close {
    void operator()(st_mysql* mysql) const;
  };
  Limits m_limits;
  Target m_target;
  std::string m_where;  // the displayed target
  std::unique_ptr<st_mysql, Close> m_mysql;
};

}  // namespace modelhost::mariadb

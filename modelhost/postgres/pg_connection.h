// A connection to a PostgreSQL server as the model loader uses it: opened through libpq (whose
// environment, password file and service file supply what the target leaves out), inside one
// read-only repeatable-read transaction with time limits, queried with parameters only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct pg_conn;
struct pg_result;

namespace modelhost::pg {

// True for a model named as a PostgreSQL database: "postgresql://…", "postgres://…" (libpq
// connection URIs) or "postgres:" followed by a libpq connection string.
bool IsTarget(const std::string& model);

// What libpq is given for a target: the URI itself, or the connection string after "postgres:".
std::string ConnectionString(const std::string& model);

// The target as messages show it: a password in a URI's user part or in a "password" parameter is
// removed, so that no message, log or report repeats it.
std::string Displayed(const std::string& model);

// The password text written in a target (empty when none), so that a message of libpq that
// quotes part of a malformed target can be cleaned of it.
std::string PasswordIn(const std::string& model);

// The rows of one query; the result is freed when this goes.
class Result {
 public:
  explicit Result(pg_result* result) : m_result(result) {}
  ~Result();
  Result(Result&& other) noexcept : m_result(other.m_result) { other.m_result = nullptr; }
  Result& operator=(Result&& other) noexcept {
    std::swap(m_result, other.m_result);
    return *this;
  }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;

  int Rows() const;
  bool IsNull(int row, int col) const;
  // Valid while the result lives.
  std::string_view Text(int row, int col) const;
  // A boolean column ("t" or "f").
  bool Bool(int row, int col) const { return Text(row, col) == "t"; }
  // An object identifier or another unsigned 32-bit number.
  std::uint32_t Oid(int row, int col) const;

 private:
  pg_result* m_result;
};

// Limits of the reading transaction.
struct Limits {
  int statementSeconds = 60;  // any one catalogue query
  int lockSeconds = 10;       // waiting for a lock another session holds on a catalogue entry
  int connectSeconds = 10;    // unless PGCONNECT_TIMEOUT or the target says otherwise
};

class Connection {
 public:
  // Connects to the server a target names and starts the reading transaction. Throws ModelError
  // naming the displayed target and the server's reason when the server cannot be reached, refuses
  // the connection or is older than version 12.
  Connection(const std::string& model, const Limits& limits);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Runs one catalogue query with text parameters; `what` says what it reads ("the tables"), for
  // the message. Throws ModelError naming the server and what was refused when it fails.
  Result Query(const char* what, const char* sql, const std::vector<std::string>& params = {});

  const std::string& Where() const { return m_where; }
  // The database connected to.
  std::string Database() const;

 private:
  [[noreturn]] void Fail(const std::string& doing, const std::string& reason) const;

  struct Finish {
    void operator()(pg_conn* conn) const;
  };
  Limits m_limits;
  // Closed also when connecting or starting the transaction failed.
  std::unique_ptr<pg_conn, Finish> m_conn;
  std::string m_where;     // the displayed target
  std::string m_password;  // written in the target: cleaned out of every message
};

}  // namespace modelhost::pg

// An open SQLite connection as the loaders use it: restricted to SQL (no extensions, no attached
// databases), read inside one transaction, with prepared catalogue statements that bind names.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace modelhost::sqlite {

// Restricts a connection: no extension loading, no attached databases, none of the functions that
// reach outside SQL. What was refused last is kept for the error message.
struct ConnectionGuard {
  std::string refused;
};

// A connection that the model keeps while it reads lazily. It owns the guard its authorizer
// points at, and closes the connection (ending an open read transaction) when destroyed.
class Connection {
 public:
  // Takes over db (which may be null after a failed open) and installs the guard.
  explicit Connection(sqlite3* db);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  sqlite3* Db() const { return m_db; }
  ConnectionGuard& Guard() { return *m_guard; }
  // Starts one read transaction for everything read from now on, unless one is open already (a
  // script may have left its own open). It ends when the connection is closed.
  void BeginReading();

 private:
  std::unique_ptr<ConnectionGuard> m_guard;  // outlives the connection that points at it
  sqlite3* m_db;
  bool m_bReading = false;
};

// Throws ModelError for an SQLite result code, naming `where`.
[[noreturn]] void Fail(sqlite3* db, int rc, const std::string& where);

// A prepared statement with one bound name, stepped row by row.
class Statement {
 public:
  // Throws ModelError when the statement cannot be prepared.
  Statement(sqlite3* db, const char* sql, const std::string& where);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  void Bind(std::string_view name);
  // The next row: true while there is one. An error of one object (an unknown virtual table
  // module, a view over a missing table) ends its rows quietly, leaving it with what was read so
  // far; any other error throws ModelError.
  bool Step();
  // The result of the last Step: SQLITE_ROW, SQLITE_DONE or an error code.
  int LastResult() const { return m_lastResult; }
  void Reset();
  bool IsNull(int col) const;
  // Valid until the next Step or Reset.
  std::string_view Text(int col) const;
  std::int64_t Int(int col) const;

 private:
  sqlite3* m_db;
  const std::string& m_where;
  sqlite3_stmt* m_stmt = nullptr;
  int m_lastResult = 0;
};

// The rows of one catalogue pragma of the main schema for one name: PRAGMA main.table_xinfo,
// index_list, index_xinfo or foreign_key_list. The name is written into the statement as a
// string literal quoted by SQLite itself (%Q), exactly as SQLite's own pragma functions do it, so
// any name is read as it is; a direct pragma costs half what the pragma function does.
class PragmaRows {
 public:
  // pragma is a fixed word of ours, never input. An error of the object the name belongs to (an
  // unknown virtual table module, a view over a missing table) gives no rows or ends them
  // quietly; any other error throws ModelError.
  PragmaRows(sqlite3* db, const char* pragma, std::string_view name, const std::string& where);
  ~PragmaRows();
  PragmaRows(const PragmaRows&) = delete;
  PragmaRows& operator=(const PragmaRows&) = delete;

  bool Step();
  bool IsNull(int col) const;
  // Valid until the next Step.
  std::string_view Text(int col) const;
  std::int64_t Int(int col) const;

 private:
  sqlite3* m_db;
  const std::string& m_where;
  sqlite3_stmt* m_stmt = nullptr;
};

// The model name for a file: its name without folders and extension.
std::string ModelNameFromPath(const std::string& path);

}  // namespace modelhost::sqlite

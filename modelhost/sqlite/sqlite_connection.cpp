#include "modelhost/sqlite/sqlite_connection.h"

#include <sqlite3.h>

#include <filesystem>

#include "modelhost/core/model.h"
#include "modelhost/sqlite/sqlite_tokens.h"

namespace modelhost::sqlite {

namespace {

int Authorize(void* data, int action, const char* arg1, const char* arg2, const char* /*db*/,
              const char* /*trigger*/) {
  auto* guard = static_cast<ConnectionGuard*>(data);
  const char* refused = nullptr;
  if (action == SQLITE_ATTACH || action == SQLITE_DETACH)
    refused = "attaching or writing other database files is not allowed";
  // Temporary tables, indexes and sorts stay in memory, where the heap limit counts them: a script
  // may neither name a folder for them nor move them back to files (arg2 is the value set).
  if (action == SQLITE_PRAGMA && arg1 &&
      (EqualsKeyword(arg1, "TEMP_STORE_DIRECTORY") || EqualsKeyword(arg1, "DATA_STORE_DIRECTORY") ||
       (EqualsKeyword(arg1, "TEMP_STORE") && arg2)))
    refused = "changing where temporary data is stored is not allowed";
  if (action == SQLITE_FUNCTION && arg2 &&
      (EqualsKeyword(arg2, "LOAD_EXTENSION") || EqualsKeyword(arg2, "FTS3_TOKENIZER")))
    refused = EqualsKeyword(arg2, "LOAD_EXTENSION") ? "loading extensions is not allowed"
                                                    : "registering full-text tokenizers is not allowed";
  if (!refused) return SQLITE_OK;
  guard->refused = refused;
  return SQLITE_DENY;
}

}  // namespace

Connection::Connection(sqlite3* db) : m_guard(std::make_unique<ConnectionGuard>()), m_db(db) {
  if (!m_db) return;
  // Tells a virtual table that cannot be built (SQLITE_CORRUPT_VTAB) from a damaged file.
  sqlite3_extended_result_codes(m_db, 1);
  sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  sqlite3_limit(m_db, SQLITE_LIMIT_ATTACHED, 0);
  // Before the authorizer, which refuses this pragma to scripts. Without it a script could fill
  // the disk through temporary files that no limit sees.
  if (sqlite3_exec(m_db, "PRAGMA temp_store=MEMORY", nullptr, nullptr, nullptr) != SQLITE_OK) {
    const std::string message = sqlite3_errmsg(m_db);
    sqlite3_close_v2(m_db);
    throw ModelError("cannot keep SQLite's temporary data in memory: " + message);
  }
  sqlite3_set_authorizer(m_db, Authorize, m_guard.get());
}

Connection::~Connection() {
  if (m_bReading) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close_v2(m_db);
}

void Connection::BeginReading() {
  // One read transaction: a consistent picture even while another connection writes, and one lock
  // for all the catalogue queries instead of one each.
  if (sqlite3_get_autocommit(m_db) != 0)
    m_bReading = sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
}

void Fail(sqlite3* db, int rc, const std::string& where) {
  const int primary = rc & 0xff;
  if (primary == SQLITE_NOTADB) throw ModelError(where + ": not a SQLite database");
  const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  if (primary == SQLITE_CORRUPT) throw ModelError(where + ": the database is damaged (" + message + ")");
  throw ModelError(where + ": " + message);
}

Statement::Statement(sqlite3* db, const char* sql, const std::string& where) : m_db(db), m_where(where) {
  const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr);
  if (rc != SQLITE_OK) Fail(db, rc, where);
}

Statement::~Statement() { sqlite3_finalize(m_stmt); }

void Statement::Bind(std::string_view name) {
  sqlite3_reset(m_stmt);
  sqlite3_bind_text(m_stmt, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
}

namespace {

// An error that belongs to one object of the schema: SQLite cannot describe a view over a missing
// table, or a virtual table whose module is missing or cannot build it.
bool IsObjectError(int rc) { return (rc & 0xff) == SQLITE_ERROR || rc == SQLITE_CORRUPT_VTAB; }

}  // namespace

bool Statement::Step() {
  const int rc = m_lastResult = sqlite3_step(m_stmt);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE || IsObjectError(rc)) return false;
  Fail(m_db, rc, m_where);
}

void Statement::Reset() { sqlite3_reset(m_stmt); }

bool Statement::IsNull(int col) const { return sqlite3_column_type(m_stmt, col) == SQLITE_NULL; }

std::string_view Statement::Text(int col) const {
  const unsigned char* p = sqlite3_column_text(m_stmt, col);
  return p ? std::string_view(reinterpret_cast<const char*>(p),
                              static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, col)))
           : std::string_view();
}

std::int64_t Statement::Int(int col) const { return sqlite3_column_int64(m_stmt, col); }

PragmaRows::PragmaRows(sqlite3* db, const char* pragma, std::string_view name, const std::string& where)
    : m_db(db), m_where(where) {
  // %.*Q quotes at most the given length; a name with a zero byte in it is read up to that byte,
  // as SQLite's pragma functions read it.
  char* sql = sqlite3_mprintf("PRAGMA main.%s(%.*Q)", pragma, static_cast<int>(name.size()), name.data());
  if (!sql) Fail(db, SQLITE_NOMEM, where);
  const int rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr);
  sqlite3_free(sql);
  if (rc != SQLITE_OK && !IsObjectError(rc)) Fail(db, rc, where);
}

PragmaRows::~PragmaRows() { sqlite3_finalize(m_stmt); }

bool PragmaRows::Step() {
  if (!m_stmt) return false;
  const int rc = sqlite3_step(m_stmt);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE || IsObjectError(rc)) return false;
  Fail(m_db, rc, m_where);
}

bool PragmaRows::IsNull(int col) const { return sqlite3_column_type(m_stmt, col) == SQLITE_NULL; }

std::string_view PragmaRows::Text(int col) const {
  const unsigned char* p = sqlite3_column_text(m_stmt, col);
  return p ? std::string_view(reinterpret_cast<const char*>(p),
                              static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, col)))
           : std::string_view();
}

std::int64_t PragmaRows::Int(int col) const { return sqlite3_column_int64(m_stmt, col); }

std::string ModelNameFromPath(const std::string& path) {
  const std::filesystem::path p(path);
  const std::string stem = p.stem().string();
  return stem.empty() ? p.filename().string() : stem;
}

}  // namespace modelhost::sqlite

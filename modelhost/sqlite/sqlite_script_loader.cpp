// An SQL script as a model: run statement by statement into an in-memory database (no attached
// databases, no extensions), then read like a database file. The script's own text adds what a
// database does not keep: the comment written directly before each CREATE statement. A script
// runs under a time limit and a memory limit, and stops when the user cancels.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "modelhost/core/loaders.h"
#include "modelhost/core/model_file.h"
#include "modelhost/sqlite/sqlite_catalogue.h"
#include "modelhost/sqlite/sqlite_create_statement.h"

namespace modelhost {

namespace {

int CountLines(std::string_view text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// Records the comment block directly before a CREATE statement: the comments right above it, up
// to a blank line, leaving out a comment on the line where the previous statement ended.
void RecordComment(std::string_view chunk, bool afterStatement, std::vector<sqlite::SqlToken>& tokens,
                   sqlite::ScriptComments& comments) {
  // The head of a CREATE statement is at most a dozen tokens; a long INSERT is not read through.
  sqlite::TokenizeSql(chunk, tokens, 16);
  const sqlite::CreateHead head = sqlite::ReadCreateHead(chunk, tokens);
  if (head.kind == sqlite::CreateHead::None || head.firstToken == 0) return;
  std::size_t next = tokens[head.firstToken].begin;
  std::size_t keep = head.firstToken;
  while (keep > 0) {
    const sqlite::SqlToken& c = tokens[keep - 1];
    if (std::count(chunk.begin() + c.end, chunk.begin() + next, '\n') > 1) break;
    if (afterStatement && c.line == 1) break;
    next = c.begin;
    --keep;
  }
  std::vector<const sqlite::SqlToken*> block;
  for (std::size_t k = keep; k < head.firstToken; ++k) block.push_back(&tokens[k]);
  std::string text = sqlite::CommentText(chunk, block);
  if (!text.empty()) comments[sqlite::ScriptCommentKey(head.kind, head.name)] = std::move(text);
}

// The limits of one script's run: SQLite asks the progress handler every few thousand steps of
// its virtual machine, which stops the statement when the time is up or the user cancelled; the
// hard heap limit makes SQLite's allocations fail beyond the memory allowed. Both are lifted when
// the script has run (the heap limit is the process's: the one before is put back).
class ScriptLimits {
 public:
  enum Stop { kNone, kTime, kCancelled };

  ScriptLimits(sqlite3* db, const LoadOptions& options) : m_db(db), m_options(options) {
    if (options.scriptSeconds > 0)
      m_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.scriptSeconds);
    if (options.scriptSeconds > 0 || options.cancelled) sqlite3_progress_handler(db, 4096, &Progress, this);
    if (options.scriptMemory > 0) {
      m_previousHeapLimit = sqlite3_hard_heap_limit64(options.scriptMemory);
      m_bHeapLimited = true;
    }
  }
  ~ScriptLimits() { Lift(); }
  ScriptLimits(const ScriptLimits&) = delete;
  ScriptLimits& operator=(const ScriptLimits&) = delete;

  void Lift() {
    if (m_db) sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
    m_db = nullptr;
    if (m_bHeapLimited) sqlite3_hard_heap_limit64(m_previousHeapLimit);
    m_bHeapLimited = false;
  }
  // Between statements: the same checks as the progress handler's.
  Stop Check() {
    if (m_options.cancelled && m_options.cancelled())
      m_stop = kCancelled;
    else if (m_options.scriptSeconds > 0 && std::chrono::steady_clock::now() >= m_deadline)
      m_stop = kTime;
    return m_stop;
  }
  Stop Stopped() const { return m_stop; }

 private:
  static int Progress(void* data) { return static_cast<ScriptLimits*>(data)->Check() != kNone; }

  sqlite3* m_db;
  const LoadOptions& m_options;
  std::chrono::steady_clock::time_point m_deadline;
  Stop m_stop = kNone;
  sqlite3_int64 m_previousHeapLimit = 0;
  bool m_bHeapLimited = false;
};

}  // namespace

Model LoadSqlScriptText(std::string text, const std::string& path, const LoadOptions& options) {
  const std::size_t start = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;  // a UTF-8 byte order mark
  // SQLite reads the text up to its terminating zero (a length would make it copy the rest of the
  // script for every statement), so a zero byte inside would end it silently.
  if (const std::size_t zero = text.find('\0'); zero != std::string::npos)
    throw ModelError(path + ":" + std::to_string(1 + CountLines(std::string_view(text).substr(0, zero))) +
                     ": not an SQL script (it contains a zero byte)");

  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(":memory:", &raw,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  auto connection = std::make_unique<sqlite::Connection>(raw);
  if (rc != SQLITE_OK) throw ModelError(path + ": cannot open an in-memory database");
  sqlite3* db = connection->Db();
  sqlite::ConnectionGuard& guard = connection->Guard();
  ScriptLimits limits(db, options);

  sqlite::ScriptComments comments;
  std::vector<sqlite::SqlToken> tokens;
  const char* const begin = text.c_str();
  const char* const end = begin + text.size();
  const char* p = begin + start;
  int line = 1;  // the line p is on
  auto fail = [&](const char* at, int code) {
    const std::string where = path + ":" + std::to_string(line + CountLines(std::string_view(p, at - p)));
    switch (limits.Stopped()) {
      case ScriptLimits::kCancelled:
        throw LoadCancelled(where + ": loading the model was cancelled");
      case ScriptLimits::kTime:
        throw ModelError(where + ": stopped: the script ran longer than its time limit (" +
                         std::to_string(options.scriptSeconds) + " s)");
      case ScriptLimits::kNone:
        break;
    }
    if ((code & 0xff) == SQLITE_NOMEM && options.scriptMemory > 0)
      throw ModelError(where + ": stopped: the script needed more memory than its limit (" +
                       std::to_string(options.scriptMemory >> 20) + " MiB)");
    throw ModelError(where + ": " +
                     (guard.refused.empty() ? std::string(sqlite3_errmsg(db)) : guard.refused));
  };
  // The first token of the statement at p that is not a comment, for a message about it.
  auto first = [&](std::string_view rest) {
    sqlite::TokenizeSql(rest, tokens, 1);
    auto it = std::find_if(tokens.begin(), tokens.end(),
                           [](const sqlite::SqlToken& t) { return t.kind != sqlite::SqlToken::Comment; });
    return it == tokens.end() ? p : p + it->begin;
  };
  while (p < end) {
    if (limits.Check() != ScriptLimits::kNone) fail(p, SQLITE_INTERRUPT);
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    guard.refused.clear();
    int code = sqlite3_prepare_v2(db, p, -1, &stmt, &tail);
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owned(stmt, sqlite3_finalize);
    if (code != SQLITE_OK) {
      const int offset = sqlite3_error_offset(db);
      if (offset >= 0 && offset <= end - p) fail(p + offset, code);
      fail(first(std::string_view(p, end - p)), code);
    }
    if (!tail || tail <= p) break;
    const std::string_view chunk(p, tail - p);
    if (stmt) {
      RecordComment(chunk, p != begin + start, tokens, comments);
      while ((code = sqlite3_step(stmt)) == SQLITE_ROW) {
      }
      if (code != SQLITE_DONE) fail(first(chunk), code);
    }
    line += CountLines(chunk);
    p = tail;
  }
  // A script written by a dump tool enters virtual tables straight into the schema table; reloading
  // the schema makes them known.
  guard.refused.clear();
  if (sqlite3_exec(db, "PRAGMA writable_schema=RESET", nullptr, nullptr, nullptr) != SQLITE_OK)
    throw ModelError(path + ": " + sqlite3_errmsg(db));
  limits.Lift();
  text = {};  // what the model keeps is in the database now
  return sqlite::ReadSchema(std::move(connection), sqlite::ModelNameFromPath(path), path,
                            std::move(comments));
}

Model LoadSqlScript(const std::string& path, const LoadOptions& options) {
  return LoadSqlScriptText(ReadModelFile(path, options), path, options);
}

}  // namespace modelhost

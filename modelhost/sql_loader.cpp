// An SQL script as a model: run statement by statement into an in-memory database (no attached
// databases, no extensions), then read like a database file. The script's own text adds what a
// database does not keep: the comment written directly before each CREATE statement.
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "modelhost/loaders.h"
#include "modelhost/sqlite_schema.h"

namespace modelhost {

namespace {

int CountLines(std::string_view text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// Records the comment block directly before a CREATE statement: the comments right above it, up
// to a blank line, leaving out a comment on the line where the previous statement ended.
void RecordComment(std::string_view chunk, bool afterStatement, sqlite::ScriptComments& comments) {
  // The head of a CREATE statement is at most a dozen tokens; a long INSERT is not read through.
  std::vector<sqlite::SqlToken> tokens = sqlite::TokenizeSql(chunk, 16);
  sqlite::CreateHead head = sqlite::ReadCreateHead(chunk, tokens);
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

}  // namespace

Model LoadSqlScript(const std::string& path) {
  std::string text;
  {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ModelError(path + ": cannot be read");
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
  }
  std::size_t start = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;  // a UTF-8 byte order mark
  // SQLite reads the text up to its terminating zero (a length would make it copy the rest of the
  // script for every statement), so a zero byte inside would end it silently.
  if (std::size_t zero = text.find('\0'); zero != std::string::npos)
    throw ModelError(path + ":" + std::to_string(1 + CountLines(std::string_view(text).substr(0, zero))) +
                     ": not an SQL script (it contains a zero byte)");

  sqlite::ConnectionGuard guard;  // outlives the connection that points at it
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  std::unique_ptr<sqlite3, sqlite::CloseConnection> db(raw);
  if (rc != SQLITE_OK) throw ModelError(path + ": cannot open an in-memory database");
  sqlite::GuardConnection(db.get(), &guard);

  sqlite::ScriptComments comments;
  const char* const begin = text.c_str();
  const char* const end = begin + text.size();
  const char* p = begin + start;
  int line = 1;  // the line p is on
  auto fail = [&](const char* at) {
    std::string message = guard.refused.empty() ? std::string(sqlite3_errmsg(db.get())) : guard.refused;
    throw ModelError(path + ":" + std::to_string(line + CountLines(std::string_view(p, at - p))) + ": " +
                     message);
  };
  while (p < end) {
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    guard.refused.clear();
    rc = sqlite3_prepare_v2(db.get(), p, -1, &stmt, &tail);
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owned(stmt, sqlite3_finalize);
    if (rc != SQLITE_OK) {
      int offset = sqlite3_error_offset(db.get());
      if (offset >= 0 && offset <= end - p) fail(p + offset);
      std::vector<sqlite::SqlToken> tokens = sqlite::TokenizeSql(std::string_view(p, end - p), 1);
      auto first = std::find_if(tokens.begin(), tokens.end(), [](const sqlite::SqlToken& t) {
        return t.kind != sqlite::SqlToken::Comment;
      });
      fail(first == tokens.end() ? p : p + first->begin);
    }
    if (!tail || tail <= p) break;
    std::string_view chunk(p, tail - p);
    if (stmt) {
      RecordComment(chunk, p != begin + start, comments);
      while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      }
      if (rc != SQLITE_DONE) {
        std::vector<sqlite::SqlToken> tokens = sqlite::TokenizeSql(chunk, 1);
        auto first = std::find_if(tokens.begin(), tokens.end(), [](const sqlite::SqlToken& t) {
          return t.kind != sqlite::SqlToken::Comment;
        });
        fail(first == tokens.end() ? p : p + first->begin);
      }
    }
    line += CountLines(chunk);
    p = tail;
  }
  // A script written by a dump tool enters virtual tables straight into the schema table; reloading
  // the schema makes them known.
  guard.refused.clear();
  if (sqlite3_exec(db.get(), "PRAGMA writable_schema=RESET", nullptr, nullptr, nullptr) != SQLITE_OK)
    throw ModelError(path + ": " + sqlite3_errmsg(db.get()));
  return sqlite::ReadSchema(db.get(), sqlite::ModelNameFromPath(path), path, &comments);
}

}  // namespace modelhost

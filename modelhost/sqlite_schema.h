// Shared by the SQLite database and SQL script loaders: the fixed identifiers of the schema model
// (docs/sqlite-model.md), a small SQL tokenizer that keeps comments, and the reader that turns an
// open connection into a Model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "modelhost/model.h"

struct sqlite3;

namespace modelhost::sqlite {

// Identifiers are fixed so that a template written against one database runs on any other.
enum : std::int32_t {
  kCategorySchema = 1,

  kTypeTable = 10,
  kTypeView = 20,
  kTypeIndex = 30,
  kTypeTrigger = 40,

  // Table
  kTableName = 101,
  kTableComment = 102,
  kTableStorage = 103,  // group
  kTableType = 104,
  kTableWithoutRowid = 105,
  kTableStrict = 106,
  kTableModule = 107,
  kTableSql = 108,
  kTableColumns = 110,  // nested
  kColumnName = 111,
  kColumnPosition = 112,
  kColumnDeclaredType = 113,
  kColumnNotNull = 114,
  kColumnDefault = 115,
  kColumnPrimaryKey = 116,
  kColumnAutoIncrement = 117,
  kColumnCollation = 118,
  kColumnHidden = 119,
  kColumnComment = 120,
  kTableIndexes = 130,  // nested
  kTableIndexName = 131,
  kTableIndexUnique = 132,
  kTableIndexOrigin = 133,
  kTableIndexPartial = 134,
  kTableIndexColumns = 135,
  kTableIndexCondition = 136,
  kTableIndexSql = 137,
  kTableForeignKeys = 140,  // nested
  kForeignKeyId = 141,
  kForeignKeyFrom = 142,
  kForeignKeyTable = 143,
  kForeignKeyTo = 144,
  kForeignKeyOnUpdate = 145,
  kForeignKeyOnDelete = 146,
  kForeignKeyMatch = 147,
  kTableTriggers = 150,  // nested
  kTableTriggerName = 151,
  kTableTriggerTiming = 152,
  kTableTriggerEvent = 153,
  kTableTriggerSql = 154,

  // View
  kViewName = 201,
  kViewComment = 202,
  kViewSql = 203,
  kViewColumns = 210,  // nested
  kViewColumnName = 211,
  kViewColumnPosition = 212,
  kViewColumnDeclaredType = 213,
  kViewTriggers = 250,  // nested
  kViewTriggerName = 251,
  kViewTriggerTiming = 252,
  kViewTriggerEvent = 253,
  kViewTriggerSql = 254,

  // Index
  kIndexName = 301,
  kIndexTable = 302,
  kIndexUnique = 303,
  kIndexOrigin = 304,
  kIndexPartial = 305,
  kIndexColumns = 306,
  kIndexCondition = 307,
  kIndexSql = 308,
  kIndexComment = 309,

  // Trigger
  kTriggerName = 401,
  kTriggerTable = 402,
  kTriggerTiming = 403,
  kTriggerEvent = 404,
  kTriggerSql = 405,
  kTriggerComment = 406,
};

// Texts of boolean values (value type 3), spelled as the JSON model document spells them.
inline constexpr const char* kTrue = "true";
inline constexpr const char* kFalse = "false";

// One token of SQL text. Numbers and keywords are words; operators are single punctuation
// characters, which is all the comment and structure rules need.
struct SqlToken {
  enum Kind { Word, Quoted, String, Punct, Comment };
  Kind kind = Word;
  std::size_t begin = 0;  // byte offsets into the text
  std::size_t end = 0;
  int line = 1;     // line of the first byte, from 1
  int endLine = 1;  // line of the last byte
};

// Tokens of SQL text in order; comments included. Never fails: an unterminated string, quoted
// name or comment runs to the end of the text, as SQLite reads it. Stops after `limit` tokens
// that are not comments.
std::vector<SqlToken> TokenizeSql(std::string_view text, std::size_t limit = SIZE_MAX);

// A name as written (bare, "quoted", `quoted`, [quoted] or 'quoted') without its quotes.
std::string Unquote(std::string_view token);

// The text of one or more comments, without their markers and decoration lines, joined by line
// breaks. Empty when nothing but decoration remains.
std::string CommentText(std::string_view text, const std::vector<const SqlToken*>& comments);

// ASCII lower case: SQLite compares names without regard to ASCII case.
std::string FoldName(std::string_view name);

// What a CREATE statement creates, read from its first tokens.
struct CreateHead {
  enum Kind { None, Table, View, Index, Trigger } kind = None;
  std::string name;            // unquoted
  std::size_t firstToken = 0;  // index of CREATE among the tokens
  std::size_t afterName = 0;   // index of the token after the name
};
CreateHead ReadCreateHead(std::string_view text, const std::vector<SqlToken>& tokens);

// Key of an object in a ScriptComments map: the kind's letter and the folded name (triggers have
// a namespace of their own).
std::string ScriptCommentKey(CreateHead::Kind kind, std::string_view name);
// Comments written directly before CREATE statements in a script, by ScriptCommentKey.
using ScriptComments = std::unordered_map<std::string, std::string>;

// The model name for a file: its name without folders and extension.
std::string ModelNameFromPath(const std::string& path);

// Restricts a connection: no extension loading, no attached databases, none of the functions that
// reach outside SQL. `guard` (kept alive with the connection) records what was refused.
struct ConnectionGuard {
  std::string refused;
};
void GuardConnection(sqlite3* db, ConnectionGuard* guard);

struct CloseConnection {
  void operator()(sqlite3* db) const;
};

// Reads the main schema of an open connection into a Model named modelName. `where` names the
// source in error messages. Throws ModelError.
Model ReadSchema(sqlite3* db, const std::string& modelName, const std::string& where,
                 const ScriptComments* scriptComments);

}  // namespace modelhost::sqlite

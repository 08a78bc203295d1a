// What CREATE statements say beyond SQLite's catalogue: the comments written in them, a virtual
// table's module, a column's declared collation and AUTOINCREMENT, an index's expressions and
// condition, a trigger's timing and event (docs/sqlite-model.md, "Comments").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "modelhost/sqlite/sqlite_tokens.h"

namespace modelhost::sqlite {

// What a CREATE statement creates, read from its first tokens.
struct CreateHead {
  enum Kind { None, Table, View, Index, Trigger } kind = None;
  std::string name;            // unquoted
  std::size_t firstToken = 0;  // index of CREATE among the tokens
  std::size_t afterName = 0;   // index of the token after the name
};
CreateHead ReadCreateHead(std::string_view text, const std::vector<SqlToken>& tokens);

// A CREATE TABLE statement's comment and module, and what it says of each column, in the order
// of the statement. Texts are views into the statement or into the reader's buffer: valid until
// the reader reads the next statement.
struct TableText {
  struct Column {
    std::string_view nameToken;       // as written, perhaps quoted (compare with SameName)
    std::string_view comment;         // empty when there is none
    std::string_view collationToken;  // after COLLATE, as written; empty when none
    bool autoIncrement = false;
  };
  std::string_view comment;
  std::string module;
  std::vector<Column> columns;
};

// A CREATE INDEX statement's comment, its indexed columns and expressions as written, and the
// condition after WHERE. Valid until the reader reads the next statement.
struct IndexText {
  std::string comment;
  std::vector<std::string_view> items;
  std::string_view condition;
};

// A CREATE TRIGGER statement's comment, timing (BEFORE, AFTER, INSTEAD OF) and event (INSERT,
// DELETE, UPDATE, UPDATE OF a, b).
struct TriggerText {
  std::string comment;
  std::string timing;
  std::string event;
};

// Reads statements one after another, reusing its buffers: a schema of thousands of tables is
// read without an allocation per column. A statement of another kind gives an empty result.
class CreateStatementReader {
 public:
  const TableText& Table(std::string_view sql);
  // A view's comment: everything before the first word of its query.
  std::string ViewComment(std::string_view sql);
  const IndexText& Index(std::string_view sql);
  TriggerText Trigger(std::string_view sql);

 private:
  struct Item {
    std::uint32_t first = 0, last = 0;                 // token indices of its first and last token
    std::uint32_t commentsBegin = 0, commentsEnd = 0;  // its comments in m_itemComments
  };
  void ReadList(std::string_view text, std::size_t open, std::size_t* closeOut);
  std::string_view ItemComment(std::string_view text, const Item& item);
  // The column of that name defined before (for a table constraint), else a new entry.
  TableText::Column& ColumnNamed(std::string_view nameToken);

  std::vector<SqlToken> m_tokens;
  std::vector<Item> m_items;
  std::vector<const SqlToken*> m_itemComments;
  std::vector<std::uint32_t> m_commentOwner;   // scratch of ReadList
  std::vector<std::uint32_t> m_commentTokens;  // scratch of ReadList
  std::vector<std::size_t> m_commented;        // scratch of Table
  std::vector<const SqlToken*> m_head;         // scratch for statement-level comments
  std::vector<std::string> m_columnComments;   // one buffer per column, kept between statements
  std::string m_tableComment;
  TableText m_table;
  IndexText m_index;
};

}  // namespace modelhost::sqlite

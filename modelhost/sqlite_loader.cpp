// The schema model of a SQLite database (docs/sqlite-model.md): tables with their columns,
// indexes, foreign keys and triggers; views; indexes; triggers; and the comments written in the
// CREATE statements.
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "modelhost/loaders.h"
#include "modelhost/sqlite_schema.h"

namespace modelhost {
namespace sqlite {

namespace {

// ASCII whitespace as SQL knows it.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Any byte of 0x80 and above counts as a word byte, so names written with multi-byte UTF-8
// characters stay one word.
bool IsWordChar(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '$' ||
         u >= 0x80;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Only `a` is folded to upper case; `keyword` must already be upper case.
bool EqualsWord(std::string_view a, std::string_view keyword) {
  if (a.size() != keyword.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != keyword[i]) return false;
  }
  return true;
}

// A line of a comment that is only decoration: rules of dashes, equals signs, stars.
bool IsDecoration(std::string_view line) {
  if (line.empty()) return false;
  // c != '\0' keeps strchr from matching the terminating NUL of its set.
  return std::all_of(line.begin(), line.end(),
                     [](char c) { return c != '\0' && std::strchr("-=*#~_+/", c) != nullptr; });
}

}  // namespace

// Tokens in text order, comments included, with byte offsets and first and last lines.
// Unterminated strings, quoted names and comments run to the end of the text. Reading stops after
// `limit` non-comment tokens.
std::vector<SqlToken> TokenizeSql(std::string_view s, std::size_t limit) {
  std::vector<SqlToken> tokens;
  const std::size_t n = s.size();
  // Index of the closing quote q of a quoted token opened at `open`; a doubled quote is part of it.
  auto closing = [&](std::size_t open, char q) {
    std::size_t j = open + 1;
    for (;;) {
      std::size_t k = s.find(q, j);
      if (k == std::string_view::npos) return n;
      if (k + 1 < n && s[k + 1] == q) {
        j = k + 2;
        continue;
      }
      return k + 1;
    }
  };
  int line = 1;
  std::size_t i = 0;
  std::size_t significant = 0;
  while (i < n && significant < limit) {
    char c = s[i];
    if (IsSpace(c)) {
      if (c == '\n') ++line;
      ++i;
      continue;
    }
    SqlToken t;
    t.begin = i;
    t.line = line;
    std::size_t j;
    if (c == '-' && i + 1 < n && s[i + 1] == '-') {
      j = s.find('\n', i);
      if (j == std::string_view::npos) j = n;
      t.kind = SqlToken::Comment;
    } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      j = s.find("*/", i + 2);
      j = j == std::string_view::npos ? n : j + 2;
      t.kind = SqlToken::Comment;
    } else if (c == '\'') {
      j = closing(i, c);
      t.kind = SqlToken::String;
    } else if (c == '"' || c == '`') {
      j = closing(i, c);
      t.kind = SqlToken::Quoted;
    } else if (c == '[') {
      j = s.find(']', i + 1);
      j = j == std::string_view::npos ? n : j + 1;
      t.kind = SqlToken::Quoted;
    } else if (IsWordChar(c)) {
      j = i + 1;
      while (j < n && IsWordChar(s[j])) ++j;
      t.kind = SqlToken::Word;
    } else {
      j = i + 1;
      t.kind = SqlToken::Punct;
    }
    // Newlines before the token's last byte move `line`, so endLine is the line of that byte.
    for (std::size_t k = i; k + 1 < j; ++k)
      if (s[k] == '\n') ++line;
    t.end = j;
    t.endLine = line;
    // Only a token cut off at the end of the text can end in '\n'; that newline starts the next
    // line.
    if (s[j - 1] == '\n') ++line;
    tokens.push_back(t);
    if (t.kind != SqlToken::Comment) ++significant;
    i = j;
  }
  return tokens;
}

// Bare text comes back as written. Doubled quotes inside quotes collapse, so `a``b` gives a`b. A
// bracketed name is returned without its brackets and with no escapes.
std::string Unquote(std::string_view token) {
  if (token.empty()) return {};
  char open = token.front();
  char close = open == '[' ? ']' : open;
  if (open != '"' && open != '`' && open != '\'' && open != '[') return std::string(token);
  std::string_view body = token.substr(1);
  if (!body.empty() && body.back() == close) body.remove_suffix(1);
  if (open == '[') return std::string(body);
  std::string out;
  out.reserve(body.size());
  for (std::size_t i = 0; i < body.size(); ++i) {
    out += body[i];
    if (body[i] == close && i + 1 < body.size() && body[i + 1] == close) ++i;
  }
  return out;
}

// ASCII lower case only; other bytes are kept, so two names that differ only in non-ASCII case
// stay different keys.
std::string FoldName(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Each comment's non-decoration lines are collected first, and blank lines are trimmed from that
// comment's start and end only. Blank lines inside a comment survive as paragraph breaks, and all
// lines are then joined in one pass.
std::string CommentText(std::string_view text, const std::vector<const SqlToken*>& comments) {
  std::vector<std::string_view> lines;
  for (const SqlToken* t : comments) {
    std::string_view raw = text.substr(t->begin, t->end - t->begin);
    bool block = raw.starts_with("/*");
    std::string_view body = raw.substr(2);
    if (block && body.ends_with("*/")) body.remove_suffix(2);
    std::vector<std::string_view> own;
    while (true) {
      std::size_t nl = body.find('\n');
      std::string_view line = Trim(body.substr(0, nl));
      // A block comment's continuation lines often begin with a star.
      if (block)
        while (!line.empty() && line.front() == '*') line = Trim(line.substr(1));
      if (!IsDecoration(line)) own.push_back(line);
      if (nl == std::string_view::npos) break;
      body = body.substr(nl + 1);
    }
    while (!own.empty() && own.front().empty()) own.erase(own.begin());
    while (!own.empty() && own.back().empty()) own.pop_back();
    lines.insert(lines.end(), own.begin(), own.end());
  }
  std::string out;
  bool blank = false;
  // A run of blank lines gives a single "\n\n" before the next text line; the out.empty() test
  // keeps a leading blank from writing a break before the first line.
  for (std::string_view line : lines) {
    if (line.empty()) {
      blank = true;
      continue;
    }
    if (!out.empty()) out += blank ? "\n\n" : "\n";
    out += line;
    blank = false;
  }
  return out;
}

namespace {

// Walks the tokens of one statement, stepping over comments.
class Cursor {
 public:
  Cursor(std::string_view text, const std::vector<SqlToken>& tokens, std::size_t at = 0)
      : m_text(text), m_tokens(tokens), m_at(at) {
    Skip();
  }
  bool AtEnd() const { return m_at >= m_tokens.size(); }
  std::size_t Index() const { return m_at; }
  const SqlToken& Token() const { return m_tokens[m_at]; }
  std::string_view Text() const {
    // An empty view at the end lets Is, IsName and Unquote be called without a separate end check.
    return AtEnd() ? std::string_view() : m_text.substr(Token().begin, Token().end - Token().begin);
  }
  bool Is(std::string_view keyword) const {
    return !AtEnd() && Token().kind == SqlToken::Word && EqualsWord(Text(), keyword);
  }
  bool IsPunct(char c) const {
    return !AtEnd() && Token().kind == SqlToken::Punct && m_text[Token().begin] == c;
  }
  // String tokens also count as names, because SQLite accepts a name written in single quotes.
  bool IsName() const {
    return !AtEnd() && (Token().kind == SqlToken::Word || Token().kind == SqlToken::Quoted ||
                        Token().kind == SqlToken::String);
  }
  void Next() {
    if (!AtEnd()) ++m_at;
    Skip();
  }
  bool Accept(std::string_view keyword) {
    if (!Is(keyword)) return false;
    Next();
    return true;
  }
  // Moves to the next top-level token for which `stop` holds (nested parentheses skipped);
  // returns false at the end of the statement.
  template <class Stop>
  bool SeekTopLevel(Stop stop) {
    int depth = 0;
    for (; !AtEnd(); Next()) {
      // stop is tested before the depth is updated, so a '(' at depth 0 can itself be the stopping
      // token; the cursor is left on the token found.
      if (depth == 0 && stop(*this)) return true;
      if (IsPunct('(')) ++depth;
      // An unmatched ')' never drives depth below 0.
      if (IsPunct(')') && depth > 0) --depth;
    }
    return false;
  }

 private:
  void Skip() {
    while (m_at < m_tokens.size() && m_tokens[m_at].kind == SqlToken::Comment) ++m_at;
  }
  std::string_view m_text;
  const std::vector<SqlToken>& m_tokens;
  std::size_t m_at;
};

// Newlines in the byte range [from, to).
std::size_t CountNewlines(std::string_view text, std::size_t from, std::size_t to) {
  return static_cast<std::size_t>(std::count(text.begin() + from, text.begin() + to, '\n'));
}

// Comments before token `body`, and those after it on its own line before the next token (or,
// with anyLine, on any line before the next token).
std::vector<const SqlToken*> HeadComments(const std::vector<SqlToken>& tokens, std::size_t body,
                                          bool anyLine) {
  // With body at or past the end, every comment of the statement is returned.
  std::vector<const SqlToken*> out;
  for (std::size_t k = 0; k < body && k < tokens.size(); ++k)
    if (tokens[k].kind == SqlToken::Comment) out.push_back(&tokens[k]);
  if (body >= tokens.size()) return out;
  // Only the comments directly after body count; the scan stops at the first token that is not a
  // comment.
  for (std::size_t k = body + 1; k < tokens.size() && tokens[k].kind == SqlToken::Comment; ++k)
    if (anyLine || tokens[k].line == tokens[body].endLine) out.push_back(&tokens[k]);
  return out;
}

// One comma-separated item of a parenthesised list (column definitions, module arguments,
// indexed columns), with the comments that belong to it.
struct ListItem {
  // Both indices point at non-comment tokens; comments are recorded apart and never extend an
  // item.
  std::size_t first = 0;  // token indices of its first and last token
  std::size_t last = 0;
  std::vector<const SqlToken*> comments;
};

// The items of the list opened by the '(' at token `open`. Comments inside an item, on the line
// where it ends (before or after its comma) and on the lines directly before it (no blank line
// between) belong to it; those before the first item on the line of the '(' belong to none.
std::vector<ListItem> ReadList(std::string_view text, const std::vector<SqlToken>& tokens, std::size_t open,
                               std::size_t* closeOut = nullptr) {
  std::vector<ListItem> items;
  std::vector<std::size_t> comments;
  int depth = 1;
  bool inItem = false;
  std::size_t close = tokens.size();
  for (std::size_t k = open + 1; k < tokens.size(); ++k) {
    const SqlToken& t = tokens[k];
    if (t.kind == SqlToken::Comment) {
      comments.push_back(k);
      continue;
    }
    if (t.kind == SqlToken::Punct) {
      char c = text[t.begin];
      if (c == '(') ++depth;
      if (c == ')' && --depth == 0) {
        close = k;
        break;
      }
      if (c == ',' && depth == 1) {
        inItem = false;
        continue;
      }
    }
    // A token after a comma, or the first token, opens an item; inner parentheses and their commas
    // stay inside the current item.
    if (!inItem) {
      items.push_back({k, k, {}});
      inItem = true;
    }
    items.back().last = k;
  }
  if (closeOut) *closeOut = close;

  // Leading candidates per item, checked for adjacency once all are known.
  std::vector<std::vector<const SqlToken*>> leading(items.size());
  // Comment indices arrive in increasing order, so `item` only moves forward and each comment is
  // placed in one pass.
  std::size_t item = 0;  // the first item that does not end before the comment
  for (std::size_t k : comments) {
    const SqlToken* c = &tokens[k];
    while (item < items.size() && items[item].last < k) ++item;
    if (item < items.size() && items[item].first < k) {
      items[item].comments.push_back(c);  // inside the item
    } else if (item > 0 && c->line == tokens[items[item - 1].last].endLine) {
      items[item - 1].comments.push_back(c);  // on the line where the previous item ends
    } else if (item < items.size() && !(item == 0 && c->line == tokens[open].endLine)) {
      leading[item].push_back(c);
    }
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::size_t next = tokens[items[i].first].begin;
    std::size_t keep = leading[i].size();
    // Walks the leading candidates back from the item, keeping each one that is at most one
    // newline away from what follows it. With "-- a", a blank line, "-- b" and then "id INT", only
    // "-- b" is kept. Candidates that are not kept belong to no item.
    while (keep > 0 && CountNewlines(text, leading[i][keep - 1]->end, next) <= 1) {
      next = leading[i][keep - 1]->begin;
      --keep;
    }
    std::vector<const SqlToken*> merged(leading[i].begin() + static_cast<std::ptrdiff_t>(keep),
                                        leading[i].end());
    // Leading comments come first, then those inside the item or on its last line, which is
    // reading order.
    merged.insert(merged.end(), items[i].comments.begin(), items[i].comments.end());
    items[i].comments = std::move(merged);
  }
  return items;
}

// The raw text from the item's first to last token, so comments inside the item are included.
std::string ItemText(std::string_view text, const std::vector<SqlToken>& tokens, const ListItem& item) {
  return std::string(text.substr(tokens[item.first].begin, tokens[item.last].end - tokens[item.first].begin));
}

}  // namespace

// kind stays None unless the statement reads CREATE [TEMP|TEMPORARY] [UNIQUE] [VIRTUAL] TABLE,
// VIEW, INDEX or TRIGGER [IF NOT EXISTS] followed by a name. For schema.name only the part after
// the dot is kept. afterName is the index of the token after the name.
CreateHead ReadCreateHead(std::string_view text, const std::vector<SqlToken>& tokens) {
  CreateHead head;
  Cursor cur(text, tokens);
  // The cursor has already skipped leading comments, so firstToken is the index of CREATE itself.
  if (!cur.Is("CREATE")) return head;
  head.firstToken = cur.Index();
  cur.Next();
  if (!cur.Accept("TEMP")) cur.Accept("TEMPORARY");
  cur.Accept("UNIQUE");
  cur.Accept("VIRTUAL");
  CreateHead::Kind kind = CreateHead::None;
  if (cur.Is("TABLE")) kind = CreateHead::Table;
  if (cur.Is("VIEW")) kind = CreateHead::View;
  if (cur.Is("INDEX")) kind = CreateHead::Index;
  if (cur.Is("TRIGGER")) kind = CreateHead::Trigger;
  if (kind == CreateHead::None) return head;
  cur.Next();
  if (cur.Is("IF")) {
    cur.Next();
    cur.Accept("NOT");
    cur.Accept("EXISTS");
  }
  // A missing name leaves kind None even though the keyword was recognised.
  if (!cur.IsName()) return head;
  std::string name = Unquote(cur.Text());
  cur.Next();
  if (cur.IsPunct('.')) {
    cur.Next();
    if (!cur.IsName()) return head;
    name = Unquote(cur.Text());
  }
  head.kind = kind;
  head.name = std::move(name);
  head.afterName = cur.Index();
  return head;
}

// Triggers get the prefix 'r' and every other kind gets 'o', so a trigger and a table of the same
// name have different keys, while tables, views and indexes share one key space. For a trigger
// named Audit the key is "raudit".
std::string ScriptCommentKey(CreateHead::Kind kind, std::string_view name) {
  return std::string(1, kind == CreateHead::Trigger ? 'r' : 'o') + FoldName(name);
}

namespace {

// ---------------------------------------------------------------------------------------------
// What the CREATE statements say beyond SQLite's catalogue: comments, a virtual table's module,
// an index's expressions and condition, a trigger's timing and event.

struct ColumnText {
  std::string comment;
  std::string collation;  // as declared with COLLATE
  bool autoIncrement = false;
};

struct TableText {
  std::string comment;
  std::string module;
  std::unordered_map<std::string, ColumnText> columns;  // by folded name
};

TableText ReadTableText(std::string_view sql) {
  TableText out;
  std::vector<SqlToken> tokens = TokenizeSql(sql);
  CreateHead head = ReadCreateHead(sql, tokens);
  if (head.kind != CreateHead::Table) return out;
  Cursor cur(sql, tokens, head.afterName);
  bool isVirtual = false;
  // The column list: the first top-level '(' unless AS (a table made from a query) or USING
  // (a virtual table, whose module arguments take the place of the column list) comes first.
  cur.SeekTopLevel([&](const Cursor& c) { return c.IsPunct('(') || c.Is("AS") || c.Is("USING"); });
  // For USING, the module name is taken and the cursor moves on to the argument list, whose items
  // are then read like columns.
  if (cur.Is("USING")) {
    isVirtual = true;
    cur.Next();
    if (cur.IsName()) out.module = Unquote(cur.Text());
    cur.Next();
  }
  if (!cur.IsPunct('(')) {
    // There is no column list here, as in CREATE TABLE t AS SELECT or a virtual table without
    // arguments. The comments before the stopping token, and those after it on its line, become
    // the table comment.
    out.comment = CommentText(sql, HeadComments(tokens, cur.AtEnd() ? tokens.size() : cur.Index(), false));
    return out;
  }
  std::size_t open = cur.Index();
  // Comments on the lines between the parenthesis and the first column belong to the column.
  out.comment = CommentText(sql, HeadComments(tokens, open, false));
  for (const ListItem& item : ReadList(sql, tokens, open)) {
    const SqlToken& first = tokens[item.first];
    // An item that starts with punctuation names no column and is skipped.
    if (first.kind == SqlToken::Punct) continue;
    std::string_view word = sql.substr(first.begin, first.end - first.begin);
    // The item's tokens after the first, with their parenthesis depth; comments left out.
    std::vector<std::pair<std::size_t, int>> rest;
    int depth = 0;
    for (std::size_t k = item.first + 1; k <= item.last; ++k) {
      const SqlToken& t = tokens[k];
      if (t.kind == SqlToken::Comment) continue;
      if (t.kind == SqlToken::Punct && sql[t.begin] == ')') --depth;
      rest.emplace_back(k, depth);
      if (t.kind == SqlToken::Punct && sql[t.begin] == '(') ++depth;
    }
    auto is = [&](std::size_t i, std::string_view keyword) {
      const SqlToken& t = tokens[rest[i].first];
      return t.kind == SqlToken::Word && EqualsWord(sql.substr(t.begin, t.end - t.begin), keyword);
    };
    auto name = [&](std::size_t i) {
      const SqlToken& t = tokens[rest[i].first];
      return Unquote(sql.substr(t.begin, t.end - t.begin));
    };
    if (isVirtual) {
      // For a virtual table, only comments are read, keyed by the first word of each module
      // argument.
      if (!item.comments.empty())
        out.columns[FoldName(Unquote(word))].comment = CommentText(sql, item.comments);
      continue;
    }
    if (first.kind == SqlToken::Word &&
        (EqualsWord(word, "CONSTRAINT") || EqualsWord(word, "PRIMARY") || EqualsWord(word, "UNIQUE") ||
         EqualsWord(word, "CHECK") || EqualsWord(word, "FOREIGN"))) {
      // PRIMARY KEY (id AUTOINCREMENT) is the one table constraint that says something of a column.
      bool primary = EqualsWord(word, "PRIMARY");
      std::size_t keyColumn = rest.size();
      bool autoIncrement = false;
      // For "CONSTRAINT pk PRIMARY KEY (id AUTOINCREMENT)", PRIMARY at depth 0 sets primary, id is
      // the first token at depth 1 and becomes keyColumn, and AUTOINCREMENT marks column id.
      // Constraints without PRIMARY mark no column.
      for (std::size_t i = 0; i < rest.size(); ++i) {
        if (is(i, "PRIMARY") && rest[i].second == 0) primary = true;
        if (primary && keyColumn == rest.size() && rest[i].second == 1) keyColumn = i;
        if (primary && is(i, "AUTOINCREMENT")) autoIncrement = true;
      }
      if (autoIncrement && keyColumn < rest.size())
        out.columns[FoldName(name(keyColumn))].autoIncrement = true;
      continue;
    }
    ColumnText& column = out.columns[FoldName(Unquote(word))];
    for (std::size_t i = 0; i < rest.size(); ++i) {
      // Only depth-0 tokens count, so a COLLATE inside CHECK (...) or DEFAULT (...) is not taken
      // as the column's collation.
      if (rest[i].second != 0) continue;
      if (is(i, "COLLATE") && i + 1 < rest.size()) column.collation = name(i + 1);
      if (is(i, "AUTOINCREMENT")) column.autoIncrement = true;
    }
    if (!item.comments.empty()) column.comment = CommentText(sql, item.comments);
  }
  return out;
}

// The comment of a view: everything before the first token of its query.
std::string ReadViewComment(std::string_view sql) {
  std::vector<SqlToken> tokens = TokenizeSql(sql);
  CreateHead head = ReadCreateHead(sql, tokens);
  if (head.kind != CreateHead::View) return {};
  Cursor cur(sql, tokens, head.afterName);
  cur.SeekTopLevel([](const Cursor& c) { return c.Is("AS"); });
  return CommentText(sql, HeadComments(tokens, cur.AtEnd() ? tokens.size() : cur.Index(), true));
}

struct IndexText {
  std::string comment;
  std::vector<std::string> items;  // the indexed columns and expressions as written
  std::string condition;           // after WHERE
};

IndexText ReadIndexText(std::string_view sql) {
  IndexText out;
  std::vector<SqlToken> tokens = TokenizeSql(sql);
  CreateHead head = ReadCreateHead(sql, tokens);
  if (head.kind != CreateHead::Index) return out;
  Cursor cur(sql, tokens, head.afterName);
  // An index without a '(' yields an empty result.
  if (!cur.SeekTopLevel([](const Cursor& c) { return c.IsPunct('('); })) return out;
  std::size_t open = cur.Index();
  std::vector<const SqlToken*> comments = HeadComments(tokens, open, false);
  std::size_t close = tokens.size();
  for (const ListItem& item : ReadList(sql, tokens, open, &close))
    out.items.push_back(ItemText(sql, tokens, item));
  out.comment = CommentText(sql, comments);
  Cursor rest(sql, tokens, close);
  // The cursor starts on the closing ')' and steps past it; an unclosed list puts it at the end.
  if (!rest.AtEnd()) rest.Next();
  if (rest.Accept("WHERE") && !rest.AtEnd()) {
    std::size_t last = rest.Index();
    // The condition runs to the last non-comment token, so trailing comments are left out while
    // comments inside it stay.
    for (std::size_t k = rest.Index(); k < tokens.size(); ++k)
      if (tokens[k].kind != SqlToken::Comment) last = k;
    out.condition = std::string(sql.substr(rest.Token().begin, tokens[last].end - rest.Token().begin));
  }
  return out;
}

struct TriggerText {
  std::string comment;
  std::string timing;  // BEFORE, AFTER, INSTEAD OF
  std::string event;   // INSERT, DELETE, UPDATE, UPDATE OF a, b
};

// Reads timing, event and comment from a CREATE TRIGGER statement; other statements give empty
// fields.
TriggerText ReadTriggerText(std::string_view sql) {
  TriggerText out;
  std::vector<SqlToken> tokens = TokenizeSql(sql);
  CreateHead head = ReadCreateHead(sql, tokens);
  if (head.kind != CreateHead::Trigger) return out;
  Cursor cur(sql, tokens, head.afterName);
  // Stops at the first top-level timing or event keyword after the trigger's name.
  cur.SeekTopLevel([](const Cursor& c) {
    return c.Is("BEFORE") || c.Is("AFTER") || c.Is("INSTEAD") || c.Is("INSERT") || c.Is("DELETE") ||
           c.Is("UPDATE");
  });
  out.timing = "BEFORE";  // SQLite's default when no timing is written
  if (cur.Accept("BEFORE"))
    out.timing = "BEFORE";
  else if (cur.Accept("AFTER"))
    out.timing = "AFTER";
  else if (cur.Accept("INSTEAD")) {
    cur.Accept("OF");
    out.timing = "INSTEAD OF";
  }
  // INSERT and DELETE are only looked at, not consumed, since nothing after them is read here.
  if (cur.Is("INSERT") || cur.Is("DELETE")) {
    out.event = cur.Is("INSERT") ? "INSERT" : "DELETE";
  } else if (cur.Accept("UPDATE")) {
    out.event = "UPDATE";
    if (cur.Accept("OF")) {
      out.event += " OF ";
      // Collects the column names of UPDATE OF up to ON. "UPDATE OF a, b ON t" gives "UPDATE OF a,
      // b".
      while (cur.IsName() && !cur.Is("ON")) {
        out.event += Unquote(cur.Text());
        cur.Next();
        if (!cur.IsPunct(',')) break;
        out.event += ", ";
        cur.Next();
      }
    }
  }
  // Comments up to BEGIN, including any in the WHEN clause, and those after BEGIN on its line form
  // the trigger comment; comments inside the body are left out.
  cur.SeekTopLevel([](const Cursor& c) { return c.Is("BEGIN"); });
  out.comment = CommentText(sql, HeadComments(tokens, cur.AtEnd() ? tokens.size() : cur.Index(), false));
  return out;
}

// ---------------------------------------------------------------------------------------------
// The catalogue, through SQLite's pragma functions with bound names.

class Statement {
 public:
  // A failed prepare leaves m_stmt null, which Ok reports. SQLITE_PREPARE_PERSISTENT suits a
  // statement that is rebound for every object.
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr) != SQLITE_OK)
      m_stmt = nullptr;
  }
  // sqlite3_finalize accepts a null statement, so a failed prepare needs no special case here.
  ~Statement() { sqlite3_finalize(m_stmt); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool Ok() const { return m_stmt != nullptr; }
  // The reset comes before the bind, so the statement can be rebound after the previous object's
  // run. SQLITE_TRANSIENT makes SQLite copy the text, so `name` may be a temporary.
  void Bind(std::string_view name) {
    sqlite3_reset(m_stmt);
    sqlite3_bind_text(m_stmt, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
  }
  // SQLITE_ROW, SQLITE_DONE, or the error code.
  int Step() { return sqlite3_step(m_stmt); }
  void Reset() { sqlite3_reset(m_stmt); }
  bool IsNull(int col) const { return sqlite3_column_type(m_stmt, col) == SQLITE_NULL; }
  // The length comes from sqlite3_column_bytes rather than a NUL search, so text with embedded
  // NULs is kept whole. A NULL column gives an empty string.
  std::string Text(int col) const {
    const unsigned char* p = sqlite3_column_text(m_stmt, col);
    return p ? std::string(reinterpret_cast<const char*>(p),
                           static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, col)))
             : std::string();
  }
  Value TextValue(int col) const { return IsNull(col) ? Value::Null() : Value::Text(Text(col)); }
  // 64-bit integer of the column; NULL reads as 0.
  long long Int(int col) const { return sqlite3_column_int64(m_stmt, col); }

 private:
  sqlite3_stmt* m_stmt = nullptr;
};

// rc & 0xff turns an extended result code into its primary code, so every variant of NOTADB or
// CORRUPT gets the matching message.
[[noreturn]] void Fail(sqlite3* db, int rc, const std::string& where) {
  int primary = rc & 0xff;
  if (primary == SQLITE_NOTADB) throw ModelError(where + ": not a SQLite database");
  std::string message = sqlite3_errmsg(db);
  if (primary == SQLITE_CORRUPT) throw ModelError(where + ": the database is damaged (" + message + ")");
  throw ModelError(where + ": " + message);
}

// An error of one object (an unknown virtual table module, a view over a missing table) leaves
// that object with what was read so far; any other error ends the load.
bool StepRow(Statement& stmt, sqlite3* db, const std::string& where) {
  // The caller resets the statement after the loop, whether it ended with DONE or ERROR.
  int rc = stmt.Step();
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE || rc == SQLITE_ERROR) return false;
  Fail(db, rc, where);
}

// Booleans are stored as the text constants kTrue and kFalse.
Value Bool(bool b) { return Value::Text(b ? kTrue : kFalse); }
// Integers are stored as decimal text.
Value Int(long long n) { return Value::Text(std::to_string(n)); }
// Empty text becomes null, and Set then stores nothing.
Value TextOrNull(std::string s) { return s.empty() ? Value::Null() : Value::Text(std::move(s)); }

// Null values are not stored, so a property missing from an object reads as null. A second Set for
// the same id replaces the first value.
void Set(Object& o, std::int32_t id, Value v) {
  if (!v.null) o.values.insert_or_assign(id, std::move(v));
}

// The script's comment comes first, then the one written in the SQL, separated by one line break;
// either may be empty.
std::string JoinComments(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a + "\n" + b;
}

Property Leaf(const char* name, std::int32_t id, int valueType) {
  Property p;
  p.name = name;
  p.id = id;
  p.kind = Property::Leaf;
  p.valueType = valueType;
  return p;
}

// A Nested node's value type is kValueNested and any other node's is kValueText.
Property Node(const char* name, std::int32_t id, Property::Kind kind, std::vector<Property> children) {
  Property p;
  p.name = name;
  p.id = id;
  p.kind = kind;
  p.valueType = kind == Property::Nested ? kValueNested : kValueText;
  p.children = std::move(children);
  return p;
}

// The type's root is a Nested node with the type's own name and id, holding the top-level
// properties.
ObjectType MakeType(const char* name, std::int32_t id, std::vector<Property> properties) {
  ObjectType t;
  t.name = name;
  t.id = id;
  t.root = Node(name, id, Property::Nested, std::move(properties));
  return t;
}

// The leaf ids are base + 1 to base + 4, in the order Name, Timing, Event, SQL; AttachTriggers
// writes values by these same offsets.
std::vector<Property> TriggerLeaves(std::int32_t base) {
  return {Leaf("Name", base + 1, kValueText), Leaf("Timing", base + 2, kValueText),
          Leaf("Event", base + 3, kValueText), Leaf("SQL", base + 4, kValueText)};
}

// Read relies on positions 0 to 3 of model.types being Table, View, Index and Trigger, in the
// order pushed here.
Model SkeletonModel(const std::string& name) {
  Model model;
  model.name = name;
  model.categories.push_back({"Schema", kCategorySchema, {kTypeTable, kTypeView, kTypeIndex, kTypeTrigger}});
  model.types.push_back(MakeType(
      "Table", kTypeTable,
      {Leaf("Name", kTableName, kValueText), Leaf("Comment", kTableComment, kValueText),
       Node("Storage", kTableStorage, Property::Group,
            {Leaf("Type", kTableType, kValueText), Leaf("Without Rowid", kTableWithoutRowid, kValueBoolean),
             Leaf("Strict", kTableStrict, kValueBoolean), Leaf("Module", kTableModule, kValueText)}),
       Leaf("SQL", kTableSql, kValueText),
       Node("Columns", kTableColumns, Property::Nested,
            {Leaf("Name", kColumnName, kValueText), Leaf("Position", kColumnPosition, kValueInteger),
             Leaf("Declared Type", kColumnDeclaredType, kValueText),
             Leaf("Not Null", kColumnNotNull, kValueBoolean), Leaf("Default", kColumnDefault, kValueText),
             Leaf("Primary Key Position", kColumnPrimaryKey, kValueInteger),
             Leaf("Auto Increment", kColumnAutoIncrement, kValueBoolean),
             Leaf("Collation", kColumnCollation, kValueText),
             Leaf("Hidden/Generated", kColumnHidden, kValueText),
             Leaf("Comment", kColumnComment, kValueText)}),
       Node(
           "Indexes", kTableIndexes, Property::Nested,
           {Leaf("Name", kTableIndexName, kValueText), Leaf("Unique", kTableIndexUnique, kValueBoolean),
            Leaf("Origin", kTableIndexOrigin, kValueText), Leaf("Partial", kTableIndexPartial, kValueBoolean),
            Leaf("Columns", kTableIndexColumns, kValueText),
            Leaf("Condition", kTableIndexCondition, kValueText), Leaf("SQL", kTableIndexSql, kValueText)}),
       Node(
           "Foreign Keys", kTableForeignKeys, Property::Nested,
           {Leaf("Id", kForeignKeyId, kValueInteger), Leaf("From Columns", kForeignKeyFrom, kValueText),
            Leaf("Referenced Table", kForeignKeyTable, kValueText),
            Leaf("Referenced Columns", kForeignKeyTo, kValueText),
            Leaf("On Update", kForeignKeyOnUpdate, kValueText),
            Leaf("On Delete", kForeignKeyOnDelete, kValueText), Leaf("Match", kForeignKeyMatch, kValueText)}),
       Node("Triggers", kTableTriggers, Property::Nested, TriggerLeaves(kTableTriggers))}));
  model.types.push_back(MakeType(
      "View", kTypeView,
      {Leaf("Name", kViewName, kValueText), Leaf("Comment", kViewComment, kValueText),
       Leaf("SQL", kViewSql, kValueText),
       Node("Columns", kViewColumns, Property::Nested,
            {Leaf("Name", kViewColumnName, kValueText), Leaf("Position", kViewColumnPosition, kValueInteger),
             Leaf("Declared Type", kViewColumnDeclaredType, kValueText)}),
       Node("Triggers", kViewTriggers, Property::Nested, TriggerLeaves(kViewTriggers))}));
  model.types.push_back(
      MakeType("Index", kTypeIndex,
               {Leaf("Name", kIndexName, kValueText), Leaf("Table", kIndexTable, kValueText),
                Leaf("Unique", kIndexUnique, kValueBoolean), Leaf("Origin", kIndexOrigin, kValueText),
                Leaf("Partial", kIndexPartial, kValueBoolean), Leaf("Columns", kIndexColumns, kValueText),
                Leaf("Condition", kIndexCondition, kValueText), Leaf("SQL", kIndexSql, kValueText),
                Leaf("Comment", kIndexComment, kValueText)}));
  model.types.push_back(
      MakeType("Trigger", kTypeTrigger,
               {Leaf("Name", kTriggerName, kValueText), Leaf("Table", kTriggerTable, kValueText),
                Leaf("Timing", kTriggerTiming, kValueText), Leaf("Event", kTriggerEvent, kValueText),
                Leaf("SQL", kTriggerSql, kValueText), Leaf("Comment", kTriggerComment, kValueText)}));
  return model;
}

std::string OriginText(const std::string& origin) {
  if (origin == "c") return "CREATE INDEX";
  if (origin == "u") return "UNIQUE constraint";
  if (origin == "pk") return "PRIMARY KEY";
  return origin;
}

std::string HiddenText(long long hidden) {
  switch (hidden) {
    case 1:
      return "hidden";
    case 2:
      return "virtual generated";
    case 3:
      return "stored generated";
    default:
      return "";
  }
}

// hasSql tells a NULL sql, as for indexes SQLite creates for UNIQUE and PRIMARY KEY constraints,
// apart from empty text.
struct SchemaRow {
  std::string type, name, table, sql;
  bool hasSql = false;
};

struct TableFacts {
  std::string type = "table";
  bool withoutRowid = false;
  bool strict = false;
};

class SchemaReader {
 public:
  // m_where is kept by reference, so the caller's string must outlive the reader; scriptComments
  // may be null.
  SchemaReader(sqlite3* db, const std::string& where, const ScriptComments* scriptComments)
      : m_db(db), m_where(where), m_script(scriptComments) {}

  Model Read(const std::string& modelName) {
    Model model = SkeletonModel(modelName);
    ReadCatalogue();
    // ?1 is the object's name and 'main' the schema; each statement is bound and reset once per
    // object.
    Statement columns(
        m_db,
        "SELECT cid, name, type, \"notnull\", dflt_value, pk, hidden FROM pragma_table_xinfo(?1, 'main')");
    Statement indexes(m_db, "SELECT name, \"unique\", origin, partial FROM pragma_index_list(?1, 'main')");
    Statement indexColumns(m_db, "SELECT cid, name, \"desc\" FROM pragma_index_xinfo(?1, 'main') WHERE key");
    // ORDER BY id, seq keeps the rows of one key together and in column order, which
    // ReadForeignKeys relies on.
    Statement foreignKeys(m_db,
                          "SELECT id, \"table\", \"from\", \"to\", on_update, on_delete, \"match\" "
                          "FROM pragma_foreign_key_list(?1, 'main') ORDER BY id, seq");
    // A statement that fails to prepare ends the load with the connection's error.
    for (Statement* s : {&columns, &indexes, &indexColumns, &foreignKeys})
      if (!s->Ok()) Fail(m_db, sqlite3_errcode(m_db), m_where);
    m_columns = &columns;
    m_indexes = &indexes;
    m_indexColumns = &indexColumns;
    m_foreignKeys = &foreignKeys;

    ObjectType& tables = model.types[0];
    ObjectType& views = model.types[1];
    ObjectType& indexObjects = model.types[2];
    ObjectType& triggerObjects = model.types[3];
    for (const SchemaRow& row : m_rows) {
      // Names that start with sqlite_ in any case are skipped here; their indexes and triggers are
      // reached only through other paths.
      if (IsInternal(row.name)) continue;
      if (row.type == "table") {
        // The position is recorded before the push, so it is the table's index in tables.objects
        // and, since ReadTable adds exactly one entry, in m_primaryKeys too.
        m_tableIndex.emplace(FoldName(row.name), tables.objects.size());
        tables.objects.push_back(ReadTable(row, indexObjects.objects));
      } else if (row.type == "view") {
        m_viewNames.emplace(FoldName(row.name), row.name);
        views.objects.push_back(ReadView(row));
      }
    }
    // Runs after every table is read, because a foreign key may refer to a table that comes later
    // in sqlite_schema.
    ResolveReferencedKeys(tables.objects);
    // Triggers are read after all tables and views, because ReadTrigger looks up their spelling.
    // m_triggerOrder maps each schema row to its trigger object.
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
      if (m_rows[i].type != "trigger") continue;
      m_triggerOrder.emplace(i, triggerObjects.objects.size());
      triggerObjects.objects.push_back(ReadTrigger(m_rows[i], tables.objects));
    }
    // Triggers also appear under the table or view they belong to.
    AttachTriggers(tables.objects, kTableName, kTableTriggers, triggerObjects.objects);
    AttachTriggers(views.objects, kViewName, kViewTriggers, triggerObjects.objects);
    model.Index();
    return model;
  }

 private:
  // substr(0, 7) also accepts names shorter than seven bytes.
  static bool IsInternal(const std::string& name) { return FoldName(name.substr(0, 7)) == "sqlite_"; }

  void ReadCatalogue() {
    {
      sqlite3_stmt* raw = nullptr;
      int rc = sqlite3_prepare_v2(m_db, "SELECT type, name, tbl_name, sql FROM main.sqlite_schema", -1, &raw,
                                  nullptr);
      // The unique_ptr finalizes the statement on every exit, including the throws from Fail.
      std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);
      if (rc != SQLITE_OK) Fail(m_db, rc, m_where);
      while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        SchemaRow row;
        auto text = [&](int col) {
          const unsigned char* p = sqlite3_column_text(raw, col);
          return p ? std::string(reinterpret_cast<const char*>(p),
                                 static_cast<std::size_t>(sqlite3_column_bytes(raw, col)))
                   : std::string();
        };
        row.type = text(0);
        row.name = text(1);
        row.table = text(2);
        // The type is read before column_text, because a text conversion could change what
        // sqlite3_column_type reports.
        row.hasSql = sqlite3_column_type(raw, 3) != SQLITE_NULL;
        row.sql = text(3);
        m_rows.push_back(std::move(row));
      }
      if (rc != SQLITE_DONE) Fail(m_db, rc, m_where);
    }
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
      // Indexes and triggers are found by folded name; trigger rows keep schema order per table.
      if (m_rows[i].type == "index") m_indexSql.emplace(FoldName(m_rows[i].name), i);
      if (m_rows[i].type == "trigger") m_triggersByTable[FoldName(m_rows[i].table)].push_back(i);
    }
    Statement list(m_db, "SELECT name, type, wr, strict FROM pragma_table_list WHERE schema = 'main'");
    if (!list.Ok()) Fail(m_db, sqlite3_errcode(m_db), m_where);
    while (StepRow(list, m_db, m_where)) {
      TableFacts facts;
      std::string type = list.Text(1);
      // "virtual" and "shadow" are spelled out; other types, such as table and view, stay as
      // reported.
      facts.type = type == "virtual" ? "virtual table" : type == "shadow" ? "shadow table" : type;
      facts.withoutRowid = list.Int(2) != 0;
      facts.strict = list.Int(3) != 0;
      m_facts.emplace(FoldName(list.Text(0)), std::move(facts));
    }
  }

  // Empty when no script comments were given or none exists for this kind and name.
  std::string ScriptComment(CreateHead::Kind kind, const std::string& name) const {
    if (!m_script) return {};
    auto it = m_script->find(ScriptCommentKey(kind, name));
    return it == m_script->end() ? std::string() : it->second;
  }

  Object ReadTable(const SchemaRow& row, std::vector<Object>& indexObjects) {
    Object table;
    TableText text = ReadTableText(row.sql);
    Set(table, kTableName, Value::Text(row.name));
    Set(table, kTableComment,
        TextOrNull(JoinComments(ScriptComment(CreateHead::Table, row.name), text.comment)));
    auto facts = m_facts.find(FoldName(row.name));
    TableFacts f = facts == m_facts.end() ? TableFacts{} : facts->second;
    bool isVirtual = f.type == "virtual table";
    Set(table, kTableType, Value::Text(f.type));
    Set(table, kTableWithoutRowid, Bool(f.withoutRowid));
    Set(table, kTableStrict, Bool(f.strict));
    // Module is set only for virtual tables; for other tables the property stays absent.
    if (isVirtual) Set(table, kTableModule, TextOrNull(text.module));
    if (row.hasSql) Set(table, kTableSql, Value::Text(row.sql));

    // Columns.
    std::vector<Object> columns;
    std::vector<std::pair<long long, std::string>> primaryKey;
    m_columns->Bind(row.name);
    while (StepRow(*m_columns, m_db, m_where)) {
      Object c;
      c.values.reserve(10);
      std::string name = m_columns->Text(1);
      Set(c, kColumnName, Value::Text(name));
      // cid counts from 0, while Position counts from 1.
      Set(c, kColumnPosition, Int(m_columns->Int(0) + 1));
      Set(c, kColumnDeclaredType, m_columns->TextValue(2));
      Set(c, kColumnNotNull, Bool(m_columns->Int(3) != 0));
      Set(c, kColumnDefault, m_columns->TextValue(4));
      // pk is the column's 1-based place in the primary key, and 0 for columns outside it.
      if (long long pk = m_columns->Int(5); pk > 0) {
        Set(c, kColumnPrimaryKey, Int(pk));
        primaryKey.emplace_back(pk, name);
      }
      Set(c, kColumnHidden, Value::Text(HiddenText(m_columns->Int(6))));
      if (auto it = text.columns.find(FoldName(name)); it != text.columns.end()) {
        Set(c, kColumnAutoIncrement, Bool(it->second.autoIncrement));
        Set(c, kColumnCollation, TextOrNull(it->second.collation));
        Set(c, kColumnComment, TextOrNull(it->second.comment));
      } else {
        // Auto Increment is stored as false even for columns the SQL text did not describe.
        Set(c, kColumnAutoIncrement, Bool(false));
      }
      columns.push_back(std::move(c));
    }
    m_columns->Reset();
    Set(table, kTableColumns, Value::Collection(std::move(columns)));
    // Sorting by pk position gives the key's column order: pk 2 "b" and pk 1 "a" give a, b.
    std::sort(primaryKey.begin(), primaryKey.end());
    std::vector<std::string> keyNames;
    for (auto& [pos, name] : primaryKey) keyNames.push_back(std::move(name));
    // This push comes before ReadForeignKeys, which takes m_primaryKeys.size() - 1 as this table's
    // index.
    m_primaryKeys.push_back(std::move(keyNames));

    // Each index is also appended to the top-level Index objects, so those follow table order.
    Set(table, kTableIndexes, Value::Collection(ReadIndexes(row.name, indexObjects)));
    Set(table, kTableForeignKeys, Value::Collection(ReadForeignKeys(row.name)));
    return table;
  }

  // The table's indexes, oldest first; each is also appended to the Index objects.
  std::vector<Object> ReadIndexes(const std::string& table, std::vector<Object>& indexObjects) {
    struct Listed {
      std::string name, origin;
      bool unique, partial;
    };
    std::vector<Listed> listed;
    m_indexes->Bind(table);
    while (StepRow(*m_indexes, m_db, m_where))
      listed.push_back(
          {m_indexes->Text(0), m_indexes->Text(2), m_indexes->Int(1) != 0, m_indexes->Int(3) != 0});
    m_indexes->Reset();
    std::reverse(listed.begin(), listed.end());  // SQLite lists the newest first

    std::vector<Object> nested;
    for (const Listed& index : listed) {
      const SchemaRow* row = nullptr;
      // Auto-created indexes have no SQL, so their IndexText stays empty.
      if (auto it = m_indexSql.find(FoldName(index.name)); it != m_indexSql.end()) row = &m_rows[it->second];
      IndexText text = row && row->hasSql ? ReadIndexText(row->sql) : IndexText{};
      std::string columns;
      std::size_t position = 0;
      m_indexColumns->Bind(index.name);
      while (StepRow(*m_indexColumns, m_db, m_where)) {
        std::string item;
        long long cid = m_indexColumns->Int(0);
        // cid -2 marks an expression; its text comes from the position-th item of the CREATE INDEX
        // list, or "<expression>" when that is unknown. cid -1 is the rowid.
        if (cid == -2) {
          item = position < text.items.size() ? text.items[position] : "<expression>";
        } else {
          item = cid == -1 ? "rowid" : m_indexColumns->Text(1);
          if (m_indexColumns->Int(2) != 0) item += " DESC";
        }
        if (!columns.empty()) columns += ", ";
        columns += item;
        ++position;
      }
      m_indexColumns->Reset();
      // Set takes its Value by copy, so the first use below copies sql and the second moves it.
      Value sql = row && row->hasSql ? Value::Text(row->sql) : Value::Null();

      Object o;
      Set(o, kTableIndexName, Value::Text(index.name));
      Set(o, kTableIndexUnique, Bool(index.unique));
      Set(o, kTableIndexOrigin, Value::Text(OriginText(index.origin)));
      Set(o, kTableIndexPartial, Bool(index.partial));
      Set(o, kTableIndexColumns, Value::Text(columns));
      Set(o, kTableIndexCondition, TextOrNull(text.condition));
      Set(o, kTableIndexSql, sql);
      nested.push_back(std::move(o));

      Object i;
      Set(i, kIndexName, Value::Text(index.name));
      Set(i, kIndexTable, Value::Text(table));
      Set(i, kIndexUnique, Bool(index.unique));
      Set(i, kIndexOrigin, Value::Text(OriginText(index.origin)));
      Set(i, kIndexPartial, Bool(index.partial));
      Set(i, kIndexColumns, Value::Text(columns));
      Set(i, kIndexCondition, TextOrNull(text.condition));
      Set(i, kIndexSql, std::move(sql));
      // Only the top-level Index object carries a comment; the entry nested under the table has
      // none.
      Set(i, kIndexComment,
          TextOrNull(JoinComments(ScriptComment(CreateHead::Index, index.name), text.comment)));
      indexObjects.push_back(std::move(i));
    }
    return nested;
  }

  // Rows are grouped by id, and each new id first completes the previous key through finish. With
  // FOREIGN KEY (a, b) REFERENCES p, two rows of id 0 give From "a, b"; their NULL "to" columns
  // queue the key for ResolveReferencedKeys.
  std::vector<Object> ReadForeignKeys(const std::string& table) {
    std::vector<Object> keys;
    long long current = -1;
    std::string from, to, referenced;
    bool toKnown = true;
    auto finish = [&] {
      // current is -1 until the first row, so a table without foreign keys finishes nothing.
      if (current < 0) return;
      Object& o = keys.back();
      Set(o, kForeignKeyFrom, Value::Text(from));
      if (toKnown)
        Set(o, kForeignKeyTo, Value::Text(to));
      else
        m_pendingReferences.push_back({m_primaryKeys.size() - 1, keys.size() - 1, FoldName(referenced)});
    };
    m_foreignKeys->Bind(table);
    while (StepRow(*m_foreignKeys, m_db, m_where)) {
      long long id = m_foreignKeys->Int(0);
      if (id != current) {
        finish();
        current = id;
        from.clear();
        to.clear();
        toKnown = true;
        referenced = m_foreignKeys->Text(1);
        Object o;
        Set(o, kForeignKeyId, Int(id));
        Set(o, kForeignKeyTable, Value::Text(referenced));
        Set(o, kForeignKeyOnUpdate, m_foreignKeys->TextValue(4));
        Set(o, kForeignKeyOnDelete, m_foreignKeys->TextValue(5));
        Set(o, kForeignKeyMatch, m_foreignKeys->TextValue(6));
        keys.push_back(std::move(o));
      }
      if (!from.empty()) from += ", ";
      from += m_foreignKeys->Text(2);
      // One NULL target column leaves the whole key's To unset; the text built in `to` is then
      // unused.
      if (m_foreignKeys->IsNull(3)) toKnown = false;
      if (!to.empty()) to += ", ";
      to += m_foreignKeys->Text(3);
    }
    // The loop only finishes a key when the next one starts, so the last key is finished here.
    finish();
    m_foreignKeys->Reset();
    return keys;
  }

  // A foreign key that names no columns refers to the referenced table's primary key.
  void ResolveReferencedKeys(std::vector<Object>& tables) {
    for (const PendingReference& p : m_pendingReferences) {
      auto target = m_tableIndex.find(p.referencedTable);
      // An unknown referenced table, or one with no declared primary key, leaves To unset.
      if (target == m_tableIndex.end() || m_primaryKeys[target->second].empty()) continue;
      std::string to;
      for (const std::string& name : m_primaryKeys[target->second]) to += (to.empty() ? "" : ", ") + name;
      // Every table object has a Foreign Keys collection from ReadTable, so p.key indexes an
      // existing entry.
      Object& key = tables[p.table].values[kTableForeignKeys].nested[p.key];
      Set(key, kForeignKeyTo, Value::Text(to));
    }
  }

  Object ReadView(const SchemaRow& row) {
    Object view;
    Set(view, kViewName, Value::Text(row.name));
    Set(view, kViewComment,
        TextOrNull(JoinComments(ScriptComment(CreateHead::View, row.name), ReadViewComment(row.sql))));
    Set(view, kViewSql, Value::Text(row.sql));
    std::vector<Object> columns;
    m_columns->Bind(row.name);
    while (StepRow(*m_columns, m_db, m_where)) {
      Object c;
      Set(c, kViewColumnName, Value::Text(m_columns->Text(1)));
      Set(c, kViewColumnPosition, Int(m_columns->Int(0) + 1));
      Set(c, kViewColumnDeclaredType, m_columns->TextValue(2));
      columns.push_back(std::move(c));
    }
    m_columns->Reset();
    Set(view, kViewColumns, Value::Collection(std::move(columns)));
    return view;
  }

  Object ReadTrigger(const SchemaRow& row, const std::vector<Object>& tables) {
    TriggerText text = ReadTriggerText(row.sql);
    Object o;
    std::string table = row.table;
    // The trigger names its table as written; prefer the table's or view's own spelling.
    if (auto it = m_tableIndex.find(FoldName(table)); it != m_tableIndex.end())
      table = tables[it->second].Find(kTableName)->text;
    else if (auto view = m_viewNames.find(FoldName(table)); view != m_viewNames.end())
      table = view->second;
    Set(o, kTriggerName, Value::Text(row.name));
    Set(o, kTriggerTable, Value::Text(table));
    // Timing is never empty for a CREATE TRIGGER statement, since BEFORE is the default; Event may
    // be empty and then stays unset.
    Set(o, kTriggerTiming, TextOrNull(text.timing));
    Set(o, kTriggerEvent, TextOrNull(text.event));
    Set(o, kTriggerSql, Value::Text(row.sql));
    Set(o, kTriggerComment,
        TextOrNull(JoinComments(ScriptComment(CreateHead::Trigger, row.name), text.comment)));
    return o;
  }

  // Every owner gets a Triggers collection, empty when none belong to it. Entries follow schema
  // row order, and their leaves are at nestedId + 1 to + 4, as TriggerLeaves lays them out.
  void AttachTriggers(std::vector<Object>& owners, std::int32_t nameId, std::int32_t nestedId,
                      const std::vector<Object>& triggers) {
    for (Object& owner : owners) {
      std::vector<Object> nested;
      auto it = m_triggersByTable.find(FoldName(owner.Find(nameId)->text));
      if (it != m_triggersByTable.end()) {
        for (std::size_t rowIndex : it->second) {
          // Every trigger row has a trigger object, since Read creates one per row, so at() finds
          // each index.
          const Object& t = triggers[m_triggerOrder.at(rowIndex)];
          Object o;
          Set(o, nestedId + 1, *t.Find(kTriggerName));
          // Timing and Event are copied only when present, so absent values stay absent.
          if (const Value* v = t.Find(kTriggerTiming)) Set(o, nestedId + 2, *v);
          if (const Value* v = t.Find(kTriggerEvent)) Set(o, nestedId + 3, *v);
          Set(o, nestedId + 4, *t.Find(kTriggerSql));
          nested.push_back(std::move(o));
        }
      }
      Set(owner, nestedId, Value::Collection(std::move(nested)));
    }
  }

  struct PendingReference {
    // Indices into tables.objects and into that table's Foreign Keys collection; they stay valid
    // because those vectors are not changed before resolution.
    std::size_t table;  // index among the table objects
    std::size_t key;    // index among its foreign keys
    std::string referencedTable;
  };

  sqlite3* m_db;
  const std::string& m_where;
  const ScriptComments* m_script;
  std::vector<SchemaRow> m_rows;
  std::unordered_map<std::string, TableFacts> m_facts;                          // by folded name
  std::unordered_map<std::string, std::size_t> m_indexSql;                      // folded name -> row
  std::unordered_map<std::string, std::vector<std::size_t>> m_triggersByTable;  // folded table -> rows
  std::unordered_map<std::string, std::size_t> m_tableIndex;                    // folded name -> table object
  std::unordered_map<std::string, std::string> m_viewNames;                     // folded name -> name
  // Primary key column names in key order, one entry per table object, at the same index.
  std::vector<std::vector<std::string>> m_primaryKeys;                          // per table object
  std::vector<PendingReference> m_pendingReferences;
  // Schema row index -> index among the trigger objects.
  std::unordered_map<std::size_t, std::size_t> m_triggerOrder;  // schema row -> trigger object
  Statement* m_columns = nullptr;
  Statement* m_indexes = nullptr;
  Statement* m_indexColumns = nullptr;
  Statement* m_foreignKeys = nullptr;
};

}  // namespace

// Reads the catalogue of the main schema of `db` into a model named modelName; `where` prefixes
// error messages and scriptComments may be null.
Model ReadSchema(sqlite3* db, const std::string& modelName, const std::string& where,
                 const ScriptComments* scriptComments) {
  // One read transaction: a consistent picture even while another connection writes, and one
  // lock for all the catalogue queries instead of one each. (A script may have left its own
  // transaction open; the reading then happens inside it.)
  struct Transaction {
    sqlite3* db;
    bool open;
    // The transaction only reads, so the ROLLBACK undoes nothing. It runs when ReadSchema returns
    // or throws, after the reader's statements have been finalized.
    ~Transaction() {
      if (open) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
  } transaction{db, sqlite3_get_autocommit(db) != 0 &&
                        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK};
  // open is true only when no transaction was open and BEGIN succeeded, so a transaction left open
  // by a script is neither ended nor rolled back here.
  return SchemaReader(db, where, scriptComments).Read(modelName);
}

}  // namespace sqlite

namespace sqlite {

// /data/app.db gives "app"; when the stem is empty, the file name is used.
std::string ModelNameFromPath(const std::string& path) {
  std::filesystem::path p(path);
  std::string stem = p.stem().string();
  return stem.empty() ? p.filename().string() : stem;
}

namespace {

// Denies ATTACH and DETACH, and calls to load_extension or fts3_tokenizer in any case. The reason
// is stored in guard->refused; SQLITE_DENY makes SQLite refuse the statement.
int Authorize(void* data, int action, const char* /*arg1*/, const char* arg2, const char* /*db*/,
              const char* /*trigger*/) {
  auto* guard = static_cast<ConnectionGuard*>(data);
  const char* refused = nullptr;
  if (action == SQLITE_ATTACH || action == SQLITE_DETACH)
    refused = "attaching or writing other database files is not allowed";
  if (action == SQLITE_FUNCTION && arg2 &&
      (EqualsWord(arg2, "LOAD_EXTENSION") || EqualsWord(arg2, "FTS3_TOKENIZER")))
    refused = EqualsWord(arg2, "LOAD_EXTENSION") ? "loading extensions is not allowed"
                                                 : "registering full-text tokenizers is not allowed";
  if (!refused) return SQLITE_OK;
  guard->refused = refused;
  return SQLITE_DENY;
}

}  // namespace

// Turns off extension loading through both the C API and SQL, allows no attached databases and
// installs Authorize. guard must outlive the connection.
void GuardConnection(sqlite3* db, ConnectionGuard* guard) {
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
  sqlite3_set_authorizer(db, Authorize, guard);
}

// Deleter for the unique_ptr that owns the connection.
void CloseConnection::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

}  // namespace sqlite

namespace {

// A path as the path part of an SQLite URI: every byte but plain ones percent-encoded.
std::string UriPath(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    // Letters, digits, '/', '.', '_', '-' and '~' stay as they are; every other byte is
    // percent-encoded, so '?' and '#' cannot start a query or fragment. "/a b" gives "/a%20b".
    if (std::isalnum(c) || c == '/' || c == '.' || c == '_' || c == '-' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace

Model LoadSqliteDatabase(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // status reports errors through ec, so a missing or unreadable path reaches the checks below
  // instead of throwing.
  fs::file_status status = fs::status(path, ec);
  if (!fs::exists(status)) throw ModelError(path + ": no such file");
  if (fs::is_directory(status)) throw ModelError(path + ": is a folder, not a SQLite database");

  // The header says whether this is a database at all, and its journal mode.
  std::array<unsigned char, 100> header{};
  {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ModelError(path + ": cannot be read");
    in.read(reinterpret_cast<char*>(header.data()), header.size());
    // The first 16 bytes are compared, which includes the NUL after "SQLite format 3"; a file
    // shorter than 100 bytes is rejected as well.
    if (in.gcount() != static_cast<std::streamsize>(header.size()) ||
        std::memcmp(header.data(), "SQLite format 3", 16) != 0)
      throw ModelError(path + ": not a SQLite database");
  }
  // Read-only connections still create the -wal and -shm files of a database in WAL mode. When no
  // -wal file exists, no connection has the database open and every page is in the main file, so
  // it is read as immutable: nothing is created and nothing is locked. A -wal file may hold
  // committed pages, so then SQLite reads it the usual way.
  bool walMode = header[18] == 2 || header[19] == 2;
  bool walFile = fs::exists(path + "-wal", ec);
  fs::path absolute = fs::absolute(path, ec);
  // If the path cannot be made absolute, it is used as given.
  std::string uri = "file:" + UriPath(ec ? path : absolute.string()) + "?mode=ro";
  if (walMode && !walFile) uri += "&immutable=1";

  sqlite::ConnectionGuard guard;  // outlives the connection that points at it
  sqlite3* raw = nullptr;
  // SQLITE_OPEN_NOMUTEX suits a connection used by one thread for the length of this call.
  int rc = sqlite3_open_v2(uri.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  // The handle is owned before rc is checked, because sqlite3_open_v2 may return a handle even
  // when it fails, and that handle must still be closed.
  std::unique_ptr<sqlite3, sqlite::CloseConnection> db(raw);
  if (rc != SQLITE_OK)
    throw ModelError(path + ": cannot be opened (" + (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)) + ")");
  sqlite::GuardConnection(db.get(), &guard);
  sqlite3_busy_timeout(db.get(), 2000);  // a writer holding its lock briefly
  // The file path serves as `where` in error messages; a database file has no script comments.
  return sqlite::ReadSchema(db.get(), sqlite::ModelNameFromPath(path), path, nullptr);
}

}  // namespace modelhost

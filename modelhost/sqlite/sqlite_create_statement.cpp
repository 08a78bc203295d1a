#include "modelhost/sqlite/sqlite_create_statement.h"

#include <algorithm>

namespace modelhost::sqlite {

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
    return AtEnd() ? std::string_view() : m_text.substr(Token().begin, Token().end - Token().begin);
  }
  bool Is(std::string_view keyword) const {
    return !AtEnd() && Token().kind == SqlToken::Word && EqualsKeyword(Text(), keyword);
  }
  bool IsPunct(char c) const {
    return !AtEnd() && Token().kind == SqlToken::Punct && m_text[Token().begin] == c;
  }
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
      if (depth == 0 && stop(*this)) return true;
      if (IsPunct('(')) ++depth;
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

std::size_t CountNewlines(std::string_view text, std::size_t from, std::size_t to) {
  return static_cast<std::size_t>(std::count(text.begin() + from, text.begin() + to, '\n'));
}

// Comments before token `body`, and those after it on its own line before the next token (or,
// with anyLine, on any line before the next token).
void HeadComments(const std::vector<SqlToken>& tokens, std::size_t body, bool anyLine,
                  std::vector<const SqlToken*>& out) {
  out.clear();
  for (std::size_t k = 0; k < body && k < tokens.size(); ++k)
    if (tokens[k].kind == SqlToken::Comment) out.push_back(&tokens[k]);
  if (body >= tokens.size()) return;
  for (std::size_t k = body + 1; k < tokens.size() && tokens[k].kind == SqlToken::Comment; ++k)
    if (anyLine || tokens[k].line == tokens[body].endLine) out.push_back(&tokens[k]);
}

std::string_view TokenText(std::string_view text, const SqlToken& t) {
  return text.substr(t.begin, t.end - t.begin);
}

bool IsPunctToken(std::string_view text, const SqlToken& t, char c) {
  return t.kind == SqlToken::Punct && text[t.begin] == c;
}

bool IsKeywordToken(std::string_view text, const SqlToken& t, std::string_view keyword) {
  return t.kind == SqlToken::Word && EqualsKeyword(TokenText(text, t), keyword);
}

}  // namespace

CreateHead ReadCreateHead(std::string_view text, const std::vector<SqlToken>& tokens) {
  CreateHead head;
  Cursor cur(text, tokens);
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

// The items of the list opened by the '(' at token `open` (column definitions, module arguments,
// indexed columns), with the comments that belong to each. Comments inside an item, on the line
// where it ends (before or after its comma) and on the lines directly before it (no blank line
// between) belong to it; those before the first item on the line of the '(' belong to none.
void CreateStatementReader::ReadList(std::string_view text, std::size_t open, std::size_t* closeOut) {
  const std::vector<SqlToken>& tokens = m_tokens;
  m_items.clear();
  m_itemComments.clear();
  // Each comment of the list with the item it belongs to: (item << 1) | leading, or none.
  constexpr std::uint32_t kNobody = UINT32_MAX;
  std::vector<std::uint32_t>& owner = m_commentOwner;
  owner.clear();
  std::vector<std::uint32_t>& commentTokens = m_commentTokens;
  commentTokens.clear();
  int depth = 1;
  bool inItem = false;
  std::size_t close = tokens.size();
  for (std::size_t k = open + 1; k < tokens.size(); ++k) {
    const SqlToken& t = tokens[k];
    if (t.kind == SqlToken::Comment) {
      commentTokens.push_back(static_cast<std::uint32_t>(k));
      continue;
    }
    if (t.kind == SqlToken::Punct) {
      const char c = text[t.begin];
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
    if (!inItem) {
      m_items.push_back({static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(k), 0, 0});
      inItem = true;
    }
    m_items.back().last = static_cast<std::uint32_t>(k);
  }
  if (closeOut) *closeOut = close;

  std::size_t item = 0;  // the first item that does not end before the comment
  for (std::uint32_t k : commentTokens) {
    const SqlToken& c = tokens[k];
    while (item < m_items.size() && m_items[item].last < k) ++item;
    if (item < m_items.size() && m_items[item].first < k) {
      owner.push_back(static_cast<std::uint32_t>(item << 1));  // inside the item
    } else if (item > 0 && c.line == tokens[m_items[item - 1].last].endLine) {
      owner.push_back(static_cast<std::uint32_t>((item - 1) << 1));  // on the line the previous item ends
    } else if (item < m_items.size() && !(item == 0 && c.line == tokens[open].endLine)) {
      owner.push_back(static_cast<std::uint32_t>(item << 1) | 1);  // perhaps leading
    } else {
      owner.push_back(kNobody);
    }
  }
  // Comments come in token order, so each item's comments are found in one forward walk: its
  // leading candidates (kept from the last one back while no blank line separates them from what
  // follows), then its own.
  std::size_t c = 0;
  for (std::size_t i = 0; i < m_items.size(); ++i) {
    Item& it = m_items[i];
    it.commentsBegin = static_cast<std::uint32_t>(m_itemComments.size());
    while (c < commentTokens.size() && (owner[c] == kNobody || (owner[c] >> 1) < i)) ++c;
    std::size_t leadBegin = c;
    while (c < commentTokens.size() && owner[c] == ((i << 1) | 1)) ++c;
    std::size_t keep = c;  // leading candidates [leadBegin, c); kept from `keep` on
    std::size_t next = tokens[it.first].begin;
    while (keep > leadBegin && CountNewlines(text, tokens[commentTokens[keep - 1]].end, next) <= 1) {
      next = tokens[commentTokens[keep - 1]].begin;
      --keep;
    }
    for (std::size_t k = keep; k < c; ++k) m_itemComments.push_back(&tokens[commentTokens[k]]);
    while (c < commentTokens.size() && owner[c] != kNobody && (owner[c] >> 1) == i && !(owner[c] & 1)) {
      m_itemComments.push_back(&tokens[commentTokens[c]]);
      ++c;
    }
    it.commentsEnd = static_cast<std::uint32_t>(m_itemComments.size());
  }
}

TableText::Column& CreateStatementReader::ColumnNamed(std::string_view nameToken) {
  const std::string name = Unquote(nameToken);
  for (TableText::Column& column : m_table.columns)
    if (SameName(column.nameToken, name)) return column;
  m_table.columns.push_back({nameToken, {}, {}, false});
  return m_table.columns.back();
}

const TableText& CreateStatementReader::Table(std::string_view sql) {
  m_table.comment = {};
  m_table.module.clear();
  m_table.columns.clear();
  m_tableComment.clear();
  TokenizeSql(sql, m_tokens);
  const std::vector<SqlToken>& tokens = m_tokens;
  const CreateHead head = ReadCreateHead(sql, tokens);
  if (head.kind != CreateHead::Table) return m_table;
  Cursor cur(sql, tokens, head.afterName);
  bool isVirtual = false;
  // The column list: the first top-level '(' unless AS (a table made from a query) or USING
  // (a virtual table, whose module arguments take the place of the column list) comes first.
  cur.SeekTopLevel([&](const Cursor& c) { return c.IsPunct('(') || c.Is("AS") || c.Is("USING"); });
  if (cur.Is("USING")) {
    isVirtual = true;
    cur.Next();
    if (cur.IsName()) m_table.module = Unquote(cur.Text());
    cur.Next();
  }
  if (!cur.IsPunct('(')) {
    HeadComments(tokens, cur.AtEnd() ? tokens.size() : cur.Index(), false, m_head);
    AppendCommentText(sql, m_head.data(), m_head.size(), m_tableComment);
    m_table.comment = m_tableComment;
    return m_table;
  }
  const std::size_t open = cur.Index();
  // Comments on the lines between the parenthesis and the first column belong to the column.
  HeadComments(tokens, open, false, m_head);
  AppendCommentText(sql, m_head.data(), m_head.size(), m_tableComment);
  m_table.comment = m_tableComment;
  ReadList(sql, open, nullptr);

  // Comments are gathered per column in buffers kept between statements, and pointed at once
  // every column is known (the list of buffers may grow meanwhile).
  // A column definition names a new column (SQLite refuses a name twice), and so does a module
  // argument; only a table constraint names one defined before.
  std::vector<std::size_t>& commented = m_commented;  // column index per item, parallel to m_items
  commented.assign(m_items.size(), SIZE_MAX);
  auto add = [&](std::string_view nameToken) {
    m_table.columns.push_back({nameToken, {}, {}, false});
    return m_table.columns.size() - 1;
  };
  for (std::size_t i = 0; i < m_items.size(); ++i) {
    const Item& item = m_items[i];
    const SqlToken& first = tokens[item.first];
    if (first.kind == SqlToken::Punct) continue;
    const std::string_view word = TokenText(sql, first);
    const bool hasComments = item.commentsEnd > item.commentsBegin;
    if (isVirtual) {
      if (hasComments) commented[i] = add(word);
      continue;
    }
    if (first.kind == SqlToken::Word &&
        (EqualsKeyword(word, "CONSTRAINT") || EqualsKeyword(word, "PRIMARY") ||
         EqualsKeyword(word, "UNIQUE") || EqualsKeyword(word, "CHECK") || EqualsKeyword(word, "FOREIGN"))) {
      // PRIMARY KEY (id AUTOINCREMENT) is the one table constraint that says something of a column.
      bool primary = EqualsKeyword(word, "PRIMARY");
      std::size_t keyColumn = SIZE_MAX;
      bool autoIncrement = false;
      int depth = 0;
      for (std::size_t k = item.first + 1; k <= item.last; ++k) {
        const SqlToken& t = tokens[k];
        if (t.kind == SqlToken::Comment) continue;
        if (IsPunctToken(sql, t, ')')) --depth;
        if (depth == 0 && IsKeywordToken(sql, t, "PRIMARY")) primary = true;
        if (primary && keyColumn == SIZE_MAX && depth == 1) keyColumn = k;
        if (primary && IsKeywordToken(sql, t, "AUTOINCREMENT")) autoIncrement = true;
        if (IsPunctToken(sql, t, '(')) ++depth;
      }
      if (autoIncrement && keyColumn != SIZE_MAX)
        ColumnNamed(TokenText(sql, tokens[keyColumn])).autoIncrement = true;
      continue;
    }
    const std::size_t index = add(word);
    int depth = 0;
    bool collateNext = false;
    for (std::size_t k = item.first + 1; k <= item.last; ++k) {
      const SqlToken& t = tokens[k];
      if (t.kind == SqlToken::Comment) continue;
      if (IsPunctToken(sql, t, ')')) --depth;
      if (collateNext) m_table.columns[index].collationToken = TokenText(sql, t);
      collateNext = depth == 0 && IsKeywordToken(sql, t, "COLLATE");
      if (depth == 0 && IsKeywordToken(sql, t, "AUTOINCREMENT")) m_table.columns[index].autoIncrement = true;
      if (IsPunctToken(sql, t, '(')) ++depth;
    }
    if (hasComments) commented[i] = index;
  }
  if (m_columnComments.size() < m_table.columns.size()) m_columnComments.resize(m_table.columns.size());
  for (std::size_t i = 0; i < m_table.columns.size(); ++i) m_columnComments[i].clear();
  for (std::size_t i = 0; i < m_items.size(); ++i) {
    if (commented[i] == SIZE_MAX) continue;
    // A later item with comments replaces what an earlier one of the same name said.
    std::string& out = m_columnComments[commented[i]];
    out.clear();
    AppendCommentText(sql, m_itemComments.data() + m_items[i].commentsBegin,
                      m_items[i].commentsEnd - m_items[i].commentsBegin, out);
  }
  for (std::size_t i = 0; i < m_table.columns.size(); ++i) m_table.columns[i].comment = m_columnComments[i];
  return m_table;
}

std::string CreateStatementReader::ViewComment(std::string_view sql) {
  TokenizeSql(sql, m_tokens);
  const CreateHead head = ReadCreateHead(sql, m_tokens);
  if (head.kind != CreateHead::View) return {};
  Cursor cur(sql, m_tokens, head.afterName);
  cur.SeekTopLevel([](const Cursor& c) { return c.Is("AS"); });
  HeadComments(m_tokens, cur.AtEnd() ? m_tokens.size() : cur.Index(), true, m_head);
  std::string out;
  AppendCommentText(sql, m_head.data(), m_head.size(), out);
  return out;
}

const IndexText& CreateStatementReader::Index(std::string_view sql) {
  m_index.comment.clear();
  m_index.items.clear();
  m_index.condition = {};
  TokenizeSql(sql, m_tokens);
  const std::vector<SqlToken>& tokens = m_tokens;
  const CreateHead head = ReadCreateHead(sql, tokens);
  if (head.kind != CreateHead::Index) return m_index;
  Cursor cur(sql, tokens, head.afterName);
  if (!cur.SeekTopLevel([](const Cursor& c) { return c.IsPunct('('); })) return m_index;
  const std::size_t open = cur.Index();
  HeadComments(tokens, open, false, m_head);
  std::size_t close = tokens.size();
  ReadList(sql, open, &close);
  for (const Item& item : m_items)
    m_index.items.push_back(
        sql.substr(tokens[item.first].begin, tokens[item.last].end - tokens[item.first].begin));
  AppendCommentText(sql, m_head.data(), m_head.size(), m_index.comment);
  Cursor rest(sql, tokens, close);
  if (!rest.AtEnd()) rest.Next();
  if (rest.Accept("WHERE") && !rest.AtEnd()) {
    std::size_t last = rest.Index();
    for (std::size_t k = rest.Index(); k < tokens.size(); ++k)
      if (tokens[k].kind != SqlToken::Comment) last = k;
    m_index.condition = sql.substr(rest.Token().begin, tokens[last].end - rest.Token().begin);
  }
  return m_index;
}

TriggerText CreateStatementReader::Trigger(std::string_view sql) {
  TriggerText out;
  TokenizeSql(sql, m_tokens);
  const CreateHead head = ReadCreateHead(sql, m_tokens);
  if (head.kind != CreateHead::Trigger) return out;
  Cursor cur(sql, m_tokens, head.afterName);
  cur.SeekTopLevel([](const Cursor& c) {
    return c.Is("BEFORE") || c.Is("AFTER") || c.Is("INSTEAD") || c.Is("INSERT") || c.Is("DELETE") ||
           c.Is("UPDATE");
  });
  out.timing = "BEFORE";  // SQLite's default when no timing is written
  if (cur.Accept("BEFORE")) {
    out.timing = "BEFORE";
  } else if (cur.Accept("AFTER")) {
    out.timing = "AFTER";
  } else if (cur.Accept("INSTEAD")) {
    cur.Accept("OF");
    out.timing = "INSTEAD OF";
  }
  if (cur.Is("INSERT") || cur.Is("DELETE")) {
    out.event = cur.Is("INSERT") ? "INSERT" : "DELETE";
  } else if (cur.Accept("UPDATE")) {
    out.event = "UPDATE";
    if (cur.Accept("OF")) {
      out.event += " OF ";
      while (cur.IsName() && !cur.Is("ON")) {
        out.event += Unquote(cur.Text());
        cur.Next();
        if (!cur.IsPunct(',')) break;
        out.event += ", ";
        cur.Next();
      }
    }
  }
  cur.SeekTopLevel([](const Cursor& c) { return c.Is("BEGIN"); });
  HeadComments(m_tokens, cur.AtEnd() ? m_tokens.size() : cur.Index(), false, m_head);
  AppendCommentText(sql, m_head.data(), m_head.size(), out.comment);
  return out;
}

}  // namespace modelhost::sqlite

// Names are passed to SQLite as bound parameters of its catalogue functions, never written into
// SQL text, so any name is read as it is. The connection stays open, inside one read
// transaction, for as long as the model lives, so that everything read later is of the same
// state of the database.
#include "modelhost/sqlite/sqlite_catalogue.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "modelhost/sqlite/sqlite_ids.h"
#include "modelhost/sqlite/sqlite_skeleton.h"

namespace modelhost::sqlite {

// Builds the key that the script reader and the catalogue share: the folded name with one prefix
// letter, 'r' for a trigger and 'o' for anything else. A trigger and a table of the same name
// therefore keep separate comments, while tables, views and indexes share one set of keys. Both
// sides must build keys through this function for lookups to match.
std::string ScriptCommentKey(CreateHead::Kind kind, std::string_view name) {
  std::string key = FoldName(name);
  key.insert(key.begin(), kind == CreateHead::Trigger ? 'r' : 'o');
  return key;
}

namespace {

// What is read lazily, part by part. Each part fills the objects of some stores or some of their
// properties; a part asks for the parts it builds on first.
enum Part : int {
  kPartFacts,                 // a table's type, WITHOUT ROWID and STRICT
  kPartSql,                   // the CREATE statements' text, as the SQL properties show it
  kPartColumns,               // the catalogue's columns of every table
  kPartTableText,             // a table's comment and module; a column's comment, collation, AUTOINCREMENT
  kPartViewText,              // a view's comment
  kPartViewColumns,           // the columns of every view
  kPartIndexes,               // every index of every table: name, uniqueness, origin, partial
  kPartIndexDetails,          // an index's columns, condition, statement and comment
  kPartForeignKeys,           // every table's foreign keys
  kPartTriggerText,           // a trigger's timing, event and comment
  kPartNestedTriggers,        // the triggers of each table and view
  kPartNestedTriggerDetails,  // their timing, event and statement
};

// Kind of a sqlite_schema row, taken from its type column. Any other text becomes Other, which
// ReadObjects keeps in m_rows but turns into no object.
enum class RowType : std::uint8_t { Table, View, Index, Trigger, Other };

// One row of sqlite_schema, with its texts kept as handles into the model's text arena. m_rows
// keeps these rows in the first scan's order, which LoadSql and LoadTableText rely on when they
// merge later scans by rowid.
struct SchemaRow {
  std::int64_t rowid = 0;
  RowType type = RowType::Other;
  // Comes from sql IS NOT NULL in the first scan, so a row knows whether it has a statement before
  // any statement text is read.
  bool hasSql = false;
  TextArena::Handle name = 0;
  // The same handle as name when tbl_name is spelled identically, as it is for a table's own row.
  TextArena::Handle table = 0;  // tbl_name
  TextArena::Handle sql = 0;    // once kPartSql is read
};

// Turns an index_list origin code into the text shown in the model; for example "u" gives "UNIQUE
// constraint". Any other code gives null, and LoadIndexes then interns the code itself.
const char* OriginText(std::string_view origin) {
  if (origin == "c") return "CREATE INDEX";
  if (origin == "u") return "UNIQUE constraint";
  if (origin == "pk") return "PRIMARY KEY";
  return nullptr;
}

// Text for table_xinfo's hidden value: 1, 2 and 3 have names, while 0 (an ordinary column) and any
// other value give an empty text, not a null.
const char* HiddenText(std::int64_t hidden) {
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

// Lazy source of a SQLite model. ReadObjects fills the Table, View and Trigger objects with their
// names at once. The properties in the rules table, and the objects of the Index store and of each
// nested store, are tied to a Part, and Load reads a whole part when the model first needs any of
// it. Table, view and trigger object t corresponds to schema row m_tableRows[t], m_viewRows[t] or
// m_triggerRows[t].
class CatalogueSource final : public LazySource {
 public:
  // Takes ownership of the connection and keeps a reference to the model's text arena and pointers
  // to its stores. The source must therefore stay owned by that model, as ReadSchema arranges.
  CatalogueSource(std::unique_ptr<Connection> connection, std::string where, ScriptComments script,
                  Model& model)
      : m_connection(std::move(connection)),
        m_db(m_connection->Db()),
        m_where(std::move(where)),
        m_script(std::move(script)),
        m_texts(model.Texts()) {
    const ObjectType& table = *model.FindType(kTypeTable);
    const ObjectType& view = *model.FindType(kTypeView);
    m_tables = &model.Objects(table);
    m_views = &model.Objects(view);
    m_indexes = &model.Objects(*model.FindType(kTypeIndex));
    m_triggers = &model.Objects(*model.FindType(kTypeTrigger));
    m_columns = model.NestedStore(table, kTableColumns);
    m_tableIndexes = model.NestedStore(table, kTableIndexes);
    m_foreignKeys = model.NestedStore(table, kTableForeignKeys);
    m_tableTriggers = model.NestedStore(table, kTableTriggers);
    m_viewColumns = model.NestedStore(view, kViewColumns);
    m_viewTriggers = model.NestedStore(view, kViewTriggers);

    // The Table, View and Trigger stores are not listed because ReadObjects makes all their
    // objects, while these stores' objects appear only when their part is loaded.
    for (ObjectStore* store : {m_indexes, m_columns, m_tableIndexes, m_foreignKeys, m_tableTriggers,
                               m_viewColumns, m_viewTriggers})
      store->SetLazyObjects(this, PartOfObjects(store));
    // Which part reads each property, by ranges of ids; the names are read at once.
    struct Rule {
      ObjectStore* store;
      std::int32_t first, last;
      Part part;
    };
    const Rule rules[] = {
        {m_tables, kTableComment, kTableComment, kPartTableText},
        {m_tables, kTableType, kTableStrict, kPartFacts},
        {m_tables, kTableModule, kTableModule, kPartTableText},
        {m_tables, kTableSql, kTableSql, kPartSql},
        {m_tables, kTableColumns, kTableColumns, kPartColumns},
        {m_tables, kTableIndexes, kTableIndexes, kPartIndexes},
        {m_tables, kTableForeignKeys, kTableForeignKeys, kPartForeignKeys},
        {m_tables, kTableTriggers, kTableTriggers, kPartNestedTriggers},
        {m_columns, kColumnName, kColumnPrimaryKey, kPartColumns},
        {m_columns, kColumnAutoIncrement, kColumnCollation, kPartTableText},
        {m_columns, kColumnHidden, kColumnHidden, kPartColumns},
        {m_columns, kColumnComment, kColumnComment, kPartTableText},
        {m_tableIndexes, kTableIndexName, kTableIndexPartial, kPartIndexes},
        {m_tableIndexes, kTableIndexColumns, kTableIndexSql, kPartIndexDetails},
        {m_foreignKeys, kForeignKeyId, kForeignKeyMatch, kPartForeignKeys},
        {m_tableTriggers, kTableTriggerName, kTableTriggerName, kPartNestedTriggers},
        {m_tableTriggers, kTableTriggerTiming, kTableTriggerSql, kPartNestedTriggerDetails},
        {m_views, kViewComment, kViewComment, kPartViewText},
        {m_views, kViewSql, kViewSql, kPartSql},
        {m_views, kViewColumns, kViewColumns, kPartViewColumns},
        {m_views, kViewTriggers, kViewTriggers, kPartNestedTriggers},
        {m_viewColumns, kViewColumnName, kViewColumnDeclaredType, kPartViewColumns},
        {m_viewTriggers, kViewTriggerName, kViewTriggerName, kPartNestedTriggers},
        {m_viewTriggers, kViewTriggerTiming, kViewTriggerSql, kPartNestedTriggerDetails},
        {m_indexes, kIndexName, kIndexPartial, kPartIndexes},
        {m_indexes, kIndexColumns, kIndexComment, kPartIndexDetails},
        {m_triggers, kTriggerTiming, kTriggerEvent, kPartTriggerText},
        {m_triggers, kTriggerSql, kTriggerSql, kPartSql},
        {m_triggers, kTriggerComment, kTriggerComment, kPartTriggerText},
    };
    // Every id from first to last is tried. SlotOf gives a negative slot for an id the type lacks,
    // so a gap inside a range is skipped. Ids no rule covers, such as the names and a trigger's
    // table, are set in ReadObjects.
    for (const Rule& rule : rules)
      for (std::int32_t id = rule.first; id <= rule.last; ++id)
        if (const int slot = rule.store->SlotOf(id); slot >= 0)
          rule.store->SetLazySlot(slot, this, rule.part);
  }

  // The names of tables, views and triggers: what a list of objects needs, and what tells at once
  // whether SQLite can read the database.
  void ReadObjects() {
    {
      // Reads only whether each row has SQL, not the SQL itself, so listing the objects costs no
      // statement text. LoadSql fetches the texts later and matches them to rows by rowid.
      Statement rows(m_db, "SELECT rowid, type, name, tbl_name, sql IS NOT NULL FROM main.sqlite_schema",
                     m_where);
      while (rows.Step()) {
        SchemaRow row;
        row.rowid = rows.Int(0);
        const std::string_view type = rows.Text(1);
        row.type = type == "table"     ? RowType::Table
                   : type == "view"    ? RowType::View
                   : type == "index"   ? RowType::Index
                   : type == "trigger" ? RowType::Trigger
                                       : RowType::Other;
        row.name = m_texts.Add(rows.Text(2));
        // For a table, name and tbl_name are equal, so one arena entry serves both; an index or
        // trigger row adds its table's name separately.
        row.table = rows.Text(3) == rows.Text(2) ? row.name : m_texts.Add(rows.Text(3));
        row.hasSql = rows.Int(4) != 0;
        m_rows.push_back(row);
      }
      // Step ends quietly on SQLITE_ERROR, which for this table means SQLite cannot read it.
      if (rows.LastResult() != SQLITE_DONE) Fail(m_db, rows.LastResult(), m_where);
    }
    // Tables whose names carry the SQLITE_ prefix are left out, so their rows stay in m_rows
    // without objects, as do index rows and rows of other kinds.
    for (std::uint32_t i = 0; i < m_rows.size(); ++i) {
      const SchemaRow& row = m_rows[i];
      if (row.type == RowType::Table && !IsInternal(m_texts.View(row.name))) {
        m_tableRows.push_back(i);
        m_tables->Set(m_tables->AddObject(), m_tables->SlotOf(kTableName), Cell::Text(row.name));
      } else if (row.type == RowType::View) {
        m_viewRows.push_back(i);
        m_views->Set(m_views->AddObject(), m_views->SlotOf(kViewName), Cell::Text(row.name));
      } else if (row.type == RowType::Trigger) {
        m_triggerRows.push_back(i);
      }
    }
    // Triggers get their objects in a second loop because OwnSpelling looks up tables and views in
    // maps built from m_tableRows and m_viewRows, which are complete only after the first loop.
    const int name = m_triggers->SlotOf(kTriggerName), table = m_triggers->SlotOf(kTriggerTable);
    for (std::uint32_t i : m_triggerRows) {
      const std::size_t t = m_triggers->AddObject();
      m_triggers->Set(t, name, Cell::Text(m_rows[i].name));
      // The trigger names its table as written; prefer the table's or view's own spelling.
      m_triggers->Set(t, table, Cell::Text(OwnSpelling(m_rows[i].table)));
    }
  }

 protected:
  // Called for a part the model needs. A part that builds on another calls Ensure first, as
  // LoadTableText does for kPartFacts.
  void Load(int part) override {
    switch (static_cast<Part>(part)) {
      case kPartFacts:
        return LoadFacts();
      case kPartSql:
        return LoadSql();
      case kPartColumns:
        return LoadColumns();
      case kPartTableText:
        return LoadTableText();
      case kPartViewText:
        return LoadViewText();
      case kPartViewColumns:
        return LoadViewColumns();
      case kPartIndexes:
        return LoadIndexes();
      case kPartIndexDetails:
        return LoadIndexDetails();
      case kPartForeignKeys:
        return LoadForeignKeys();
      case kPartTriggerText:
        return LoadTriggerText();
      case kPartNestedTriggers:
        return LoadNestedTriggers();
      case kPartNestedTriggerDetails:
        return LoadNestedTriggerDetails();
    }
  }

 private:
  // The part that creates a store's objects; only the two nested trigger stores fall through to
  // kPartNestedTriggers.
  Part PartOfObjects(const ObjectStore* store) const {
    if (store == m_indexes || store == m_tableIndexes) return kPartIndexes;
    if (store == m_columns) return kPartColumns;
    if (store == m_foreignKeys) return kPartForeignKeys;
    if (store == m_viewColumns) return kPartViewColumns;
    return kPartNestedTriggers;
  }

  static bool IsInternal(std::string_view name) {
    return name.size() >= 7 && EqualsKeyword(name.substr(0, 7), "SQLITE_");
  }

  std::string_view Text(TextArena::Handle handle) const { return m_texts.View(handle); }
  // Both turn an empty text into a null cell; TextOrNull stores the text with Add, and
  // InternOrNull with Intern.
  Cell TextOrNull(std::string_view text) { return text.empty() ? Cell() : Cell::Text(m_texts.Add(text)); }
  Cell InternOrNull(std::string_view text) {
    return text.empty() ? Cell() : Cell::Text(m_texts.Intern(text));
  }
  Cell Interned(const PragmaRows& rows, int col) {
    return rows.IsNull(col) ? Cell() : Cell::Text(m_texts.Intern(rows.Text(col)));
  }
  // The four texts of the Hidden/Generated property, interned once.
  Cell HiddenCell(std::int64_t hidden) {
    if (hidden < 0 || hidden > 3) hidden = 0;
    Cell& cell = m_hidden[static_cast<std::size_t>(hidden)];
    if (cell.IsNull()) cell = Cell::Text(m_texts.Intern(HiddenText(hidden)));
    return cell;
  }

  // The comment block before the CREATE statement of a script; empty for a database file.
  std::string_view ScriptComment(CreateHead::Kind kind, std::string_view name) const {
    if (m_script.empty()) return {};
    auto it = m_script.find(ScriptCommentKey(kind, name));
    return it == m_script.end() ? std::string_view() : std::string_view(it->second);
  }
  // The script's comment and the statement's, joined by a line break; null when both are empty.
  Cell Comment(CreateHead::Kind kind, std::string_view name, std::string_view statementComment) {
    const std::string_view before = ScriptComment(kind, name);
    if (before.empty() || statementComment.empty())
      return TextOrNull(before.empty() ? statementComment : before);
    m_scratch.assign(before);
    m_scratch += '\n';
    m_scratch += statementComment;
    return TextOrNull(m_scratch);
  }

  // Table objects by folded name; the first of equal names wins.
  const std::unordered_map<std::string, std::uint32_t>& TablesByName() {
    if (m_tablesByName.empty() && !m_tableRows.empty()) {
      m_tablesByName.reserve(m_tableRows.size());
      for (std::uint32_t t = 0; t < m_tableRows.size(); ++t)
        m_tablesByName.emplace(FoldName(Text(m_rows[m_tableRows[t]].name)), t);
    }
    return m_tablesByName;
  }
  std::uint32_t TableNamed(std::string_view name) {
    const auto& tables = TablesByName();
    auto it = tables.find(FoldName(name));
    return it == tables.end() ? UINT32_MAX : it->second;
  }

  // Tables are tried before views; a name that matches neither is returned as written.
  TextArena::Handle OwnSpelling(TextArena::Handle written) {
    if (const std::uint32_t t = TableNamed(Text(written)); t != UINT32_MAX)
      return m_rows[m_tableRows[t]].name;
    if (m_viewsByName.empty())
      for (std::uint32_t i : m_viewRows)
        m_viewsByName.emplace(FoldName(Text(m_rows[i].name)), m_rows[i].name);
    auto it = m_viewsByName.find(FoldName(Text(written)));
    return it == m_viewsByName.end() ? written : it->second;
  }

  // --- Parts ---

  void LoadFacts() {
    const int type = m_tables->SlotOf(kTableType), withoutRowid = m_tables->SlotOf(kTableWithoutRowid),
              strict = m_tables->SlotOf(kTableStrict);
    for (int slot : {type, withoutRowid, strict}) m_tables->BeginSlot(slot);
    const std::size_t n = m_tables->Size();
    const Cell plain = Cell::Text(m_texts.Intern("table"));
    for (std::size_t t = 0; t < n; ++t) {
      m_tables->Set(t, type, plain);
      m_tables->Set(t, withoutRowid, Cell::Boolean(false));
      m_tables->Set(t, strict, Cell::Boolean(false));
    }
    m_virtual.assign(n, false);
    std::vector<bool> seen(n, false);  // the first of equal names wins
    Statement list(m_db, "SELECT name, type, wr, strict FROM pragma_table_list WHERE schema = 'main'",
                   m_where);
    while (list.Step()) {
      const std::uint32_t t = TableNamed(list.Text(0));
      // Skips names that are not Table objects, such as the SQLITE_ tables, and repeats of a
      // folded name. TableNamed always gives the first table of a name, so without seen a later
      // row could overwrite that table's values.
      if (t == UINT32_MAX || seen[t]) continue;
      seen[t] = true;
      const std::string_view kind = list.Text(1);
      m_virtual[t] = kind == "virtual";
      // "virtual" and "shadow" are spelled out, and any other kind, such as "table", is interned
      // as SQLite gives it.
      m_tables->Set(t, type,
                    Cell::Text(m_texts.Intern(kind == "virtual"  ? "virtual table"
                                              : kind == "shadow" ? "shadow table"
                                                                 : kind)));
      m_tables->Set(t, withoutRowid, Cell::Boolean(list.Int(2) != 0));
      m_tables->Set(t, strict, Cell::Boolean(list.Int(3) != 0));
    }
  }

  // Merges two scans by rowid. m_rows holds the rows in the first scan's order and i only moves
  // forward, so each text finds its row in one pass, and a rowid missing from m_rows is passed
  // over.
  void LoadSql() {
    {
      Statement texts(m_db, "SELECT rowid, sql FROM main.sqlite_schema", m_where);
      std::size_t i = 0;
      while (texts.Step()) {
        const std::int64_t rowid = texts.Int(0);
        while (i < m_rows.size() && m_rows[i].rowid < rowid) ++i;
        if (i < m_rows.size() && m_rows[i].rowid == rowid) m_rows[i].sql = m_texts.Add(texts.Text(1));
      }
    }
    const int table = m_tables->SlotOf(kTableSql), view = m_views->SlotOf(kViewSql),
              trigger = m_triggers->SlotOf(kTriggerSql);
    m_tables->BeginSlot(table);
    m_views->BeginSlot(view);
    m_triggers->BeginSlot(trigger);
    // A table without SQL keeps a null cell, while views and triggers always get a text through
    // SqlOf, empty when the row has none.
    for (std::size_t t = 0; t < m_tableRows.size(); ++t)
      if (const SchemaRow& row = m_rows[m_tableRows[t]]; row.hasSql)
        m_tables->Set(t, table, Cell::Text(row.sql));
    for (std::size_t v = 0; v < m_viewRows.size(); ++v)
      m_views->Set(v, view, Cell::Text(SqlOf(m_viewRows[v])));
    for (std::size_t r = 0; r < m_triggerRows.size(); ++r)
      m_triggers->Set(r, trigger, Cell::Text(SqlOf(m_triggerRows[r])));
  }
  // The statement of a schema row (an empty text when it has none); kPartSql must be read.
  TextArena::Handle SqlOf(std::uint32_t row) {
    if (m_rows[row].hasSql) return m_rows[row].sql;
    if (!m_hasEmptyText) {
      m_emptyText = m_texts.Intern("");
      m_hasEmptyText = true;
    }
    return m_emptyText;
  }
  // Unlike SqlOf, interns nothing and returns an empty view for a row without SQL; its callers
  // pass the result to m_reader.
  std::string_view StatementOf(std::uint32_t row) const {
    return m_rows[row].hasSql ? Text(m_rows[row].sql) : std::string_view();
  }

  // One table_xinfo call per table, in object order, so each table's columns form one contiguous
  // run in m_columns, and the table's Columns cell records where the run begins and how long it
  // is. Position is cid plus one, so cid 0 is Position 1. Primary Key is set only for key columns:
  // a two-column key gives 1 and 2, and the other columns stay null.
  void LoadColumns() {
    const int name = m_columns->SlotOf(kColumnName), position = m_columns->SlotOf(kColumnPosition),
              declared = m_columns->SlotOf(kColumnDeclaredType), notNull = m_columns->SlotOf(kColumnNotNull),
              dflt = m_columns->SlotOf(kColumnDefault), key = m_columns->SlotOf(kColumnPrimaryKey),
              hidden = m_columns->SlotOf(kColumnHidden), nested = m_tables->SlotOf(kTableColumns);
    m_columns->BeginObjects();
    for (int slot : {name, position, declared, notNull, dflt, key, hidden}) m_columns->BeginSlot(slot);
    m_tables->BeginSlot(nested);
    for (std::size_t t = 0; t < m_tableRows.size(); ++t) {
      const auto begin = static_cast<std::uint32_t>(m_columns->Size());
      PragmaRows columns(m_db, "table_xinfo", Text(m_rows[m_tableRows[t]].name), m_where);
      while (columns.Step()) {
        const std::size_t c = m_columns->AddObject();
        m_columns->SetText(c, name, columns.Text(1));
        m_columns->Set(c, position, Cell::Integer(columns.Int(0) + 1));
        m_columns->Set(c, declared, Interned(columns, 2));
        m_columns->Set(c, notNull, Cell::Boolean(columns.Int(3) != 0));
        m_columns->Set(c, dflt, Interned(columns, 4));
        if (const std::int64_t pk = columns.Int(5); pk > 0) m_columns->Set(c, key, Cell::Integer(pk));
        m_columns->Set(c, hidden, HiddenCell(columns.Int(6)));
      }
      m_tables->Set(t, nested, Cell::Nested(begin, static_cast<std::uint32_t>(m_columns->Size() - begin)));
    }
  }

  // What the CREATE TABLE statements say: read straight from SQLite's copy of each statement,
  // which is not kept, so a report of comments costs no copy of the schema's text.
  void LoadTableText() {
    // kPartFacts fills m_virtual, which decides below whether a table gets a Module value.
    Ensure(kPartFacts);
    // The result is unused; the call touches the column store, whose objects are lazy, before its
    // slots are begun and the tables' column ranges are read.
    m_columns->Size();
    const int comment = m_tables->SlotOf(kTableComment), module = m_tables->SlotOf(kTableModule),
              nested = m_tables->SlotOf(kTableColumns), name = m_columns->SlotOf(kColumnName),
              autoIncrement = m_columns->SlotOf(kColumnAutoIncrement),
              collation = m_columns->SlotOf(kColumnCollation),
              columnComment = m_columns->SlotOf(kColumnComment);
    for (int slot : {comment, module}) m_tables->BeginSlot(slot);
    for (int slot : {autoIncrement, collation, columnComment}) m_columns->BeginSlot(slot);
    // Every column starts with AUTOINCREMENT false. A column the statement does not name keeps
    // that value, with a null collation and comment.
    for (std::size_t c = 0, n = m_columns->Size(); c < n; ++c)
      m_columns->Set(c, autoIncrement, Cell::Boolean(false));

    // A second merge by rowid, like LoadSql's: m_tableRows is in the same order, and rows of
    // tables without objects are stepped over. The text handed to m_reader is SQLite's copy in the
    // current row, valid only until the next Step, which comes at the top of the following
    // iteration.
    Statement texts(m_db, "SELECT rowid, sql FROM main.sqlite_schema WHERE type = 'table'", m_where);
    bool more = texts.Step();
    for (std::size_t t = 0; t < m_tableRows.size(); ++t) {
      const SchemaRow& row = m_rows[m_tableRows[t]];
      while (more && texts.Int(0) < row.rowid) more = texts.Step();
      // found is false when the table's SQL is null, and the reader then gets an empty text.
      const bool found = more && texts.Int(0) == row.rowid && !texts.IsNull(1);
      const TableText& text = m_reader.Table(found ? texts.Text(1) : std::string_view());
      m_tables->Set(t, comment, Comment(CreateHead::Table, Text(row.name), text.comment));
      if (m_virtual[t]) m_tables->Set(t, module, TextOrNull(text.module));

      const Cell range = m_tables->Get(t, nested);
      const std::size_t count = text.columns.size();
      for (std::uint32_t j = 0; j < range.NestedCount(); ++j) {
        const std::size_t c = range.NestedBegin() + j;
        const std::string_view columnName = Text(m_columns->Get(c, name).TextHandle());
        // The statement lists the columns in the catalogue's order, but for hidden columns of
        // virtual tables and module arguments that name none.
        std::size_t k = j < count && SameName(text.columns[j].nameToken, columnName) ? j : count;
        for (std::size_t i = 0; k == count && i < count; ++i)
          if (SameName(text.columns[i].nameToken, columnName)) k = i;
        if (k == count) continue;
        const TableText::Column& said = text.columns[k];
        m_columns->Set(c, autoIncrement, Cell::Boolean(said.autoIncrement));
        // The collation is set, unquoted, only when the statement names one, so other columns keep
        // a null.
        if (!said.collationToken.empty())
          m_columns->Set(c, collation, InternOrNull(Unquote(said.collationToken)));
        m_columns->Set(c, columnComment, TextOrNull(said.comment));
      }
    }
  }

  void LoadViewText() {
    Ensure(kPartSql);
    const int comment = m_views->SlotOf(kViewComment);
    m_views->BeginSlot(comment);
    for (std::size_t v = 0; v < m_viewRows.size(); ++v)
      m_views->Set(v, comment,
                   Comment(CreateHead::View, Text(m_rows[m_viewRows[v]].name),
                           m_reader.ViewComment(StatementOf(m_viewRows[v]))));
  }

  // Follows the same pattern as LoadColumns, using table_xinfo on the view's name and keeping only
  // name, position and declared type.
  void LoadViewColumns() {
    const int name = m_viewColumns->SlotOf(kViewColumnName),
              position = m_viewColumns->SlotOf(kViewColumnPosition),
              declared = m_viewColumns->SlotOf(kViewColumnDeclaredType),
              nested = m_views->SlotOf(kViewColumns);
    m_viewColumns->BeginObjects();
    for (int slot : {name, position, declared}) m_viewColumns->BeginSlot(slot);
    m_views->BeginSlot(nested);
    for (std::size_t v = 0; v < m_viewRows.size(); ++v) {
      const auto begin = static_cast<std::uint32_t>(m_viewColumns->Size());
      PragmaRows columns(m_db, "table_xinfo", Text(m_rows[m_viewRows[v]].name), m_where);
      while (columns.Step()) {
        const std::size_t c = m_viewColumns->AddObject();
        m_viewColumns->SetText(c, name, columns.Text(1));
        m_viewColumns->Set(c, position, Cell::Integer(columns.Int(0) + 1));
        m_viewColumns->Set(c, declared, Interned(columns, 2));
      }
      m_views->Set(v, nested, Cell::Nested(begin, static_cast<std::uint32_t>(m_viewColumns->Size() - begin)));
    }
  }

  // The Index objects and each table's Indexes are the same indexes in the same order (table by
  // table, each table's oldest first), so they are read together.
  void LoadIndexes() {
    // Each Index object is added alongside its nested twin, so object i of m_indexes and of
    // m_tableIndexes is the same index, and LoadIndexDetails sets both stores at the same i.
    // Indexes of tables without objects are never listed.
    ObjectStore* both[] = {m_indexes, m_tableIndexes};
    for (ObjectStore* store : both) store->BeginObjects();
    const std::int32_t ids[2][4] = {
        {kIndexName, kIndexUnique, kIndexOrigin, kIndexPartial},
        {kTableIndexName, kTableIndexUnique, kTableIndexOrigin, kTableIndexPartial}};
    // Row 0 holds the Index store's slots and row 1 the nested store's, each in the order name,
    // unique, origin, partial.
    int slots[2][4];
    for (int s = 0; s < 2; ++s)
      for (int k = 0; k < 4; ++k) {
        slots[s][k] = both[s]->SlotOf(ids[s][k]);
        both[s]->BeginSlot(slots[s][k]);
      }
    const int table = m_indexes->SlotOf(kIndexTable), nested = m_tables->SlotOf(kTableIndexes);
    m_indexes->BeginSlot(table);
    m_tables->BeginSlot(nested);
    struct Listed {
      TextArena::Handle name;
      bool unique, partial;
      Cell origin;
    };
    std::vector<Listed> listed;
    for (std::size_t t = 0; t < m_tableRows.size(); ++t) {
      const TextArena::Handle tableName = m_rows[m_tableRows[t]].name;
      listed.clear();
      PragmaRows indexes(m_db, "index_list", Text(tableName), m_where);  // seq, name, unique, origin, partial
      while (indexes.Step()) {
        // For example, origin "pk" becomes "PRIMARY KEY", and an unknown code is interned
        // unchanged.
        const char* origin = OriginText(indexes.Text(3));
        listed.push_back({m_texts.Add(indexes.Text(1)), indexes.Int(2) != 0, indexes.Int(4) != 0,
                          Cell::Text(origin ? m_texts.Intern(origin) : m_texts.Intern(indexes.Text(3)))});
      }
      std::reverse(listed.begin(), listed.end());  // SQLite lists the newest first
      const auto begin = static_cast<std::uint32_t>(m_tableIndexes->Size());
      for (const Listed& index : listed) {
        for (int s = 0; s < 2; ++s) {
          const std::size_t i = both[s]->AddObject();
          both[s]->Set(i, slots[s][0], Cell::Text(index.name));
          both[s]->Set(i, slots[s][1], Cell::Boolean(index.unique));
          both[s]->Set(i, slots[s][2], index.origin);
          both[s]->Set(i, slots[s][3], Cell::Boolean(index.partial));
          // Only Index objects have a Table property; in the nested list the owning table is
          // implied.
          if (s == 0) both[s]->Set(i, table, Cell::Text(tableName));
        }
      }
      m_tables->Set(t, nested, Cell::Nested(begin, static_cast<std::uint32_t>(listed.size())));
    }
  }

  void LoadIndexDetails() {
    Ensure(kPartSql);
    const std::size_t n = m_indexes->Size();
    ObjectStore* both[] = {m_indexes, m_tableIndexes};
    const std::int32_t ids[2][3] = {{kIndexColumns, kIndexCondition, kIndexSql},
                                    {kTableIndexColumns, kTableIndexCondition, kTableIndexSql}};
    int slots[2][3];
    for (int s = 0; s < 2; ++s)
      for (int k = 0; k < 3; ++k) {
        slots[s][k] = both[s]->SlotOf(ids[s][k]);
        both[s]->BeginSlot(slots[s][k]);
      }
    const int comment = m_indexes->SlotOf(kIndexComment), name = m_indexes->SlotOf(kIndexName);
    m_indexes->BeginSlot(comment);
    // Schema rows of indexes by folded name; the first of equal names wins.
    std::unordered_map<std::string, std::uint32_t> rows;
    // Every index schema row is mapped, but only the names of Index objects are looked up.
    for (std::uint32_t i = 0; i < m_rows.size(); ++i)
      if (m_rows[i].type == RowType::Index) rows.emplace(FoldName(Text(m_rows[i].name)), i);

    // Used for an index whose row has no SQL, so it has no items, no condition and no comment.
    static const IndexText kNone;
    std::string columns;
    for (std::size_t i = 0; i < n; ++i) {
      const TextArena::Handle indexName = m_indexes->Get(i, name).TextHandle();
      auto it = rows.find(FoldName(Text(indexName)));
      const std::uint32_t row = it == rows.end() ? UINT32_MAX : it->second;
      const bool hasSql = row != UINT32_MAX && m_rows[row].hasSql;
      const IndexText& text = hasSql ? m_reader.Index(Text(m_rows[row].sql)) : kNone;
      columns.clear();
      std::size_t position = 0;
      PragmaRows indexColumns(m_db, "index_xinfo", Text(indexName),
                              m_where);  // seqno, cid, name, desc, coll, key
      // Each key column adds one entry: a named column, with DESC when descending; cid -1 as
      // rowid; or cid -2, an expression, taken from the statement's items at the same position
      // among key columns, or "<expression>" when there is none there. For example, key columns a
      // and b with b descending give "a, b DESC".
      while (indexColumns.Step()) {
        if (indexColumns.Int(5) == 0) continue;  // the table's key columns an index row also holds
        if (!columns.empty()) columns += ", ";
        const std::int64_t cid = indexColumns.Int(1);
        if (cid == -2) {
          columns += position < text.items.size() ? text.items[position] : "<expression>";
        } else {
          columns += cid == -1 ? std::string_view("rowid") : indexColumns.Text(2);
          if (indexColumns.Int(3) != 0) columns += " DESC";
        }
        ++position;
      }
      // Columns is always a text, even when empty. Condition is null when the reader found none,
      // and Sql is null for an index without SQL.
      const Cell columnsCell = Cell::Text(m_texts.Add(columns));
      const Cell condition = TextOrNull(text.condition);
      const Cell sql = hasSql ? Cell::Text(m_rows[row].sql) : Cell();
      for (int s = 0; s < 2; ++s) {
        both[s]->Set(i, slots[s][0], columnsCell);
        both[s]->Set(i, slots[s][1], condition);
        both[s]->Set(i, slots[s][2], sql);
      }
      m_indexes->Set(i, comment, Comment(CreateHead::Index, Text(indexName), text.comment));
    }
  }

  // Rows of foreign_key_list come grouped by key id, and each new id opens one object whose column
  // pairs are joined into From and To. For example, (a, b) REFERENCES p(x, y) gives From "a, b"
  // and To "x, y". A key with NULL target columns, as when the constraint names only the table,
  // has its To filled at the end from that table's primary key.
  void LoadForeignKeys() {
    const int id = m_foreignKeys->SlotOf(kForeignKeyId), from = m_foreignKeys->SlotOf(kForeignKeyFrom),
              table = m_foreignKeys->SlotOf(kForeignKeyTable), to = m_foreignKeys->SlotOf(kForeignKeyTo),
              onUpdate = m_foreignKeys->SlotOf(kForeignKeyOnUpdate),
              onDelete = m_foreignKeys->SlotOf(kForeignKeyOnDelete),
              match = m_foreignKeys->SlotOf(kForeignKeyMatch), nested = m_tables->SlotOf(kTableForeignKeys);
    m_foreignKeys->BeginObjects();
    for (int slot : {id, from, table, to, onUpdate, onDelete, match}) m_foreignKeys->BeginSlot(slot);
    m_tables->BeginSlot(nested);
    struct Pending {
      std::size_t key;
      TextArena::Handle referenced;
    };
    std::vector<Pending> pending;
    std::string fromText, toText;
    for (std::size_t t = 0; t < m_tableRows.size(); ++t) {
      const auto begin = static_cast<std::uint32_t>(m_foreignKeys->Size());
      // current -1 means no key is open yet, so the first finish call does nothing.
      std::int64_t current = -1;
      std::size_t key = 0;
      bool toKnown = true;
      TextArena::Handle referenced = 0;
      // Writes the open key's From and, when every target column was given, its To; otherwise it
      // records the key for the primary-key lookup below. Called on each change of id and once
      // after the last row.
      auto finish = [&] {
        if (current < 0) return;
        m_foreignKeys->SetText(key, from, fromText);
        if (toKnown)
          m_foreignKeys->SetText(key, to, toText);
        else
          pending.push_back({key, referenced});
      };
      // id, seq, table, from, to, on_update, on_delete, match; in the order of id and seq.
      PragmaRows keys(m_db, "foreign_key_list", Text(m_rows[m_tableRows[t]].name), m_where);
      while (keys.Step()) {
        if (const std::int64_t n = keys.Int(0); n != current) {
          finish();
          current = n;
          fromText.clear();
          toText.clear();
          toKnown = true;
          // The referenced table as written in the constraint; TableNamed folds it for the lookup
          // below.
          referenced = m_texts.Add(keys.Text(2));
          key = m_foreignKeys->AddObject();
          m_foreignKeys->Set(key, id, Cell::Integer(n));
          m_foreignKeys->Set(key, table, Cell::Text(referenced));
          m_foreignKeys->Set(key, onUpdate, Interned(keys, 5));
          m_foreignKeys->Set(key, onDelete, Interned(keys, 6));
          m_foreignKeys->Set(key, match, Interned(keys, 7));
        }
        if (!fromText.empty()) fromText += ", ";
        fromText += keys.Text(3);
        // One NULL target column is enough to send the whole key to the pending list.
        if (keys.IsNull(4)) toKnown = false;
        if (!toText.empty()) toText += ", ";
        toText += keys.Text(4);
      }
      finish();
      m_tables->Set(t, nested,
                    Cell::Nested(begin, static_cast<std::uint32_t>(m_foreignKeys->Size() - begin)));
    }

    // A foreign key that names no columns refers to the referenced table's primary key.
    if (pending.empty()) return;
    // Primary keys are read once per referenced table and cached by its object index; a referenced
    // table that is not a Table object leaves To null.
    std::unordered_map<std::uint32_t, Cell> keyOf;  // by table object
    std::vector<std::pair<std::int64_t, std::string>> keyColumns;
    for (const Pending& p : pending) {
      const std::uint32_t target = TableNamed(Text(p.referenced));
      if (target == UINT32_MAX) continue;
      auto [it, added] = keyOf.emplace(target, Cell());
      if (added) {
        keyColumns.clear();
        PragmaRows columns(m_db, "table_xinfo", Text(m_rows[m_tableRows[target]].name), m_where);
        while (columns.Step())
          if (const std::int64_t pk = columns.Int(5); pk > 0) keyColumns.emplace_back(pk, columns.Text(1));
        std::sort(keyColumns.begin(), keyColumns.end());
        toText.clear();
        for (const auto& [position, column] : keyColumns) toText += (toText.empty() ? "" : ", ") + column;
        it->second = TextOrNull(toText);
      }
      m_foreignKeys->Set(p.key, to, it->second);
    }
  }

  // Timing, event and comment all come from parsing the trigger's statement in m_rows, which needs
  // kPartSql.
  void LoadTriggerText() {
    Ensure(kPartSql);
    const int timing = m_triggers->SlotOf(kTriggerTiming), event = m_triggers->SlotOf(kTriggerEvent),
              comment = m_triggers->SlotOf(kTriggerComment);
    for (int slot : {timing, event, comment}) m_triggers->BeginSlot(slot);
    for (std::size_t r = 0; r < m_triggerRows.size(); ++r) {
      const TriggerText text = m_reader.Trigger(StatementOf(m_triggerRows[r]));
      m_triggers->Set(r, timing, InternOrNull(text.timing));
      m_triggers->Set(r, event, InternOrNull(text.event));
      m_triggers->Set(r, comment,
                      Comment(CreateHead::Trigger, Text(m_rows[m_triggerRows[r]].name), text.comment));
    }
  }

  // Each table's and each view's triggers, in the order of creation.
  void LoadNestedTriggers() {
    // Triggers grouped by their folded tbl_name, each group in trigger-object order, which is the
    // schema's order.
    std::unordered_map<std::string, std::vector<std::uint32_t>> byOwner;  // folded table -> triggers
    for (std::uint32_t r = 0; r < m_triggerRows.size(); ++r)
      byOwner[FoldName(Text(m_rows[m_triggerRows[r]].table))].push_back(r);
    const int name = m_triggers->SlotOf(kTriggerName);
    // Fills one nested store for one kind of owner. Owners are walked in object order, and each
    // owner's triggers are appended as one run whose begin and count go into its nested cell.
    // source records, for each nested trigger, the Trigger object it copies. The nested name id is
    // the nested id plus 1.
    auto attach = [&](ObjectStore* owners, const std::vector<std::uint32_t>& rows, std::int32_t nestedId,
                      ObjectStore* store, std::vector<std::uint32_t>& source) {
      const int nested = owners->SlotOf(nestedId), nestedName = store->SlotOf(nestedId + 1);
      store->BeginObjects();
      owners->BeginSlot(nested);
      store->BeginSlot(nestedName);
      for (std::size_t o = 0; o < rows.size(); ++o) {
        const auto begin = static_cast<std::uint32_t>(store->Size());
        if (!byOwner.empty())
          if (auto it = byOwner.find(FoldName(Text(m_rows[rows[o]].name))); it != byOwner.end())
            for (std::uint32_t r : it->second) {
              // ReadObjects sets the Trigger objects' names, so copying them needs no other part.
              store->Set(store->AddObject(), nestedName, m_triggers->Get(r, name));
              source.push_back(r);
            }
        owners->Set(o, nested, Cell::Nested(begin, static_cast<std::uint32_t>(store->Size() - begin)));
      }
    };
    attach(m_tables, m_tableRows, kTableTriggers, m_tableTriggers, m_tableTriggerSource);
    attach(m_views, m_viewRows, kViewTriggers, m_viewTriggers, m_viewTriggerSource);
  }

  void LoadNestedTriggerDetails() {
    // kPartNestedTriggers fills the source lists that map nested triggers to Trigger objects.
    Ensure(kPartNestedTriggers);
    const std::int32_t from[3] = {kTriggerTiming, kTriggerEvent, kTriggerSql};
    auto copy = [&](ObjectStore* store, std::int32_t nestedId, const std::vector<std::uint32_t>& source) {
      for (int k = 0; k < 3; ++k) {
        // Nested slots nestedId + 2, + 3 and + 4 take the Trigger object's timing, event and SQL,
        // which the rules table assigns to kPartTriggerText and kPartSql.
        const int slot = store->SlotOf(nestedId + 2 + k), trigger = m_triggers->SlotOf(from[k]);
        store->BeginSlot(slot);
        for (std::size_t i = 0; i < source.size(); ++i)
          store->Set(i, slot, m_triggers->Get(source[i], trigger));
      }
    };
    copy(m_tableTriggers, kTableTriggers, m_tableTriggerSource);
    copy(m_viewTriggers, kViewTriggers, m_viewTriggerSource);
  }

  // Owns the connection; m_db is the handle it gives, usable while m_connection lives.
  std::unique_ptr<Connection> m_connection;
  sqlite3* m_db;
  const std::string m_where;
  const ScriptComments m_script;
  TextArena& m_texts;
  ObjectStore *m_tables, *m_views, *m_indexes, *m_triggers;
  ObjectStore *m_columns, *m_tableIndexes, *m_foreignKeys, *m_tableTriggers, *m_viewColumns, *m_viewTriggers;

  std::vector<SchemaRow> m_rows;             // in the schema's order
  std::vector<std::uint32_t> m_tableRows;    // schema row of each Table object
  std::vector<std::uint32_t> m_viewRows;     // ... of each View object
  std::vector<std::uint32_t> m_triggerRows;  // ... of each Trigger object
  // Maps a folded table name to a Table object index, built by TablesByName; m_viewsByName maps a
  // folded view name to the view's own name handle.
  std::unordered_map<std::string, std::uint32_t> m_tablesByName;
  std::unordered_map<std::string, TextArena::Handle> m_viewsByName;
  std::vector<bool> m_virtual;                                           // per table, once kPartFacts is read
  std::vector<std::uint32_t> m_tableTriggerSource, m_viewTriggerSource;  // trigger object of each nested one
  CreateStatementReader m_reader;
  std::string m_scratch;
  // HiddenCell's cached cells, indexed by the hidden value 0 to 3.
  Cell m_hidden[4];
  TextArena::Handle m_emptyText = 0;
  bool m_hasEmptyText = false;
};

}  // namespace

// The order matters. The read transaction starts before anything is read, so the names and every
// later part see one state. The skeleton's types must exist before the source looks up its stores.
// ReadObjects reads the names at once, so a database SQLite cannot read fails here. Only after
// that does the model take ownership of the source and, through it, the connection.
Model ReadSchema(std::unique_ptr<Connection> connection, const std::string& modelName,
                 const std::string& where, ScriptComments scriptComments) {
  connection->BeginReading();
  Model model = SkeletonModel(modelName);
  auto source =
      std::make_unique<CatalogueSource>(std::move(connection), where, std::move(scriptComments), model);
  source->ReadObjects();
  model.SetSource(std::move(source));
  return model;
}

}  // namespace modelhost::sqlite

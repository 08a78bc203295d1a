// The SQLite database and SQL script loaders: the schema model's fixed property trees, what the
// catalogue says of tables, columns, indexes, foreign keys, views and triggers, the comments of the
// CREATE statements (and, in scripts, before them), names that need quoting, virtual tables,
// read-only opening, what a script may not do, and the errors for bad input.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "modelhost/core/loaders.h"
#include "modelhost/sqlite/sqlite_ids.h"
#include "modelhost/sqlite/sqlite_tokens.h"
#include "tests/unit/temp_folder.h"

namespace fs = std::filesystem;
namespace ids = modelhost::sqlite;
using modelhost::Model;
using modelhost::ObjectRef;
using modelhost::ObjectType;
using modelhost::Property;

namespace {

// Writes in binary mode so every byte arrives unchanged, including the zero byte and the 0xFF
// bytes the error tests need. The stream is a temporary, so it is flushed and closed at the end of
// this statement, before any loader opens the file. A file that cannot be opened is not reported
// here.
void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// Reads a whole file as raw bytes. The tests use it to compare a database before and after
// loading, and to take the sample script's text.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Collects the bare file names of a folder's entries into a sorted set. Comparing the sets from
// before and after a load shows whether any file (a journal, a -wal or a -shm file) was created or
// left behind.
std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Runs SQL on a database file, as the user's own tools would have made it.
void Execute(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  // sqlite3_open creates the file when it does not exist, which is how the tests make their
  // databases.
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot open " + path);
  char* error = nullptr;
  // sqlite3_exec runs the statements of `sql` one after another and stops at the first that fails.
  // The error text belongs to SQLite, so it is copied before sqlite3_free releases it.
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  std::string message = error ? error : "";
  sqlite3_free(error);
  // The connection is closed on success and on failure alike, before any exception is thrown. Each
  // test's later load therefore meets the file with no other connection open.
  sqlite3_close(db);
  if (rc != SQLITE_OK) throw std::runtime_error("SQL failed: " + message);
}

// Gives the message of a ModelError, or the marker "(no error)" when `load` returns normally. Any
// other exception type, such as LoadCancelled, passes through and fails the test. That is why
// ScriptsRunWithinLimits catches exceptions itself.
std::string ErrorOf(const std::function<void()>& load) {
  try {
    load();
  } catch (const modelhost::ModelError& e) {
    return e.what();
  }
  return "(no error)";
}

const ObjectType& Type(const Model& model, std::int32_t id) {
  // FindType returns null for an unknown id. This turns that into an exception naming the id, so a
  // test fails with a message instead of dereferencing null.
  const ObjectType* type = model.FindType(id);
  if (!type) throw std::runtime_error("no type " + std::to_string(id));
  return *type;
}

// The objects of a type, in order.
std::vector<ObjectRef> Objects(const Model& m, std::int32_t typeId) {
  return modelhost::ObjectsOf(m.Objects(Type(m, typeId)));
}

// Text of one value; "<null>" for none.
std::string Cell(const ObjectRef& o, std::int32_t id) { return o.Text(id).value_or("<null>"); }

// Several values joined by '|'.
std::string Cells(const ObjectRef& o, std::initializer_list<std::int32_t> list) {
  std::string out;
  // Values are appended in the order of `list`, with '|' before each one after the first non-empty
  // text. For example, {kTableType, kTableModule} of an fts5 table gives "virtual table|fts5", and
  // an absent value shows as "<null>".
  for (std::int32_t id : list) out += (out.empty() ? "" : "|") + Cell(o, id);
  return out;
}

std::vector<ObjectRef> Nested(const ObjectRef& o, std::int32_t id) { return o.Nested(id); }

// The object of `objects` whose value `nameId` is `name`.
ObjectRef Named(const std::vector<ObjectRef>& objects, std::int32_t nameId, const std::string& name) {
  // Returns the first match in the given order, so with duplicate names the earliest object wins.
  // The comparison is exact, byte for byte. When nothing matches, the exception names the missing
  // object.
  for (const ObjectRef& o : objects)
    if (Cell(o, nameId) == name) return o;
  throw std::runtime_error("no object named " + name);
}

// Keeps the objects' order and any duplicates, so the tests that compare these lists also check
// the order in which the loader lists objects.
std::vector<std::string> NamesOf(const std::vector<ObjectRef>& objects, std::int32_t nameId) {
  std::vector<std::string> names;
  for (const ObjectRef& o : objects) names.push_back(Cell(o, nameId));
  return names;
}

ObjectRef Table(const Model& m, const std::string& name) {
  // Searches the model's top-level Table objects by their Name value. It throws if the table is
  // absent.
  return Named(Objects(m, ids::kTypeTable), ids::kTableName, name);
}
ObjectRef View(const Model& m, const std::string& name) {
  return Named(Objects(m, ids::kTypeView), ids::kViewName, name);
}
// Looks only among the Columns nested in the named table. A missing table or a missing column both
// throw.
ObjectRef Column(const Model& m, const std::string& table, const std::string& column) {
  return Named(Nested(Table(m, table), ids::kTableColumns), ids::kColumnName, column);
}

// Every value of every object, in tree order, leaving out the properties in `skip`.
void Describe(const Property& node, const ObjectRef& o, const std::set<std::int32_t>& skip, int depth,
              std::string& out) {
  // Walks the property tree of `node` and writes one line per value. Nested objects are written
  // one level deeper, each under its own "-" line.
  for (const Property& p : node.children) {
    // A group, such as Storage, has no value of its own. Its children are written at the same
    // depth as its siblings, as if the group were not there.
    if (p.kind == Property::Group) {
      Describe(p, o, skip, depth, out);
      continue;
    }
    // This test comes after the group case, so a group's id in `skip` does not hide its children.
    // Skipping a nested property drops its whole subtree.
    if (skip.count(p.id)) continue;
    out += std::string(depth * 2, ' ') + p.name + ": ";
    if (p.kind == Property::Nested) {
      out += "\n";
      for (const ObjectRef& child : Nested(o, p.id)) {
        // Trace for a table with one column "id" at depth 1: "  Columns: " with a newline, then "
        // -", then the child at depth 3, "      Name: id". Note the trailing space after the colon
        // of a nested property.
        out += std::string(depth * 2 + 2, ' ') + "-\n";
        Describe(p, child, skip, depth + 2, out);
      }
    } else {
      out += Cell(o, p.id) + "\n";
    }
  }
}

std::string Describe(const Model& m, const std::set<std::int32_t>& skip = {}) {
  std::string out;
  // Takes every type in the model's order, diagram types included, and every object of each type.
  // A type name heads each object's values, so two models compare as two texts.
  for (const ObjectType& t : m.types)
    for (const ObjectRef& o : modelhost::ObjectsOf(m.Objects(t))) {
      out += t.name + "\n";
      Describe(t.root, o, skip, 1, out);
    }
  return out;
}

class ModelHostSqlite : public ::testing::Test {
 protected:
  // The database is made in this test's temporary folder by running `sql` through Execute. It is
  // then loaded from that file. gtest builds a new fixture for each test, so every test starts
  // with its own folder.
  Model Database(const std::string& sql, const std::string& name = "schema.db") {
    std::string path = m_folder / name;
    Execute(path, sql);
    return modelhost::LoadSqliteDatabase(path);
  }
  Model Script(const std::string& sql, const std::string& name = "script.sql") {
    // The script's file name decides the model's name, as "ferries.sql" gives "ferries" in
    // ScriptCommentsDirectlyBeforeCreateStatements.
    WriteFile(m_folder / name, sql);
    return modelhost::LoadSqlScript(m_folder / name);
  }
  TempFolder m_folder;
};

// -----------------------------------------------------------------------------------------------

// Templates name sections and columns by these ids, so they are the same for every database.
TEST_F(ModelHostSqlite, PropertyTreesKeepTheirDocumentedIds) {
  // The file name also has the characters an SQLite URI would misread.
  Model m = Database("CREATE TABLE t (a);", "harbour #1?%41.sqlite");
  // The model is named after the file without its last extension. '#', '?' and "%41" stay as they
  // are rather than being read as parts of a URI: "harbour #1?%41.sqlite" gives "harbour #1?%41".
  EXPECT_EQ(m.name, "harbour #1?%41");
  ASSERT_EQ(m.categories.size(), 2u);
  EXPECT_EQ(m.categories[0].name, "Schema");
  EXPECT_EQ(m.categories[0].id, 1);
  // Schema holds the four schema types in this order: Table 10, View 20, Index 30 and Trigger 40,
  // as the outline below confirms.
  EXPECT_EQ(m.categories[0].typeIds, (std::vector<std::int32_t>{10, 20, 30, 40}));
  EXPECT_EQ(m.categories[1].name, "Diagrams");
  EXPECT_EQ(m.categories[1].id, 2);
  // Diagram, then Table Diagram.
  EXPECT_EQ(m.categories[1].typeIds, (std::vector<std::int32_t>{50, 60}));

  // These names are indexed by valueType, so their order must follow the value types: integer,
  // real, text, boolean, date, nested. A group has no value type and is printed as "group"
  // instead.
  static const char* kinds[] = {"integer", "real", "text", "boolean", "date", "nested"};
  // Unlike Describe, this outline prints groups as lines of their own. Each line has the name, the
  // id and the kind, and every child is indented one level below its parent.
  std::function<void(const Property&, int, std::string&)> outline = [&](const Property& p, int depth,
                                                                        std::string& out) {
    out += std::string(depth * 2, ' ') + p.name + " " + std::to_string(p.id) + " " +
           (p.kind == Property::Group ? "group" : kinds[p.valueType]) + "\n";
    for (const Property& c : p.children) outline(c, depth + 1, out);
  };
  std::string out;
  for (const ObjectType& t : m.types) {
    // Each type's root property carries the type's own id. Only ids 50 and 60 (the diagrams) are
    // picture types.
    EXPECT_EQ(t.root.id, t.id);
    EXPECT_EQ(t.picture, t.id == 50 || t.id == 60);
    // The diagrams' tree repeats Table's and View's (modelhost_diagram_test.cpp).
    if (!t.picture) outline(t.root, 0, out);
  }
  // The ids follow the tree. Table 10's values are 101 to 108, its Columns section is 110 with
  // columns 111 to 120, Indexes is 130 and so on. View 20 numbers its values from 201.
  EXPECT_EQ(out,
            "Table 10 nested\n"
            "  Name 101 text\n"
            "  Comment 102 text\n"
            "  Storage 103 group\n"
            "    Type 104 text\n"
            "    Without Rowid 105 boolean\n"
            "    Strict 106 boolean\n"
            "    Module 107 text\n"
            "  SQL 108 text\n"
            "  Columns 110 nested\n"
            "    Name 111 text\n"
            "    Position 112 integer\n"
            "    Declared Type 113 text\n"
            "    Not Null 114 boolean\n"
            "    Default 115 text\n"
            "    Primary Key Position 116 integer\n"
            "    Auto Increment 117 boolean\n"
            "    Collation 118 text\n"
            "    Hidden/Generated 119 text\n"
            "    Comment 120 text\n"
            "  Indexes 130 nested\n"
            "    Name 131 text\n"
            "    Unique 132 boolean\n"
            "    Origin 133 text\n"
            "    Partial 134 boolean\n"
            "    Columns 135 text\n"
            "    Condition 136 text\n"
            "    SQL 137 text\n"
            "  Foreign Keys 140 nested\n"
            "    Id 141 integer\n"
            "    From Columns 142 text\n"
            "    Referenced Table 143 text\n"
            "    Referenced Columns 144 text\n"
            "    On Update 145 text\n"
            "    On Delete 146 text\n"
            "    Match 147 text\n"
            "  Triggers 150 nested\n"
            "    Name 151 text\n"
            "    Timing 152 text\n"
            "    Event 153 text\n"
            "    SQL 154 text\n"
            "View 20 nested\n"
            "  Name 201 text\n"
            "  Comment 202 text\n"
            "  SQL 203 text\n"
            "  Columns 210 nested\n"
            "    Name 211 text\n"
            "    Position 212 integer\n"
            "    Declared Type 213 text\n"
            "  Triggers 250 nested\n"
            "    Name 251 text\n"
            "    Timing 252 text\n"
            "    Event 253 text\n"
            "    SQL 254 text\n"
            "Index 30 nested\n"
            "  Name 301 text\n"
            "  Table 302 text\n"
            "  Unique 303 boolean\n"
            "  Origin 304 text\n"
            "  Partial 305 boolean\n"
            "  Columns 306 text\n"
            "  Condition 307 text\n"
            "  SQL 308 text\n"
            "  Comment 309 text\n"
            "Trigger 40 nested\n"
            "  Name 401 text\n"
            "  Table 402 text\n"
            "  Timing 403 text\n"
            "  Event 404 text\n"
            "  SQL 405 text\n"
            "  Comment 406 text\n");
}

TEST_F(ModelHostSqlite, ColumnsCarryWhatTheCatalogueSays) {
  // The statements cover AUTOINCREMENT, COLLATE, defaults, stored and virtual generated columns, a
  // column with no type, and WITHOUT ROWID with STRICT. They also cover a table-level PRIMARY KEY
  // that carries AUTOINCREMENT, and a COLLATE inside a CHECK, which must not count as the column's
  // collation.
  Model m = Database(R"(
    CREATE TABLE account (
      id INTEGER PRIMARY KEY AUTOINCREMENT,
      code TEXT NOT NULL UNIQUE COLLATE NOCASE,
      balance NUMERIC DEFAULT 0,
      status TEXT DEFAULT 'open' CHECK (status IN ('open', 'closed') AND status COLLATE RTRIM <> ''),
      label TEXT GENERATED ALWAYS AS (code || ':' || status) STORED,
      short_code AS (substr(code, 1, 3)) VIRTUAL,
      untyped
    );
    CREATE TABLE ledger (
      account_id INTEGER NOT NULL,
      year INT NOT NULL,
      line INT NOT NULL,
      amount INT,
      PRIMARY KEY (year, account_id, line)
    ) WITHOUT ROWID, STRICT;
    CREATE TABLE numbered (n INTEGER, note TEXT COLLATE "rtrim", CONSTRAINT pk PRIMARY KEY (n AUTOINCREMENT));
  )");
  // Position|Declared Type|Not Null|Default|Primary Key Position|Auto Increment|Collation|Hidden/Generated
  struct Case {
    const char* table;
    const char* column;
    // `expected` is the Cells text in the order of the comment above. For example, ledger's year
    // is the second column but comes first in PRIMARY KEY (year, account_id, line). That gives
    // "2|INT|true|<null>|1|…": key positions follow the key's list, not the column order.
    const char* expected;
  } cases[] = {
      {"account", "id", "1|INTEGER|false|<null>|1|true|<null>|"},
      {"account", "code", "2|TEXT|true|<null>|<null>|false|NOCASE|"},
      {"account", "balance", "3|NUMERIC|false|0|<null>|false|<null>|"},
      {"account", "status", "4|TEXT|false|'open'|<null>|false|<null>|"},
      {"account", "label", "5|TEXT|false|<null>|<null>|false|<null>|stored generated"},
      {"account", "short_code", "6||false|<null>|<null>|false|<null>|virtual generated"},
      {"account", "untyped", "7||false|<null>|<null>|false|<null>|"},
      {"ledger", "account_id", "1|INTEGER|true|<null>|2|false|<null>|"},
      {"ledger", "year", "2|INT|true|<null>|1|false|<null>|"},
      {"ledger", "line", "3|INT|true|<null>|3|false|<null>|"},
      {"ledger", "amount", "4|INT|false|<null>|<null>|false|<null>|"},
      {"numbered", "n", "1|INTEGER|false|<null>|1|true|<null>|"},
      {"numbered", "note", "2|TEXT|false|<null>|<null>|false|rtrim|"},
  };
  // Failures are labelled "table.column". In the expected texts, a missing declared type is empty
  // text ("6||false") while a missing default is "<null>". A default keeps its quotes as written,
  // as in 'open'.
  for (const Case& c : cases)
    EXPECT_EQ(
        Cells(Column(m, c.table, c.column),
              {ids::kColumnPosition, ids::kColumnDeclaredType, ids::kColumnNotNull, ids::kColumnDefault,
               ids::kColumnPrimaryKey, ids::kColumnAutoIncrement, ids::kColumnCollation, ids::kColumnHidden}),
        c.expected)
        << c.table << "." << c.column;

  // Type|Without Rowid|Strict|Module
  std::initializer_list<std::int32_t> storage = {ids::kTableType, ids::kTableWithoutRowid, ids::kTableStrict,
                                                 ids::kTableModule};
  // An ordinary table has the type "table", both flags false, and no Module value. ledger shows
  // that WITHOUT ROWID and STRICT are read together from one statement.
  EXPECT_EQ(Cells(Table(m, "account"), storage), "table|false|false|<null>");
  EXPECT_EQ(Cells(Table(m, "ledger"), storage), "table|true|true|<null>");
  EXPECT_EQ(NamesOf(Objects(m, ids::kTypeTable), ids::kTableName),
            (std::vector<std::string>{"account", "ledger", "numbered"}))
      << "in the order of creation, without SQLite's own tables (sqlite_sequence)";
  // rfind(prefix, 0) == 0 tests whether the text starts with the prefix. The SQL value is the
  // statement as stored, beginning at CREATE TABLE.
  EXPECT_EQ(Cell(Table(m, "ledger"), ids::kTableSql).rfind("CREATE TABLE ledger (", 0), 0u);
}

TEST_F(ModelHostSqlite, CommentsBelongToTheColumnBesideOrAboveThem) {
  // The comment rules under test are these. A comment belongs to a column when it sits after it on
  // the same line or on the lines just above it. A blank line between them breaks the link. Block
  // comments inside a definition also count, and dashes inside a string literal do not start a
  // comment.
  Model m = Database(R"(
CREATE TABLE tariff ( -- Prices per route and season.
  -- The route.
  -- Second line.
  route_id INTEGER NOT NULL,
  season TEXT NOT NULL, -- 'low' or 'high'
  amount INTEGER /* in cents */ NOT NULL  -- never negative
  , currency TEXT DEFAULT '--not a comment' -- ISO code
  -- A note about nothing in particular.

  , valid_from TEXT
  /**
   * Last day the price applies;
   * NULL while current.
   */
  , valid_to TEXT
  , "note ""quoted""" TEXT -- Quoted name.
  , [größe] INT -- Größe in Metern; μέγεθος; размер.
  , plain TEXT
  , PRIMARY KEY (route_id, season) -- The key.
);
CREATE TABLE /* SQLite keeps the statement from the name on */ plain_table /* Before the */
  -- parenthesis.
  (
  only INT
);
CREATE VIEW current_tariff AS
  -- Prices valid today.
  SELECT * FROM tariff WHERE valid_to IS NULL;
CREATE INDEX tariff_season /* By season. */ ON tariff (season);
CREATE TRIGGER tariff_check BEFORE INSERT ON tariff -- Refuses negative prices.
BEGIN
  -- not the trigger's comment
  SELECT raise(ABORT, 'negative') WHERE new.amount < 0;
END;
)");
  struct Case {
    const char* column;
    const char* expected;
  } cases[] = {
      {"route_id", "The route.\nSecond line."},
      {"season", "'low' or 'high'"},
      {"amount", "in cents\nnever negative"},
      {"currency", "ISO code"},
      {"valid_from", "<null>"},  // a blank line separates the comment from it
      {"valid_to", "Last day the price applies;\nNULL while current."},
      {"note \"quoted\"", "Quoted name."},
      {"größe", "Größe in Metern; μέγεθος; размер."},
      {"plain", "<null>"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Cell(Column(m, "tariff", c.column), ids::kColumnComment), c.expected) << c.column;
  // The dashes inside the quoted default are part of the value. That is also why currency's
  // comment is only "ISO code".
  EXPECT_EQ(Cell(Column(m, "tariff", "currency"), ids::kColumnDefault), "'--not a comment'");
  // The table's comment is the one beside its opening parenthesis. The comment on the PRIMARY KEY
  // constraint line goes to no column.
  EXPECT_EQ(Cell(Table(m, "tariff"), ids::kTableComment), "Prices per route and season.");
  // The comment between TABLE and the name is not in the result. The block and line comments
  // between the name and the parenthesis are joined with a newline.
  EXPECT_EQ(Cell(Table(m, "plain_table"), ids::kTableComment), "Before the\nparenthesis.");
  // A view's comment may sit inside its statement, between AS and SELECT.
  EXPECT_EQ(Cell(View(m, "current_tariff"), ids::kViewComment), "Prices valid today.");
  // An index's comment may sit between its name and ON.
  EXPECT_EQ(Cell(Named(Objects(m, ids::kTypeIndex), ids::kIndexName, "tariff_season"), ids::kIndexComment),
            "By season.");
  // The trigger takes the comment after its ON clause. The comment inside its BEGIN…END body is
  // not used.
  EXPECT_EQ(
      Cell(Named(Objects(m, ids::kTypeTrigger), ids::kTriggerName, "tariff_check"), ids::kTriggerComment),
      "Refuses negative prices.");
}

// Names are bound as parameters, never pasted into SQL; SQLite compares them without ASCII case.
TEST_F(ModelHostSqlite, NamesThatNeedQuoting) {
  // The names hold doubled double quotes, brackets, a single quote, text that looks like SQL, and
  // Greek and Cyrillic letters. The foreign key and the trigger name the table in another ASCII
  // case ("ORDER").
  Model m = Database(R"(
    CREATE TABLE "order ""lines""" ("line no" INTEGER PRIMARY KEY, [qty'] INT);
    CREATE TABLE "x'); DROP TABLE Λιμάνι; --" (a INT REFERENCES "ORDER ""LINES""");
    CREATE TABLE Λιμάνι (όνομα TEXT, код INT);
    CREATE INDEX "idx ""q""" ON "order ""lines""" ([qty'] DESC);
    CREATE TRIGGER "trg" AFTER DELETE ON "ORDER ""LINES""" BEGIN SELECT 1; END;
  )");
  // Names come back unquoted, with doubled quotes reduced to one, in the order of creation.
  EXPECT_EQ(NamesOf(Objects(m, ids::kTypeTable), ids::kTableName),
            (std::vector<std::string>{"order \"lines\"", "x'); DROP TABLE Λιμάνι; --", "Λιμάνι"}));
  EXPECT_EQ(NamesOf(Nested(Table(m, "order \"lines\""), ids::kTableColumns), ids::kColumnName),
            (std::vector<std::string>{"line no", "qty'"}));
  EXPECT_EQ(NamesOf(Nested(Table(m, "Λιμάνι"), ids::kTableColumns), ids::kColumnName),
            (std::vector<std::string>{"όνομα", "код"}));
  // An index's columns are given by their bare names plus direction, as in "qty' DESC".
  EXPECT_EQ(Cells(Nested(Table(m, "order \"lines\""), ids::kTableIndexes).at(0),
                  {ids::kTableIndexName, ids::kTableIndexColumns}),
            "idx \"q\"|qty' DESC");
  // The referenced table is reported as written in the key, "ORDER \"LINES\"". The referenced
  // column is still found as that table's primary key "line no", so the lookup ignored ASCII case.
  EXPECT_EQ(Cells(Nested(Table(m, "x'); DROP TABLE Λιμάνι; --"), ids::kTableForeignKeys).at(0),
                  {ids::kForeignKeyFrom, ids::kForeignKeyTable, ids::kForeignKeyTo}),
            "a|ORDER \"LINES\"|line no");
  // The trigger's table is given in the table's own spelling, not as the trigger wrote it.
  EXPECT_EQ(Cell(Objects(m, ids::kTypeTrigger).at(0), ids::kTriggerTable), "order \"lines\"");
  EXPECT_EQ(NamesOf(Nested(Table(m, "order \"lines\""), ids::kTableTriggers), ids::kTableTriggerName),
            (std::vector<std::string>{"trg"}));
}

TEST_F(ModelHostSqlite, IndexesAndForeignKeys) {
  Model m = Database(R"(
    CREATE TABLE port (code TEXT PRIMARY KEY, name TEXT UNIQUE);
    CREATE TABLE berth (
      port_code TEXT, no INT,
      PRIMARY KEY (port_code, no),
      FOREIGN KEY (port_code) REFERENCES port ON DELETE CASCADE ON UPDATE SET NULL
    );
    CREATE TABLE call (
      id INTEGER PRIMARY KEY, port_code TEXT, berth_no INT, at TEXT, cancelled INT,
      FOREIGN KEY (port_code, berth_no) REFERENCES berth (port_code, no) ON DELETE RESTRICT,
      FOREIGN KEY (id) REFERENCES nowhere
    );
    CREATE UNIQUE INDEX call_open ON call (port_code, at DESC) WHERE cancelled = 0;
    CREATE INDEX call_day ON call (date(at), lower(port_code) COLLATE NOCASE);
  )");
  // Name|Unique|Origin|Partial|Columns|Condition|SQL present
  auto index = [](const ObjectRef& o) {
    // Only the presence of SQL is checked, because automatic indexes have none.
    return Cells(o, {ids::kTableIndexName, ids::kTableIndexUnique, ids::kTableIndexOrigin,
                     ids::kTableIndexPartial, ids::kTableIndexColumns, ids::kTableIndexCondition}) +
           (o.Text(ids::kTableIndexSql) ? "|sql" : "|no sql");
  };
  const auto& portIndexes = Nested(Table(m, "port"), ids::kTableIndexes);
  ASSERT_EQ(portIndexes.size(), 2u);
  // Automatic indexes are named sqlite_autoindex_<table>_<n> and numbered in the order of their
  // constraints. Their Origin tells PRIMARY KEY from UNIQUE constraint. call has only two indexes,
  // since its INTEGER PRIMARY KEY is the rowid and makes no index.
  EXPECT_EQ(index(portIndexes[0]), "sqlite_autoindex_port_1|true|PRIMARY KEY|false|code|<null>|no sql");
  EXPECT_EQ(index(portIndexes[1]), "sqlite_autoindex_port_2|true|UNIQUE constraint|false|name|<null>|no sql");
  const auto& callIndexes = Nested(Table(m, "call"), ids::kTableIndexes);
  ASSERT_EQ(callIndexes.size(), 2u);
  // A partial index gives its WHERE text as Condition. Its columns are joined with ", " and keep
  // DESC.
  EXPECT_EQ(index(callIndexes[0]), "call_open|true|CREATE INDEX|true|port_code, at DESC|cancelled = 0|sql");
  // An expression index lists its expressions as written, COLLATE included.
  EXPECT_EQ(index(callIndexes[1]),
            "call_day|false|CREATE INDEX|false|date(at), lower(port_code) COLLATE NOCASE|<null>|sql");

  // The Index objects: every index of every table, with its table.
  const auto& indexObjects = Objects(m, ids::kTypeIndex);
  // Index objects follow the table order and, within a table, each table's own index order.
  // berth's composite key adds sqlite_autoindex_berth_1 between the port and call indexes.
  EXPECT_EQ(NamesOf(indexObjects, ids::kIndexName),
            (std::vector<std::string>{"sqlite_autoindex_port_1", "sqlite_autoindex_port_2",
                                      "sqlite_autoindex_berth_1", "call_open", "call_day"}));
  // Position 3 is call_open. The Index object's SQL is the full CREATE statement.
  EXPECT_EQ(Cells(indexObjects[3], {ids::kIndexTable, ids::kIndexUnique, ids::kIndexPartial,
                                    ids::kIndexColumns, ids::kIndexCondition, ids::kIndexSql}),
            "call|true|true|port_code, at DESC|cancelled = 0|"
            "CREATE UNIQUE INDEX call_open ON call (port_code, at DESC) WHERE cancelled = 0");

  // Id|From|Referenced Table|Referenced Columns|On Update|On Delete|Match
  auto key = [](const ObjectRef& o) {
    return Cells(o, {ids::kForeignKeyId, ids::kForeignKeyFrom, ids::kForeignKeyTable, ids::kForeignKeyTo,
                     ids::kForeignKeyOnUpdate, ids::kForeignKeyOnDelete, ids::kForeignKeyMatch});
  };
  const auto& berthKeys = Nested(Table(m, "berth"), ids::kTableForeignKeys);
  ASSERT_EQ(berthKeys.size(), 1u);
  // Cells puts On Update before On Delete, so SET NULL comes before CASCADE. Match is NONE when
  // the key names none.
  EXPECT_EQ(key(berthKeys[0]), "0|port_code|port|code|SET NULL|CASCADE|NONE")
      << "a key that names no columns refers to the primary key";
  const auto& callKeys = Nested(Table(m, "call"), ids::kTableForeignKeys);
  ASSERT_EQ(callKeys.size(), 2u);
  // The key declared last in call has id 0 and comes first. nowhere does not exist, so no
  // referenced columns can be found, and both actions default to NO ACTION.
  EXPECT_EQ(key(callKeys[0]), "0|id|nowhere|<null>|NO ACTION|NO ACTION|NONE");
  EXPECT_EQ(key(callKeys[1]), "1|port_code, berth_no|berth|port_code, no|NO ACTION|RESTRICT|NONE");
}

TEST_F(ModelHostSqlite, ViewsOverViewsAndTriggers) {
  Model m = Database(R"(
    CREATE TABLE sailing (id INTEGER PRIMARY KEY, departs TEXT, status TEXT);
    CREATE VIEW open_sailing AS SELECT id, departs FROM sailing WHERE status = 'open';
    CREATE VIEW next_sailing AS SELECT id AS sailing, departs, 1 + 1 AS two FROM open_sailing ORDER BY departs LIMIT 1;
    CREATE TABLE log (at TEXT);
    CREATE TRIGGER sailing_log AFTER UPDATE OF status, departs ON sailing BEGIN INSERT INTO log VALUES (1); END;
    CREATE TRIGGER sailing_guard DELETE ON Sailing BEGIN SELECT raise(ABORT, 'no'); END;
    CREATE TRIGGER open_sailing_add INSTEAD OF INSERT ON open_sailing
    BEGIN INSERT INTO sailing (departs, status) VALUES (new.departs, 'open'); END;
    CREATE TABLE gone (x);
    CREATE VIEW orphan AS SELECT x FROM gone;
    DROP TABLE gone;
  )");
  // Views come in the order of creation, including orphan, whose table was dropped.
  EXPECT_EQ(NamesOf(Objects(m, ids::kTypeView), ids::kViewName),
            (std::vector<std::string>{"open_sailing", "next_sailing", "orphan"}));
  std::vector<std::string> columns;
  for (const ObjectRef& c : Nested(View(m, "next_sailing"), ids::kViewColumns))
    columns.push_back(
        Cells(c, {ids::kViewColumnPosition, ids::kViewColumnName, ids::kViewColumnDeclaredType}));
  // Column names follow the AS aliases. Declared types are carried through a view over a view from
  // sailing's columns. The expression 1 + 1 has an empty declared type rather than none.
  EXPECT_EQ(columns, (std::vector<std::string>{"1|sailing|INTEGER", "2|departs|TEXT", "3|two|"}));
  // A view whose table is gone keeps its definition; it has no columns to show.
  EXPECT_TRUE(Nested(View(m, "orphan"), ids::kViewColumns).empty());
  // The stored statement has no closing semicolon.
  EXPECT_EQ(Cell(View(m, "orphan"), ids::kViewSql), "CREATE VIEW orphan AS SELECT x FROM gone");

  std::vector<std::string> triggers;
  for (const ObjectRef& t : Objects(m, ids::kTypeTrigger))
    triggers.push_back(
        Cells(t, {ids::kTriggerName, ids::kTriggerTable, ids::kTriggerTiming, ids::kTriggerEvent}));
  // sailing_guard named no timing and reads as BEFORE. Its table, written "Sailing", is given as
  // "sailing". An UPDATE OF event keeps its column list.
  EXPECT_EQ(triggers, (std::vector<std::string>{"sailing_log|sailing|AFTER|UPDATE OF status, departs",
                                                "sailing_guard|sailing|BEFORE|DELETE",
                                                "open_sailing_add|open_sailing|INSTEAD OF|INSERT"}));
  // Table triggers nest under their table, and the INSTEAD OF trigger nests under its view
  // instead.
  EXPECT_EQ(NamesOf(Nested(Table(m, "sailing"), ids::kTableTriggers), ids::kTableTriggerName),
            (std::vector<std::string>{"sailing_log", "sailing_guard"}));
  const auto& viewTriggers = Nested(View(m, "open_sailing"), ids::kViewTriggers);
  ASSERT_EQ(viewTriggers.size(), 1u);
  EXPECT_EQ(Cells(viewTriggers[0], {ids::kViewTriggerName, ids::kViewTriggerTiming, ids::kViewTriggerEvent}),
            "open_sailing_add|INSTEAD OF|INSERT");
  EXPECT_EQ(Cell(viewTriggers[0], ids::kViewTriggerSql).rfind("CREATE TRIGGER open_sailing_add", 0), 0u);
  // log is written to by sailing_log's body but has no triggers of its own. A table gets only the
  // triggers declared ON it.
  EXPECT_TRUE(Nested(Table(m, "log"), ids::kTableTriggers).empty());
}

TEST_F(ModelHostSqlite, VirtualTablesKnownAndUnknown) {
  const std::string path = m_folder / "search.db";
  // The fts5 table is created normally. The row for spatial is written straight into sqlite_schema
  // with rootpage 0, naming a module that does not exist.
  Execute(path, R"(
    CREATE VIRTUAL TABLE docs USING fts5(
      title,  -- Shown in results.
      body
    );
    CREATE TABLE kept (a INT);
    PRAGMA writable_schema = ON;
    INSERT INTO sqlite_schema (type, name, tbl_name, rootpage, sql)
      VALUES ('table', 'spatial', 'spatial', 0, 'CREATE VIRTUAL TABLE spatial USING nosuchmodule(x, y)');
  )");
  // The view is made through a new connection, opened after the schema was edited.
  Execute(path, "CREATE VIEW over_spatial AS SELECT * FROM spatial;");
  Model m = modelhost::LoadSqliteDatabase(path);

  const ObjectRef& docs = Table(m, "docs");
  EXPECT_EQ(Cells(docs, {ids::kTableType, ids::kTableModule}), "virtual table|fts5");
  std::vector<std::string> columns;
  for (const ObjectRef& c : Nested(docs, ids::kTableColumns))
    columns.push_back(Cells(c, {ids::kColumnName, ids::kColumnHidden, ids::kColumnComment}));
  // The module supplies the columns. title and body keep their order, and title keeps its comment.
  // fts5 adds the hidden columns docs and rank.
  EXPECT_EQ(columns, (std::vector<std::string>{"title||Shown in results.", "body||<null>",
                                               "docs|hidden|<null>", "rank|hidden|<null>"}));
  // The tables fts5 makes for docs are listed as tables of type "shadow table".
  EXPECT_EQ(Cell(Table(m, "docs_config"), ids::kTableType), "shadow table");

  // A module this SQLite does not have: the table is listed with its statement and no columns.
  const ObjectRef& spatial = Table(m, "spatial");
  EXPECT_EQ(Cells(spatial, {ids::kTableType, ids::kTableModule, ids::kTableSql}),
            "virtual table|nosuchmodule|CREATE VIRTUAL TABLE spatial USING nosuchmodule(x, y)");
  // A view over the unknown virtual table has no columns either. kept shows that the rest of the
  // database is still read.
  EXPECT_TRUE(Nested(spatial, ids::kTableColumns).empty());
  EXPECT_TRUE(Nested(View(m, "over_spatial"), ids::kViewColumns).empty());
  EXPECT_EQ(Nested(Table(m, "kept"), ids::kTableColumns).size(), 1u);

  // A script in the form dump tools write: virtual tables entered straight into the schema.
  Model dumped = Script(R"(
    PRAGMA writable_schema=ON;
    INSERT INTO sqlite_schema(type,name,tbl_name,rootpage,sql)VALUES('table','docs','docs',0,'CREATE VIRTUAL TABLE docs USING fts5(title, body)');
    CREATE TABLE IF NOT EXISTS 'docs_data'(id INTEGER PRIMARY KEY, block BLOB);
    INSERT INTO docs_data VALUES(1,X'');
    INSERT INTO docs_data VALUES(10,X'00000000000000');
    CREATE TABLE IF NOT EXISTS 'docs_idx'(segid, term, pgno, PRIMARY KEY(segid, term)) WITHOUT ROWID;
    CREATE TABLE IF NOT EXISTS 'docs_content'(id INTEGER PRIMARY KEY, c0, c1);
    CREATE TABLE IF NOT EXISTS 'docs_docsize'(id INTEGER PRIMARY KEY, sz BLOB);
    CREATE TABLE IF NOT EXISTS 'docs_config'(k PRIMARY KEY, v) WITHOUT ROWID;
    INSERT INTO docs_config VALUES('version',4);
    PRAGMA writable_schema=OFF;
  )");
  // Once the shadow tables exist, the script's virtual table gets the same four columns as in the
  // database, hidden ones included.
  EXPECT_EQ(NamesOf(Nested(Table(dumped, "docs"), ids::kTableColumns), ids::kColumnName),
            (std::vector<std::string>{"title", "body", "docs", "rank"}));

  // A module that cannot build its table (fts5 without its shadow tables) leaves that table
  // without columns; the rest is read.
  Model broken = Script(R"(
    PRAGMA writable_schema=ON;
    INSERT INTO sqlite_schema(type,name,tbl_name,rootpage,sql)VALUES('table','notes','notes',0,'CREATE VIRTUAL TABLE notes USING fts5(body)');
    PRAGMA writable_schema=OFF;
    CREATE TABLE kept (a INT);
  )");
  // notes has no shadow tables, so fts5 cannot build it and the table stays without columns. kept
  // is still loaded.
  EXPECT_TRUE(Nested(Table(broken, "notes"), ids::kTableColumns).empty());
  EXPECT_EQ(NamesOf(Nested(Table(broken, "kept"), ids::kTableColumns), ids::kColumnName),
            (std::vector<std::string>{"a"}));
}

// Opening leaves the file and its folder as they were, in either journal mode; a write-ahead log
// that holds committed changes is read.
TEST_F(ModelHostSqlite, ReadsWithoutWritingAnything) {
  // Each journal mode gets its own folder, so the file listing compares only this database's
  // files.
  for (const char* mode : {"DELETE", "WAL"}) {
    SCOPED_TRACE(mode);
    TempFolder folder;
    const std::string path = folder / "fleet.db";
    Execute(path,
            std::string("PRAGMA journal_mode = ") + mode + "; CREATE TABLE vessel (id INTEGER PRIMARY KEY);");
    ::chmod(path.c_str(), 0444);
    const std::set<std::string> before = Names(folder.path());
    const std::string bytes = ReadBytes(path);
    Model m = modelhost::LoadSqliteDatabase(path);
    EXPECT_EQ(NamesOf(Objects(m, ids::kTypeTable), ids::kTableName), (std::vector<std::string>{"vessel"}));
    EXPECT_EQ(Names(folder.path()), before);
    EXPECT_EQ(ReadBytes(path), bytes);
  }

  // The writer stays open with automatic checkpoints off. Its committed CREATE TABLE late
  // therefore remains in the -wal file while the model is loaded.
  const std::string path = m_folder / "live.db";
  Execute(path, "PRAGMA journal_mode = WAL; CREATE TABLE early (a);");
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &writer), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(writer, "PRAGMA wal_autocheckpoint = 0; CREATE TABLE late (b);", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  Model m = modelhost::LoadSqliteDatabase(path);
  // The writer is closed only after loading, so "late" can only have come from reading the
  // write-ahead log.
  sqlite3_close(writer);
  EXPECT_EQ(NamesOf(Objects(m, ids::kTypeTable), ids::kTableName),
            (std::vector<std::string>{"early", "late"}));
}

TEST_F(ModelHostSqlite, FilesThatAreNotDatabases) {
  WriteFile(m_folder / "notes.txt", "CREATE TABLE looks_like_sql (a);\n");
  WriteFile(m_folder / "empty.db", "");
  // This file has the header text without its closing zero byte, 15 bytes in all.
  WriteFile(m_folder / "short.db", "SQLite format 3");
  // This file is 4096 bytes: the full 16-byte header followed by 4080 bytes of 0xFF.
  WriteFile(m_folder / "mangled.db", std::string("SQLite format 3\0", 16) + std::string(4080, '\xFF'));
  Execute(m_folder / "damaged.db", "CREATE TABLE a (x); CREATE TABLE b (y);");
  std::string damaged = ReadBytes(m_folder / "damaged.db");
  // The first 100 bytes, the file header, are left intact, so the file still reads as SQLite. The
  // expected error is therefore "damaged" rather than "not a SQLite database".
  damaged.replace(100, 8, 8, '\xAB');  // the schema page's header
  WriteFile(m_folder / "damaged.db", damaged);
  struct Case {
    const char* file;
    const char* expected;
  } cases[] = {
      {"damaged.db", ": the database is damaged (database disk image is malformed)"},
      {"notes.txt", ": not a SQLite database"},
      {"empty.db", ": not a SQLite database"},
      {"short.db", ": not a SQLite database"},
      {"mangled.db", ": not a SQLite database"},
      {"missing.db", ": no such file"},
  };
  for (const Case& c : cases) {
    const std::string path = m_folder / c.file;
    // Every message is the path followed by the case's text.
    EXPECT_EQ(ErrorOf([&] { modelhost::LoadSqliteDatabase(path); }), path + c.expected) << c.file;
  }
}

// A folder, FIFO or device given as a model is refused by every loader with what it is, and
// nothing waits for a FIFO's writer.
TEST_F(ModelHostSqlite, ModelsThatAreNotRegularFiles) {
  fs::create_directory(m_folder / "folder.db");
  // Opening a FIFO for reading would wait for a writer, so the loaders must refuse it without
  // opening it.
  ASSERT_EQ(::mkfifo((m_folder / "pipe.sql").c_str(), 0600), 0);
  WriteFile(m_folder / "locked.sql", "CREATE TABLE t (a);");
  ::chmod((m_folder / "locked.sql").c_str(), 0);
  struct Case {
    std::string path;
    std::string expected;
  } cases[] = {
      {m_folder / "folder.db", ": cannot be read: Is a directory"},
      {m_folder / "pipe.sql", ": cannot be read: it is a FIFO (named pipe), not a regular file"},
      {"/dev/null", ": cannot be read: it is a device, not a regular file"},
      {m_folder / "nothing-here.sql", ": no such file"},
  };
  // The generic loader and the SQLite, SQL script and JSON loaders must all give the same message
  // for the same path.
  const std::function<void(const std::string&)> loaders[] = {
      [](const std::string& p) { modelhost::LoadModel(p); },
      [](const std::string& p) { modelhost::LoadSqliteDatabase(p); },
      [](const std::string& p) { modelhost::LoadSqlScript(p); },
      [](const std::string& p) { modelhost::LoadJsonDocument(p); },
  };
  for (const Case& c : cases)
    for (const auto& load : loaders) EXPECT_EQ(ErrorOf([&] { load(c.path); }), c.path + c.expected);
  // A file the user may not read says so (root reads everything, so only for others).
  if (::geteuid() != 0) {
    EXPECT_EQ(ErrorOf([&] { modelhost::LoadModel(m_folder / "locked.sql"); }),
              (m_folder / "locked.sql") + ": cannot be read: Permission denied");
  }
}

// The model is read lazily but as one state of the database: what a writer commits after the
// model was opened is not in it, whichever part is read later.
TEST_F(ModelHostSqlite, LaterPartsSeeTheStateTheModelOpened) {
  const std::string path = m_folder / "live.db";
  Execute(path,
          "PRAGMA journal_mode = WAL; CREATE TABLE ship (name TEXT); CREATE INDEX ship_name ON ship (name);");
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &writer), SQLITE_OK);
  // The model is opened before the writer commits anything.
  Model m = modelhost::LoadSqliteDatabase(path);
  ASSERT_EQ(
      sqlite3_exec(writer,
                   "ALTER TABLE ship ADD COLUMN tonnage INTEGER; CREATE INDEX ship_tonnage ON ship (tonnage);"
                   "CREATE TABLE late (x);",
                   nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(writer);
  // The added column, the new index, the new table and the changed table statement are all absent.
  // Each of these parts of the model shows the state it was opened with.
  EXPECT_EQ(NamesOf(Nested(Table(m, "ship"), ids::kTableColumns), ids::kColumnName),
            (std::vector<std::string>{"name"}));
  EXPECT_EQ(NamesOf(Objects(m, ids::kTypeIndex), ids::kIndexName), (std::vector<std::string>{"ship_name"}));
  EXPECT_EQ(Cell(Table(m, "ship"), ids::kTableSql), "CREATE TABLE ship (name TEXT)");
  EXPECT_EQ(NamesOf(Objects(m, ids::kTypeTable), ids::kTableName), (std::vector<std::string>{"ship"}));
}

// -----------------------------------------------------------------------------------------------
// Scripts

TEST_F(ModelHostSqlite, ScriptCommentsDirectlyBeforeCreateStatements) {
  // The script tests that a comment counts only when it stands directly before CREATE, with no
  // blank line between. It also tests that a trailing comment after a semicolon belongs to no
  // table, and that a comment followed by a blank line attaches to nothing.
  Model m = Script(R"(-- Ferries: ports and crossings.
PRAGMA foreign_keys = ON;

-- ========
-- Harbours
-- ========

-- A harbour we call at.
CREATE TABLE port ( -- Also a stop of the island bus.
  code TEXT PRIMARY KEY -- Location code.
);
CREATE TABLE crossing (id INTEGER PRIMARY KEY); -- about crossing, not the next table
CREATE TABLE fare (id INTEGER PRIMARY KEY);
-- Separated by a blank line from what follows.

CREATE TABLE untold (x);
/* The daily timetable. */
CREATE VIEW timetable AS SELECT * FROM crossing;
-- Finds ports by code.
CREATE INDEX port_code ON port (code);
-- Logs new crossings.
CREATE TRIGGER crossing_log AFTER INSERT ON crossing BEGIN SELECT 1; END;
)",
                   "ferries.sql");
  EXPECT_EQ(m.name, "ferries");
  struct Case {
    const char* table;
    const char* expected;
  } cases[] = {
      {"port", "A harbour we call at.\nAlso a stop of the island bus."},
      {"crossing", "<null>"},
      {"fare", "<null>"},
      {"untold", "<null>"},
  };
  // crossing's trailing comment goes neither to crossing nor to fare. For port, the comment before
  // CREATE comes first and the one beside its parenthesis follows on a new line.
  for (const Case& c : cases) EXPECT_EQ(Cell(Table(m, c.table), ids::kTableComment), c.expected) << c.table;
  EXPECT_EQ(Cell(Column(m, "port", "code"), ids::kColumnComment), "Location code.");
  EXPECT_EQ(Cell(View(m, "timetable"), ids::kViewComment), "The daily timetable.");
  // Index 0 is the automatic index of port's TEXT PRIMARY KEY, so the script's port_code is at 1.
  EXPECT_EQ(Cell(Objects(m, ids::kTypeIndex).at(1), ids::kIndexComment), "Finds ports by code.");
  EXPECT_EQ(Cell(Objects(m, ids::kTypeTrigger).at(0), ids::kTriggerComment), "Logs new crossings.");
}

// The script runs in memory and cannot attach, write or load files, nor register native code.
TEST_F(ModelHostSqlite, ScriptsCannotReachOutside) {
  // Any escape from the script would create this file, and each case checks that it never exists.
  const std::string other = m_folder / "other.db";
  struct Case {
    std::string script;
    std::string expected;
  } cases[] = {
      {"CREATE TABLE t (a);\nATTACH DATABASE '" + other + "' AS other;\n",
       ":2: attaching or writing other database files is not allowed"},
      {"CREATE TABLE t (a);\n\nVACUUM INTO '" + other + "';\n",
       ":3: attaching or writing other database files is not allowed"},
      {"SELECT load_extension('/nonexistent/library.so');\n", ":1: loading extensions is not allowed"},
      {"SELECT fts3_tokenizer('simple', x'0000000000000000');\n",
       ":1: registering full-text tokenizers is not allowed"},
      // Temporary data stays in memory (where the memory limit counts it).
      {"CREATE TABLE t (a);\nPRAGMA temp_store_directory = '" + m_folder.path() + "';\n",
       ":2: changing where temporary data is stored is not allowed"},
      {"PRAGMA temp_store = FILE;\n", ":1: changing where temporary data is stored is not allowed"},
  };
  // The same script path is rewritten for each case.
  for (const Case& c : cases) {
    const std::string path = m_folder / "script.sql";
    WriteFile(path, c.script);
    EXPECT_EQ(ErrorOf([&] { modelhost::LoadSqlScript(path); }), path + c.expected) << c.script;
    EXPECT_FALSE(fs::exists(other)) << c.script;
  }
}

TEST_F(ModelHostSqlite, ScriptErrorsNameTheLine) {
  struct Case {
    std::string script;
    std::string expected;
  } cases[] = {
      {"CREATE TABLE a (x);\n\nCREATE TABLE b (\n  y INT,\n  z TEXT FOO(,\n);\n",
       ":5: near \",\": syntax error"},
      {"CREATE TABLE a (x UNIQUE);\nINSERT INTO a VALUES (1);\n-- again\nINSERT INTO a VALUES (1);\n",
       ":4: UNIQUE constraint failed: a.x"},
      {"/* one */ /* two */\n\nCREATE INDEX i ON missing (x);", ":3: no such table: main.missing"},
      {std::string("CREATE TABLE a (x);\n\0more", 25), ":2: not an SQL script (it contains a zero byte)"},
  };
  for (const Case& c : cases) {
    const std::string path = m_folder / "broken.sql";
    WriteFile(path, c.script);
    EXPECT_EQ(ErrorOf([&] { modelhost::LoadSqlScript(path); }), path + c.expected) << c.script;
  }
}

// A script runs under a time limit and a memory limit, and stops when cancelled; each names the
// line of the statement it stopped in. The process's own heap limit is put back afterwards.
TEST_F(ModelHostSqlite, ScriptsRunWithinLimits) {
  // A negative argument only reports the current limit and does not change it. The value is taken
  // so it can be compared after each case.
  const sqlite3_int64 heapLimitBefore = sqlite3_hard_heap_limit64(-1);
  const std::string endless =
      "CREATE TABLE t (a);\nWITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c)\n"
      "SELECT count(*) FROM c;\n";
  const std::string hungry =
      "CREATE TABLE t (a);\n\nCREATE TABLE big AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 "
      "FROM c)\n"
      "  SELECT randomblob(10000) AS b FROM c LIMIT 100000;\n";
  // Temporary tables and sorts that outgrow SQLite's cache: kept in memory, they meet the limit
  // instead of filling a temporary file.
  const std::string temporary =
      "CREATE TABLE t (a);\nCREATE TEMP TABLE big AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 "
      "FROM c)\n  SELECT randomblob(10000) AS b FROM c LIMIT 10000;\n";
  // 100000 rows of 1000 random bytes make about 100 MB of data to sort.
  const std::string sorted =
      "CREATE TABLE t (a);\nWITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c LIMIT 100000)\n"
      "  SELECT randomblob(1000) AS b FROM c ORDER BY b;\n";
  // Counts the calls to the cancel callback. It answers true from the 51st call on.
  int asked = 0;
  struct Case {
    const char* name;
    std::string script;
    // The shown cases give the callback, the seconds and the bytes in that order, with 0 where a
    // case sets no limit. For example, 16 << 20 is 16777216 bytes, reported as 16 MiB.
    modelhost::LoadOptions options;
    std::string expected;
  } cases[] = {
      {"temporary table",
       temporary,
       {nullptr, 0, 16 << 20},
       ":2: stopped: the script needed more memory than its limit (16 MiB)"},
      {"sort",
       sorted,
       {nullptr, 0, 16 << 20},
       ":2: stopped: the script needed more memory than its limit (16 MiB)"},
      {"endless", endless, {nullptr, 1, 0}, ":2: stopped: the script ran longer than its time limit (1 s)"},
      {"hungry",
       hungry,
       {nullptr, 0, 16 << 20},
       ":3: stopped: the script needed more memory than its limit (16 MiB)"},
      // Asked between statements and while one runs: the 50th question comes while the second runs.
      {"cancelled",
       endless,
       {[&asked] { return ++asked > 50; }, 0, 0},
       ":2: loading the model was cancelled"},
      {"within the limits", "CREATE TABLE t (a);\n", {nullptr, 5, 64 << 20}, "(no error)"},
  };
  for (const Case& c : cases) {
    const std::string path = m_folder / "limited.sql";
    WriteFile(path, c.script);
    std::string message = "(no error)";
    try {
      // Both exception types are caught here, since cancelling throws LoadCancelled, which ErrorOf
      // would not catch.
      modelhost::LoadSqlScript(path, c.options);
    } catch (const modelhost::ModelError& e) {
      message = e.what();
    } catch (const modelhost::LoadCancelled& e) {
      message = e.what();
    }
    EXPECT_EQ(message, c.expected == "(no error)" ? c.expected : path + c.expected) << c.name;
    // The process heap limit must be the same after every case, including cases that stopped.
    EXPECT_EQ(sqlite3_hard_heap_limit64(-1), heapLimitBefore) << c.name;
  }
}

// The sample schema as a script and as a database file: every table and column of both, the
// same model but for the comments only the script text holds.
TEST_F(ModelHostSqlite, SampleSchemaAsScriptAndAsDatabase) {
  // When QUILLET_TEST_DATA is set, the examples folder is found two levels above it. Otherwise it
  // is found two levels above this source file's folder.
  const char* data = std::getenv("QUILLET_TEST_DATA");
  fs::path sample = (data ? fs::path(data) / ".." / ".." : fs::path(__FILE__).parent_path() / ".." / "..") /
                    "examples" / "sample-schema.sql";
  const std::string text = ReadBytes(sample.string());
  ASSERT_FALSE(text.empty()) << sample;
  Model fromScript = modelhost::LoadSqlScript(sample.string());
  EXPECT_EQ(fromScript.name, "sample-schema");

  std::set<std::string> declared, loaded;
  // Captures the name after CREATE TABLE or CREATE VIRTUAL TABLE, either double-quoted or made of
  // word characters. Unquote then takes off the quotes.
  std::regex create(R"(CREATE (?:VIRTUAL )?TABLE ("[^"]+"|\w+))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), create); it != std::sregex_iterator(); ++it)
    declared.insert(modelhost::sqlite::Unquote((*it)[1].str()));
  // Shadow tables are left out because the script never declares them with CREATE TABLE.
  for (const ObjectRef& t : Objects(fromScript, ids::kTypeTable))
    if (Cell(t, ids::kTableType) != "shadow table") loaded.insert(Cell(t, ids::kTableName));
  EXPECT_EQ(loaded, declared);
  // A floor on the count, so that an empty match of both sets cannot pass as equal.
  EXPECT_GE(declared.size(), 20u);

  const std::string database = m_folder / "ferries.db";
  // The same script text is run into a database file, so both loaders read one schema.
  Execute(database, text);
  Model fromDatabase = modelhost::LoadSqliteDatabase(database);
  // These four comments come partly from text before CREATE, which only the script holds, so they
  // are left out. Column comments, which sit inside the stored statements, are still compared.
  const std::set<std::int32_t> outerComments = {ids::kTableComment, ids::kViewComment, ids::kIndexComment,
                                                ids::kTriggerComment};
  EXPECT_EQ(Describe(fromDatabase, outerComments), Describe(fromScript, outerComments));
  // A comment before CREATE is in the script only; one beside the parenthesis is in both.
  EXPECT_EQ(Cell(Table(fromScript, "port"), ids::kTableComment),
            "A harbour the company calls at, on an island or on the mainland.");
  EXPECT_EQ(Cell(Table(fromDatabase, "port"), ids::kTableComment), "<null>");
  EXPECT_EQ(Cell(Table(fromDatabase, "vessel_class"), ids::kTableComment),
            "A design that several vessels are built to.");
  // A comment beside a Cyrillic column in a table whose name is not ASCII survives the database
  // path.
  EXPECT_EQ(Cell(Column(fromDatabase, "café_menu", "описание"), ids::kColumnComment),
            "Описание для русскоязычных гостей.");
}

}  // namespace

/*
 * Reads the catalogue of a MariaDB or MySQL server from information_schema into a Model, with one
 * category of object types for each database. Read lists the databases and lets AddDatabase and
 * Finish set up their types. It then runs one query for each kind of object; each result is sorted
 * so that the rows of one owner arrive together, and Put writes a row's columns into an object of
 * a store by property id. ReadTables must run first, because the later queries find their table or
 * view through m_relations; ReadIndexes must precede ReadColumns, and ReadRoutines must precede
 * ReadParameters. Cancellation is checked before every query and every 4096 rows.
 */
#include "modelhost/mariadb/mariadb_catalogue.h"

#include <mysql.h>

#include <charconv>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "modelhost/core/category_ids.h"
#include "modelhost/mariadb/mariadb_dialect.h"
#include "modelhost/mariadb/mariadb_ids.h"
#include "modelhost/mariadb/mariadb_skeleton.h"

namespace modelhost::mariadb {

namespace {

// These databases are left out unless ReadOptions asks for system schemas.
constexpr const char* kSystemDatabases = "('mysql', 'information_schema', 'performance_schema', 'sys')";

// Every query reads the databases this selects: the target's own, or every one the user may see.
std::string InDatabases(Connection& connection, const char* column, bool systemSchemas) {
  // With a target database only that database is read: the condition is the column compared with
  // the connection's quoted literal of its name. Without one, "TRUE" reads every database the user
  // can see, or else the four system databases are excluded.
  if (!connection.Database().empty())
    return std::string(column) + " = " + connection.Literal(connection.Database());
  if (systemSchemas) return "TRUE";
  return std::string(column) + " NOT IN " + kSystemDatabases;
}

// Values of the current row put into an object of a store, by property id.
class Put {
 public:
  // Put holds references to the store and the rows, so it must not outlive either; a new Put is
  // made for each object.
  Put(ObjectStore& store, std::size_t object, const Rows& rows)
      : m_store(store), m_object(object), m_rows(rows) {}

  // A null column leaves the slot unset.
  void Text(std::int32_t id, int col) {
    if (!m_rows.IsNull(col)) m_store.SetText(m_object, m_store.SlotOf(id), m_rows.Text(col));
  }
  // A text the catalogue gives as empty when there is none (comments): null then.
  void Comment(std::int32_t id, int col) {
    // The test here is on emptiness, not on null, so an empty comment leaves the slot unset.
    if (!m_rows.Text(col).empty()) m_store.SetText(m_object, m_store.SlotOf(id), m_rows.Text(col));
  }
  void Text(std::int32_t id, std::string_view text) { m_store.SetText(m_object, m_store.SlotOf(id), text); }
  // For values that repeat (types, engines, collations, definers): one copy of each.
  void Word(std::int32_t id, int col) {
    // Null and empty both leave the slot unset; any other text is stored through SetInterned.
    if (!m_rows.IsNull(col) && !m_rows.Text(col).empty()) Word(id, m_rows.Text(col));
  }
  void Word(std::int32_t id, std::string_view text) {
    m_store.SetInterned(m_object, m_store.SlotOf(id), text);
  }
  void Bool(std::int32_t id, bool value) { m_store.Set(m_object, m_store.SlotOf(id), Cell::Boolean(value)); }
  // The whole text must parse as an int64 inside the Cell integer range; otherwise the text itself
  // is stored, as with "18446744073709551615" for a large unsigned value, or "12a".
  void Integer(std::int32_t id, int col) {
    if (m_rows.IsNull(col)) return;
    const std::string_view text = m_rows.Text(col);
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc() && end == text.data() + text.size() && value >= Cell::kMinInteger &&
        value <= Cell::kMaxInteger)
      m_store.Set(m_object, m_store.SlotOf(id), Cell::Integer(value));
    else
      m_store.SetText(m_object, m_store.SlotOf(id), text);
  }
  void Integer(std::int32_t id, std::int64_t value) {
    m_store.Set(m_object, m_store.SlotOf(id), Cell::Integer(value));
  }

 private:
  ObjectStore& m_store;
  std::size_t m_object;
  const Rows& m_rows;
};

// The stores of one database's object types and their collections.
struct DatabaseStores {
  ObjectStore* tables;
  ObjectStore* columns;
  ObjectStore* indexes;
  ObjectStore* foreignKeys;
  ObjectStore* checks;
  ObjectStore* tableTriggers;
  ObjectStore* partitions;
  ObjectStore* views;
  ObjectStore* viewColumns;
  ObjectStore* routines;
  ObjectStore* parameters;
  ObjectStore* triggers;
  ObjectStore* events;
};

// The type ids of each database are its category id plus a fixed offset for each kind. The types
// are dereferenced, so they must exist, and the nested stores are fetched by their property ids.
DatabaseStores StoresOf(const Model& model, std::int32_t categoryId) {
  const ObjectType& table = *model.FindType(categoryId + kKindTable);
  const ObjectType& view = *model.FindType(categoryId + kKindView);
  const ObjectType& routine = *model.FindType(categoryId + kKindRoutine);
  return {&model.Objects(table),
          model.NestedStore(table, kTableColumns),
          model.NestedStore(table, kTableIndexes),
          model.NestedStore(table, kTableForeignKeys),
          model.NestedStore(table, kTableChecks),
          model.NestedStore(table, kTableTriggers),
          model.NestedStore(table, kTablePartitions),
          &model.Objects(view),
          model.NestedStore(view, kViewColumns),
          &model.Objects(routine),
          model.NestedStore(routine, kRoutineParameters),
          &model.Objects(*model.FindType(categoryId + kKindTrigger)),
          &model.Objects(*model.FindType(categoryId + kKindEvent))};
}

// A table or view, or a routine, that the rows of a later query belong to.
struct Owner {
  // Points into Reader::m_stores, which is completely filled before any Owner is made.
  DatabaseStores* database = nullptr;
  bool view = false;
  std::size_t object = 0;
};

// The key an owner is found by: its database and name (and for a routine, its kind).
std::string KeyOf(std::string_view database, std::string_view name, std::string_view kind = {}) {
  // The parts are joined with '\0', so ("ab", "c") and ("a", "bc") give different keys; a table or
  // view has an empty kind.
  std::string key;
  key.reserve(database.size() + name.size() + kind.size() + 2);
  key.append(database).append(1, '\0').append(name).append(1, '\0').append(kind);
  return key;
}

// The rows of a query come sorted by their owner: consecutive rows of one owner become one
// collection of a nested property, whose range the owner's cell gets when the owner's rows end.
class Collection {
 public:
  ~Collection() = default;
  // Begin first closes the previous owner's range, then records where the new owner starts in the
  // nested store. The owner's nested objects must be added to that store one after another until
  // the next Begin or End.
  void Begin(ObjectStore& owner, std::size_t object, std::int32_t propertyId, ObjectStore& nested) {
    End();
    m_owner = &owner;
    m_object = object;
    m_slot = owner.SlotOf(propertyId);
    m_nested = &nested;
    m_begin = nested.Size();
  }
  // The cell gets the start and the count: a range begun at size 10 and ended at size 13 gives
  // Nested(10, 3). Nothing closes the last owner's range except End, so each reader calls it after
  // its loop; a second End does nothing.
  void End() {
    if (!m_owner) return;
    m_owner->Set(m_object, m_slot,
                 Cell::Nested(static_cast<std::uint32_t>(m_begin),
                              static_cast<std::uint32_t>(m_nested->Size() - m_begin)));
    m_owner = nullptr;
  }

 private:
  ObjectStore* m_owner = nullptr;
  std::size_t m_object = 0;
  int m_slot = -1;
  ObjectStore* m_nested = nullptr;
  std::size_t m_begin = 0;
};

// Follows the owner of consecutive rows: true when the row's owner differs from the last row's.
class OwnerChange {
 public:
  // A kindCol of -1 leaves the kind out of the owner's identity, so the owner is just its database
  // and name. The first row always counts as a change.
  bool Changed(const Rows& rows, int databaseCol, int nameCol, int kindCol = -1) {
    const std::string_view database = rows.Text(databaseCol), name = rows.Text(nameCol);
    const std::string_view kind = kindCol >= 0 ? rows.Text(kindCol) : std::string_view();
    if (m_started && database == m_database && name == m_name && kind == m_kind) return false;
    m_started = true;
    m_database.assign(database);
    m_name.assign(name);
    m_kind.assign(kind);
    return true;
  }
  // Gives the same key that KeyOf gave when the owner was recorded, so it can be looked up in
  // m_relations or m_routines.
  std::string Key() const { return KeyOf(m_database, m_name, m_kind); }

 private:
  bool m_started = false;
  std::string m_database, m_name, m_kind;
};

// Rows between two checks for Ctrl-C while a result streams in.
constexpr int kRowsPerCheck = 4096;

class Reader {
 public:
  // The connection and the options are held by reference, so both must outlive Read.
  Reader(Connection& connection, const ReadOptions& options) : m_connection(connection), m_options(options) {}

  Model Read() {
    Model model;
    // Without a target database, the model is named after the connection's Where.
    model.name = m_connection.Database().empty() ? m_connection.Where() : m_connection.Database();
    std::vector<std::string> names;
    {
      // The names come sorted bytewise; SchemaCategoryIds returns one id per name, at the same
      // index.
      Rows rows = Query("the databases", "SELECT SCHEMA_NAME FROM information_schema.SCHEMATA WHERE " +
                                             In("SCHEMA_NAME") + " ORDER BY CAST(SCHEMA_NAME AS BINARY)");
      while (Next(rows)) names.emplace_back(rows.Text(0));
    }
    const std::vector<std::int32_t> ids = SchemaCategoryIds(names);
    model.types.reserve(names.size() * 7);
    for (std::size_t i = 0; i < names.size(); ++i) AddDatabase(model, names[i], ids[i]);
    // Finish runs before StoresOf, which fetches the stores of the types just added.
    model.Finish();
    m_stores.reserve(ids.size());
    // m_stores and names share their indexes, and m_databaseOf maps each database name to its
    // index.
    for (std::size_t i = 0; i < ids.size(); ++i) {
      m_stores.push_back(StoresOf(model, ids[i]));
      m_databaseOf.emplace(names[i], i);
    }
    ReadTables();
    ReadIndexes();
    ReadColumns();
    ReadForeignKeys();
    ReadChecks();
    ReadTriggers();
    ReadPartitions();
    ReadRoutines();
    ReadParameters();
    ReadEvents();
    Check();
    return model;
  }

 private:
  std::string In(const char* column) const {
    return InDatabases(m_connection, column, m_options.systemSchemas);
  }

  void Check() const {
    if (m_options.checkCancelled) m_options.checkCancelled();
  }
  Rows Query(const char* what, const std::string& sql) {
    Check();
    return m_connection.Query(what, sql);
  }
  // The counter counts calls, including the last one that finds no row, and triggers a check on
  // every 4096th call.
  bool Next(Rows& rows) {
    if (++m_rowsSinceCheck == kRowsPerCheck) {
      m_rowsSinceCheck = 0;
      Check();
    }
    return rows.Next();
  }

  // Returns null for a database that was not in the list read first.
  DatabaseStores* Database(std::string_view name) {
    auto it = m_databaseOf.find(std::string(name));
    return it == m_databaseOf.end() ? nullptr : &m_stores[it->second];
  }
  // The table or view the current rows belong to; null when it was not read (it came into being
  // after the list of tables was read, or is hidden from the user).
  const Owner* Relation(const OwnerChange& change) {
    // The lookup uses only the database and the name, so it finds the table or view of that name.
    auto it = m_relations.find(change.Key());
    return it == m_relations.end() ? nullptr : &it->second;
  }

  void ReadTables() {
    // The left join gives the view columns a value only for views; for tables they are null and
    // not used. Every row, whether table or view, is recorded in m_relations under its database
    // and name.
    Rows rows = Query(
        "the tables and views",
        "SELECT t.TABLE_SCHEMA, t.TABLE_NAME, t.TABLE_TYPE, t.ENGINE, t.ROW_FORMAT, t.TABLE_COLLATION, "
        "t.CREATE_OPTIONS, t.TABLE_COMMENT, v.VIEW_DEFINITION, v.CHECK_OPTION, v.IS_UPDATABLE, "
        "v.SECURITY_TYPE, v.DEFINER FROM information_schema.TABLES t "
        "LEFT JOIN information_schema.VIEWS v ON v.TABLE_SCHEMA = t.TABLE_SCHEMA AND "
        "v.TABLE_NAME = t.TABLE_NAME WHERE " +
            In("t.TABLE_SCHEMA") + " ORDER BY CAST(t.TABLE_SCHEMA AS BINARY), CAST(t.TABLE_NAME AS BINARY)");
    while (Next(rows)) {
      DatabaseStores* db = Database(rows.Text(0));
      if (!db) continue;
      const std::string_view type = rows.Text(2);
      // Any other TABLE_TYPE goes to the tables store.
      const bool view = type == "VIEW" || type == "SYSTEM VIEW";
      Owner owner{db, view, 0};
      if (view) {
        owner.object = db->views->AddObject();
        Put p(*db->views, owner.object, rows);
        p.Text(kViewName, 1);
        p.Text(kViewDefinition, 8);
        p.Word(kViewCheckOption, 9);
        // IS_UPDATABLE becomes a boolean only when it is present: "YES" gives true, and any other
        // text gives false.
        if (!rows.IsNull(10)) p.Bool(kViewUpdatable, rows.Text(10) == "YES");
        p.Word(kViewSecurity, 11);
        p.Word(kViewDefiner, 12);
      } else {
        owner.object = db->tables->AddObject();
        Put p(*db->tables, owner.object, rows);
        p.Text(kTableName, 1);
        p.Comment(kTableComment, 7);
        p.Word(kTableEngine, 3);
        p.Word(kTableRowFormat, 4);
        p.Word(kTableCollation, 5);
        p.Word(kTableCreateOptions, 6);
      }
      m_relations.emplace(KeyOf(rows.Text(0), rows.Text(1)), owner);
    }
  }

  // Indexes, one nested object for the rows of each index; the primary key's columns are kept for
  // the columns' key positions.
  void ReadIndexes() {
    // The sort puts PRIMARY first in each table, because a false comparison sorts first. The other
    // indexes follow by name, and the columns of each index follow by SEQ_IN_INDEX, so the rows of
    // one index are consecutive.
    Rows rows = Query(
        "the indexes",
        "SELECT TABLE_SCHEMA, TABLE_NAME, INDEX_NAME, NON_UNIQUE, SEQ_IN_INDEX, COLUMN_NAME, SUB_PART, "
        "INDEX_TYPE, INDEX_COMMENT FROM information_schema.STATISTICS WHERE " +
            In("TABLE_SCHEMA") +
            " ORDER BY CAST(TABLE_SCHEMA AS BINARY), CAST(TABLE_NAME AS BINARY), INDEX_NAME <> 'PRIMARY', "
            "CAST(INDEX_NAME AS BINARY), SEQ_IN_INDEX");
    OwnerChange change;
    Collection collection;
    const Owner* owner = nullptr;
    std::string index, columns;
    std::size_t object = 0;
    // Writes the joined column list of the index that just ended, then clears the name. It reads
    // owner, so it must run before owner is replaced.
    const auto finishIndex = [&] {
      if (!index.empty())
        owner->database->indexes->SetText(object, owner->database->indexes->SlotOf(kIndexColumns), columns);
      index.clear();
    };
    while (Next(rows)) {
      if (change.Changed(rows, 0, 1)) {
        if (owner) finishIndex();
        owner = Relation(change);
        // Views get no index collection, so their rows are skipped.
        if (owner && owner->view) owner = nullptr;
        if (owner)
          collection.Begin(*owner->database->tables, owner->object, kTableIndexes, *owner->database->indexes);
      }
      if (!owner) continue;
      ObjectStore& indexes = *owner->database->indexes;
      const std::string_view name = rows.Text(2);
      // A new index name within the same table starts a new nested object.
      if (index.empty() || name != index) {
        finishIndex();
        index.assign(name);
        columns.clear();
        object = indexes.AddObject();
        Put p(indexes, object, rows);
        p.Text(kIndexName, 2);
        p.Word(kIndexKind, 7);
        p.Bool(kIndexUnique, rows.Text(3) == "0");
        p.Bool(kIndexPrimary, name == "PRIMARY");
        p.Comment(kIndexComment, 8);
      }
      if (!columns.empty()) columns += ", ";
      // An index part without a column appears as "(expression)". A prefix length is appended, so
      // column a plus column b with prefix 10 give "a, b(10)".
      columns += rows.IsNull(5) ? std::string_view("(expression)") : rows.Text(5);
      if (!rows.IsNull(6)) columns.append("(").append(rows.Text(6)).append(")");
      if (name == "PRIMARY") {
        std::int64_t position = 0;
        const std::string_view seq = rows.Text(4);
        // A SEQ_IN_INDEX that does not parse leaves the position at 0.
        std::from_chars(seq.data(), seq.data() + seq.size(), position);
        // Keyed by database, table and column so that ReadColumns can find it.
        m_primaryKey.emplace(KeyOf(rows.Text(0), rows.Text(1), rows.Text(5)), position);
      }
    }
    if (owner) finishIndex();
    collection.End();
  }

  // Columns of tables and of views go to different nested stores. The single collection switches
  // between them as owners change, because Begin closes the previous range.
  void ReadColumns() {
    Rows rows =
        Query("the columns",
              "SELECT TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION, COLUMN_TYPE, IS_NULLABLE, "
              "COLUMN_DEFAULT, EXTRA, GENERATION_EXPRESSION, COLLATION_NAME, COLUMN_COMMENT "
              "FROM information_schema.COLUMNS WHERE " +
                  In("TABLE_SCHEMA") +
                  " ORDER BY CAST(TABLE_SCHEMA AS BINARY), CAST(TABLE_NAME AS BINARY), ORDINAL_POSITION");
    OwnerChange change;
    Collection collection;
    const Owner* owner = nullptr;
    while (Next(rows)) {
      if (change.Changed(rows, 0, 1)) {
        owner = Relation(change);
        if (owner) {
          DatabaseStores& db = *owner->database;
          if (owner->view)
            collection.Begin(*db.views, owner->object, kViewColumns, *db.viewColumns);
          else
            collection.Begin(*db.tables, owner->object, kTableColumns, *db.columns);
        }
      }
      if (!owner) continue;
      if (owner->view) {
        ObjectStore& columns = *owner->database->viewColumns;
        Put p(columns, columns.AddObject(), rows);
        p.Text(kViewColumnName, 2);
        p.Integer(kViewColumnPosition, 3);
        p.Word(kViewColumnType, 4);
        p.Comment(kViewColumnComment, 10);
        continue;
      }
      ObjectStore& columns = *owner->database->columns;
      Put p(columns, columns.AddObject(), rows);
      p.Text(kColumnName, 2);
      p.Integer(kColumnPosition, 3);
      p.Word(kColumnType, 4);
      p.Bool(kColumnNullable, rows.Text(5) == "YES");
      p.Text(kColumnDefault, 6);
      p.Word(kColumnExtra, 7);
      // A null generation expression is skipped, and Comment leaves an empty one unset.
      if (!rows.IsNull(8)) p.Comment(kColumnGenerated, 8);
      p.Word(kColumnCollation, 9);
      p.Comment(kColumnComment, 10);
      // Only primary key columns get this value: their 1-based place in the key.
      if (auto it = m_primaryKey.find(KeyOf(rows.Text(0), rows.Text(1), rows.Text(2)));
          it != m_primaryKey.end())
        p.Integer(kColumnPrimaryKey, it->second);
    }
    collection.End();
  }

  // One nested object for the rows of each key: its rules first (position 0), then its columns in
  // their order, joined. The two catalogue tables are read in one sorted union: a join of them
  // costs the server several times as much.
  void ReadForeignKeys() {
    // The rules row has o = 0 and null column names, while the key column rows carry
    // ORDINAL_POSITION, so within each constraint the rules row sorts first.
    Rows rows = Query(
        "the foreign keys",
        "SELECT * FROM (SELECT CONSTRAINT_SCHEMA AS s, TABLE_NAME AS t, CONSTRAINT_NAME AS c, 0 AS o, "
        "NULL AS col, UNIQUE_CONSTRAINT_SCHEMA AS rs, REFERENCED_TABLE_NAME AS rt, NULL AS rcol, "
        "UPDATE_RULE AS upd, DELETE_RULE AS del FROM information_schema.REFERENTIAL_CONSTRAINTS WHERE " +
            In("CONSTRAINT_SCHEMA") +
            " UNION ALL SELECT TABLE_SCHEMA, TABLE_NAME, CONSTRAINT_NAME, ORDINAL_POSITION, COLUMN_NAME, "
            "REFERENCED_TABLE_SCHEMA, REFERENCED_TABLE_NAME, REFERENCED_COLUMN_NAME, NULL, NULL FROM "
            "information_schema.KEY_COLUMN_USAGE WHERE " +
            In("TABLE_SCHEMA") +
            " AND REFERENCED_TABLE_NAME IS NOT NULL) k ORDER BY CAST(s AS BINARY), CAST(t AS BINARY), CAST(c "
            "AS BINARY), o");
    OwnerChange change;
    Collection collection;
    const Owner* owner = nullptr;
    std::string key, columns, referenced;
    std::size_t object = 0;
    // Writes the joined local and referenced column lists of the key that just ended. Like
    // finishIndex, it must run before owner changes.
    const auto finishKey = [&] {
      if (key.empty()) return;
      ObjectStore& keys = *owner->database->foreignKeys;
      keys.SetText(object, keys.SlotOf(kForeignKeyColumns), columns);
      keys.SetText(object, keys.SlotOf(kForeignKeyReferenced), referenced);
      key.clear();
    };
    while (Next(rows)) {
      if (change.Changed(rows, 0, 1)) {
        if (owner) finishKey();
        owner = Relation(change);
        if (owner && owner->view) owner = nullptr;
        if (owner)
          collection.Begin(*owner->database->tables, owner->object, kTableForeignKeys,
                           *owner->database->foreignKeys);
      }
      if (!owner) continue;
      ObjectStore& keys = *owner->database->foreignKeys;
      // The name, referenced schema and referenced table are taken from the first row of the key,
      // which is its rules row when that row exists.
      if (key.empty() || rows.Text(2) != key) {
        finishKey();
        key.assign(rows.Text(2));
        columns.clear();
        referenced.clear();
        object = keys.AddObject();
        Put p(keys, object, rows);
        p.Text(kForeignKeyName, 2);
        p.Word(kForeignKeySchema, 5);
        p.Text(kForeignKeyTable, 6);
      }
      // The rules row only adds the update and delete rules; no column comes from it.
      if (rows.Text(3) == "0") {
        Put p(keys, object, rows);
        p.Word(kForeignKeyOnUpdate, 8);
        p.Word(kForeignKeyOnDelete, 9);
        continue;
      }
      // The two lists grow together, so the nth local column pairs with the nth referenced one: a
      // referencing x and b referencing y give "a, b" and "x, y".
      if (!columns.empty()) {
        columns += ", ";
        referenced += ", ";
      }
      columns += rows.Text(4);
      referenced += rows.Text(7);
    }
    if (owner) finishKey();
    collection.End();
  }

  // Where the checks are listed depends on the server (mariadb_dialect.h); a server that lists
  // none is not asked.
  void ReadChecks() {
    // ChecksQuery builds the query for the server's catalogue and uses In for the database
    // condition; an empty string means there is nothing to read.
    const std::string sql =
        ChecksQuery(CheckCatalogueOf(m_connection.Server()), [&](const char* column) { return In(column); });
    if (sql.empty()) return;
    Rows rows = Query("the check constraints", sql);
    OwnerChange change;
    Collection collection;
    const Owner* owner = nullptr;
    while (Next(rows)) {
      if (change.Changed(rows, 0, 1)) {
        owner = Relation(change);
        if (owner && owner->view) owner = nullptr;
        if (owner)
          collection.Begin(*owner->database->tables, owner->object, kTableChecks, *owner->database->checks);
      }
      if (!owner) continue;
      ObjectStore& checks = *owner->database->checks;
      Put p(checks, checks.AddObject(), rows);
      p.Text(kCheckName, 2);
      p.Text(kCheckClause, 3);
    }
    collection.End();
  }

  // Each trigger is an object of the database's Trigger type and a nested object of its table.
  // MySQL keeps timing and event as enumerations, which sort in their declared order: the order is
  // written out (BEFORE first, events by name), the same as MariaDB's texts sort.
  void ReadTriggers() {
    // The sort puts BEFORE first, because a false comparison sorts first, then the events
    // bytewise, then ACTION_ORDER.
    Rows rows =
        Query("the triggers",
              "SELECT TRIGGER_SCHEMA, EVENT_OBJECT_TABLE, TRIGGER_NAME, ACTION_TIMING, EVENT_MANIPULATION, "
              "ACTION_ORDER, ACTION_STATEMENT, DEFINER FROM information_schema.TRIGGERS WHERE " +
                  In("TRIGGER_SCHEMA") +
                  " ORDER BY CAST(TRIGGER_SCHEMA AS BINARY), CAST(EVENT_OBJECT_TABLE AS BINARY), "
                  "ACTION_TIMING = 'AFTER', CAST(EVENT_MANIPULATION AS BINARY), ACTION_ORDER");
    OwnerChange change;
    Collection collection;
    const Owner* owner = nullptr;
    while (Next(rows)) {
      // A top-level trigger object is added for every trigger of a listed database, even when its
      // table was not read; only the nested copy needs an owner.
      DatabaseStores* db = Database(rows.Text(0));
      if (!db) continue;
      Put t(*db->triggers, db->triggers->AddObject(), rows);
      t.Text(kTriggerName, 2);
      t.Text(kTriggerTable, 1);
      t.Word(kTriggerTiming, 3);
      t.Word(kTriggerEvent, 4);
      t.Integer(kTriggerOrder, 5);
      t.Text(kTriggerStatement, 6);
      t.Word(kTriggerDefiner, 7);
      // The owner change is tested after the top-level write but before the nested copy of this
      // row is added.
      if (change.Changed(rows, 0, 1)) {
        owner = Relation(change);
        if (owner && owner->view) owner = nullptr;
        if (owner)
          collection.Begin(*owner->database->tables, owner->object, kTableTriggers,
                           *owner->database->tableTriggers);
      }
      if (!owner) continue;
      ObjectStore& nested = *owner->database->tableTriggers;
      Put p(nested, nested.AddObject(), rows);
      p.Text(kTableTriggerName, 2);
      p.Word(kTableTriggerTiming, 3);
      p.Word(kTableTriggerEvent, 4);
      p.Integer(kTableTriggerOrder, 5);
      p.Text(kTableTriggerStatement, 6);
    }
    collection.End();
  }

  // A table's partitions (and subpartitions, each its own row); the table's Partitioning says how
  // they are made.
  void ReadPartitions() {
    // Rows without a partition name are left out, so only partitioned tables get a collection.
    Rows rows = Query(
        "the partitions",
        "SELECT TABLE_SCHEMA, TABLE_NAME, PARTITION_NAME, SUBPARTITION_NAME, PARTITION_ORDINAL_POSITION, "
        "PARTITION_METHOD, PARTITION_EXPRESSION, SUBPARTITION_METHOD, SUBPARTITION_EXPRESSION, "
        "PARTITION_DESCRIPTION, PARTITION_COMMENT FROM information_schema.PARTITIONS WHERE " +
            In("TABLE_SCHEMA") +
            " AND PARTITION_NAME IS NOT NULL ORDER BY CAST(TABLE_SCHEMA AS BINARY), CAST(TABLE_NAME AS "
            "BINARY), "
            "PARTITION_ORDINAL_POSITION, SUBPARTITION_ORDINAL_POSITION");
    OwnerChange change;
    Collection collection;
    const Owner* owner = nullptr;
    while (Next(rows)) {
      if (change.Changed(rows, 0, 1)) {
        owner = Relation(change);
        if (owner && owner->view) owner = nullptr;
        if (owner) {
          DatabaseStores& db = *owner->database;
          collection.Begin(*db.tables, owner->object, kTablePartitions, *db.partitions);
          // The table's partitioning text comes from its first row. For example, method RANGE with
          // expression year(d) gives "RANGE (year(d))", and when a subpartition method is present
          // its method and expression are added after " SUBPARTITION BY ".
          std::string how = std::string(rows.Text(5)) + " (" + std::string(rows.Text(6)) + ")";
          if (!rows.IsNull(7))
            how += " SUBPARTITION BY " + std::string(rows.Text(7)) + " (" + std::string(rows.Text(8)) + ")";
          db.tables->SetText(owner->object, db.tables->SlotOf(kTablePartitioning), how);
        }
      }
      if (!owner) continue;
      ObjectStore& partitions = *owner->database->partitions;
      Put p(partitions, partitions.AddObject(), rows);
      p.Text(kPartitionName, 2);
      p.Text(kPartitionSubpartition, 3);
      p.Integer(kPartitionPosition, 4);
      p.Text(kPartitionDescription, 9);
      p.Comment(kPartitionComment, 10);
    }
    collection.End();
  }

  // Routines get no collection here. Each one is recorded in m_routines under its database, name
  // and ROUTINE_TYPE, so a function and a procedure with the same name stay apart.
  void ReadRoutines() {
    Rows rows =
        Query("the routines",
              "SELECT ROUTINE_SCHEMA, ROUTINE_NAME, ROUTINE_TYPE, DTD_IDENTIFIER, ROUTINE_DEFINITION, "
              "SECURITY_TYPE, IS_DETERMINISTIC, SQL_DATA_ACCESS, DEFINER, ROUTINE_COMMENT "
              "FROM information_schema.ROUTINES WHERE " +
                  In("ROUTINE_SCHEMA") +
                  " ORDER BY CAST(ROUTINE_SCHEMA AS BINARY), CAST(ROUTINE_NAME AS BINARY), ROUTINE_TYPE");
    while (Next(rows)) {
      DatabaseStores* db = Database(rows.Text(0));
      if (!db) continue;
      const std::size_t object = db->routines->AddObject();
      Put p(*db->routines, object, rows);
      p.Text(kRoutineName, 1);
      p.Word(kRoutineKind, 2);
      p.Word(kRoutineReturns, 3);
      p.Text(kRoutineBody, 4);
      p.Word(kRoutineSecurity, 5);
      // IS_DETERMINISTIC "YES" gives true, and any other text gives false.
      p.Bool(kRoutineDeterministic, rows.Text(6) == "YES");
      p.Word(kRoutineDataAccess, 7);
      p.Word(kRoutineDefiner, 8);
      p.Comment(kRoutineComment, 9);
      m_routines.emplace(KeyOf(rows.Text(0), rows.Text(1), rows.Text(2)), Owner{db, false, object});
    }
  }

  // Rows at position 0 are left out, so only numbered parameters become nested objects.
  void ReadParameters() {
    Rows rows =
        Query("the routines' parameters",
              "SELECT SPECIFIC_SCHEMA, SPECIFIC_NAME, ROUTINE_TYPE, ORDINAL_POSITION, PARAMETER_MODE, "
              "PARAMETER_NAME, DTD_IDENTIFIER FROM information_schema.PARAMETERS WHERE " +
                  In("SPECIFIC_SCHEMA") +
                  " AND ORDINAL_POSITION > 0 ORDER BY CAST(SPECIFIC_SCHEMA AS BINARY), CAST(SPECIFIC_NAME AS "
                  "BINARY), "
                  "ROUTINE_TYPE, ORDINAL_POSITION");
    OwnerChange change;
    Collection collection;
    const Owner* owner = nullptr;
    while (Next(rows)) {
      // The kind column joins the owner's identity, which matches the key that ReadRoutines
      // recorded.
      if (change.Changed(rows, 0, 1, 2)) {
        auto it = m_routines.find(change.Key());
        owner = it == m_routines.end() ? nullptr : &it->second;
        if (owner)
          collection.Begin(*owner->database->routines, owner->object, kRoutineParameters,
                           *owner->database->parameters);
      }
      if (!owner) continue;
      ObjectStore& parameters = *owner->database->parameters;
      Put p(parameters, parameters.AddObject(), rows);
      p.Text(kParameterName, 5);
      p.Integer(kParameterPosition, 3);
      p.Word(kParameterMode, 4);
      p.Word(kParameterType, 6);
    }
    collection.End();
  }

  // Events become top-level objects only, with no collection.
  void ReadEvents() {
    Rows rows = Query(
        "the events",
        "SELECT EVENT_SCHEMA, EVENT_NAME, EVENT_COMMENT, STATUS, EVENT_TYPE, EXECUTE_AT, INTERVAL_VALUE, "
        "INTERVAL_FIELD, STARTS, ENDS, ON_COMPLETION, EVENT_DEFINITION, DEFINER "
        "FROM information_schema.EVENTS WHERE " +
            In("EVENT_SCHEMA") + " ORDER BY CAST(EVENT_SCHEMA AS BINARY), CAST(EVENT_NAME AS BINARY)");
    while (Next(rows)) {
      DatabaseStores* db = Database(rows.Text(0));
      if (!db) continue;
      Put p(*db->events, db->events->AddObject(), rows);
      p.Text(kEventName, 1);
      p.Comment(kEventComment, 2);
      p.Word(kEventStatus, 3);
      std::string schedule;
      // A one-time event's schedule is "AT" followed by its time. A recurring event's schedule is
      // "EVERY" with the value and the field, such as "EVERY 1 DAY", and STARTS and ENDS are added
      // when they are not null.
      if (rows.Text(4) == "ONE TIME") {
        schedule = "AT " + std::string(rows.Text(5));
      } else {
        schedule = "EVERY " + std::string(rows.Text(6)) + " " + std::string(rows.Text(7));
        if (!rows.IsNull(8)) schedule += " STARTS " + std::string(rows.Text(8));
        if (!rows.IsNull(9)) schedule += " ENDS " + std::string(rows.Text(9));
      }
      p.Text(kEventSchedule, schedule);
      p.Word(kEventOnCompletion, 10);
      p.Text(kEventDefinition, 11);
      p.Word(kEventDefiner, 12);
    }
  }

  Connection& m_connection;
  const ReadOptions& m_options;
  // Counts the calls of Next since the last cancellation check.
  int m_rowsSinceCheck = 0;
  std::vector<DatabaseStores> m_stores;
  std::unordered_map<std::string, std::size_t> m_databaseOf;
  std::unordered_map<std::string, Owner> m_relations;          // tables and views
  std::unordered_map<std::string, Owner> m_routines;           // by database, name and kind
  // Filled by ReadIndexes and read by ReadColumns.
  std::unordered_map<std::string, std::int64_t> m_primaryKey;  // a column's place in its key
};

}  // namespace

// Each call uses a new Reader, because its maps hold the state of a single read.
Model ReadDatabases(Connection& connection, const ReadOptions& options) {
  return Reader(connection, options).Read();
}

}  // namespace modelhost::mariadb

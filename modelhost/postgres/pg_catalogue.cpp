/*
 * Reads the schemas of a PostgreSQL database into a model, with their tables, views, materialized
 * views, sequences, functions, enums and domains. ReadDatabase first queries the schemas, adds one
 * category per schema with AddSchema and finishes the model. It then runs ten catalogue queries,
 * each filtered by the same schema selection and ordered so that the rows of one owning object sit
 * together. Builder holds those results, indexes their rows by owner oid with RangesBy, and fills
 * each schema's object stores, writing each row's values through Put. A nested collection is
 * stored as a start and a count into a separate store, so the nested objects of one owner must be
 * appended together.
 */
#include "modelhost/postgres/pg_catalogue.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "modelhost/core/category_ids.h"
#include "modelhost/postgres/pg_ids.h"
#include "modelhost/postgres/pg_skeleton.h"

namespace modelhost::pg {

namespace {

// Every query reads the schemas this selects; $1 says whether the system schemas count. Temporary
// schemas belong to other sessions and never do.
std::string InSchemas(const char* column) {
  // $1 is bound to "true" or "false", the only parameter ReadDatabase passes. The pattern drops
  // pg_temp_N and pg_toast_temp_N schemas whatever $1 says; with $1 false, public is kept and
  // pg_catalog is not.
  return std::string(column) +
         " IN (SELECT n.oid FROM pg_namespace n WHERE n.nspname !~ '^pg_(toast_)?temp_' AND ($1::boolean OR "
         "n.nspname <> ALL (ARRAY['pg_catalog', 'information_schema', 'pg_toast'])))";
}

// A comment of an entry of a catalogue, joined as d.
std::string CommentJoin(const char* catalogue, const char* oid, const char* subId = "0") {
  // A LEFT JOIN, so an entry without a comment still appears, with d.description null. subId 0
  // picks the comment on the entry itself, while a column number picks that column's comment.
  return std::string(" LEFT JOIN pg_description d ON d.objoid = ") + oid + " AND d.classoid = '" + catalogue +
         "'::regclass AND d.objsubid = " + subId;
}

// Names of columns of a relation listed by attribute numbers, in order.
std::string ColumnNames(const char* relation, const char* numbers) {
  // WITH ORDINALITY numbers the array's elements, so {3,1} gives the name of column 3, then column
  // 1, joined by ", ". A null or empty array gives no rows, and the subquery then yields null.
  return std::string("(SELECT string_agg(a.attname, ', ' ORDER BY k.i) FROM unnest(") + numbers +
         ") WITH ORDINALITY k(n, i) JOIN pg_attribute a ON a.attrelid = " + relation + " AND a.attnum = k.n)";
}

std::string SchemasQuery() {
  // Sorting by bytes (COLLATE "C") keeps the category order the same under any database collation.
  return "SELECT n.oid, n.nspname FROM pg_namespace n WHERE " + InSchemas("n.oid") +
         " ORDER BY n.nspname COLLATE \"C\"";
}

std::string RelationsQuery() {
  // Columns: 0 oid, 1 schema oid, 2 name, 3 relkind, 4 owner, 5 comment, 6 view definition, 7
  // populated, 8 parent name, 9 partition bound, 10 partition key, 11 parent oid; Builder reads
  // them by these numbers. pg_inherits is joined only for partitions, so plain inheritance
  // children get no parent, and c.oid orders equal names in different schemas.
  return "SELECT c.oid, c.relnamespace, c.relname, c.relkind, pg_get_userbyid(c.relowner), d.description, "
         "CASE WHEN c.relkind IN ('v', 'm') THEN pg_get_viewdef(c.oid, true) END, c.relispopulated, "
         "p.inhparent::regclass::text, CASE WHEN c.relispartition THEN pg_get_expr(c.relpartbound, c.oid) "
         "END, "
         "CASE WHEN c.relkind = 'p' THEN pg_get_partkeydef(c.oid) END, p.inhparent "
         "FROM pg_class c LEFT JOIN pg_inherits p ON p.inhrelid = c.oid AND c.relispartition" +
         CommentJoin("pg_class", "c.oid") + " WHERE c.relkind IN ('r', 'p', 'f', 'v', 'm') AND " +
         InSchemas("c.relnamespace") + " ORDER BY c.relname COLLATE \"C\", c.oid";
}

std::string SequencesQuery() {
  // Column 12 is the table column that owns the sequence, found through its pg_depend row of kind
  // 'a' (OWNED BY) or 'i' (identity); LIMIT 1 keeps at most one.
  return "SELECT s.seqrelid, c.relnamespace, c.relname, pg_get_userbyid(c.relowner), d.description, "
         "format_type(s.seqtypid, NULL), s.seqstart, s.seqincrement, s.seqmin, s.seqmax, s.seqcache, "
         "s.seqcycle, "
         "(SELECT dep.refobjid::regclass::text || '.' || quote_ident(a.attname) FROM pg_depend dep "
         "JOIN pg_attribute a ON a.attrelid = dep.refobjid AND a.attnum = dep.refobjsubid "
         "WHERE dep.classid = 'pg_class'::regclass AND dep.objid = s.seqrelid "
         "AND dep.refclassid = 'pg_class'::regclass AND dep.deptype IN ('a', 'i') LIMIT 1) "
         "FROM pg_sequence s JOIN pg_class c ON c.oid = s.seqrelid" +
         CommentJoin("pg_class", "c.oid") + " WHERE " + InSchemas("c.relnamespace") +
         " ORDER BY c.relname COLLATE \"C\", c.oid";
}

std::string ColumnsQuery() {
  // One pg_attrdef entry goes to column 5 as a default or to column 7 as a generation expression,
  // chosen by attgenerated. Column 8 holds the collation only when it differs from the type's own,
  // and column 10 is the 1-based place in the primary key. Ordering by relation, then attnum,
  // makes each relation's rows one range.
  return "SELECT a.attrelid, a.attnum, a.attname, format_type(a.atttypid, a.atttypmod), a.attnotnull, "
         "CASE WHEN a.attgenerated = '' THEN pg_get_expr(ad.adbin, ad.adrelid) END, a.attidentity, "
         "CASE WHEN a.attgenerated <> '' THEN pg_get_expr(ad.adbin, ad.adrelid) END, "
         "CASE WHEN a.attcollation <> t.typcollation THEN co.collname END, d.description, pk.i "
         "FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid JOIN pg_type t ON t.oid = a.atttypid "
         "LEFT JOIN pg_attrdef ad ON ad.adrelid = a.attrelid AND ad.adnum = a.attnum "
         "LEFT JOIN pg_collation co ON co.oid = a.attcollation "
         "LEFT JOIN (SELECT con.conrelid, k.n, k.i FROM pg_constraint con, unnest(con.conkey) WITH "
         "ORDINALITY k(n, i) "
         "WHERE con.contype = 'p') pk ON pk.conrelid = a.attrelid AND pk.n = a.attnum" +
         CommentJoin("pg_class", "a.attrelid", "a.attnum") +
         " WHERE a.attnum > 0 AND NOT a.attisdropped AND c.relkind IN ('r', 'p', 'f', 'v', 'm') AND " +
         InSchemas("c.relnamespace") + " ORDER BY a.attrelid, a.attnum";
}

std::string ConstraintsQuery() {
  // Within a table the rows come as primary key, unique, exclusion, then checks and foreign keys
  // mixed by name; Builder splits foreign keys from the rest on column 2.
  return "SELECT con.conrelid, con.conname, con.contype, " + ColumnNames("con.conrelid", "con.conkey") +
         ", pg_get_constraintdef(con.oid, true), con.condeferrable, con.condeferred, d.description, "
         "CASE WHEN con.contype = 'f' THEN con.confrelid::regclass::text END, " +
         ColumnNames("con.confrelid", "con.confkey") +
         ", con.confupdtype, con.confdeltype, con.confmatchtype "
         "FROM pg_constraint con JOIN pg_class c ON c.oid = con.conrelid" +
         CommentJoin("pg_constraint", "con.oid") +
         // A foreign key to a partitioned table has a copy for each partition in the same table,
         // which the server keeps for itself; a partition's copy of its parent's key is its own.
         " WHERE con.contype IN ('p', 'u', 'c', 'x', 'f') AND NOT EXISTS (SELECT 1 FROM pg_constraint pc "
         "WHERE pc.oid = con.conparentid AND pc.conrelid = con.conrelid) AND " +
         InSchemas("c.relnamespace") +
         " ORDER BY con.conrelid, CASE con.contype WHEN 'p' THEN 0 WHEN 'u' THEN 1 WHEN 'x' THEN 2 ELSE 3 "
         "END, "
         "con.conname COLLATE \"C\"";
}

std::string IndexesQuery() {
  // pg_get_indexdef with a column number renders key columns (1 to indnkeyatts) and INCLUDE
  // columns (the rest up to indnatts), expressions included. An index without INCLUDE columns gets
  // null in column 6, because string_agg over no rows is null.
  return "SELECT i.indrelid, ic.relname, am.amname, i.indisunique, i.indisprimary, "
         "(SELECT string_agg(pg_get_indexdef(i.indexrelid, k, true), ', ' ORDER BY k) "
         "FROM generate_series(1, i.indnkeyatts) k), "
         "(SELECT string_agg(pg_get_indexdef(i.indexrelid, k, true), ', ' ORDER BY k) "
         "FROM generate_series(i.indnkeyatts + 1, i.indnatts) k), "
         "pg_get_expr(i.indpred, i.indrelid, true), pg_get_indexdef(i.indexrelid), d.description "
         "FROM pg_index i JOIN pg_class ic ON ic.oid = i.indexrelid JOIN pg_class c ON c.oid = i.indrelid "
         "JOIN pg_am am ON am.oid = ic.relam" +
         CommentJoin("pg_class", "i.indexrelid") + " WHERE " + InSchemas("c.relnamespace") +
         " ORDER BY i.indrelid, ic.relname COLLATE \"C\"";
}

std::string TriggersQuery() {
  // tgisinternal rows, the triggers the server makes for itself such as those behind foreign keys,
  // are left out. Column 7 lists the UPDATE OF columns from tgattr.
  return "SELECT t.tgrelid, t.tgname, t.tgtype, t.tgenabled, t.tgfoid::regproc::text, "
         "pg_get_triggerdef(t.oid, true), d.description, " +
         ColumnNames("t.tgrelid", "t.tgattr") + " FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid" +
         CommentJoin("pg_trigger", "t.oid") + " WHERE NOT t.tgisinternal AND " + InSchemas("c.relnamespace") +
         " ORDER BY t.tgrelid, t.tgname COLLATE \"C\"";
}

std::string FunctionsQuery() {
  // pg_get_functiondef is skipped for aggregates and window functions, and pg_get_function_result
  // for procedures. Equal names are ordered by identity arguments, then oid, so overloads keep a
  // stable order.
  return "SELECT p.oid, p.pronamespace, p.proname, p.prokind, pg_get_function_arguments(p.oid), "
         "CASE WHEN p.prokind <> 'p' THEN pg_get_function_result(p.oid) END, l.lanname, p.provolatile, "
         "p.proisstrict, p.prosecdef, pg_get_userbyid(p.proowner), "
         "CASE WHEN p.prokind IN ('f', 'p') THEN pg_get_functiondef(p.oid) END, d.description "
         "FROM pg_proc p JOIN pg_language l ON l.oid = p.prolang" +
         CommentJoin("pg_proc", "p.oid") + " WHERE " + InSchemas("p.pronamespace") +
         " ORDER BY p.proname COLLATE \"C\", pg_get_function_identity_arguments(p.oid) COLLATE \"C\", p.oid";
}

std::string TypesQuery() {
  // Only enums ('e') and domains ('d'). Column 9 is a domain's collation, given only when it
  // differs from its base type's.
  return "SELECT t.oid, t.typnamespace, t.typname, t.typtype, pg_get_userbyid(t.typowner), d.description, "
         "CASE WHEN t.typtype = 'd' THEN format_type(t.typbasetype, t.typtypmod) END, t.typnotnull, "
         "t.typdefault, "
         "CASE WHEN t.typcollation <> b.typcollation THEN co.collname END "
         "FROM pg_type t LEFT JOIN pg_type b ON b.oid = t.typbasetype "
         "LEFT JOIN pg_collation co ON co.oid = t.typcollation" +
         CommentJoin("pg_type", "t.oid") + " WHERE t.typtype IN ('e', 'd') AND " +
         InSchemas("t.typnamespace") + " ORDER BY t.typname COLLATE \"C\", t.oid";
}

std::string EnumLabelsQuery() {
  // enumsortorder is the declared order of labels, which AddType turns into positions 1, 2, and so
  // on.
  return "SELECT e.enumtypid, e.enumlabel FROM pg_enum e JOIN pg_type t ON t.oid = e.enumtypid WHERE " +
         InSchemas("t.typnamespace") + " ORDER BY e.enumtypid, e.enumsortorder";
}

std::string DomainConstraintsQuery() {
  // Joining on contypid keeps only domain constraints: table constraints have contypid 0, and no
  // type has that oid.
  return "SELECT con.contypid, con.conname, pg_get_constraintdef(con.oid, true), d.description "
         "FROM pg_constraint con JOIN pg_type t ON t.oid = con.contypid" +
         CommentJoin("pg_constraint", "con.oid") + " WHERE " + InSchemas("t.typnamespace") +
         " ORDER BY con.contypid, con.conname COLLATE \"C\"";
}

// Values of one row of a result put into an object of a store, by property id.
class Put {
 public:
  // Holds references to the store and the result, so a Put must not outlive either.
  Put(ObjectStore& store, std::size_t object, const Result& result, int row)
      : m_store(store), m_object(object), m_result(result), m_row(row) {}

  // A null cell writes nothing, so the property stays absent rather than becoming an empty text.
  void Text(std::int32_t id, int col) {
    if (!m_result.IsNull(m_row, col))
      m_store.SetText(m_object, m_store.SlotOf(id), m_result.Text(m_row, col));
  }
  // For values that repeat (types, kinds, owners, languages): one copy of each.
  void Word(std::int32_t id, int col) {
    if (!m_result.IsNull(m_row, col)) Word(id, m_result.Text(m_row, col));
  }
  // This overload writes fixed labels such as "ALWAYS" without any null check; only the column
  // overload checks.
  void Word(std::int32_t id, std::string_view text) {
    m_store.SetInterned(m_object, m_store.SlotOf(id), text);
  }
  void Bool(std::int32_t id, int col) {
    if (!m_result.IsNull(m_row, col))
      m_store.Set(m_object, m_store.SlotOf(id), Cell::Boolean(m_result.Bool(m_row, col)));
  }
  void Bool(std::int32_t id, bool value) { m_store.Set(m_object, m_store.SlotOf(id), Cell::Boolean(value)); }
  void Integer(std::int32_t id, int col) {
    if (m_result.IsNull(m_row, col)) return;
    const std::string_view text = m_result.Text(m_row, col);
    std::int64_t value = 0;
    // The whole text must parse: "12" becomes the integer 12, while "12abc" parses to 12 with text
    // left over and so is kept as text.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Numbers a cell cannot hold (the largest bigint) keep their decimal text.
    if (ec == std::errc() && end == text.data() + text.size() && value >= Cell::kMinInteger &&
        value <= Cell::kMaxInteger)
      m_store.Set(m_object, m_store.SlotOf(id), Cell::Integer(value));
    else
      m_store.SetText(m_object, m_store.SlotOf(id), text);
  }

 private:
  ObjectStore& m_store;
  std::size_t m_object;
  const Result& m_result;
  int m_row;
};

// The rows of a result ordered by an object identifier: where each object's rows begin and end.
using Ranges = std::unordered_map<std::uint32_t, std::pair<int, int>>;
// Rows of one id must be adjacent, as each query's ORDER BY makes them, because a range runs from
// the first row with that id to one past the last. For example, ids 7, 7, 9 give 7 → [0,2) and 9 →
// [2,3).
Ranges RangesBy(const Result& result, int col) {
  Ranges ranges;
  for (int row = 0; row < result.Rows(); ++row) {
    auto [it, added] = ranges.try_emplace(result.Oid(row, col), row, row + 1);
    if (!added) it->second.second = row + 1;
  }
  return ranges;
}

// Fills the collection of nested property `id` of an object: one nested object for each row of
// the owner's range that `accept` takes, filled by `fill`.
template <class Accept, class Fill>
void AddCollection(ObjectStore& owner, std::size_t object, std::int32_t id, ObjectStore& nested,
                   const Ranges& ranges, std::uint32_t oid, Accept accept, Fill fill) {
  // Nested objects are appended to a store shared by all owners, so the owner's cell records where
  // its own run begins and how many it holds. Nothing else may append to `nested` while this runs.
  const std::size_t begin = nested.Size();
  if (auto it = ranges.find(oid); it != ranges.end()) {
    for (int row = it->second.first; row < it->second.second; ++row)
      if (accept(row)) fill(nested.AddObject(), row);
  }
  // An owner with no rows, or none that `accept` takes, gets a count of 0 starting at the current
  // end.
  owner.Set(
      object, owner.SlotOf(id),
      Cell::Nested(static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(nested.Size() - begin)));
}

constexpr auto kEveryRow = [](int) { return true; };

// Anything but 'p' or 'f' is a plain table; views and materialized views are routed off before
// this is called.
std::string_view TableKind(char kind) {
  switch (kind) {
    case 'p':
      return "partitioned table";
    case 'f':
      return "foreign table";
    default:
      return "table";
  }
}

// The bits of pg_trigger.tgtype.
constexpr int kTriggerRow = 1, kTriggerBefore = 2, kTriggerInsert = 4, kTriggerDelete = 8,
              kTriggerUpdate = 16, kTriggerTruncate = 32, kTriggerInstead = 64;

// Events are joined with " OR " in the order INSERT, UPDATE, DELETE, TRUNCATE. For example, type
// 20 (4|16) with columns "a, b" gives "INSERT OR UPDATE OF a, b".
std::string TriggerEvents(int type, const Result& result, int row, int columnsCol) {
  std::string events;
  const auto add = [&](const char* event) {
    if (!events.empty()) events += " OR ";
    events += event;
  };
  if (type & kTriggerInsert) add("INSERT");
  if (type & kTriggerUpdate) {
    add("UPDATE");
    if (!result.IsNull(row, columnsCol)) events += " OF " + std::string(result.Text(row, columnsCol));
  }
  if (type & kTriggerDelete) add("DELETE");
  if (type & kTriggerTruncate) add("TRUNCATE");
  return events;
}

std::string_view Deferrable(bool deferrable, bool deferred) {
  // `deferred` matters only for a deferrable constraint.
  if (!deferrable) return "NOT DEFERRABLE";
  return deferred ? "DEFERRABLE INITIALLY DEFERRED" : "DEFERRABLE INITIALLY IMMEDIATE";
}

// Codes of confupdtype and confdeltype; 'a' and any other code read as NO ACTION.
std::string_view Action(char code) {
  switch (code) {
    case 'r':
      return "RESTRICT";
    case 'c':
      return "CASCADE";
    case 'n':
      return "SET NULL";
    case 'd':
      return "SET DEFAULT";
    default:
      return "NO ACTION";
  }
}

// Codes of confmatchtype; 's' and any other code read as SIMPLE.
std::string_view Match(char code) {
  switch (code) {
    case 'f':
      return "FULL";
    case 'p':
      return "PARTIAL";
    default:
      return "SIMPLE";
  }
}

// prokind codes; 'f' and any other code read as function.
std::string_view FunctionKind(char code) {
  switch (code) {
    case 'p':
      return "procedure";
    case 'a':
      return "aggregate";
    case 'w':
      return "window";
    default:
      return "function";
  }
}

// provolatile codes; 'v' and any other code read as volatile.
std::string_view Volatility(char code) {
  switch (code) {
    case 'i':
      return "immutable";
    case 's':
      return "stable";
    default:
      return "volatile";
  }
}

// tgenabled codes; 'O' and any other code read as enabled.
std::string_view TriggerEnabled(char code) {
  switch (code) {
    case 'D':
      return "disabled";
    case 'R':
      return "replica";
    case 'A':
      return "always";
    default:
      return "enabled";
  }
}

// An empty text gives '\0', which each switch above maps to its default label.
char CodeAt(const Result& result, int row, int col) {
  const std::string_view text = result.Text(row, col);
  return text.empty() ? '\0' : text[0];
}

// The stores of one schema's object types and their collections.
struct SchemaStores {
  // The schema's stores: one store per object type, and for each nested property the store its
  // nested objects go into; StoresOf fills them.
  ObjectStore* tables;
  ObjectStore* tableColumns;
  ObjectStore* tableConstraints;
  ObjectStore* tableForeignKeys;
  ObjectStore* tableIndexes;
  ObjectStore* tableTriggers;
  ObjectStore* tablePartitions;
  ObjectStore* views;
  ObjectStore* viewColumns;
  ObjectStore* matViews;
  ObjectStore* matViewColumns;
  ObjectStore* matViewIndexes;
  ObjectStore* sequences;
  ObjectStore* functions;
  ObjectStore* enums;
  ObjectStore* enumLabels;
  ObjectStore* domains;
  ObjectStore* domainConstraints;
};

// FindType is dereferenced without a check, so every type of this category must already be in the
// model, as AddSchema makes them, and the model must be finished.
SchemaStores StoresOf(const Model& model, std::int32_t categoryId) {
  const ObjectType& table = *model.FindType(categoryId + kKindTable);
  const ObjectType& view = *model.FindType(categoryId + kKindView);
  const ObjectType& matView = *model.FindType(categoryId + kKindMaterializedView);
  const ObjectType& enumType = *model.FindType(categoryId + kKindEnum);
  const ObjectType& domain = *model.FindType(categoryId + kKindDomain);
  return {&model.Objects(table),
          model.NestedStore(table, kTableColumns),
          model.NestedStore(table, kTableConstraints),
          model.NestedStore(table, kTableForeignKeys),
          model.NestedStore(table, kTableIndexes),
          model.NestedStore(table, kTableTriggers),
          model.NestedStore(table, kTablePartitions),
          &model.Objects(view),
          model.NestedStore(view, kViewColumns),
          &model.Objects(matView),
          model.NestedStore(matView, kMatViewColumns),
          model.NestedStore(matView, kMatViewIndexes),
          &model.Objects(*model.FindType(categoryId + kKindSequence)),
          &model.Objects(*model.FindType(categoryId + kKindFunction)),
          &model.Objects(enumType),
          model.NestedStore(enumType, kEnumLabels),
          &model.Objects(domain),
          model.NestedStore(domain, kDomainConstraints)};
}

// The query results and the rows of each object in them.
class Builder {
 public:
  // schemaOf maps a schema oid to that schema's index in `stores`, in the order the schemas query
  // returned them.
  Builder(std::vector<SchemaStores> stores, std::unordered_map<std::uint32_t, std::size_t> schemaOf)
      : m_stores(std::move(stores)), m_schemaOf(std::move(schemaOf)) {}

  // The query results; ReadDatabase assigns every one before Build reads them.
  Result relations{nullptr}, sequences{nullptr}, columns{nullptr}, constraints{nullptr}, indexes{nullptr},
      triggers{nullptr}, functions{nullptr}, types{nullptr}, labels{nullptr}, domainConstraints{nullptr};

  void Build() {
    // Column 0 of these four results is the owning relation's oid, so each range is one relation's
    // rows.
    m_columnRows = RangesBy(columns, 0);
    m_constraintRows = RangesBy(constraints, 0);
    m_indexRows = RangesBy(indexes, 0);
    m_triggerRows = RangesBy(triggers, 0);
    // Partitions are gathered by parent oid (column 11) before any relation is added, so a parent
    // also finds partitions that sort before it.
    for (int row = 0; row < relations.Rows(); ++row)
      if (!relations.IsNull(row, 11)) m_partitions[relations.Oid(row, 11)].push_back(row);
    for (int row = 0; row < relations.Rows(); ++row) AddRelation(row);
    for (int row = 0; row < sequences.Rows(); ++row) AddSequence(row);
    for (int row = 0; row < functions.Rows(); ++row) AddFunction(row);
    // The label and domain constraint ranges stay local, since only AddType reads them.
    const Ranges labelRows = RangesBy(labels, 0), checkRows = RangesBy(domainConstraints, 0);
    for (int row = 0; row < types.Rows(); ++row) AddType(row, labelRows, checkRows);
  }

 private:
  // All queries use the same InSchemas filter as the schemas query, so their schema oids are in
  // m_schemaOf; at() throws for one that is not.
  SchemaStores& Schema(const Result& result, int row, int col) {
    return m_stores[m_schemaOf.at(result.Oid(row, col))];
  }

  // Routes each row by relkind: 'v' to views, 'm' to materialized views, and 'r', 'p' and 'f' to
  // tables. A partition is a table of its own and is also listed in its parent's Partitions.
  void AddRelation(int row) {
    SchemaStores& s = Schema(relations, row, 1);
    const std::uint32_t oid = relations.Oid(row, 0);
    const char kind = CodeAt(relations, row, 3);
    if (kind == 'v') {
      const std::size_t o = s.views->AddObject();
      Put put(*s.views, o, relations, row);
      put.Text(kViewName, 2);
      put.Text(kViewComment, 5);
      put.Word(kViewOwner, 4);
      put.Text(kViewDefinition, 6);
      AddViewColumns(*s.views, o, kViewColumns, *s.viewColumns, oid);
      return;
    }
    if (kind == 'm') {
      const std::size_t o = s.matViews->AddObject();
      Put put(*s.matViews, o, relations, row);
      put.Text(kMatViewName, 2);
      put.Text(kMatViewComment, 5);
      put.Word(kMatViewOwner, 4);
      put.Text(kMatViewDefinition, 6);
      put.Bool(kMatViewPopulated, 7);
      AddViewColumns(*s.matViews, o, kMatViewColumns, *s.matViewColumns, oid);
      AddIndexes(*s.matViews, o, kMatViewIndexes, *s.matViewIndexes, oid);
      return;
    }
    ObjectStore& tables = *s.tables;
    const std::size_t o = tables.AddObject();
    Put put(tables, o, relations, row);
    put.Text(kTableName, 2);
    put.Text(kTableComment, 5);
    put.Word(kTableKind, TableKind(kind));
    put.Word(kTableOwner, 4);
    // Partition key, parent and bound are null for tables they do not apply to, so Put leaves them
    // unset.
    put.Text(kTablePartitionKey, 10);
    put.Text(kTablePartitionOf, 8);
    put.Text(kTablePartitionBound, 9);
    AddCollection(tables, o, kTableColumns, *s.tableColumns, m_columnRows, oid, kEveryRow,
                  [&](std::size_t n, int r) {
                    Put p(*s.tableColumns, n, columns, r);
                    p.Text(kColumnName, 2);
                    p.Integer(kColumnPosition, 1);
                    p.Word(kColumnType, 3);
                    p.Bool(kColumnNotNull, 4);
                    p.Text(kColumnDefault, 5);
                    // attidentity is empty for a plain column, 'a' for ALWAYS and 'd' for BY
                    // DEFAULT; nothing is written for the empty code.
                    const char identity = CodeAt(columns, r, 6);
                    if (identity == 'a') p.Word(kColumnIdentity, "ALWAYS");
                    if (identity == 'd') p.Word(kColumnIdentity, "BY DEFAULT");
                    p.Text(kColumnGenerated, 7);
                    p.Word(kColumnCollation, 8);
                    // The primary key place is null, and so left unset, for a column outside the
                    // key.
                    p.Integer(kColumnPrimaryKey, 10);
                    p.Text(kColumnComment, 9);
                  });
    // This collection and Foreign Keys read the same range of rows and split it on contype, so
    // each row goes into exactly one of them.
    AddCollection(
        tables, o, kTableConstraints, *s.tableConstraints, m_constraintRows, oid,
        [&](int r) { return CodeAt(constraints, r, 2) != 'f'; },
        [&](std::size_t n, int r) {
          Put p(*s.tableConstraints, n, constraints, r);
          p.Text(kConstraintName, 1);
          switch (CodeAt(constraints, r, 2)) {
            case 'p':
              p.Word(kConstraintType, "PRIMARY KEY");
              break;
            case 'u':
              p.Word(kConstraintType, "UNIQUE");
              break;
            case 'x':
              p.Word(kConstraintType, "EXCLUDE");
              break;
            // Only 'c' reaches here: 'f' is filtered out, and the query lists only p, u, c, x and
            // f.
            default:
              p.Word(kConstraintType, "CHECK");
          }
          p.Text(kConstraintColumns, 3);
          p.Text(kConstraintDefinition, 4);
          p.Word(kConstraintDeferrable, Deferrable(constraints.Bool(r, 5), constraints.Bool(r, 6)));
          p.Text(kConstraintComment, 7);
        });
    AddCollection(
        tables, o, kTableForeignKeys, *s.tableForeignKeys, m_constraintRows, oid,
        [&](int r) { return CodeAt(constraints, r, 2) == 'f'; },
        [&](std::size_t n, int r) {
          Put p(*s.tableForeignKeys, n, constraints, r);
          p.Text(kForeignKeyName, 1);
          p.Text(kForeignKeyColumns, 3);
          p.Text(kForeignKeyTable, 8);
          p.Text(kForeignKeyReferenced, 9);
          p.Word(kForeignKeyOnUpdate, Action(CodeAt(constraints, r, 10)));
          p.Word(kForeignKeyOnDelete, Action(CodeAt(constraints, r, 11)));
          p.Word(kForeignKeyMatch, Match(CodeAt(constraints, r, 12)));
          p.Word(kForeignKeyDeferrable, Deferrable(constraints.Bool(r, 5), constraints.Bool(r, 6)));
          p.Text(kForeignKeyDefinition, 4);
          p.Text(kForeignKeyComment, 7);
        });
    AddIndexes(tables, o, kTableIndexes, *s.tableIndexes, oid);
    AddCollection(tables, o, kTableTriggers, *s.tableTriggers, m_triggerRows, oid, kEveryRow,
                  [&](std::size_t n, int r) {
                    Put p(*s.tableTriggers, n, triggers, r);
                    // tgtype is read from its decimal text; if the parse fails, type stays 0,
                    // which reads as AFTER, no events and STATEMENT.
                    int type = 0;
                    const std::string_view text = triggers.Text(r, 2);
                    std::from_chars(text.data(), text.data() + text.size(), type);
                    p.Text(kTriggerName, 1);
                    // INSTEAD OF (64) wins over BEFORE (2), and with neither set the trigger is
                    // AFTER; type 7 (ROW|BEFORE|INSERT) gives BEFORE, INSERT and ROW.
                    p.Word(kTriggerTiming, type & kTriggerInstead  ? "INSTEAD OF"
                                           : type & kTriggerBefore ? "BEFORE"
                                                                   : "AFTER");
                    p.Word(kTriggerEvents, TriggerEvents(type, triggers, r, 7));
                    p.Word(kTriggerLevel, type & kTriggerRow ? "ROW" : "STATEMENT");
                    p.Text(kTriggerFunction, 4);
                    p.Word(kTriggerEnabled, TriggerEnabled(CodeAt(triggers, r, 3)));
                    p.Text(kTriggerDefinition, 5);
                    p.Text(kTriggerComment, 6);
                  });
    // Partitions are listed by parent oid rather than as one adjacent range, so the
    // start-and-count cell that AddCollection writes elsewhere is written here by hand.
    const std::size_t begin = s.tablePartitions->Size();
    if (auto it = m_partitions.find(oid); it != m_partitions.end()) {
      for (int r : it->second) {
        Put p(*s.tablePartitions, s.tablePartitions->AddObject(), relations, r);
        p.Text(kPartitionName, 2);
        p.Text(kPartitionBound, 9);
      }
    }
    tables.Set(o, tables.SlotOf(kTablePartitions),
               Cell::Nested(static_cast<std::uint32_t>(begin),
                            static_cast<std::uint32_t>(s.tablePartitions->Size() - begin)));
  }

  // Property ids are `id` plus the view column constants, so the same code fills both kViewColumns
  // of views and kMatViewColumns of materialized views.
  void AddViewColumns(ObjectStore& owner, std::size_t o, std::int32_t id, ObjectStore& nested,
                      std::uint32_t oid) {
    AddCollection(owner, o, id, nested, m_columnRows, oid, kEveryRow, [&](std::size_t n, int r) {
      Put p(nested, n, columns, r);
      p.Text(id + kViewColumnName, 2);
      p.Integer(id + kViewColumnPosition, 1);
      p.Word(id + kViewColumnType, 3);
      p.Text(id + kViewColumnComment, 9);
    });
  }

  // Ids are `id` plus the index constants, so the same code serves both table indexes and
  // materialized view indexes.
  void AddIndexes(ObjectStore& owner, std::size_t o, std::int32_t id, ObjectStore& nested,
                  std::uint32_t oid) {
    AddCollection(owner, o, id, nested, m_indexRows, oid, kEveryRow, [&](std::size_t n, int r) {
      Put p(nested, n, indexes, r);
      p.Text(id + kIndexName, 1);
      p.Word(id + kIndexMethod, 2);
      p.Bool(id + kIndexUnique, 3);
      p.Bool(id + kIndexPrimary, 4);
      p.Text(id + kIndexColumns, 5);
      p.Text(id + kIndexInclude, 6);
      p.Text(id + kIndexPredicate, 7);
      p.Text(id + kIndexDefinition, 8);
      p.Text(id + kIndexComment, 9);
    });
  }

  // Start, increment, bounds and cache go through Integer, so a bound beyond a cell's range, as a
  // bigint sequence's default maximum is, keeps its text.
  void AddSequence(int row) {
    ObjectStore& store = *Schema(sequences, row, 1).sequences;
    Put p(store, store.AddObject(), sequences, row);
    p.Text(kSequenceName, 2);
    p.Word(kSequenceOwner, 3);
    p.Text(kSequenceComment, 4);
    p.Word(kSequenceType, 5);
    p.Integer(kSequenceStart, 6);
    p.Integer(kSequenceIncrement, 7);
    p.Integer(kSequenceMinimum, 8);
    p.Integer(kSequenceMaximum, 9);
    p.Integer(kSequenceCache, 10);
    p.Bool(kSequenceCycle, 11);
    p.Text(kSequenceOwnedBy, 12);
  }

  // The result (column 5) is null for procedures, and the definition (column 11) for aggregates
  // and window functions, so those properties stay unset.
  void AddFunction(int row) {
    ObjectStore& store = *Schema(functions, row, 1).functions;
    Put p(store, store.AddObject(), functions, row);
    p.Text(kFunctionName, 2);
    p.Word(kFunctionKind, FunctionKind(CodeAt(functions, row, 3)));
    p.Text(kFunctionArguments, 4);
    p.Word(kFunctionResult, 5);
    p.Word(kFunctionLanguage, 6);
    p.Word(kFunctionVolatility, Volatility(CodeAt(functions, row, 7)));
    p.Bool(kFunctionStrict, 8);
    p.Bool(kFunctionSecurityDefiner, 9);
    p.Word(kFunctionOwner, 10);
    p.Text(kFunctionDefinition, 11);
    p.Text(kFunctionComment, 12);
  }

  // The types query returns only enums and domains, so any code but 'e' is taken as a domain.
  void AddType(int row, const Ranges& labelRows, const Ranges& checkRows) {
    SchemaStores& s = Schema(types, row, 1);
    const std::uint32_t oid = types.Oid(row, 0);
    if (CodeAt(types, row, 3) == 'e') {
      const std::size_t o = s.enums->AddObject();
      Put p(*s.enums, o, types, row);
      p.Text(kEnumName, 2);
      p.Text(kEnumComment, 5);
      p.Word(kEnumOwner, 4);
      // Positions count from this enum's first label: labels written at slots 12, 13 and 14 get
      // positions 1, 2 and 3.
      const std::size_t first = s.enumLabels->Size();
      AddCollection(*s.enums, o, kEnumLabels, *s.enumLabels, labelRows, oid, kEveryRow,
                    [&](std::size_t n, int r) {
                      Put l(*s.enumLabels, n, labels, r);
                      l.Text(kEnumLabel, 1);
                      s.enumLabels->Set(n, s.enumLabels->SlotOf(kEnumPosition),
                                        Cell::Integer(static_cast<std::int64_t>(n - first) + 1));
                    });
      return;
    }
    const std::size_t o = s.domains->AddObject();
    Put p(*s.domains, o, types, row);
    p.Text(kDomainName, 2);
    p.Text(kDomainComment, 5);
    p.Word(kDomainOwner, 4);
    p.Word(kDomainBaseType, 6);
    p.Bool(kDomainNotNull, 7);
    p.Text(kDomainDefault, 8);
    p.Word(kDomainCollation, 9);
    AddCollection(*s.domains, o, kDomainConstraints, *s.domainConstraints, checkRows, oid, kEveryRow,
                  [&](std::size_t n, int r) {
                    Put c(*s.domainConstraints, n, domainConstraints, r);
                    c.Text(kDomainConstraintName, 1);
                    c.Text(kDomainConstraintDefinition, 2);
                    c.Text(kDomainConstraintComment, 3);
                  });
  }

  std::vector<SchemaStores> m_stores;
  std::unordered_map<std::uint32_t, std::size_t> m_schemaOf;
  Ranges m_columnRows, m_constraintRows, m_indexRows, m_triggerRows;
  std::unordered_map<std::uint32_t, std::vector<int>> m_partitions;  // a table's partitions, by name
};

}  // namespace

// Every query is preceded by a cancellation check and gets the one parameter, $1, that InSchemas
// reads.
Model ReadDatabase(Connection& connection, const ReadOptions& options) {
  const std::vector<std::string> params{options.systemSchemas ? "true" : "false"};
  const auto query = [&](const char* what, const std::string& sql) {
    if (options.checkCancelled) options.checkCancelled();
    return connection.Query(what, sql.c_str(), params);
  };
  const Result schemas = query("the schemas", SchemasQuery());
  Model model;
  model.name = connection.Database();
  std::vector<std::string> names;
  std::unordered_map<std::uint32_t, std::size_t> schemaOf;
  for (int row = 0; row < schemas.Rows(); ++row) {
    schemaOf.emplace(schemas.Oid(row, 0), names.size());
    names.emplace_back(schemas.Text(row, 1));
  }
  // One category id per schema name, in the same order as `names`.
  const std::vector<std::int32_t> ids = SchemaCategoryIds(names);
  model.types.reserve(names.size() * 8);
  for (std::size_t i = 0; i < names.size(); ++i) AddSchema(model, names[i], ids[i]);
  // The model is finished before StoresOf looks up the stores, and no schema is added after that.
  model.Finish();
  std::vector<SchemaStores> stores;
  stores.reserve(ids.size());
  for (std::int32_t id : ids) stores.push_back(StoresOf(model, id));

  Builder builder(std::move(stores), std::move(schemaOf));
  builder.relations = query("the tables and views", RelationsQuery());
  builder.sequences = query("the sequences", SequencesQuery());
  builder.columns = query("the columns", ColumnsQuery());
  builder.constraints = query("the constraints", ConstraintsQuery());
  builder.indexes = query("the indexes", IndexesQuery());
  builder.triggers = query("the triggers", TriggersQuery());
  builder.functions = query("the functions and procedures", FunctionsQuery());
  builder.types = query("the enum and domain types", TypesQuery());
  builder.labels = query("the enum labels", EnumLabelsQuery());
  builder.domainConstraints = query("the domain constraints", DomainConstraintsQuery());
  // A last check before Build, which itself never checks for cancellation.
  if (options.checkCancelled) options.checkCancelled();
  builder.Build();
  return model;
}

}  // namespace modelhost::pg

// The PostgreSQL model: a private server started by the tests, a fixture database with every kind
// of object, read kind by kind; the diagrams of each schema; what the loader asks of the server (a
// fixed set of read-only queries); roles without privileges; and the errors, which never show a
// password.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "modelhost/core/loaders.h"
#include "modelhost/diagram/diagram_pictures.h"
#include "modelhost/host/host.h"
#include "modelhost/postgres/pg_connection.h"
#include "modelhost/postgres/pg_ids.h"
#include "modelhost/postgres/pg_loader.h"
#include "tests/unit/pg_server.h"

namespace ids = modelhost::pg;
using modelhost::Category;
using modelhost::Diagram;
using modelhost::Model;
using modelhost::ObjectRef;
using modelhost::ObjectType;
using quillet_test::PgTestServer;

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Foreign keys within and across two schemas: a group in each, names that need quotes (a keyword,
// a quote, a space, a non-ASCII letter), a table of the same name in both schemas, a key of a
// table to itself, a lone table, a view, a materialized view, and a partitioned table with a key
// and a key to it.
constexpr const char* kDiagramSchemas = R"sql(
CREATE TABLE public.kunde (id integer PRIMARY KEY, name text);
CREATE TABLE public."user" (id integer PRIMARY KEY, kunde_id integer REFERENCES public.kunde);
CREATE TABLE public.besuch (kunde_id integer REFERENCES public.kunde, tag date, PRIMARY KEY (kunde_id, tag))
  PARTITION BY RANGE (tag);
CREATE TABLE public.besuch_2025 PARTITION OF public.besuch FOR VALUES FROM ('2025-01-01') TO ('2026-01-01');
CREATE TABLE public.besuch_2026 PARTITION OF public.besuch FOR VALUES FROM ('2026-01-01') TO ('2027-01-01');
CREATE TABLE public.notiz (kunde_id integer, tag date, FOREIGN KEY (kunde_id, tag) REFERENCES public.besuch);
CREATE SCHEMA "Ventes ü";
CREATE TABLE "Ventes ü".kunde (nr integer PRIMARY KEY);
CREATE TABLE "Ventes ü"."Filiale ""Nord""" (id integer, region text, PRIMARY KEY (id, region));
CREATE TABLE "Ventes ü".verkauf (id bigint PRIMARY KEY, filiale integer, region text,
  kunde integer REFERENCES public.kunde,
  FOREIGN KEY (filiale, region) REFERENCES "Ventes ü"."Filiale ""Nord""");
CREATE TABLE "Ventes ü".mitarbeiter (id integer PRIMARY KEY, chef integer REFERENCES "Ventes ü".mitarbeiter);
CREATE VIEW "Ventes ü".umsatz AS SELECT id, region FROM "Ventes ü".verkauf;
CREATE MATERIALIZED VIEW "Ventes ü".summe AS SELECT count(*) AS n FROM "Ventes ü".verkauf WITH NO DATA;
)sql";

class PostgresModelTest : public ::testing::Test {
 protected:
  // One server and its databases for the whole suite.
  static void SetUpTestSuite() {
    try {
      s_server = std::make_unique<PgTestServer>();
      // CREATE DATABASE runs on its own, outside a transaction block.
      for (const char* name : {"fixture", "locked", "closed", "diagrams"})
        s_server->Execute("postgres", std::string("CREATE DATABASE ") + name);
      s_server->Execute("postgres",
                        "CREATE ROLE reader LOGIN PASSWORD 'right-secret';"
                        "REVOKE CONNECT ON DATABASE closed FROM PUBLIC;");
      s_server->Execute("fixture", ReadText(quillet_test::TestsFolder() + "/data/postgresql/fixture.sql"));
      s_server->Execute("fixture", "REVOKE ALL ON public.customer FROM PUBLIC, reader;");
      s_server->Execute("diagrams", kDiagramSchemas);
      // A site that hides part of the catalogue from ordinary roles.
      s_server->Execute("locked", "REVOKE SELECT ON pg_catalog.pg_proc FROM PUBLIC;");
    } catch (const std::exception& e) {
      s_error = e.what();
    }
  }
  static void TearDownTestSuite() { s_server.reset(); }

  // A server that cannot be started fails every test loudly instead of skipping it.
  void SetUp() override { ASSERT_TRUE(s_error.empty()) << s_error; }

  static Model Load(const std::string& target, bool systemSchemas = false) {
    modelhost::LoadOptions options;
    options.systemSchemas = systemSchemas;
    return modelhost::LoadModel(target, options);
  }
  // The message of the error loading a target gives; empty when it loads.
  static std::string LoadError(const std::string& target) {
    try {
      Load(target);
    } catch (const modelhost::ModelError& e) {
      return e.what();
    }
    return {};
  }

  static std::unique_ptr<PgTestServer> s_server;
  static std::string s_error;
};

std::unique_ptr<PgTestServer> PostgresModelTest::s_server;
std::string PostgresModelTest::s_error;

const Category& CategoryNamed(const Model& model, const std::string& name) {
  for (const Category& c : model.categories)
    if (c.name == name) return c;
  throw std::runtime_error("no schema " + name);
}

// The objects of one kind of a schema.
std::vector<ObjectRef> Objects(const Model& model, const std::string& schema, std::int32_t kind) {
  const ObjectType* type = model.FindType(CategoryNamed(model, schema).id + kind);
  if (!type) throw std::runtime_error("no type");
  return modelhost::ObjectsOf(model.Objects(*type));
}

ObjectRef Named(const std::vector<ObjectRef>& objects, std::int32_t nameId, const std::string& name) {
  for (const ObjectRef& o : objects)
    if (o.Text(nameId) == name) return o;
  throw std::runtime_error("no object " + name);
}

std::string Value(const ObjectRef& o, std::int32_t id) { return o.Text(id).value_or("(null)"); }

// The values of one property of every object, joined by " | ".
std::string Column(const std::vector<ObjectRef>& objects, std::int32_t id) {
  std::string out;
  for (const ObjectRef& o : objects) out += (out.empty() ? "" : " | ") + Value(o, id);
  return out;
}

}  // namespace

TEST_F(PostgresModelTest, SchemasAreCategoriesWithStableIds) {
  const Model model = Load(s_server->Uri("fixture"));
  EXPECT_EQ(model.name, "fixture");
  ASSERT_EQ(model.categories.size(), 2u);
  EXPECT_EQ(model.categories[0].name, "Ventes ü");
  EXPECT_EQ(model.categories[1].name, "public");
  const std::vector<std::string> typeNames{"Table", "View",   "Materialized View", "Sequence",     "Function",
                                           "Enum",  "Domain", "Diagram",           "Table Diagram"};
  for (const Category& c : model.categories) {
    ASSERT_EQ(c.typeIds.size(), typeNames.size());
    for (std::size_t i = 0; i < typeNames.size(); ++i)
      EXPECT_EQ(model.FindType(c.typeIds[i])->name, typeNames[i]);
  }
  // The same schema names give the same ids in every run and with other schemas beside them.
  s_server->Execute("fixture", "CREATE SCHEMA aaa_extra");
  const Model again = Load(s_server->Uri("fixture"));
  s_server->Execute("fixture", "DROP SCHEMA aaa_extra");
  ASSERT_EQ(again.categories.size(), 3u);
  EXPECT_EQ(CategoryNamed(again, "public").id, CategoryNamed(model, "public").id);
  EXPECT_EQ(CategoryNamed(again, "Ventes ü").id, CategoryNamed(model, "Ventes ü").id);
  EXPECT_NE(CategoryNamed(again, "aaa_extra").id, CategoryNamed(model, "public").id);

  // System schemas only when asked for.
  const Model system = Load(s_server->Uri("fixture"), true);
  EXPECT_NO_THROW(CategoryNamed(system, "pg_catalog"));
  EXPECT_NO_THROW(CategoryNamed(system, "information_schema"));
  EXPECT_EQ(Value(Named(Objects(system, "pg_catalog", ids::kKindTable), ids::kTableName, "pg_class"),
                  ids::kTableKind),
            "table");
}

TEST_F(PostgresModelTest, TablesWithColumnsConstraintsKeysIndexesTriggers) {
  const Model model = Load(s_server->Uri("fixture"));
  const std::vector<ObjectRef> tables = Objects(model, "public", ids::kKindTable);
  EXPECT_EQ(Column(tables, ids::kTableName), "Order \"Items\", ünïcødé | customer");

  const ObjectRef customer = Named(tables, ids::kTableName, "customer");
  EXPECT_EQ(Value(customer, ids::kTableComment), "People who buy things");
  EXPECT_EQ(Value(customer, ids::kTableKind), "table");
  EXPECT_EQ(Value(customer, ids::kTableOwner), "postgres");
  EXPECT_EQ(Value(customer, ids::kTablePartitionOf), "(null)");
  const std::vector<ObjectRef> columns = customer.Nested(ids::kTableColumns);
  EXPECT_EQ(Column(columns, ids::kColumnName), "id | name | email | feeling | name_length");
  EXPECT_EQ(Column(columns, ids::kColumnPosition), "1 | 2 | 3 | 4 | 5");
  EXPECT_EQ(Column(columns, ids::kColumnType),
            "integer | text | character varying(200) | public.mood | integer");
  EXPECT_EQ(Column(columns, ids::kColumnNotNull), "true | true | false | false | false");
  EXPECT_EQ(Column(columns, ids::kColumnDefault), "(null) | (null) | (null) | 'ok'::public.mood | (null)");
  EXPECT_EQ(Column(columns, ids::kColumnIdentity), "ALWAYS | (null) | (null) | (null) | (null)");
  EXPECT_EQ(Column(columns, ids::kColumnGenerated), "(null) | (null) | (null) | (null) | length(name)");
  EXPECT_EQ(Column(columns, ids::kColumnCollation), "(null) | C | (null) | (null) | (null)");
  EXPECT_EQ(Column(columns, ids::kColumnPrimaryKey), "1 | (null) | (null) | (null) | (null)");
  EXPECT_EQ(Column(columns, ids::kColumnComment),
            "(null) | (null) | Where the receipts go | (null) | (null)");

  const std::vector<ObjectRef> constraints = customer.Nested(ids::kTableConstraints);
  EXPECT_EQ(Column(constraints, ids::kConstraintName), "customer_pkey | customer_email_key | name_not_blank");
  EXPECT_EQ(Column(constraints, ids::kConstraintType), "PRIMARY KEY | UNIQUE | CHECK");
  EXPECT_EQ(Column(constraints, ids::kConstraintColumns), "id | email | name");
  EXPECT_EQ(Column(constraints, ids::kConstraintDefinition),
            "PRIMARY KEY (id) | UNIQUE (email) | CHECK (name <> ''::text)");
  EXPECT_EQ(Column(constraints, ids::kConstraintComment), "(null) | (null) | A name is required");

  const std::vector<ObjectRef> triggers = customer.Nested(ids::kTableTriggers);
  ASSERT_EQ(triggers.size(), 1u);
  EXPECT_EQ(Value(triggers[0], ids::kTriggerName), "touch_customer");
  EXPECT_EQ(Value(triggers[0], ids::kTriggerTiming), "BEFORE");
  EXPECT_EQ(Value(triggers[0], ids::kTriggerEvents), "INSERT OR UPDATE OF name, email");
  EXPECT_EQ(Value(triggers[0], ids::kTriggerLevel), "ROW");
  EXPECT_EQ(Value(triggers[0], ids::kTriggerFunction), "public.touch");
  EXPECT_EQ(Value(triggers[0], ids::kTriggerEnabled), "enabled");
  EXPECT_EQ(Value(triggers[0], ids::kTriggerComment), "Keeps rows fresh");

  const ObjectRef items = Named(tables, ids::kTableName, "Order \"Items\", ünïcødé");
  EXPECT_EQ(Value(items, ids::kTableComment), "Lines of an order,\nwith <markup> & \"quotes\"");
  const std::vector<ObjectRef> itemColumns = items.Nested(ids::kTableColumns);
  EXPECT_EQ(Value(itemColumns[0], ids::kColumnDefault), "nextval('public.order_number'::regclass)");
  EXPECT_EQ(Column(itemColumns, ids::kColumnPrimaryKey), "1 | 2 | (null) | (null)");
  EXPECT_EQ(Value(itemColumns[3], ids::kColumnType), "public.positive_amount");
  const std::vector<ObjectRef> pk = items.Nested(ids::kTableConstraints);
  ASSERT_EQ(pk.size(), 1u);
  EXPECT_EQ(Value(pk[0], ids::kConstraintColumns), "order no, line");
  EXPECT_EQ(Value(pk[0], ids::kConstraintDeferrable), "DEFERRABLE INITIALLY DEFERRED");
  const std::vector<ObjectRef> keys = items.Nested(ids::kTableForeignKeys);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(Value(keys[0], ids::kForeignKeyColumns), "customer_id");
  EXPECT_EQ(Value(keys[0], ids::kForeignKeyTable), "public.customer");
  EXPECT_EQ(Value(keys[0], ids::kForeignKeyReferenced), "id");
  EXPECT_EQ(Value(keys[0], ids::kForeignKeyOnUpdate), "SET NULL");
  EXPECT_EQ(Value(keys[0], ids::kForeignKeyOnDelete), "CASCADE");
  EXPECT_EQ(Value(keys[0], ids::kForeignKeyMatch), "SIMPLE");
  EXPECT_EQ(Value(keys[0], ids::kForeignKeyDeferrable), "NOT DEFERRABLE");

  const std::vector<ObjectRef> indexes = items.Nested(ids::kTableIndexes);
  EXPECT_EQ(Column(indexes, ids::kTableIndexes + ids::kIndexName),
            "Order \"Items\", ünïcødé_pkey | big_amounts");
  const ObjectRef big = indexes[1];
  EXPECT_EQ(Value(big, ids::kTableIndexes + ids::kIndexMethod), "btree");
  EXPECT_EQ(Value(big, ids::kTableIndexes + ids::kIndexUnique), "false");
  EXPECT_EQ(Value(big, ids::kTableIndexes + ids::kIndexColumns), "amount, lower(line::text)");
  EXPECT_EQ(Value(big, ids::kTableIndexes + ids::kIndexInclude), "customer_id");
  EXPECT_EQ(Value(big, ids::kTableIndexes + ids::kIndexPredicate), "amount::numeric > 100::numeric");
  EXPECT_EQ(Value(big, ids::kTableIndexes + ids::kIndexComment), "For the large-order report");
  EXPECT_NE(Value(big, ids::kTableIndexes + ids::kIndexDefinition).find("(amount DESC, lower"),
            std::string::npos);
  EXPECT_EQ(Value(indexes[0], ids::kTableIndexes + ids::kIndexPrimary), "true");
}

TEST_F(PostgresModelTest, PartitionsAcrossSchemas) {
  const Model model = Load(s_server->Uri("fixture"));
  const std::vector<ObjectRef> tables = Objects(model, "Ventes ü", ids::kKindTable);
  EXPECT_EQ(Column(tables, ids::kTableName), "measurement | measurement_2025 | measurement_2026");
  EXPECT_EQ(Column(tables, ids::kTableKind), "partitioned table | table | table");
  EXPECT_EQ(Column(tables, ids::kTablePartitionKey), "RANGE (logdate) | (null) | (null)");
  EXPECT_EQ(Column(tables, ids::kTablePartitionOf),
            "(null) | \"Ventes ü\".measurement | \"Ventes ü\".measurement");
  EXPECT_EQ(Value(tables[1], ids::kTablePartitionBound), "FOR VALUES FROM ('2025-01-01') TO ('2026-01-01')");
  const std::vector<ObjectRef> partitions = tables[0].Nested(ids::kTablePartitions);
  EXPECT_EQ(Column(partitions, ids::kPartitionName), "measurement_2025 | measurement_2026");
  EXPECT_EQ(Value(partitions[1], ids::kPartitionBound), "FOR VALUES FROM ('2026-01-01') TO ('2027-01-01')");
  // The foreign key reaches into the other schema; the partitions have it too.
  for (const ObjectRef& table : tables) {
    const std::vector<ObjectRef> keys = table.Nested(ids::kTableForeignKeys);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(Value(keys[0], ids::kForeignKeyTable), "public.customer");
    EXPECT_EQ(Value(keys[0], ids::kForeignKeyMatch), "FULL");
  }
  const std::vector<ObjectRef> enums = Objects(model, "Ventes ü", ids::kKindEnum);
  ASSERT_EQ(enums.size(), 1u);
  EXPECT_EQ(Value(enums[0], ids::kEnumName), "Größe");
  EXPECT_EQ(Column(enums[0].Nested(ids::kEnumLabels), ids::kEnumLabel), "S | M | L, XL");
}

TEST_F(PostgresModelTest, ViewsSequencesFunctionsAndTypes) {
  const Model model = Load(s_server->Uri("fixture"));
  const std::vector<ObjectRef> views = Objects(model, "public", ids::kKindView);
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(Value(views[0], ids::kViewName), "big_customers");
  EXPECT_EQ(Value(views[0], ids::kViewComment), "Customers worth a call");
  EXPECT_NE(Value(views[0], ids::kViewDefinition).find("WHERE c.id > 10"), std::string::npos);
  const std::vector<ObjectRef> viewColumns = views[0].Nested(ids::kViewColumns);
  EXPECT_EQ(Column(viewColumns, ids::kViewColumns + ids::kViewColumnName), "id | name");
  EXPECT_EQ(Column(viewColumns, ids::kViewColumns + ids::kViewColumnType), "integer | text");
  EXPECT_EQ(Column(viewColumns, ids::kViewColumns + ids::kViewColumnComment), "(null) | As on the card");

  const std::vector<ObjectRef> matViews = Objects(model, "public", ids::kKindMaterializedView);
  ASSERT_EQ(matViews.size(), 1u);
  EXPECT_EQ(Value(matViews[0], ids::kMatViewPopulated), "false");
  EXPECT_EQ(Value(matViews[0], ids::kMatViewComment), "Totals per customer");
  EXPECT_EQ(Column(matViews[0].Nested(ids::kMatViewColumns), ids::kMatViewColumns + ids::kViewColumnName),
            "customer_id | total");
  EXPECT_EQ(Column(matViews[0].Nested(ids::kMatViewIndexes), ids::kMatViewIndexes + ids::kIndexName),
            "order_totals_customer");

  const std::vector<ObjectRef> sequences = Objects(model, "public", ids::kKindSequence);
  EXPECT_EQ(Column(sequences, ids::kSequenceName), "customer_id_seq | order_number");
  const ObjectRef order = sequences[1];
  EXPECT_EQ(Value(order, ids::kSequenceType), "bigint");
  EXPECT_EQ(Value(order, ids::kSequenceStart), "1000");
  EXPECT_EQ(Value(order, ids::kSequenceIncrement), "10");
  EXPECT_EQ(Value(order, ids::kSequenceMaximum), "9223372036854775807");
  EXPECT_EQ(Value(order, ids::kSequenceCache), "5");
  EXPECT_EQ(Value(order, ids::kSequenceCycle), "true");
  EXPECT_EQ(Value(order, ids::kSequenceOwnedBy), "public.\"Order \"\"Items\"\", ünïcødé\".\"order no\"");
  EXPECT_EQ(Value(order, ids::kSequenceComment), "Numbers printed on orders");
  EXPECT_EQ(Value(sequences[0], ids::kSequenceOwnedBy), "public.customer.id");

  const std::vector<ObjectRef> functions = Objects(model, "public", ids::kKindFunction);
  EXPECT_EQ(Column(functions, ids::kFunctionName), "add | reset_orders | touch");
  EXPECT_EQ(Column(functions, ids::kFunctionKind), "function | procedure | function");
  EXPECT_EQ(Column(functions, ids::kFunctionArguments),
            "a integer, b integer DEFAULT 1 | IN keep integer | ");
  EXPECT_EQ(Column(functions, ids::kFunctionResult), "integer | (null) | trigger");
  EXPECT_EQ(Column(functions, ids::kFunctionLanguage), "sql | sql | plpgsql");
  EXPECT_EQ(Column(functions, ids::kFunctionVolatility), "immutable | volatile | volatile");
  EXPECT_EQ(Column(functions, ids::kFunctionStrict), "true | false | false");
  EXPECT_EQ(Column(functions, ids::kFunctionComment), "(null) | Starts afresh | Does nothing, politely");
  EXPECT_NE(Value(functions[0], ids::kFunctionDefinition).find("CREATE OR REPLACE FUNCTION public.add"),
            std::string::npos);

  const std::vector<ObjectRef> enums = Objects(model, "public", ids::kKindEnum);
  ASSERT_EQ(enums.size(), 1u);
  EXPECT_EQ(Value(enums[0], ids::kEnumComment), "How a customer feels");
  const std::vector<ObjectRef> labels = enums[0].Nested(ids::kEnumLabels);
  EXPECT_EQ(Column(labels, ids::kEnumLabel), "sad | ok | happy");
  EXPECT_EQ(Column(labels, ids::kEnumPosition), "1 | 2 | 3");

  const std::vector<ObjectRef> domains = Objects(model, "public", ids::kKindDomain);
  ASSERT_EQ(domains.size(), 1u);
  EXPECT_EQ(Value(domains[0], ids::kDomainBaseType), "numeric(10,2)");
  EXPECT_EQ(Value(domains[0], ids::kDomainNotNull), "true");
  EXPECT_EQ(Value(domains[0], ids::kDomainDefault), "0");
  EXPECT_EQ(Value(domains[0], ids::kDomainComment), "An amount of money, never negative");
  const std::vector<ObjectRef> checks = domains[0].Nested(ids::kDomainConstraints);
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_EQ(Value(checks[0], ids::kDomainConstraintName), "amount_positive");
  EXPECT_EQ(Value(checks[0], ids::kDomainConstraintDefinition), "CHECK (VALUE >= 0::numeric)");
  EXPECT_EQ(Value(checks[0], ids::kDomainConstraintComment), "No refunds here");
}

// What a diagram shows: its name, its boxes' names, and its lines as "from>to".
std::string Shown(const Diagram& d) {
  std::string out = d.name + ":";
  for (const auto& item : d.items) out += " [" + item.name + "]";
  for (const auto& line : d.lines) out += " " + d.items[line.from].name + ">" + d.items[line.to].name;
  return out;
}

TEST_F(PostgresModelTest, DiagramsOfEachSchemaWithItsOwnTablesAndKeys) {
  const auto model = std::make_shared<const Model>(Load(s_server->Uri("diagrams")));
  struct Case {
    const char* schema;
    std::vector<std::string> diagrams;
  };
  // A key to another schema's table draws nothing, not even to the table of that name in its own
  // schema; tables first (by name), then views, then materialized views; partitions are drawn as
  // their partitioned table, and a key to that is one line, not one per partition.
  const std::vector<Case> cases{
      {"Ventes ü",
       {"Whole schema: [Filiale \"Nord\"] [kunde] [mitarbeiter] [verkauf] [umsatz] [summe] "
        "mitarbeiter>mitarbeiter verkauf>Filiale \"Nord\"",
        "Filiale \"Nord\": [Filiale \"Nord\"] [verkauf] verkauf>Filiale \"Nord\""}},
      {"public",
       {"Whole schema: [besuch] [kunde] [notiz] [user] besuch>kunde notiz>besuch user>kunde",
        "besuch: [besuch] [kunde] [notiz] [user] besuch>kunde notiz>besuch user>kunde"}},
  };
  modelhost::ModelInterface host(model, "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.schema);
    const Category& category = CategoryNamed(*model, c.schema);
    ASSERT_GE(category.typeIds.size(), 2u);
    EXPECT_EQ(category.typeIds[category.typeIds.size() - 2], category.id + ids::kKindDiagram);
    EXPECT_EQ(category.typeIds.back(), category.id + ids::kKindTableDiagram);
    const ObjectType* type = model->FindType(category.id + ids::kKindDiagram);
    ASSERT_NE(type, nullptr);
    ID_OBJECTLong id(type->id);
    CArray<ID_OBJECT*, ID_OBJECT*> path{&id};
    EXPECT_TRUE(host.IsPictureObject(path));
    std::vector<std::int32_t> shownTypes;
    for (const auto& child : type->root.children) shownTypes.push_back(child.id);
    EXPECT_EQ(shownTypes,
              (std::vector<std::int32_t>{category.id + ids::kKindTable, category.id + ids::kKindView,
                                         category.id + ids::kKindMaterializedView}));
    std::vector<std::string> shown;
    for (const Diagram& d : modelhost::DiagramsOf(*model, *type)) shown.push_back(Shown(d));
    EXPECT_EQ(shown, c.diagrams);
  }

  // The model lists the key to the partitioned table once; each partition has its table's key.
  const std::vector<ObjectRef> tables = Objects(*model, "public", ids::kKindTable);
  EXPECT_EQ(
      Column(Named(tables, ids::kTableName, "notiz").Nested(ids::kTableForeignKeys), ids::kForeignKeyTable),
      "public.besuch");
  EXPECT_EQ(Column(Named(tables, ids::kTableName, "besuch_2025").Nested(ids::kTableForeignKeys),
                   ids::kForeignKeyTable),
            "public.kunde");

  // Boxes: columns with their types, the primary key's columns marked; none on views.
  const ObjectType& sales = *model->FindType(CategoryNamed(*model, "Ventes ü").id + ids::kKindDiagram);
  const Diagram whole = modelhost::DiagramsOf(*model, sales).front();
  std::vector<std::string> fields;
  for (std::size_t i : {0u, 3u, 4u, 5u})
    for (const auto& f : whole.items[i].fields)
      fields.push_back(f.text + " " + f.type + (f.key ? " PK" : ""));
  EXPECT_EQ(fields, (std::vector<std::string>{"id integer PK", "region text PK", "id bigint PK",
                                              "filiale integer", "region text", "kunde integer", "id bigint",
                                              "region text", "n bigint"}));
}

// Statements the loader sent, as the server logged them for the application "quillet".
std::vector<std::string> LoaderStatements(const std::string& log) {
  std::vector<std::string> statements;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("quillet|", 0) != 0) continue;
    const std::size_t colon = line.find(": ", line.find("LOG:") + 5);
    if (line.find("LOG:") == std::string::npos || colon == std::string::npos) continue;
    statements.push_back(line.substr(colon + 2));
  }
  return statements;
}

TEST_F(PostgresModelTest, AFixedNumberOfReadOnlyQueries) {
  const std::size_t before = LoaderStatements(s_server->Log()).size();
  Load(s_server->Uri("fixture"));
  std::vector<std::string> fixture = LoaderStatements(s_server->Log());
  fixture.erase(fixture.begin(), fixture.begin() + static_cast<std::ptrdiff_t>(before));
  ASSERT_FALSE(fixture.empty());
  EXPECT_EQ(fixture[0], "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
  for (std::size_t i = 1; i < fixture.size(); ++i)
    EXPECT_EQ(fixture[i].substr(0, 7), "SELECT ") << fixture[i];

  // Fifty more tables with columns, keys and indexes: the same number of queries.
  s_server->Execute("postgres", "CREATE DATABASE many");
  std::string tables;
  for (int t = 0; t < 50; ++t)
    tables += "CREATE TABLE t" + std::to_string(t) + " (id int PRIMARY KEY, parent int REFERENCES t" +
              std::to_string(t == 0 ? 0 : t - 1) + " (id), note text); CREATE INDEX ON t" +
              std::to_string(t) + " (note);";
  s_server->Execute("many", tables);
  const std::size_t middle = LoaderStatements(s_server->Log()).size();
  const Model model = Load(s_server->Uri("many"));
  EXPECT_EQ(Objects(model, "public", ids::kKindTable).size(), 50u);
  EXPECT_EQ(LoaderStatements(s_server->Log()).size() - middle, fixture.size());
}

TEST_F(PostgresModelTest, ARoleWithoutPrivilegesOnATableStillDocumentsIt) {
  setenv("PGPASSWORD", "right-secret", 1);
  const Model model = Load(s_server->Uri("fixture", "reader"));
  unsetenv("PGPASSWORD");
  const ObjectRef customer = Named(Objects(model, "public", ids::kKindTable), ids::kTableName, "customer");
  EXPECT_EQ(customer.Nested(ids::kTableColumns).size(), 5u);
}

TEST_F(PostgresModelTest, ErrorsNameTheServerAndNeverThePassword) {
  const std::string& host = s_server->Folder();
  struct Case {
    const char* name;
    std::string target;
    std::string shown;     // the target as the message names it
    std::string reason;    // part of the message
    std::string password;  // never in the message
  };
  const std::vector<Case> cases{
      {"wrong password in a URI", "postgresql://reader:wrong-4711@/fixture?host=" + host,
       "postgresql://reader@/fixture?host=" + host + ": cannot connect: ", "password authentication failed",
       "wrong-4711"},
      {"wrong password as a URI parameter", "postgres://reader@/fixture?password=wrong-4712&host=" + host,
       "postgres://reader@/fixture?host=" + host + ": cannot connect: ", "password authentication failed",
       "wrong-4712"},
      {"wrong password in a connection string",
       "postgres:host=" + host + " dbname=fixture user=reader password='wrong 4713'",
       "postgres:host=" + host + " dbname=fixture user=reader: cannot connect: ",
       "password authentication failed", "wrong 4713"},
      {"no password at all", "postgresql://reader@/fixture?host=" + host,
       "postgresql://reader@/fixture?host=", "no password supplied", ""},
      {"no such database", "postgresql://postgres@/nowhere?host=" + host, "postgresql://postgres@/nowhere",
       "database \"nowhere\" does not exist", ""},
      {"no CONNECT privilege", "postgres:host=" + host + " dbname=closed user=reader password=right-secret",
       "postgres:host=" + host + " dbname=closed user=reader: cannot connect: ",
       "permission denied for database \"closed\"", "right-secret"},
      {"catalogue taken away", "postgresql://reader:right-secret@/locked?host=" + host,
       "postgresql://reader@/locked?host=" + host +
           ": the server refused reading the functions and procedures: ",
       "permission denied for table pg_proc", "right-secret"},
      {"no server", "postgresql://postgres@/fixture?host=" + host + "/nothing-here",
       "postgresql://postgres@/fixture?host=" + host + "/nothing-here: cannot connect: ",
       "No such file or directory", ""},
      {"a malformed URI", "postgresql://reader:p%zzword@/fixture",
       "postgresql://reader@/fixture: cannot connect: ", "invalid percent-encoded token", "p%zzword"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string message = LoadError(c.target);
    EXPECT_NE(message.find(c.shown), std::string::npos) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    if (!c.password.empty()) {
      EXPECT_EQ(message.find(c.password), std::string::npos) << message;
    }
  }
}

TEST(PostgresTarget, WhatIsATargetAndHowItIsShown) {
  struct Case {
    const char* model;
    bool target;
    const char* shown;
  };
  const Case cases[] = {
      {"postgresql:///shop", true, "postgresql:///shop"},
      {"postgres://u:secret@db.example.com:5433/shop?sslmode=require", true,
       "postgres://u@db.example.com:5433/shop?sslmode=require"},
      {"postgresql://db/shop?password=secret&application_name=x", true,
       "postgresql://db/shop?application_name=x"},
      {"postgres:shop", true, "postgres:shop"},
      {"postgres:", true, "postgres:"},
      {"postgres:host=db password=secret dbname=shop", true, "postgres:host=db dbname=shop"},
      {"postgres:host=db password = 'it\\'s secret' dbname=shop", true, "postgres:host=db dbname=shop"},
      {"postgres:host=db dbname", true, "postgres:host=db …"},
      {"shop.db", false, ""},
      {"postgres.sql", false, ""},
      {"./postgres:shop", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    EXPECT_EQ(modelhost::IsPostgresTarget(c.model), c.target);
    if (c.target) {
      EXPECT_EQ(modelhost::pg::Displayed(c.model), c.shown);
    }
  }
}

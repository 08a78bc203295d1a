// The MariaDB/MySQL model: a private server started by the tests, a fixture with every kind of
// object in two databases, read back kind by kind; what the loader asks of the server (a fixed set
// of read-only queries); a user with few privileges; the diagrams; and the errors, which never
// show a password.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "modelhost/core/loaders.h"
#include "modelhost/core/model_sources.h"
#include "modelhost/diagram/diagram_schema.h"
#include "modelhost/host/host.h"
#include "modelhost/mariadb/mariadb_connection.h"
#include "modelhost/mariadb/mariadb_ids.h"
#include "modelhost/mariadb/mariadb_loader.h"
#include "tests/unit/mariadb_server.h"
#include "tests/unit/pg_server.h"

namespace ids = modelhost::mariadb;
using modelhost::Category;
using modelhost::Model;
using modelhost::ObjectRef;
using quillet_test::MariadbTestServer;

namespace {

// Reads the whole file as bytes and throws a runtime_error naming the path when it cannot be
// opened; used for the fixture SQL and for the server's pid file.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  // The earlier value is saved only when the variable is set; setenv is called with overwrite 1,
  // so the new value replaces any old one for the scope.
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    // On leaving the scope the saved value is put back, or the variable is removed when there was
    // none saved.
    if (m_old.empty())
      unsetenv(m_name);
    else
      setenv(m_name, m_old.c_str(), 1);
  }

 private:
  // Holds the caller's pointer, not a copy, so the name must outlive the object; the string
  // literals used here do.
  const char* m_name;
  std::string m_old;
};

// One server serves the whole suite; the tests share its fixture databases, and those that add
// databases (grow, stalls) drop them again so later tests still see only the fixture.
class MariadbModelTest : public ::testing::Test {
 protected:
  // Failures to start the server or to run the fixture are caught and kept in s_error instead of
  // escaping the suite set-up, so SetUp can fail each test with the message.
  static void SetUpTestSuite() {
    try {
      s_server = std::make_unique<MariadbTestServer>();
      s_server->Execute(ReadText(quillet_test::TestsFolder() + "/data/mariadb/fixture.sql"));
    } catch (const std::exception& e) {
      s_error = e.what();
    }
  }
  // Destroying the server object after the last test ends it.
  static void TearDownTestSuite() { s_server.reset(); }

  // A server that cannot be started fails every test loudly instead of skipping it.
  void SetUp() override { ASSERT_TRUE(s_error.empty()) << s_error; }

  // Loads a target with default options except systemSchemas, which decides whether
  // information_schema, mysql and the other system databases are read.
  static Model Load(const std::string& target, bool systemSchemas = false) {
    modelhost::LoadOptions options;
    options.systemSchemas = systemSchemas;
    return modelhost::LoadModel(target, options);
  }
  // Returns the ModelError's message, or an empty string when the load succeeds; exceptions of
  // other types are not caught and reach the test.
  static std::string LoadError(const std::string& target, const modelhost::LoadOptions& options = {}) {
    try {
      modelhost::LoadModel(target, options);
    } catch (const modelhost::ModelError& e) {
      return e.what();
    }
    return {};
  }

  // Static so that one server started in SetUpTestSuite outlives every test of the suite.
  static std::unique_ptr<MariadbTestServer> s_server;
  // Empty while the server and fixture came up; otherwise holds the message SetUp reports.
  static std::string s_error;
};

std::unique_ptr<MariadbTestServer> MariadbModelTest::s_server;
std::string MariadbModelTest::s_error;

// Returns the first category with that name and throws when none matches, so a missing database
// fails the test with its name.
const Category& CategoryNamed(const Model& model, const std::string& name) {
  for (const Category& c : model.categories)
    if (c.name == name) return c;
  throw std::runtime_error("no database " + name);
}

std::vector<ObjectRef> Objects(const Model& model, const std::string& database, std::int32_t kind) {
  // A type's id is its database's category id plus the kind constant, so one kind constant finds
  // the matching type in any database of the model.
  const modelhost::ObjectType* type = model.FindType(CategoryNamed(model, database).id + kind);
  if (!type) throw std::runtime_error("no type");
  return modelhost::ObjectsOf(model.Objects(*type));
}

// Returns the first object whose name text equals the given name; an object without that text
// never matches.
ObjectRef Named(const std::vector<ObjectRef>& objects, std::int32_t nameId, const std::string& name) {
  for (const ObjectRef& o : objects)
    if (o.Text(nameId) == name) return o;
  throw std::runtime_error("no object " + name);
}

// A missing text becomes "(null)", which keeps it apart from a stored string such as the column
// default "NULL" in the expectations below.
std::string Value(const ObjectRef& o, std::int32_t id) { return o.Text(id).value_or("(null)"); }

// The values of one property of every object, joined by " | ".
std::string Column(const std::vector<ObjectRef>& objects, std::int32_t id) {
  std::string out;
  // Appends " | " before every value but the first: values a, none and b give "a | (null) | b".
  for (const ObjectRef& o : objects) out += (out.empty() ? "" : " | ") + Value(o, id);
  return out;
}

std::string Categories(const Model& model) {
  std::string out;
  // Category names in the model's own order, joined like Column.
  for (const Category& c : model.categories) out += (out.empty() ? "" : " | ") + c.name;
  return out;
}

}  // namespace

TEST(MariadbTarget, ParsedShownAndRefused) {
  struct Case {
    std::string model;
    bool target;
    std::string shown;
    std::string error;  // part of ParseTarget's message; empty when it parses
  };
  // Each case names the target, whether it is taken as a MariaDB target, how it is displayed, and
  // a part of the refusal's message.
  const std::vector<Case> cases{
      {"mariadb://report@db.example.com:3307/shop", true, "mariadb://report@db.example.com:3307/shop", ""},
      {"mysql:///shop?socket=/run/mysqld/mysqld.sock", true, "mysql:///shop?socket=/run/mysqld/mysqld.sock",
       ""},
      {"mariadb://[::1]:3306/", true, "mariadb://[::1]:3306/", ""},
      {"mariadb://rep%40ort@host/ventes%20%C3%BC", true, "mariadb://rep%40ort@host/ventes%20%C3%BC", ""},
      {"mariadb://report:hunter22@db/shop", true, "mariadb://report@db/shop", "a password is not taken"},
      {"mariadb://report@db/shop?password=hunter22&socket=/s", true, "mariadb://report@db/shop?socket=/s",
       "a password is not taken"},
      {"mariadb://db:99999/shop", true, "mariadb://db:99999/shop",
       "the port must be a number from 1 to 65535"},
      {"mariadb://db:/shop", true, "mariadb://db:/shop", "the port must be a number"},
      {"mariadb://db/shop?ssl=1", true, "mariadb://db/shop?ssl=1", "unknown parameter 'ssl'"},
      {"mariadb://db/a/b", true, "mariadb://db/a/b", "may not contain '/'"},
      {"mariadb://db/%zz", true, "mariadb://db/%zz", "malformed %-escape"},
      {"postgresql:///shop", false, "", ""},
      {"shop.sql", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    EXPECT_EQ(modelhost::mariadb::IsTarget(c.model), c.target);
    if (!c.target) continue;
    // The displayed form drops a password whether it comes in the user part or as a password=
    // parameter, even for a target that is then refused; other parameters such as socket stay.
    EXPECT_EQ(modelhost::mariadb::Displayed(c.model), c.shown);
    std::string error;
    try {
      modelhost::mariadb::ParseTarget(c.model);
    } catch (const modelhost::ModelError& e) {
      error = e.what();
    }
    if (c.error.empty()) {
      EXPECT_EQ(error, "");
    } else {
      // rfind with position 0 finds only a match at the start, so this checks that the message
      // begins with the displayed target and ": ".
      EXPECT_EQ(error.rfind(c.shown + ": ", 0), 0u) << error;
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      // Neither the message nor the displayed form may carry the password.
      EXPECT_EQ(error.find("hunter22"), std::string::npos) << error;
    }
  }
  // Percent-escapes are decoded in the user, database and socket, and the brackets around an IPv6
  // host are removed: %40 gives @, %20 a space, and %C3%BC the UTF-8 bytes of ü.
  const modelhost::mariadb::Target t =
      modelhost::mariadb::ParseTarget("mariadb://rep%40ort@[::1]:3307/ventes%20%C3%BC?socket=/s%20k");
  EXPECT_EQ(t.user, "rep@ort");
  EXPECT_EQ(t.host, "::1");
  EXPECT_EQ(t.port, 3307u);
  EXPECT_EQ(t.database, "ventes ü");
  EXPECT_EQ(t.socket, "/s k");
  // The sources table sends both forms here, and shows them without the password.
  EXPECT_EQ(modelhost::SourceOf("mysql://a:b@h/d").name, "MariaDB/MySQL");
  EXPECT_TRUE(modelhost::SourceOf("mysql://a:b@h/d").server);
  EXPECT_EQ(modelhost::SourceOf("mysql://a:b@h/d").shown("mysql://a:b@h/d"), "mysql://a@h/d");
}

// MySQL lists check constraints from 8.0.16 on, without their tables; MariaDB from 10.2.22 and
// 10.3.10 on, with them. A server that lists none is not asked.
TEST(MariadbDialect, WhereEachServerListsItsChecks) {
  using modelhost::mariadb::CheckCatalogue;
  struct Case {
    bool mariadb;
    unsigned long version;
    CheckCatalogue where;
  };
  // Versions are written as major*10000 + minor*100 + patch, so 80016 is 8.0.16 and 100222 is
  // 10.2.22; the cases sit just below and at each cut, and 100309 shows 10.3 needs its own later
  // cut.
  const std::vector<Case> cases{
      {false, 50744, CheckCatalogue::kNone},
      {false, 80015, CheckCatalogue::kNone},
      {false, 80016, CheckCatalogue::kTableConstraints},
      {false, 80400, CheckCatalogue::kTableConstraints},
      {false, 90100, CheckCatalogue::kTableConstraints},
      {true, 100221, CheckCatalogue::kNone},
      {true, 100222, CheckCatalogue::kWithTableName},
      {true, 100309, CheckCatalogue::kNone},
      {true, 100310, CheckCatalogue::kWithTableName},
      {true, 101106, CheckCatalogue::kWithTableName},
      {true, 110402, CheckCatalogue::kWithTableName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.version) + (c.mariadb ? " MariaDB" : " MySQL"));
    // The server description is a pair of the MariaDB flag and the version number.
    EXPECT_EQ(modelhost::mariadb::CheckCatalogueOf({c.mariadb, c.version}), c.where);
  }
  // With no catalogue no query is built, so the filter callback passed in is never needed.
  EXPECT_EQ(modelhost::mariadb::ChecksQuery(CheckCatalogue::kNone, [](const char*) { return "TRUE"; }), "");
}

TEST_F(MariadbModelTest, DatabasesAreCategoriesWithStableIds) {
  // A target naming a database reads that database only, and the model takes its name.
  const Model model = Load(s_server->Uri("shop"));
  EXPECT_EQ(model.name, "shop");
  EXPECT_EQ(Categories(model), "shop");
  // The seven object types of a database, in the order their ids are listed in the category.
  const std::vector<std::string> typeNames{"Table", "View",    "Routine",      "Trigger",
                                           "Event", "Diagram", "Table Diagram"};
  const Category& shop = model.categories[0];
  ASSERT_EQ(shop.typeIds.size(), typeNames.size());
  for (std::size_t i = 0; i < typeNames.size(); ++i)
    EXPECT_EQ(model.FindType(shop.typeIds[i])->name, typeNames[i]);

  // Without a database: every one the user may see, the system ones only when asked for; a
  // database keeps its ids whatever else is read beside it.
  const Model all = Load(s_server->Uri(""));
  EXPECT_EQ(Categories(all), "shop | ventes ü");
  // The shop category keeps the same id when other databases, system ones included, are read
  // beside it, so stored ids stay valid.
  EXPECT_EQ(CategoryNamed(all, "shop").id, shop.id);
  const Model system = Load(s_server->Uri(""), true);
  EXPECT_EQ(Categories(system), "information_schema | mysql | performance_schema | shop | sys | ventes ü");
  EXPECT_EQ(CategoryNamed(system, "shop").id, shop.id);
}

TEST_F(MariadbModelTest, TablesWithColumnsIndexesKeysChecksTriggersPartitions) {
  // All databases are read, so the key from shop to ventes ü has both ends in the model.
  const Model model = Load(s_server->Uri(""));
  const std::vector<ObjectRef> tables = Objects(model, "shop", ids::kKindTable);
  // Table names in name order, including the reserved word order and a name holding a backtick and
  // a non-ASCII letter.
  EXPECT_EQ(Column(tables, ids::kTableName), "customer | measurement | order | secret | tab`le ü");

  const ObjectRef customer = Named(tables, ids::kTableName, "customer");
  EXPECT_EQ(Value(customer, ids::kTableComment), "People who order: \"customers\"");
  EXPECT_EQ(Value(customer, ids::kTableEngine), "InnoDB");
  EXPECT_EQ(Value(customer, ids::kTableRowFormat), "Dynamic");
  EXPECT_EQ(Value(customer, ids::kTableCollation), "utf8mb4_general_ci");
  EXPECT_EQ(Value(customer, ids::kTableCreateOptions), "row_format=DYNAMIC");
  // An unpartitioned table has no partitioning text at all, not an empty one.
  EXPECT_EQ(Value(customer, ids::kTablePartitioning), "(null)");
  const std::vector<ObjectRef> columns = customer.Nested(ids::kTableColumns);
  // Columns come in their ordinal order, which kColumnPosition shows counting from 1.
  EXPECT_EQ(Column(columns, ids::kColumnName), "id | email | full name | filiale | created");
  EXPECT_EQ(Column(columns, ids::kColumnPosition), "1 | 2 | 3 | 4 | 5");
  EXPECT_EQ(Column(columns, ids::kColumnType),
            "int(10) unsigned | varchar(200) | varchar(120) | int(11) | timestamp");
  EXPECT_EQ(Column(columns, ids::kColumnNullable), "false | false | true | true | false");
  // Four kinds of default stay apart: none, a quoted string, the literal NULL and an expression.
  EXPECT_EQ(Column(columns, ids::kColumnDefault),
            "(null) | (null) | 'anonymous' | NULL | current_timestamp()");
  EXPECT_EQ(Column(columns, ids::kColumnExtra), "auto_increment | (null) | (null) | (null) | (null)");
  EXPECT_EQ(Column(columns, ids::kColumnCollation),
            "(null) | utf8mb4_bin | utf8mb4_general_ci | (null) | (null)");
  // The primary key value is the column's place in the key, counted from 1, and absent for columns
  // outside it.
  EXPECT_EQ(Column(columns, ids::kColumnPrimaryKey), "1 | (null) | (null) | (null) | (null)");
  EXPECT_EQ(Column(columns, ids::kColumnComment),
            "(null) | unique, compared byte by byte | (null) | (null) | (null)");

  const std::vector<ObjectRef> indexes = customer.Nested(ids::kTableIndexes);
  EXPECT_EQ(Column(indexes, ids::kIndexName), "PRIMARY | customer_email | customer_filiale");
  EXPECT_EQ(Column(indexes, ids::kIndexKind), "BTREE | BTREE | BTREE");
  EXPECT_EQ(Column(indexes, ids::kIndexUnique), "true | true | false");
  EXPECT_EQ(Column(indexes, ids::kIndexPrimary), "true | false | false");
  // A prefix index shows its length after the column, as email(100).
  EXPECT_EQ(Column(indexes, ids::kIndexColumns), "id | email(100) | filiale");

  // A key to another database's table names that database.
  const std::vector<ObjectRef> keys = customer.Nested(ids::kTableForeignKeys);
  // Exactly one foreign key; the ASSERT stops the test before keys[0] could be read out of range.
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(Value(keys[0], ids::kForeignKeyName), "customer_filiale_fk");
  EXPECT_EQ(Value(keys[0], ids::kForeignKeyColumns), "filiale");
  EXPECT_EQ(Value(keys[0], ids::kForeignKeySchema), "ventes ü");
  EXPECT_EQ(Value(keys[0], ids::kForeignKeyTable), "filiale");
  EXPECT_EQ(Value(keys[0], ids::kForeignKeyReferenced), "id");
  EXPECT_EQ(Value(keys[0], ids::kForeignKeyOnUpdate), "RESTRICT");
  EXPECT_EQ(Value(keys[0], ids::kForeignKeyOnDelete), "SET NULL");

  const ObjectRef order = Named(tables, ids::kTableName, "order");
  const std::vector<ObjectRef> orderColumns = order.Nested(ids::kTableColumns);
  // The order table's key has two parts: the first column is its first part, the third column
  // (placed) its second.
  EXPECT_EQ(Column(orderColumns, ids::kColumnPrimaryKey),
            "1 | (null) | 2 | (null) | (null) | (null) | (null)");
  // The sixth column is generated; its expression and the STORED GENERATED extra are both read.
  EXPECT_EQ(Value(orderColumns[5], ids::kColumnGenerated), "`quantity` * `price`");
  EXPECT_EQ(Value(orderColumns[5], ids::kColumnExtra), "STORED GENERATED");
  EXPECT_EQ(Value(orderColumns[5], ids::kColumnComment), "derived");
  // Columns of a multi-column index are joined with ", ", indexes with " | ".
  EXPECT_EQ(Column(order.Nested(ids::kTableIndexes), ids::kIndexColumns), "id, placed | customer | note");
  EXPECT_EQ(Column(order.Nested(ids::kTableIndexes), ids::kIndexKind), "BTREE | BTREE | FULLTEXT");
  // Checks come from whichever catalogue the server's version selects; both rows appear here.
  const std::vector<ObjectRef> checks = order.Nested(ids::kTableChecks);
  EXPECT_EQ(Column(checks, ids::kCheckName), "order_price_positive | quantity");
  EXPECT_EQ(Column(checks, ids::kCheckClause), "`price` >= 0 | `quantity` > 0");
  // Triggers are nested under their table as well as listed as objects of their own further on.
  const std::vector<ObjectRef> triggers = order.Nested(ids::kTableTriggers);
  EXPECT_EQ(Column(triggers, ids::kTableTriggerName), "order_before_insert | order_after_update");
  EXPECT_EQ(Column(triggers, ids::kTableTriggerTiming), "BEFORE | AFTER");
  EXPECT_EQ(Column(triggers, ids::kTableTriggerEvent), "INSERT | UPDATE");
  EXPECT_EQ(Value(triggers[1], ids::kTableTriggerStatement), "SET @changed = NEW.id");
  EXPECT_EQ(Value(Named(keys, ids::kForeignKeyName, "customer_filiale_fk"), ids::kForeignKeyTable),
            "filiale");
  EXPECT_EQ(Value(order.Nested(ids::kTableForeignKeys)[0], ids::kForeignKeyOnUpdate), "CASCADE");

  const ObjectRef measurement = Named(tables, ids::kTableName, "measurement");
  // The partitioning method with its expression as the server writes it back.
  EXPECT_EQ(Value(measurement, ids::kTablePartitioning), "RANGE (year(`taken`))");
  const std::vector<ObjectRef> partitions = measurement.Nested(ids::kTablePartitions);
  EXPECT_EQ(Column(partitions, ids::kPartitionName), "p2024 | p2025 | pmax");
  EXPECT_EQ(Column(partitions, ids::kPartitionPosition), "1 | 2 | 3");
  // Each RANGE partition holds values below its description; the last has no bound.
  EXPECT_EQ(Column(partitions, ids::kPartitionDescription), "2025 | 2026 | MAXVALUE");
  EXPECT_EQ(Column(partitions, ids::kPartitionComment), "last year | (null) | (null)");

  // A table whose name needs quoting still keeps its columns and its key to itself.
  const ObjectRef odd = Named(tables, ids::kTableName, "tab`le ü");
  EXPECT_EQ(Value(odd, ids::kTableComment), "a name with a backtick");
  EXPECT_EQ(Column(odd.Nested(ids::kTableColumns), ids::kColumnName), "sélection | parent");
  EXPECT_EQ(Value(odd.Nested(ids::kTableForeignKeys)[0], ids::kForeignKeyName), "self ref");

  // ventes ü has a single table here, so its first object is that table.
  EXPECT_EQ(Value(Objects(model, "ventes ü", ids::kKindTable)[0], ids::kTableComment),
            "Branches of the 'south' region");
}

TEST_F(MariadbModelTest, ViewsRoutinesTriggersEvents) {
  const Model model = Load(s_server->Uri("shop"));
  const std::vector<ObjectRef> views = Objects(model, "shop", ids::kKindView);
  EXPECT_EQ(Column(views, ids::kViewName), "big_orders | customer_names");
  EXPECT_EQ(Column(views, ids::kViewCheckOption), "CASCADED | NONE");
  EXPECT_EQ(Column(views, ids::kViewSecurity), "INVOKER | DEFINER");
  EXPECT_EQ(Column(views, ids::kViewUpdatable), "true | true");
  EXPECT_EQ(Column(views, ids::kViewDefiner), "root@localhost | root@localhost");
  // The definition is compared only in part: it must quote the column name containing a space.
  EXPECT_NE(Value(views[1], ids::kViewDefinition).find("`full name`"), std::string::npos);
  EXPECT_EQ(Column(views[1].Nested(ids::kViewColumns), ids::kViewColumnName), "id | full name");
  EXPECT_EQ(Column(views[1].Nested(ids::kViewColumns), ids::kViewColumnType),
            "int(10) unsigned | varchar(120)");

  const std::vector<ObjectRef> routines = Objects(model, "shop", ids::kKindRoutine);
  EXPECT_EQ(Column(routines, ids::kRoutineName), "archive_orders | order_total");
  EXPECT_EQ(Column(routines, ids::kRoutineKind), "PROCEDURE | FUNCTION");
  // A procedure has no return type, so its value is absent.
  EXPECT_EQ(Column(routines, ids::kRoutineReturns), "(null) | decimal(12,2)");
  EXPECT_EQ(Column(routines, ids::kRoutineBody), "SET moved = 0 | RETURN q * p");
  EXPECT_EQ(Column(routines, ids::kRoutineSecurity), "INVOKER | DEFINER");
  EXPECT_EQ(Column(routines, ids::kRoutineDeterministic), "false | true");
  EXPECT_EQ(Column(routines, ids::kRoutineDataAccess), "MODIFIES SQL DATA | CONTAINS SQL");
  EXPECT_EQ(Column(routines, ids::kRoutineComment), "(null) | quantity times \"price\"");
  // Parameters of the first routine, archive_orders, with their direction and type.
  const std::vector<ObjectRef> parameters = routines[0].Nested(ids::kRoutineParameters);
  EXPECT_EQ(Column(parameters, ids::kParameterName), "before_date | moved");
  EXPECT_EQ(Column(parameters, ids::kParameterMode), "IN | OUT");
  EXPECT_EQ(Column(parameters, ids::kParameterType), "date | int(11)");
  EXPECT_EQ(Column(routines[1].Nested(ids::kRoutineParameters), ids::kParameterType),
            "int(11) | decimal(10,2)");

  const std::vector<ObjectRef> triggers = Objects(model, "shop", ids::kKindTrigger);
  EXPECT_EQ(Column(triggers, ids::kTriggerName), "order_before_insert | order_after_update");
  EXPECT_EQ(Column(triggers, ids::kTriggerTable), "order | order");
  EXPECT_EQ(Column(triggers, ids::kTriggerOrder), "1 | 1");

  const std::vector<ObjectRef> events = Objects(model, "shop", ids::kKindEvent);
  EXPECT_EQ(Column(events, ids::kEventName), "nightly | once");
  // The schedule text joins the interval or the AT time with its start time.
  EXPECT_EQ(Column(events, ids::kEventSchedule),
            "EVERY 1 DAY STARTS 2030-01-01 02:00:00 | AT 2031-06-01 00:00:00");
  EXPECT_EQ(Column(events, ids::kEventStatus), "DISABLED | DISABLED");
  EXPECT_EQ(Column(events, ids::kEventOnCompletion), "PRESERVE | NOT PRESERVE");
  EXPECT_EQ(Column(events, ids::kEventComment), "clean up | (null)");
  EXPECT_EQ(Value(events[0], ids::kEventDefinition), "DELETE FROM shop.secret WHERE id < 0");
}

// Only what information_schema shows the user: a table without any privilege is not there, one
// with a privilege on one column has that column only; the load does not fail.
TEST_F(MariadbModelTest, UserWithFewPrivileges) {
  // The password reaches the connection through MYSQL_PWD, the variable the MySQL client library
  // reads, since a target may not hold one.
  const ScopedEnv password("MYSQL_PWD", "right-secret");
  // The second argument of Uri is the user to connect as.
  const Model model = Load(s_server->Uri("", "reader"));
  EXPECT_EQ(Categories(model), "shop | ventes ü");
  const std::vector<ObjectRef> tables = Objects(model, "shop", ids::kKindTable);
  // The table with a backtick in its name is missing: this user has no privilege on it, and the
  // load still succeeds.
  EXPECT_EQ(Column(tables, ids::kTableName), "customer | measurement | order | secret");
  // A table the user may read one column of shows only that column.
  EXPECT_EQ(Column(Named(tables, ids::kTableName, "secret").Nested(ids::kTableColumns), ids::kColumnName),
            "visible");
  EXPECT_EQ(Column(Named(tables, ids::kTableName, "customer").Nested(ids::kTableColumns), ids::kColumnName),
            "id | email | full name | filiale | created");
}

// MySQL's form of the checks query (by TABLE_CONSTRAINTS) runs on MariaDB too, which lists its
// checks in both places: it reads the same checks as MariaDB's own form.
TEST_F(MariadbModelTest, BothFormsOfTheChecksQueryReadTheSameChecks) {
  using modelhost::mariadb::CheckCatalogue;
  // A connection made directly, with default limits, so raw queries can be sent.
  modelhost::mariadb::Connection connection(s_server->Uri("shop"), {});
  EXPECT_TRUE(connection.Server().mariadb);
  // Builds the checks query with a filter for the shop database; the callback gets a column name
  // and returns the condition on it.
  const auto checks = [&](CheckCatalogue where) {
    const std::string sql = modelhost::mariadb::ChecksQuery(
        where, [&](const char* column) { return std::string(column) + " = 'shop'"; });
    modelhost::mariadb::Rows rows = connection.Query("the check constraints", sql);
    std::string out;
    while (rows.Next())
      for (int col = 0; col < 4; ++col) out.append(rows.Text(col)).append(col == 3 ? "\n" : " / ");
    return out;
  };
  const std::string mariadbForm = checks(CheckCatalogue::kWithTableName);
  EXPECT_EQ(mariadbForm,
            "shop / order / order_price_positive / `price` >= 0\nshop / order / quantity / `quantity` > 0\n");
  // The MySQL form run on this MariaDB server yields the very same text.
  EXPECT_EQ(checks(CheckCatalogue::kTableConstraints), mariadbForm);
}

// A fixed number of statements, whatever the size: the session's settings, the read-only
// transaction and eleven catalogue queries; nothing that writes.
TEST_F(MariadbModelTest, FixedReadOnlyQueries) {
  // Statements sent to the server are taken from its log, as the lines carrying " Query" and a
  // tab.
  const auto statements = [&] {
    std::vector<std::string> lines;
    std::istringstream log(s_server->Log());
    for (std::string line; std::getline(log, line);)
      if (line.find(" Query\t") != std::string::npos) lines.push_back(line);
    return lines;
  };
  // The count before the first load, so earlier statements are not counted.
  const std::size_t before = statements().size();
  Load(s_server->Uri("shop"));
  const std::vector<std::string> first = statements();
  // A new database with two tables, a foreign key and a view makes the second load read more
  // objects than the first.
  s_server->Execute(
      "CREATE DATABASE grow; CREATE TABLE grow.a (x INT PRIMARY KEY); CREATE TABLE grow.b (y INT, FOREIGN "
      "KEY (y) REFERENCES grow.a (x)); CREATE VIEW grow.c AS SELECT 1 AS one;");
  // Taken after the setup statements reach the log, so only the second load's statements follow
  // it.
  const std::size_t middle = statements().size();
  Load(s_server->Uri(""));
  const std::vector<std::string> second = statements();
  // Dropped before the checks so no later test sees the database grow.
  s_server->Execute("DROP DATABASE grow");
  // The same fourteen statements whether one database or all of them, grow included, are read.
  EXPECT_EQ(first.size() - before, 14u);
  EXPECT_EQ(second.size() - middle, 14u);
  bool transaction = false;
  // Every statement of the first load must be a SELECT, a SET SESSION or a START TRANSACTION.
  for (std::size_t i = before; i < first.size(); ++i) {
    const std::string& line = first[i];
    SCOPED_TRACE(line);
    if (line.find("START TRANSACTION WITH CONSISTENT SNAPSHOT") != std::string::npos) transaction = true;
    const bool reading = line.find("\tSELECT ") != std::string::npos ||
                         line.find("\tSET SESSION") != std::string::npos ||
                         line.find("\tSTART TRANSACTION") != std::string::npos;
    EXPECT_TRUE(reading);
  }
  EXPECT_TRUE(transaction);
}

// A diagram as "name: box, box (marked columns); from>to, ...", the marks "PK" and "FK".
std::string Describe(const modelhost::Diagram& diagram) {
  // Builds "name:" then the boxes, a ";", and one "from>to" per line.
  std::string out = diagram.name + ":";
  for (std::size_t i = 0; i < diagram.items.size(); ++i) {
    const modelhost::DiagramItem& item = diagram.items[i];
    // The first box follows a space, the others a comma and a space.
    out += (i ? ", " : " ") + item.name + " (";
    std::string marks;
    for (const modelhost::DiagramField& field : item.fields)
      if (field.key || field.reference)
        marks += (marks.empty() ? "" : " ") + field.text + (field.key ? " PK" : " FK");
    out += marks + ")";
  }
  out += ";";
  for (const modelhost::DiagramLine& line : diagram.lines)
    out += " " + std::to_string(line.from) + ">" + std::to_string(line.to);
  return out;
}

std::vector<std::string> DiagramsOf(const Model& model, const std::string& database, std::int32_t kind) {
  const modelhost::ObjectType* type = model.FindType(CategoryNamed(model, database).id + kind);
  // Only a type with a schema shape can be drawn.
  if (!type || !type->schemaShape) throw std::runtime_error("no picture type");
  // A kEachTable type gives one diagram per table; any other gives the schema diagrams.
  const std::vector<modelhost::Diagram> diagrams =
      type->schemaPictures == modelhost::SchemaPictures::kEachTable
          ? modelhost::TableDiagrams(model, *type->schemaShape)
          : modelhost::SchemaDiagrams(model, *type->schemaShape);
  std::vector<std::string> out;
  for (const modelhost::Diagram& d : diagrams) out.push_back(Describe(d));
  return out;
}

// The pictures of a database show its own tables only: customer's key to the other database's
// filiale is no arrow (its column is still marked), and filiale, referred to only from there, has
// no table diagram. A table's key to itself joins nothing but is drawn on its table diagram.
TEST_F(MariadbModelTest, DiagramsAndTableDiagrams) {
  const Model model = Load(s_server->Uri(""));
  const std::vector<std::string> diagrams = DiagramsOf(model, "shop", ids::kKindDiagram);
  ASSERT_EQ(diagrams.size(), 2u);
  // The first diagram is the whole schema, which includes the view as a box with no marked field.
  EXPECT_EQ(diagrams[0].substr(0, diagrams[0].find(':')), "Whole schema");
  EXPECT_NE(diagrams[0].find("big_orders ()"), std::string::npos) << diagrams[0];
  // The second groups customer and order; the arrow runs from order (box 1) to customer (box 0).
  EXPECT_EQ(diagrams[1], "customer: customer (id PK filiale FK), order (id PK customer FK placed PK); 1>0");

  const std::vector<std::string> tableDiagrams = DiagramsOf(model, "shop", ids::kKindTableDiagram);
  // Each table diagram puts its own table first, so order's diagram draws the same key as 0>1.
  const std::vector<std::string> expected{
      "customer: customer (id PK filiale FK), order (id PK customer FK placed PK); 1>0",
      "order: order (id PK customer FK placed PK), customer (id PK filiale FK); 0>1",
      "tab`le ü: tab`le ü (sélection PK parent FK); 0>0",
  };
  EXPECT_EQ(tableDiagrams, expected);
  // ventes ü's only table is referred to only from shop, so it gets no table diagram.
  EXPECT_EQ(DiagramsOf(model, "ventes ü", ids::kKindTableDiagram), std::vector<std::string>{});

  // The same with only one database read: the key's other end is not in the model at all.
  EXPECT_EQ(DiagramsOf(Load(s_server->Uri("shop")), "shop", ids::kKindTableDiagram), expected);
}

TEST_F(MariadbModelTest, ErrorsNameTheServerNeverThePassword) {
  {
    const ScopedEnv password("MYSQL_PWD", "wrong-secret-1");
    // A wrong password in MYSQL_PWD: the message starts with the target and the server's refusal
    // and never holds the password.
    const std::string error = LoadError(s_server->Uri("shop", "reader"));
    EXPECT_EQ(
        error.rfind(s_server->Uri("shop", "reader") + ": cannot connect: Access denied for user 'reader'", 0),
        0u)
        << error;
    EXPECT_EQ(error.find("wrong-secret-1"), std::string::npos);
  }
  const std::string unknown = LoadError(s_server->Uri("nowhere"));
  // An unknown database gives exactly the target and the server's message.
  EXPECT_EQ(unknown, s_server->Uri("nowhere") + ": cannot connect: Unknown database 'nowhere'");
  // A password in the target is refused with a message naming the command line, and it is not
  // repeated.
  const std::string inTarget = LoadError("mariadb://reader:right-secret@/shop?socket=" + s_server->Socket());
  EXPECT_EQ(inTarget.find("right-secret"), std::string::npos);
  EXPECT_NE(inTarget.find("a password is not taken from the command line"), std::string::npos);
  // A socket path with no server behind it still yields a message starting with the target and
  // "cannot connect: ".
  const std::string noServer = LoadError("mariadb://root@/shop?socket=" + s_server->Folder() + "/none.sock");
  EXPECT_EQ(
      noServer.rfind("mariadb://root@/shop?socket=" + s_server->Folder() + "/none.sock: cannot connect: ", 0),
      0u)
      << noServer;

  // The connection ends while the catalogue is read (as when the server goes away).
  modelhost::LoadOptions options;
  // The cancel callback is asked repeatedly during the load; on its fourth call the loader's own
  // connection, found as root's other connection on shop, is killed.
  int checks = 0;
  options.cancelled = [&] {
    if (++checks == 4)
      s_server->Execute(
          "SET @id = (SELECT ID FROM information_schema.PROCESSLIST WHERE USER = 'root' AND "
          "DB = 'shop' AND ID <> CONNECTION_ID() LIMIT 1); EXECUTE IMMEDIATE CONCAT('KILL ', @id);");
    // Never asks to cancel, so only the killed connection ends the load.
    return false;
  };
  const std::string gone = LoadError(s_server->Uri("shop"), options);
  // The error names the target and the step being read, then says the server went away.
  EXPECT_EQ(gone.rfind(s_server->Uri("shop") + ": reading the ", 0), 0u) << gone;
  EXPECT_NE(gone.find("the server went away"), std::string::npos) << gone;
}

// The server stops answering (SIGSTOP) while the columns of a database stream in, more of them than
// the socket holds: the load ends with the read timeout's error, which names the server and the
// database, instead of waiting for ever. The server runs on afterwards (SIGCONT).
TEST_F(MariadbModelTest, ServerThatStopsAnsweringMidRead) {
  // Twelve tables of 901 columns give 10,812 column rows with long comments, more than the socket
  // buffers hold, so the server blocks in mid-answer.
  std::string sql = "CREATE DATABASE stalls;";
  for (int t = 0; t < 12; ++t) {
    sql += "CREATE TABLE stalls.t" + std::to_string(t) + " (id INT PRIMARY KEY";
    for (int c = 0; c < 900; ++c)
      sql += ", c" + std::to_string(c) + " INT COMMENT 'a comment that makes the catalogue''s rows longer'";
    sql += ") ENGINE=Aria;";
  }
  s_server->Execute(sql);
  // The server's process id, from the pid file in its folder.
  const pid_t server = std::stoi(ReadText(s_server->Folder() + "/mysqld.pid"));
  // Whatever happens, the server is let go on again.
  struct Resume {
    pid_t pid;
    // Runs on every way out of the scope, including a failed assertion or an exception, so the
    // shared server is never left stopped.
    ~Resume() { kill(pid, SIGCONT); }
  } resume{server};

  modelhost::LoadOptions options;
  int checks = 0;
  // The sixth check comes after the first 4,096 rows, in the middle of the columns.
  options.cancelled = [&] {
    // Stops the server process; the loader is then left waiting for the rest of the rows.
    if (++checks == 6) {
      EXPECT_EQ(kill(server, SIGSTOP), 0);
    }
    return false;
  };
  modelhost::mariadb::Limits limits;
  // A two-second read limit keeps the test short and appears in the expected message.
  limits.readSeconds = 2;
  std::string error;
  try {
    // Called directly rather than through LoadModel so the limits can be passed.
    modelhost::LoadMariadbDatabase(s_server->Uri("stalls"), options, limits);
  } catch (const modelhost::ModelError& e) {
    error = e.what();
  }
  // Resumed before the checks; the second SIGCONT sent by Resume is harmless.
  kill(server, SIGCONT);
  // At least six checks prove the stop happened during the read.
  EXPECT_GE(checks, 6);
  EXPECT_EQ(error.rfind(s_server->Uri("stalls") + ": reading the columns: ", 0), 0u) << error;
  EXPECT_NE(error.find("an answer took longer than 2 s"), std::string::npos) << error;
  // The database is dropped only once the server answers again.
  s_server->Execute("DROP DATABASE stalls");
}

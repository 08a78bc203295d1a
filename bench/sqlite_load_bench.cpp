// Loading a large schema: up to 10,000 tables of 30 columns, each with a primary key, a foreign
// key to the table before it, an index and commented columns; as a database file and as a script,
// each read as far as a report of columns with their comments reads it.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "modelhost/core/loaders.h"
#include "modelhost/sqlite/sqlite_ids.h"

namespace {

std::string Schema(int tables) {
  std::string sql = "BEGIN;\n";
  for (int t = 0; t < tables; ++t) {
    std::string name = "table_" + std::to_string(t);
    sql += "-- Table number " + std::to_string(t) + ".\nCREATE TABLE " + name + " (\n";
    sql += "  id INTEGER PRIMARY KEY,  -- the key\n";
    sql += "  parent_id INTEGER REFERENCES " + (t > 0 ? "table_" + std::to_string(t - 1) : name) + " (id),\n";
    for (int c = 2; c < 30; ++c)
      sql += "  column_" + std::to_string(c) + " TEXT" + (c % 3 == 0 ? " NOT NULL DEFAULT ''" : "") +
             (c + 1 < 30 ? "," : "") + " -- column " + std::to_string(c) + "\n";
    sql += ");\nCREATE INDEX " + name + "_c2 ON " + name + " (column_2);\n";
  }
  return sql + "COMMIT;\n";
}

// A temporary folder for the benchmark's files, removed at exit.
const std::string& Folder() {
  struct Temp {
    std::string path;
    Temp() {
      std::string pattern = (std::filesystem::temp_directory_path() / "quillet-bench-XXXXXX").string();
      if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
      path = pattern;
    }
    ~Temp() { std::filesystem::remove_all(path); }
  };
  static Temp folder;
  return folder.path;
}

std::string ScriptFor(int tables) {
  std::string path = Folder() + "/tables-" + std::to_string(tables) + ".sql";
  if (!std::filesystem::exists(path)) std::ofstream(path, std::ios::binary) << Schema(tables);
  return path;
}

// Making the database takes SQLite longer than reading it: every CREATE statement looks through
// the schema made so far.
std::string DatabaseFor(int tables) {
  std::string path = Folder() + "/tables-" + std::to_string(tables) + ".db";
  if (!std::filesystem::exists(path)) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    if (sqlite3_exec(db, Schema(tables).c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_close(db);
  }
  return path;
}

// What a report of tables and their columns with comments reads: the names at once, the columns
// and the comments of the CREATE statements when asked for.
void ReadColumns(const modelhost::Model& model) {
  namespace ids = modelhost::sqlite;
  const modelhost::ObjectStore& columns =
      *model.NestedStore(*model.FindType(ids::kTypeTable), ids::kTableColumns);
  for (std::int32_t id : {ids::kColumnName, ids::kColumnDeclaredType, ids::kColumnComment})
    columns.Require(columns.SlotOf(id));
}

void BM_LoadSqliteDatabase(benchmark::State& state) {
  const std::string path = DatabaseFor(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    modelhost::Model model = modelhost::LoadSqliteDatabase(path);
    ReadColumns(model);
    benchmark::DoNotOptimize(model);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LoadSqliteDatabase)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// A script's run is dominated by SQLite executing its CREATE statements, which grows with the
// square of the number of tables; the sizes stay small enough to run often.
void BM_LoadSqlScript(benchmark::State& state) {
  const std::string path = ScriptFor(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    modelhost::Model model = modelhost::LoadSqlScript(path);
    ReadColumns(model);
    benchmark::DoNotOptimize(model);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LoadSqlScript)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();

// Loading a large schema: N tables of 30 columns, each with a primary key, a foreign key to the
// table before it, an index and a commented column; as a database file and as a script.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "modelhost/loaders.h"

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

// The files, made once per size in a temporary folder.
struct Files {
  std::string folder, database, script;
  explicit Files(int tables) {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillet-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder = pattern;
    database = folder + "/large.db";
    script = folder + "/large.sql";
    std::string sql = Schema(tables);
    std::ofstream(script, std::ios::binary) << sql;
    sqlite3* db = nullptr;
    sqlite3_open(database.c_str(), &db);
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_close(db);
  }
  ~Files() { std::filesystem::remove_all(folder); }
};

const Files& FilesFor(int tables) {
  static std::unique_ptr<Files> files;
  static int made = -1;
  if (made != tables) {
    files.reset();
    files = std::make_unique<Files>(tables);
    made = tables;
  }
  return *files;
}

void BM_LoadSqliteDatabase(benchmark::State& state) {
  const Files& files = FilesFor(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    modelhost::Model model = modelhost::LoadSqliteDatabase(files.database);
    benchmark::DoNotOptimize(model);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LoadSqliteDatabase)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_LoadSqlScript(benchmark::State& state) {
  const Files& files = FilesFor(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    modelhost::Model model = modelhost::LoadSqlScript(files.script);
    benchmark::DoNotOptimize(model);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LoadSqlScript)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();

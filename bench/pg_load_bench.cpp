// Loading a large schema from a live PostgreSQL server (a private one, tests/pg_server.sh), beside
// loading the same schema from a SQLite database file: bench/make_schema.py's tables of 31
// commented columns with a key, a foreign key and an index each (bench/make_pg_schema.py writes
// them for PostgreSQL). The PostgreSQL model is read whole; the SQLite one as far as a report of
// columns with their types and comments reads it. BM_PostgresSchemaDiagrams asks the host for the
// pictures of the public schema's Diagram type of the loaded model (JPEG files), and counts the
// diagrams drawn and refused under the default limits.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/picture_run.h"
#include "modelhost/core/loaders.h"
#include "modelhost/host/host.h"
#include "modelhost/postgres/pg_ids.h"
#include "modelhost/sqlite/sqlite_ids.h"

namespace fs = std::filesystem;

namespace {

// The source tree: __FILE__ is relative to the build folder when the build names sources that way,
// and benchmarks are in the build folder's bench/.
fs::path Source() {
  const fs::path file(__FILE__);
  if (file.is_absolute()) return file.parent_path().parent_path();
  return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / file)
      .lexically_normal()
      .parent_path()
      .parent_path();
}
const fs::path kSource = Source();

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

void Run(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// The server and the files, made once and removed at exit.
struct Fixture {
  std::string server, files;
  Fixture() {
    char serverPattern[] = "/tmp/quillet-pg.XXXXXX";
    char filesPattern[] = "/tmp/quillet-bench-XXXXXX";
    if (!mkdtemp(serverPattern) || !mkdtemp(filesPattern)) throw std::runtime_error("mkdtemp failed");
    server = serverPattern;
    files = filesPattern;
    Run("bash " + Quoted((kSource / "tests/pg_server.sh").string()) + " start " + Quoted(server) + " " +
        std::to_string(getpid()));
  }
  ~Fixture() {
    std::system(
        ("bash " + Quoted((kSource / "tests/pg_server.sh").string()) + " stop " + Quoted(server)).c_str());
    fs::remove_all(files);
  }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

std::string DatabaseFor(int tables) {
  Fixture& f = Shared();
  const std::string name = "tables_" + std::to_string(tables);
  const std::string script = f.files + "/" + name + ".pg.sql";
  if (!fs::exists(script)) {
    Run("python3 " + Quoted((kSource / "bench/make_pg_schema.py").string()) + " " + std::to_string(tables) +
        " " + Quoted(script));
    const std::string admin = "postgresql://postgres@/postgres?host=" + f.server;
    Run("psql -X -q -v ON_ERROR_STOP=1 " + Quoted(admin) + " -c " + Quoted("CREATE DATABASE " + name));
    Run("psql -X -q -v ON_ERROR_STOP=1 " + Quoted("postgresql://postgres@/" + name + "?host=" + f.server) +
        " -f " + Quoted(script) + " >/dev/null");
  }
  return "postgresql://postgres@/" + name + "?host=" + f.server;
}

std::string SqliteFileFor(int tables) {
  const std::string path = Shared().files + "/tables-" + std::to_string(tables) + ".db";
  if (!fs::exists(path))
    Run("python3 " + Quoted((kSource / "bench/make_schema.py").string()) + " " + std::to_string(tables) +
        " " + Quoted(path));
  return path;
}

void BM_LoadPostgresDatabase(benchmark::State& state) {
  const std::string target = DatabaseFor(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    modelhost::Model model = modelhost::LoadModel(target);
    benchmark::DoNotOptimize(model.types.size());
  }
}
BENCHMARK(BM_LoadPostgresDatabase)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadSqliteDatabaseOfTheSameSchema(benchmark::State& state) {
  const std::string path = SqliteFileFor(static_cast<int>(state.range(0)));
  namespace ids = modelhost::sqlite;
  for (auto _ : state) {
    modelhost::Model model = modelhost::LoadSqliteDatabase(path);
    const modelhost::ObjectStore& columns =
        *model.NestedStore(*model.FindType(ids::kTypeTable), ids::kTableColumns);
    for (std::int32_t id : {ids::kColumnName, ids::kColumnDeclaredType, ids::kColumnComment})
      columns.Require(columns.SlotOf(id));
    benchmark::DoNotOptimize(columns.Size());
  }
}
BENCHMARK(BM_LoadSqliteDatabaseOfTheSameSchema)
    ->Arg(200)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_PostgresSchemaDiagrams(benchmark::State& state) {
  const std::string target = DatabaseFor(static_cast<int>(state.range(0)));
  auto model = std::make_shared<const modelhost::Model>(modelhost::LoadModel(target));
  const modelhost::Category* schema = nullptr;
  for (const modelhost::Category& category : model->categories)
    if (category.name == "public") schema = &category;
  if (!schema) {
    state.SkipWithError("no schema public");
    return;
  }
  modelhost::ModelInterface host(model, "");
  const std::string folder = Shared().files + "/diagrams-" + std::to_string(state.range(0));
  fs::create_directories(folder);
  RunDiagramPictures(state, host, schema->id + modelhost::pg::kKindDiagram, folder);
}
BENCHMARK(BM_PostgresSchemaDiagrams)
    ->Arg(50)
    ->Arg(200)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

// Diagrams: what the dot layout and the cairo drawing cost as diagrams grow, and how the limits
// decide for the 2,000-table benchmark schema (bench/make_schema.py: every table of 31 columns
// refers to the one before it, so the schema is one group of 2,000 tables).
//
// BM_Draw/<tables>/<columns>/<shape> draws one diagram of that many boxes; shape 0 is a chain
// (each box refers to the one before: one box per rank, the tallest drawing), 1 a tree (box i
// refers to box i / 3: wide ranks). Counters: layout and drawing seconds, the image's megapixels,
// and drawn (1) or refused (0) under the default limits. BM_SchemaDiagrams2000 asks the host for
// the pictures of the 2,000-table schema, as a report run does, and BM_TableDiagrams2000 its 2,000
// table diagrams; BM_TangledSchemaDiagrams those of a schema whose layout would run for minutes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/picture_run.h"
#include "modelhost/core/loaders.h"
#include "modelhost/diagram/diagram_graph.h"
#include "modelhost/host/host.h"
#include "modelhost/sqlite/sqlite_ids.h"

namespace {

modelhost::Diagram Synthetic(int tables, int columns, bool tree) {
  modelhost::Diagram d;
  d.name = "bench";
  for (int t = 0; t < tables; ++t) {
    modelhost::DiagramItem item;
    item.name = "table_" + std::to_string(t);
    item.object = static_cast<std::uint32_t>(t);
    item.fields.push_back({"id", "INTEGER", true});
    for (int c = 1; c < columns; ++c)
      item.fields.push_back({"column_" + std::to_string(c), "VARCHAR(40)", false});
    d.items.push_back(std::move(item));
    if (t > 0)
      d.lines.push_back({static_cast<std::uint32_t>(t), static_cast<std::uint32_t>(tree ? t / 3 : t - 1)});
  }
  return d;
}

void BM_Draw(benchmark::State& state) {
  const modelhost::Diagram d =
      Synthetic(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), state.range(2) == 1);
  modelhost::DiagramDrawer drawer;
  // Without the pixel limits, so that the layout's size is measured too.
  modelhost::DiagramLimits measure;
  measure.nMaxSide = 32000;
  measure.nMaxPixels = std::int64_t{1} << 40;
  measure.nMaxBoxes = 100000;
  measure.nMaxLines = 100000;
  double layout = 0, render = 0, pixels = 0;
  bool drawnWithin = false;
  for (auto _ : state) {
    const modelhost::DrawnDiagram drawn = drawer.Draw(d, measure);
    layout = drawn.layoutSeconds;
    render = drawn.renderSeconds;
    pixels = static_cast<double>(drawn.nWidth) * drawn.nHeight / 1e6;
    drawnWithin = drawer.Draw(d).bDrawn;
    benchmark::DoNotOptimize(drawn.image.data());
  }
  state.counters["layout_s"] = layout;
  state.counters["render_s"] = render;
  state.counters["megapixels"] = pixels;
  state.counters["drawn_by_default"] = drawnWithin ? 1 : 0;
}
// A large image (a side beyond 32,000 pixels) makes Graphviz scale it down and warn; sizes are
// chosen below that.
BENCHMARK(BM_Draw)
    ->Args({10, 31, 0})
    ->Args({20, 31, 0})
    ->Args({25, 8, 0})
    ->Args({50, 8, 0})
    ->Args({50, 31, 1})
    ->Args({100, 8, 1})
    ->Args({200, 8, 1})
    ->Args({400, 4, 1})
    ->Args({800, 4, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_SchemaDiagrams2000(benchmark::State& state) {
  const std::string dir = "/tmp/quillet-diagram-bench-" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  const std::string script = dir + "/tables-2000.sql";
  if (std::system(("python3 bench/make_schema.py --sql 2000 " + script + " > /dev/null").c_str()) != 0) {
    state.SkipWithError("bench/make_schema.py did not run (run from the source tree)");
    return;
  }
  modelhost::ModelInterface host(std::make_shared<const modelhost::Model>(modelhost::LoadSqlScript(script)),
                                 "");
  RunDiagramPictures(state, host, modelhost::sqlite::kTypeDiagram, dir);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SchemaDiagrams2000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The Table Diagram pictures of the same schema: 2,000 small diagrams (a table of 31 columns with
// the table before and the table after it), JPEG files as for an HTML report. Counters: processor
// milliseconds per picture, of this process and the drawing process together, and real
// milliseconds per picture.
void BM_TableDiagrams2000(benchmark::State& state) {
  const std::string dir = "/tmp/quillet-diagram-bench-" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  const std::string script = dir + "/tables-2000.sql";
  if (std::system(("python3 bench/make_schema.py --sql 2000 " + script + " > /dev/null").c_str()) != 0) {
    state.SkipWithError("bench/make_schema.py did not run (run from the source tree)");
    return;
  }
  const auto model = std::make_shared<const modelhost::Model>(modelhost::LoadSqlScript(script));
  const double cpuBefore = ProcessorSeconds();
  const auto wallBefore = std::chrono::steady_clock::now();
  {
    modelhost::ModelInterface host(model, "");
    RunDiagramPictures(state, host, modelhost::sqlite::kTypeTableDiagram, dir);
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
  const double pictures = std::max(1.0, static_cast<double>(state.counters["diagrams"]));
  state.counters["cpu_ms_per_picture"] = (ProcessorSeconds() - cpuBefore) * 1000 / pictures;
  state.counters["real_ms_per_picture"] = wall * 1000 / pictures;
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_TableDiagrams2000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// 399 small tables joined by 798 foreign keys between random tables (bench/make_tangled_schema.py):
// within the limits of boxes and lines, but the layout of crossing lines runs for minutes; both
// diagrams (the whole schema and its one group) are given up when their processor time is spent.
void BM_TangledSchemaDiagrams(benchmark::State& state) {
  const std::string dir = "/tmp/quillet-diagram-bench-" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  const std::string script = dir + "/tangled.sql";
  if (std::system(("python3 bench/make_tangled_schema.py 399 798 " + script + " > /dev/null").c_str()) != 0) {
    state.SkipWithError("bench/make_tangled_schema.py did not run (run from the source tree)");
    return;
  }
  modelhost::ModelInterface host(std::make_shared<const modelhost::Model>(modelhost::LoadSqlScript(script)),
                                 "");
  RunDiagramPictures(state, host, modelhost::sqlite::kTypeDiagram, dir);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_TangledSchemaDiagrams)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

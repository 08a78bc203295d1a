// TEXT output over a fake-host model: 2,000 objects with 30 columns each and a nested collection
// of 3 objects with 5 columns. Reports cells written per second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "quillet/generate/gen_data.h"
#include "quillet/host/model_host.h"
#include "quillet/platform/scripted_ui.h"
#include "quillet/template/preferences.h"
#include "quillet/template/template.h"
#include "quillet/text/gen_csv_target.h"
#include "tests/fake_host/fake_host.h"

namespace {

constexpr int kObjects = 2000;
constexpr int kColumns = 30;
constexpr int kNestedObjects = 3;
constexpr int kNestedColumns = 5;
constexpr std::int32_t kType = 100;
constexpr std::int32_t kNested = 500;

// Builds one type whose root holds kColumns leaves plus the nested "Parts" property; each of the
// kObjects objects carries kNestedObjects parts stored under kNested.
fake::Model WideModel() {
  fake::Model m;
  fake::ObjectType t;
  t.name = "Wide";
  t.id = kType;
  t.root = {"Wide", kType, fake::Property::Nested, false, 5, {}};
  for (int c = 0; c < kColumns; ++c)
    t.root.children.push_back({"Column " + std::to_string(c), 1000 + c, fake::Property::Leaf, false, 2, {}});
  fake::Property nested{"Parts", kNested, fake::Property::Nested, false, 5, {}};
  for (int c = 0; c < kNestedColumns; ++c)
    nested.children.push_back({"Part " + std::to_string(c), 2000 + c, fake::Property::Leaf, false, 2, {}});
  t.root.children.push_back(nested);
  for (int o = 0; o < kObjects; ++o) {
    fake::Object obj;
    for (int c = 0; c < kColumns; ++c)
      obj.values[1000 + c] = {false, "value " + std::to_string(o) + "," + std::to_string(c), {}};
    fake::Value parts{false, "", {}};
    for (int n = 0; n < kNestedObjects; ++n) {
      fake::Object part;
      // Nested values repeat across objects: every object's parts read "p0", "p1" and "p2".
      for (int c = 0; c < kNestedColumns; ++c) part.values[2000 + c] = {false, "p" + std::to_string(n), {}};
      parts.nested.push_back(part);
    }
    obj.values[kNested] = parts;
    t.objects.push_back(std::move(obj));
  }
  m.types = {t};
  m.categories = {{"All", 1, {kType}}};
  return m;
}

void BM_TextOutput(benchmark::State& state) {
  SetUIServices(std::make_unique<CScriptedUIServices>());
  fake::FakeInterface host(WideModel());
  fake::CurrentInterface() = &host;
  CQLTModelHost::Instance().Connect(&fake::Factory);
  CQLTPreferences::Instance().SetDefaults();
  const auto dir = std::filesystem::temp_directory_path() / ("qlt-bench-" + std::to_string(::getpid()));
  // The folder name carries the process id. The trailing slash is part of the stored directory
  // string.
  g_strReportDirectory = dir.string() + "/";

  auto& t = CQLTTemplate::Instance();
  // The template is a shared instance, so it is cleared before the one section is built.
  t.Clear();
  t.SetFileName("wide", "qlt");
  t.AddDocument();
  t.SetOutputType(QLT_OUTPUT_TEXT);
  const fake::FakeID type(kType), nested(kNested);
  const int item = t.AddSection(&type, "Wide");
  // Column paths run from the leaf up to the type; nested columns at 387 add the "Parts" step
  // between them.
  for (int c = 0; c < kColumns; ++c) {
    const fake::FakeID leaf(1000 + c);
    t.GetItem(item)->AddPath({const_cast<fake::FakeID*>(&leaf), const_cast<fake::FakeID*>(&type)},
                             {{"Column", 1}, {"Wide", 1}});
  }
  for (int c = 0; c < kNestedColumns; ++c) {
    const fake::FakeID leaf(2000 + c);
    t.GetItem(item)->AddPath({const_cast<fake::FakeID*>(&leaf), const_cast<fake::FakeID*>(&nested),
                              const_cast<fake::FakeID*>(&type)},
                             {{"Part", 1}, {"Parts", 1}, {"Wide", 1}});
  }

  std::int64_t cells = 0;
  for (auto _ : state) {
    // Setup for each iteration is untimed; only building the CSV target and running Generate are
    // measured.
    state.PauseTiming();
    CQLTModelObjectProperty* mop = host.GetObjectProperties(const_cast<fake::FakeID*>(&type));
    CQLTModelHost::Instance().SelectProperties(t.GetItem(item)->GetTree()->GetRoot(), mop);
    auto* data = new CGenData("wide");
    data->AddRecordSet(host.GetRecordSet(mop, QLT_OUTPUT_TEXT));
    data->AddTitle("1. Wide");
    mop->Release();
    CQLTRunProgress progress;
    progress.SetRange(0, 10, 1);
    state.ResumeTiming();

    CGenCSVTarget target(data, &progress);
    if (!target.Generate()) state.SkipWithError("Generate failed");
    // TEXT writes one line for each nested object and repeats the parent's columns on it: 2,000 ×
    // 3 × (30 + 5) = 210,000 cells per iteration.
    cells += static_cast<std::int64_t>(kObjects) * kNestedObjects * (kColumns + kNestedColumns);
  }
  // kIsRate divides the cells summed over all iterations by the measured time.
  state.counters["cells/s"] = benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kIsRate);
  // Teardown clears the template, detaches the host before it goes out of scope, connects the null
  // factory and deletes the output folder.
  t.Clear();
  fake::CurrentInterface() = nullptr;
  CQLTModelHost::Instance().Connect(&fake::NullFactory);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_TextOutput)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

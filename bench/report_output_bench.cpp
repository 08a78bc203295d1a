// TEXT, HTML, RTF and PDF output over a fake-host model: 2,000 objects with 30 columns each and a
// nested collection of 3 objects with 5 columns. Reports cells written per second and the bytes
// written; for PDF also the pages.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "quillet/generate/gathering.h"
#include "quillet/generate/gen_data.h"
#include "quillet/host/model_host.h"
#include "quillet/html/gen_html_target.h"
#include "quillet/pdfgen/gen_pdf_target.h"
#include "quillet/rtf/gen_rtf_target.h"
#include "quillet/template/preferences.h"
#include "quillet/template/template.h"
#include "quillet/text/gen_csv_target.h"
#include "tests/fake_host/fake_host.h"
#include "tests/fake_ui/scripted_ui.h"

namespace {

// These sizes set the cell counts added per iteration below: HTML, RTF and PDF add 2,000 × (30 + 3
// × 5) = 90,000 cells, and TEXT adds 2,000 × 3 × (30 + 5) = 210,000.
constexpr int kObjects = 2000;
constexpr int kColumns = 30;
constexpr int kNestedObjects = 3;
constexpr int kNestedColumns = 5;
// Top-level leaves use ids 1000 + c and nested leaves 2000 + c. They stay apart from each other
// and from kType and kNested only while kColumns is under 1000.
constexpr std::int32_t kType = 100;
constexpr std::int32_t kNested = 500;

// Builds one type whose root holds kColumns leaves plus the nested "Parts" property, and fills it
// with kObjects objects, each carrying kNestedObjects parts.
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
      for (int c = 0; c < kNestedColumns; ++c) part.values[2000 + c] = {false, "p" + std::to_string(n), {}};
      parts.nested.push_back(part);
    }
    // The parts are stored under kNested, the same id as the "Parts" property, so the host can
    // find them when it builds the nested record set.
    obj.values[kNested] = parts;
    t.objects.push_back(std::move(obj));
  }
  m.types = {t};
  // The only category, id 1, lists only kType.
  m.categories = {{"All", 1, {kType}}};
  return m;
}

// Adds up the sizes of the regular files found at any depth under dir.
std::uintmax_t FolderBytes(const std::filesystem::path& dir) {
  std::uintmax_t bytes = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
    if (entry.is_regular_file()) bytes += entry.file_size();
  return bytes;
}

// state.range(0) is the output type: 3 TEXT, 1 HTML, 2 RTF, 4 PDF.
void BM_Output(benchmark::State& state) {
  const int nOutputType = static_cast<int>(state.range(0));
  SetUIServices(std::make_unique<CScriptedUIServices>());
  fake::FakeInterface host(WideModel());
  // The host lives on this stack frame, so the pointer set here is cleared again before the
  // function returns.
  fake::CurrentInterface() = &host;
  CQLTModelHost::Instance().Connect(&fake::Factory);
  CQLTPreferences::Instance().SetDefaults();
  // Named after the process id and emptied first, so the "bytes" counter sees only files written
  // by this run.
  const auto dir = std::filesystem::temp_directory_path() / ("qlt-bench-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  g_strReportDirectory = dir.string() + "/";

  auto& t = CQLTTemplate::Instance();
  // The template is a process-wide instance that BM_Output reuses for each output type, so it is
  // cleared before the document is built again.
  t.Clear();
  t.SetFileName("wide", "qlt");
  t.AddDocument();
  t.SetOutputType(nOutputType);
  const fake::FakeID type(kType), nested(kNested);
  const int item = t.AddSection(&type, "Wide");
  // Each column path runs from the leaf up to the type, with one name/number pair per step.
  for (int c = 0; c < kColumns; ++c) {
    const fake::FakeID leaf(1000 + c);
    t.GetItem(item)->AddPath({const_cast<fake::FakeID*>(&leaf), const_cast<fake::FakeID*>(&type)},
                             {{"Column", 1}, {"Wide", 1}});
  }
  // Nested columns need the extra "Parts" step between the leaf and the type.
  for (int c = 0; c < kNestedColumns; ++c) {
    const fake::FakeID leaf(2000 + c);
    t.GetItem(item)->AddPath({const_cast<fake::FakeID*>(&leaf), const_cast<fake::FakeID*>(&nested),
                              const_cast<fake::FakeID*>(&type)},
                             {{"Part", 1}, {"Parts", 1}, {"Wide", 1}});
  }

  std::int64_t cells = 0;
  int pages = 0;
  for (auto _ : state) {
    // The property tree, the selection, the record set and the progress object are built outside
    // the timed part; only building the target and Generate are measured.
    state.PauseTiming();
    CQLTModelObjectProperty* mop = host.GetObjectProperties(const_cast<fake::FakeID*>(&type));
    SelectProperties(t.GetItem(item)->GetTree()->GetRoot(), mop);
    auto* data = new CGenData("wide");
    data->AddRecordSet(host.GetRecordSet(mop, nOutputType));
    data->AddTitle("1. Wide");
    mop->Release();
    CQLTRunProgress progress;
    progress.SetRange(0, 10, 1);
    state.ResumeTiming();

    std::unique_ptr<CGenTarget> target;
    // Any output type other than HTML, RTF or PDF gets the CSV target, which is the one used for
    // TEXT.
    if (nOutputType == QLT_OUTPUT_HTML)
      target = std::make_unique<CGenHTMLTarget>(data, SRunContext::Current(&progress));
    else if (nOutputType == QLT_OUTPUT_RTF)
      target = std::make_unique<CGenRTFTarget>(data, SRunContext::Current(&progress));
    else if (nOutputType == QLT_OUTPUT_PDF)
      target = std::make_unique<CGenPDFTarget>(data, SRunContext::Current(&progress));
    else
      target = std::make_unique<CGenCSVTarget>(data, SRunContext::Current(&progress));
    if (!target->Generate()) state.SkipWithError("Generate failed");
    // Only the PDF target gives a page count. The value is overwritten on every iteration, so the
    // counter shows the last one.
    if (const auto* pdf = dynamic_cast<const CGenPDFTarget*>(target.get())) pages = pdf->m_nPageCount;
    // TEXT repeats each object's 30 values on its 3 nested lines; HTML, RTF and PDF write each value
    // once.
    cells += nOutputType != QLT_OUTPUT_TEXT
                 ? static_cast<std::int64_t>(kObjects) * (kColumns + kNestedObjects * kNestedColumns)
                 : static_cast<std::int64_t>(kObjects) * kNestedObjects * (kColumns + kNestedColumns);
  }
  // kIsRate divides the total cells over all iterations by the measured time.
  state.counters["cells/s"] = benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kIsRate);
  state.counters["bytes"] = static_cast<double>(FolderBytes(dir));
  if (pages > 0) state.counters["pages"] = pages;
  // Teardown runs in reverse order: the template is cleared, the host is detached before it is
  // destroyed, the null factory is connected, and then the folder is removed.
  t.Clear();
  fake::CurrentInterface() = nullptr;
  CQLTModelHost::Instance().Connect(&fake::NullFactory);
  std::filesystem::remove_all(dir);
}
// One run for each output type; ArgName labels each run, for example "type:4" for PDF.
BENCHMARK(BM_Output)
    ->Arg(QLT_OUTPUT_TEXT)
    ->Arg(QLT_OUTPUT_HTML)
    ->Arg(QLT_OUTPUT_RTF)
    ->Arg(QLT_OUTPUT_PDF)
    ->ArgName("type")
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

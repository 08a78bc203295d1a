// The reference host on large models: reading a JSON model document, a record set of every table
// with its columns, and the editor's walk over many object types. Each benchmark runs at several
// sizes up to 10,000 tables of 30 columns and reports its complexity, which must stay linear.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "modelhost/core/loaders.h"
#include "modelhost/host/host.h"

namespace {

constexpr int kColumns = 30;

// One object type "Table" (Name, Comment, a group Storage with Owner and Rows, nested Columns with
// Name, Type, Nullable and Default) holding tables tables of kColumns columns each.
std::string TablesDocument(int tables) {
  std::string doc = R"({"name": "Large", "types": [{"name": "Table", "id": 1, "properties": [
    {"name": "Name", "id": 2}, {"name": "Comment", "id": 3},
    {"name": "Storage", "id": 4, "kind": "group", "properties": [
      {"name": "Owner", "id": 5}, {"name": "Rows", "id": 6, "valueType": "integer"}]},
    {"name": "Columns", "id": 10, "kind": "nested", "properties": [
      {"name": "Name", "id": 11}, {"name": "Type", "id": 12},
      {"name": "Nullable", "id": 13, "valueType": "boolean"}, {"name": "Default", "id": 14}]}],
   "objects": [)";
  for (int t = 0; t < tables; ++t) {
    if (t) doc += ",\n";
    doc += R"({"Name": "table_)" + std::to_string(t) + R"(", "Comment": null, "Owner": "main", "Rows": )" +
           std::to_string(t * 7) + R"(, "Columns": [)";
    for (int c = 0; c < kColumns; ++c) {
      if (c) doc += ", ";
      doc += R"({"Name": "column_)" + std::to_string(c) + R"(", "Type": "INTEGER", "Nullable": )" +
             (c % 2 ? "true" : "false") + R"(, "Default": )" + (c % 3 ? "null" : "\"0\"") + "}";
    }
    doc += "]}";
  }
  return doc + "]}]}";
}

// The document of a size, written once per process and removed at its end.
const std::string& DocumentFile(int tables) {
  static struct Files : std::map<int, std::string> {
    ~Files() {
      for (const auto& [n, path] : *this) std::filesystem::remove(path);
    }
  } files;
  auto it = files.find(tables);
  if (it != files.end()) return it->second;
  const auto path = std::filesystem::temp_directory_path() /
                    ("quillet-bench-" + std::to_string(::getpid()) + "-" + std::to_string(tables) + ".json");
  std::ofstream(path, std::ios::binary) << TablesDocument(tables);
  return files.emplace(tables, path.string()).first->second;
}

void SelectAll(CQLTModelObjectProperty* node) {
  node->Select();
  for (auto* c = node->GetFirstChild(); c; c = node->GetNextChild()) SelectAll(c);
}

std::size_t Walk(CQLTRecordSet* rs) {
  std::size_t bytes = 0;
  for (CQLTRecord* r = rs->GetFirstRecord(); r; r = rs->GetNextRecord()) {
    for (int c = 0; c < r->GetValueCount(); ++c) {
      void* data = nullptr;
      r->GetData(data, c);
      if (r->GetValueType(c) == 5)
        bytes += Walk(static_cast<CQLTRecordSet*>(data));
      else if (!r->IsNull(c))
        bytes += r->GetValue(c).size();
    }
  }
  return bytes;
}

void BM_LoadJsonDocument(benchmark::State& state) {
  const std::string& file = DocumentFile(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    modelhost::Model model = modelhost::LoadJsonDocument(file);
    benchmark::DoNotOptimize(model.types.data());
  }
  state.SetComplexityN(state.range(0));
  state.counters["tables"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_LoadJsonDocument)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

// A section of every table with every property ticked: the record set made and read to the end,
// nested columns included, then deleted.
void BM_RecordSetOfEveryTable(benchmark::State& state) {
  auto model = std::make_shared<const modelhost::Model>(
      modelhost::LoadJsonDocument(DocumentFile(static_cast<int>(state.range(0)))));
  modelhost::ModelInterface host(model, "");
  ID_OBJECTLong table(1);
  for (auto _ : state) {
    CQLTModelObjectProperty* root = host.GetObjectProperties(&table);
    SelectAll(root);
    CQLTRecordSet* rs = host.GetRecordSet(root, 3);
    root->Release();
    benchmark::DoNotOptimize(Walk(rs));
    delete rs;
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RecordSetOfEveryTable)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// Every table as an object type of its own with kColumns properties, all in one category: the
// editor lists them and opens each one's property tree.
void BM_EditorTreeOfManyTypes(benchmark::State& state) {
  auto model = std::make_shared<modelhost::Model>();
  const auto types = static_cast<std::int32_t>(state.range(0));
  modelhost::Category category{"Tables", 1, {}};
  for (std::int32_t t = 0; t < types; ++t) {
    modelhost::ObjectType type;
    type.id = 1 + t * (kColumns + 1);
    type.name = "table_" + std::to_string(t);
    type.root = {type.name, type.id, modelhost::Property::Nested, false, modelhost::kValueNested, {}};
    for (std::int32_t c = 1; c <= kColumns; ++c)
      type.root.children.push_back({"column_" + std::to_string(c),
                                    type.id + c,
                                    modelhost::Property::Leaf,
                                    false,
                                    modelhost::kValueText,
                                    {}});
    category.typeIds.push_back(type.id);
    model->types.push_back(std::move(type));
  }
  model->categories.push_back(std::move(category));
  model->Finish();
  modelhost::ModelInterface host(model, "");

  for (auto _ : state) {
    std::size_t nodes = 0;
    ID_OBJECT* cat = host.CreateID();
    ID_OBJECT* type = host.CreateID();
    CString name;
    CQLTModelCategories* categories = host.GetCategories();
    for (BOOL c = categories->GetFirst(name, cat); c; c = categories->GetNext(name, cat)) {
      CQLTModelObjects* list = host.GetModelObjects(cat);
      for (BOOL t = list->GetFirst(name, type); t; t = list->GetNext(name, type)) {
        CQLTModelObjectProperty* root = host.GetObjectProperties(type);
        for (auto* p = root->GetFirstChild(); p; p = root->GetNextChild()) ++nodes;
        root->Release();
      }
      list->Release();
    }
    categories->Release();
    type->Release();
    cat->Release();
    benchmark::DoNotOptimize(nodes);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_EditorTreeOfManyTypes)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
BENCHMARK_MAIN();

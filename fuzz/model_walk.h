// Shared by the model fuzz targets: every object type of a model read through the host classes as
// a report reads it (every property ticked, every record set walked to its deepest cell), so that
// what a loader accepted is also what the host can hand out.
#pragma once

#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "modelhost/host/host.h"

namespace fuzz {

// Aborts when a record set contradicts itself: a nested column without a nested set, a text
// column without its text.
inline void WalkModel(std::shared_ptr<const modelhost::Model> model) {
  struct Release {
    void operator()(CQLTModelObjectProperty* p) const { p->Release(); }
  };
  modelhost::ModelInterface host(model, "");
  for (const modelhost::ObjectType& type : model->types) {
    ID_OBJECTLong id(type.id);
    const std::unique_ptr<CQLTModelObjectProperty, Release> root(host.GetObjectProperties(&id));
    if (!root) std::abort();
    // Tick every node, without recursion: a model may nest deeply.
    std::vector<CQLTModelObjectProperty*> nodes{root.get()};
    while (!nodes.empty()) {
      CQLTModelObjectProperty* node = nodes.back();
      nodes.pop_back();
      node->Select();
      for (auto* child = node->GetFirstChild(); child; child = node->GetNextChild()) nodes.push_back(child);
    }
    // Throws ModelError when the values cannot be read.
    const std::unique_ptr<CQLTRecordSet> top(host.GetRecordSet(root.get(), 1));
    if (!top) std::abort();
    std::vector<CQLTRecordSet*> sets{top.get()};
    while (!sets.empty()) {
      CQLTRecordSet* rs = sets.back();
      sets.pop_back();
      for (CQLTRecord* r = rs->GetFirstRecord(); r; r = rs->GetNextRecord()) {
        for (int c = 0; c < r->GetValueCount(); ++c) {
          void* data = nullptr;
          r->GetData(data, c);
          if (!data) std::abort();
          if (r->GetValueType(c) == 5)
            sets.push_back(static_cast<CQLTRecordSet*>(data));
          else if (r->GetValue(c) != static_cast<const char*>(data) && !r->IsNull(c))
            std::abort();  // the two ways of reading a cell disagree
        }
      }
    }
  }
}

}  // namespace fuzz

// Property trees and record sets of the reference host.
//
// A property tree mirrors one object type's Property tree. Nodes are made when their parent is
// first asked for its children, so a tree costs only what is walked. A record set is built from
// the marks of a tree in two steps: the marks become a plan (the selected properties, each with
// its slot in the store of its level), then the plan's values are read from the model's source
// if they have not been (so a load error shows when the record set is asked for, not midway
// through a report), and records read their cells straight from the stores.
//
// A selected group is a value-type-5 column with the group's id, whose nested record set holds one
// record, the object itself, with the columns selected in the group. Quillet's template names a
// property inside a group by a path through the group's node (the editor adds the group to the
// template with the property), and the generators find a template node's values only in a column
// with that node's id: so a group needs a column of its own, like a nested table of one row.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <numeric>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "modelhost/host/host.h"
#include "quillet/platform/codepage.h"

namespace modelhost {

namespace {

class PropertyNode : public CQLTModelObjectProperty {
 public:
  explicit PropertyNode(const Property& property) : m_property(property), m_id(property.id) {}

  CQLTModelObjectProperty* GetFirstChild() override {
    if (!m_bChildrenMade) {
      m_children.reserve(m_property.children.size());
      for (const Property& child : m_property.children)
        m_children.push_back(std::make_unique<PropertyNode>(child));
      m_bChildrenMade = true;
    }
    m_next = 0;
    return GetNextChild();
  }
  CQLTModelObjectProperty* GetNextChild() override {
    return m_next < m_children.size() ? m_children[m_next++].get() : nullptr;
  }
  HICON GetIcon() override { return nullptr; }
  HBITMAP* GetBitmap() override { return nullptr; }
  CString GetName() override { return m_property.name; }
  ID_OBJECT* GetID() override { return &m_id; }
  void Select() override { m_bSelected = true; }
  void Deselect() override { m_bSelected = false; }
  BOOL IsProperty() override { return m_property.kind == Property::Leaf; }
  BOOL IsGroup() override { return m_property.kind == Property::Group; }
  BOOL IsExclusive() override { return m_property.exclusive; }
  BOOL IsSelected() override { return m_bSelected; }
  // Children die with their root.
  void Release() override {}

  const Property& GetProperty() const { return m_property; }
  bool Selected() const { return m_bSelected; }
  // The children made so far: a child never asked for has never been selected.
  const std::vector<std::unique_ptr<PropertyNode>>& MadeChildren() const { return m_children; }

 private:
  const Property& m_property;
  ID_OBJECTLong m_id;
  bool m_bSelected = false;
  bool m_bChildrenMade = false;
  std::vector<std::unique_ptr<PropertyNode>> m_children;
  std::size_t m_next = 0;
};

class RootNode : public PropertyNode {
 public:
  RootNode(std::shared_ptr<const Model> model, const ObjectType& type)
      : PropertyNode(type.root), m_model(std::move(model)), m_type(type) {}
  void Release() override { delete this; }

  const std::shared_ptr<const Model>& GetModelPtr() const { return m_model; }
  const ObjectType& GetType() const { return m_type; }

 private:
  std::shared_ptr<const Model> m_model;
  const ObjectType& m_type;
};

// What a record set holds: its columns, each a property of the level whose objects are its
// records.
struct Plan;
struct Column {
  ID_OBJECTLong id;
  int valueType = kValueText;
  bool group = false;            // value type 5 over the record's own object
  int slot = -1;                 // in the plan's store; -1 for a group
  std::unique_ptr<Plan> nested;  // for value type 5: the columns of the nested record sets
  int nestedSlot = -1;           // for value type 5: index among this plan's nested columns
};
struct Plan {
  const ObjectStore* store = nullptr;  // the objects the records are
  std::vector<Column> columns;
  int nestedCount = 0;
};

// The plan of the marks below node, whose objects are in store, walked without recursion.
std::unique_ptr<Plan> MakePlan(const PropertyNode& node, const ObjectStore& store) {
  auto top = std::make_unique<Plan>();
  top->store = &store;
  std::vector<std::pair<const PropertyNode*, Plan*>> pending{{&node, top.get()}};
  while (!pending.empty()) {
    const auto [node, plan] = pending.back();
    pending.pop_back();
    for (const auto& child : node->MadeChildren()) {
      if (!child->Selected()) continue;
      const Property& p = child->GetProperty();
      Column& c = plan->columns.emplace_back();
      c.id.m_lValue = p.id;
      if (p.kind == Property::Leaf) {
        // A plain property never holds a nested record set, whatever a loader says.
        c.valueType = p.valueType == kValueNested ? static_cast<int>(kValueText) : p.valueType;
        c.slot = plan->store->SlotOf(p.id);
        continue;
      }
      c.valueType = kValueNested;
      c.group = p.kind == Property::Group;
      c.nested = std::make_unique<Plan>();
      if (!c.group) c.slot = plan->store->SlotOf(p.id);
      // A group's records are the objects themselves; a nested property's are its collection's.
      c.nested->store = c.group ? plan->store : c.slot >= 0 ? plan->store->NestedStore(c.slot) : nullptr;
      c.nestedSlot = plan->nestedCount++;
      if (c.nested->store) pending.emplace_back(child.get(), c.nested.get());
    }
  }
  return top;
}

// Reads every value the plan shows that the model's source has not read yet.
void ReadPlan(const Plan& top) {
  std::vector<const Plan*> pending{&top};
  while (!pending.empty()) {
    const Plan* plan = pending.back();
    pending.pop_back();
    if (!plan->store) continue;
    plan->store->Size();
    for (const Column& c : plan->columns) {
      if (c.slot >= 0) plan->store->Require(c.slot);
      if (c.nested) pending.push_back(c.nested.get());
    }
  }
}

// Texts of integers that reports show most (positions, counts), made once: a cell's text handed
// out through GetData must stay valid while its record set lives.
const char* SmallIntegerText(std::int64_t value) {
  constexpr int kCount = 4096;
  static const std::array<std::array<char, 8>, kCount> texts = [] {
    std::array<std::array<char, 8>, kCount> t{};
    for (int i = 0; i < kCount; ++i) std::snprintf(t[static_cast<std::size_t>(i)].data(), 8, "%d", i);
    return t;
  }();
  return value >= 0 && value < kCount ? texts[static_cast<std::size_t>(value)].data() : nullptr;
}

class RecordSet;

class Record : public CQLTRecord {
 public:
  Record(RecordSet* pSet, std::uint32_t nIndex) : m_pSet(pSet), m_nIndex(nIndex) {}
  CString GetValue(int nCol) override;
  void GetData(void*& pOut, int nCol) override;
  BOOL IsNull(int nCol) override;
  int GetValueCount() override;
  int GetValueType(int nCol) override;
  ID_OBJECT* GetColumnID(int nCol) override;

 private:
  RecordSet* m_pSet;
  std::uint32_t m_nIndex;
};

const char kEmptyText[] = "";

// Both the top-level record set and the nested ones: the objects [begin, begin + count) of the
// plan's store. A record set owns its records and the nested record sets made from them.
class RecordSet : public CQLTRecordSet {
 public:
  RecordSet(Plan& plan, std::uint32_t begin, std::uint32_t count)
      : m_plan(plan), m_begin(begin), m_count(plan.store ? count : 0) {}
  // The objects picked, in that order (they must outlive the record set).
  RecordSet(Plan& plan, const std::vector<std::uint32_t>& picked)
      : m_plan(plan),
        m_pPicked(&picked),
        m_count(plan.store ? static_cast<std::uint32_t>(picked.size()) : 0) {}

  int GetColumnCount() override { return static_cast<int>(m_plan.columns.size()); }
  int GetColumnType(int nCol) override { return Valid(nCol) ? m_plan.columns[nCol].valueType : -1; }
  ID_OBJECT* GetColumnID(int nCol) override { return Valid(nCol) ? &m_plan.columns[nCol].id : nullptr; }
  CQLTRecord* GetFirstRecord() override {
    if (m_records.size() != m_count) {
      m_records.reserve(m_count);
      for (std::uint32_t r = 0; r < m_count; ++r) m_records.emplace_back(this, r);
    }
    m_next = 0;
    return GetNextRecord();
  }
  CQLTRecord* GetNextRecord() override { return m_next < m_records.size() ? &m_records[m_next++] : nullptr; }

  bool Valid(int nCol) const { return nCol >= 0 && static_cast<std::size_t>(nCol) < m_plan.columns.size(); }
  bool IsGroup(int nCol) const { return m_plan.columns[nCol].group; }

  // The value of a cell; null for a group's column and for a property the level lacks.
  Cell At(std::uint32_t nRecord, int nCol) const {
    const int slot = m_plan.columns[nCol].slot;
    return slot < 0 ? Cell() : m_plan.store->Get(Object(nRecord), slot);
  }
  // The object of a record in the plan's store.
  std::uint32_t Object(std::uint32_t nRecord) const {
    return m_pPicked ? (*m_pPicked)[nRecord] : m_begin + nRecord;
  }

  // A text's NULs are shown as U+FFFD by both readings of a cell: a reader of the C string would
  // otherwise stop at the first.
  CString Text(std::uint32_t nRecord, int nCol) const {
    CString text = m_plan.store->TextOf(At(nRecord, nCol));
    return text.find('\0') == CString::npos ? text : ReplaceNul(text);
  }

  const char* CText(std::uint32_t nRecord, int nCol) {
    const Cell cell = At(nRecord, nCol);
    switch (cell.kind()) {
      case Cell::kText: {
        const TextArena& texts = m_plan.store->Texts();
        const std::string_view text = texts.View(cell.TextHandle());
        if (text.find('\0') == std::string_view::npos) return texts.CString(cell.TextHandle());
        return m_formatted.emplace_back(ReplaceNul(text)).c_str();
      }
      case Cell::kTrue:
        return "true";
      case Cell::kFalse:
        return "false";
      case Cell::kInteger:
        if (const char* small = SmallIntegerText(cell.IntegerValue())) return small;
        // Kept with the record set, which outlives every use Quillet makes of the text.
        return m_formatted.emplace_back(std::to_string(cell.IntegerValue())).c_str();
      case Cell::kNull:
      case Cell::kNested:
        break;
    }
    return kEmptyText;
  }

  // The nested record set of a value-type-5 cell: made on first use, the same one afterwards.
  RecordSet* Nested(std::uint32_t nRecord, int nCol) {
    const Column& column = m_plan.columns[nCol];
    if (m_nested.empty()) m_nested.resize(static_cast<std::size_t>(m_count) * m_plan.nestedCount);
    auto& slot = m_nested[static_cast<std::size_t>(nRecord) * m_plan.nestedCount + column.nestedSlot];
    if (!slot) {
      if (column.group) {
        slot = std::make_unique<RecordSet>(*column.nested, Object(nRecord), 1);
      } else {
        const Cell cell = At(nRecord, nCol);
        const bool bAny = cell.kind() == Cell::kNested;
        slot = std::make_unique<RecordSet>(*column.nested, bAny ? cell.NestedBegin() : 0,
                                           bAny ? cell.NestedCount() : 0);
      }
    }
    return slot.get();
  }

 private:
  Plan& m_plan;
  std::uint32_t m_begin = 0;
  const std::vector<std::uint32_t>* m_pPicked = nullptr;
  std::uint32_t m_count;
  std::vector<Record> m_records;
  std::vector<std::unique_ptr<RecordSet>> m_nested;  // records x nested columns, once one is asked for
  std::deque<std::string> m_formatted;               // texts made to be handed out
  std::size_t m_next = 0;
};

// The record set handed to Quillet: it also owns the plan and keeps the model alive, since the
// cells are read from its stores (text handed out by GetData stays valid while the record set
// lives). The parts are a base listed first, so the plan exists before the RecordSet base refers
// to it.
struct TopLevelParts {
  std::shared_ptr<const Model> model;
  std::unique_ptr<Plan> plan;
  std::vector<std::uint32_t> picked;
};
class TopLevelRecordSet : private TopLevelParts, public RecordSet {
 public:
  // The picked objects, in that order.
  explicit TopLevelRecordSet(TopLevelParts parts)
      : TopLevelParts(std::move(parts)), RecordSet(*plan, picked) {}
};

CString Record::GetValue(int nCol) {
  if (!m_pSet->Valid(nCol) || m_pSet->GetColumnType(nCol) == kValueNested) return {};
  return m_pSet->Text(m_nIndex, nCol);
}

void Record::GetData(void*& pOut, int nCol) {
  pOut = nullptr;
  if (!m_pSet->Valid(nCol)) return;
  if (m_pSet->GetColumnType(nCol) == kValueNested) {
    pOut = m_pSet->Nested(m_nIndex, nCol);
    return;
  }
  pOut = const_cast<char*>(m_pSet->CText(m_nIndex, nCol));
}

BOOL Record::IsNull(int nCol) {
  if (!m_pSet->Valid(nCol)) return TRUE;
  if (m_pSet->IsGroup(nCol)) return FALSE;
  return m_pSet->At(m_nIndex, nCol).IsNull();
}

int Record::GetValueCount() { return m_pSet->GetColumnCount(); }
int Record::GetValueType(int nCol) { return m_pSet->GetColumnType(nCol); }
ID_OBJECT* Record::GetColumnID(int nCol) { return m_pSet->GetColumnID(nCol); }

// A byte of a name as the name order compares it: letters without regard to case (A to Z as a
// to z); every other byte, those of characters beyond ASCII included, as it is.
unsigned char FoldedByte(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

bool NameBefore(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i)
    if (const unsigned char x = FoldedByte(a[i]), y = FoldedByte(b[i]); x != y) return x < y;
  return a.size() < b.size();
}

// The objects of a type as the host lists them: in the order of their names (the type's first
// plain property), compared without regard to case, objects whose names compare equal in the
// order the model's source gave them. Every source (database, script, document, server) is
// listed in this order, so reports find a table where a reader looks for it. A type without a
// plain property keeps the source's order.
std::vector<std::uint32_t> InNameOrder(const ObjectStore& store, const ObjectType& type) {
  const auto count = static_cast<std::uint32_t>(store.Size());
  std::vector<std::uint32_t> order(count);
  std::iota(order.begin(), order.end(), 0U);
  const Property* name = FirstLeaf(type.root);
  const int slot = name ? store.SlotOf(name->id) : -1;
  if (slot < 0) return order;
  std::vector<std::string_view> names(count);
  std::deque<std::string> shown;  // names that are not texts (numbers), as reports show them
  for (std::uint32_t i = 0; i < count; ++i) {
    const Cell cell = store.Get(i, slot);
    names[i] = cell.kind() == Cell::kText ? store.Texts().View(cell.TextHandle())
                                          : std::string_view(shown.emplace_back(store.TextOf(cell)));
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return NameBefore(names[a], names[b]); });
  return order;
}

}  // namespace

const Property* FirstLeaf(const Property& level) {
  for (const Property& p : level.children)
    if (p.kind == Property::Leaf) return &p;
  return nullptr;
}

CQLTModelObjectProperty* MakePropertyTree(std::shared_ptr<const Model> model, const ObjectType& type) {
  return new RootNode(std::move(model), type);
}

CQLTRecordSet* MakeRecordSet(CQLTModelObjectProperty* pQuery) {
  const auto* root = dynamic_cast<const RootNode*>(pQuery);
  if (!root) return nullptr;
  const ObjectStore& store = root->GetModelPtr()->Objects(root->GetType());
  TopLevelParts parts{root->GetModelPtr(), MakePlan(*root, store), {}};
  ReadPlan(*parts.plan);
  parts.picked = InNameOrder(store, root->GetType());
  return new TopLevelRecordSet(std::move(parts));
}

CQLTRecordSet* MakePickedRecordSet(std::shared_ptr<const Model> model, CQLTModelObjectProperty* pNode,
                                   const ObjectType& shown, std::vector<std::uint32_t> objects) {
  const auto* node = dynamic_cast<const PropertyNode*>(pNode);
  if (!node) return nullptr;
  const ObjectStore& store = model->Objects(shown);
  TopLevelParts parts{std::move(model), MakePlan(*node, store), std::move(objects)};
  // The name first, ticked or not: pages of a diagram's objects find each object's record by it.
  if (const Property* name = FirstLeaf(shown.root)) {
    auto& columns = parts.plan->columns;
    if (columns.empty() || columns.front().id.m_lValue != name->id) {
      Column c;
      c.id.m_lValue = name->id;
      c.valueType = name->valueType == kValueNested ? static_cast<int>(kValueText) : name->valueType;
      c.slot = store.SlotOf(name->id);
      columns.insert(columns.begin(), std::move(c));
    }
  }
  ReadPlan(*parts.plan);
  const std::size_t size = store.Size();
  for (std::uint32_t object : parts.picked)
    if (object >= size) return nullptr;
  return new TopLevelRecordSet(std::move(parts));
}

}  // namespace modelhost

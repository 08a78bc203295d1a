// Property trees and record sets of the reference host.
//
// A property tree mirrors one object type's Property tree. Nodes are made when their parent is
// first asked for its children, so a tree costs only what is walked. A record set is built from
// the marks of a tree in two steps: the marks become a plan (the selected properties, once per
// request), then every object of the type becomes a record whose cells are looked up once, on the
// first walk, in one pass over the objects.
//
// A selected group is a value-type-5 column with the group's id, whose nested record set holds one
// record, the object itself, with the columns selected in the group. Quillet's template names a
// property inside a group by a path through the group's node (the editor adds the group to the
// template with the property), and the generators find a template node's values only in a column
// with that node's id: so a group needs a column of its own, like a nested table of one row.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "modelhost/host.h"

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

// What a record set holds: its columns, each a property of the model.
struct Plan;
struct Column {
  ID_OBJECTLong id;
  std::int32_t propertyId = 0;
  int valueType = kValueText;
  bool group = false;            // value type 5 over the record's own object
  std::unique_ptr<Plan> nested;  // for value type 5: the columns of the nested record sets
  int nestedSlot = -1;           // for value type 5: index among this plan's nested columns
};
struct Plan {
  std::vector<Column> columns;
  int nestedCount = 0;
};

void AddColumns(const PropertyNode& node, Plan& plan) {
  for (const auto& child : node.MadeChildren()) {
    if (!child->Selected()) continue;
    const Property& p = child->GetProperty();
    Column& c = plan.columns.emplace_back();
    c.id.m_lValue = p.id;
    c.propertyId = p.id;
    if (p.kind == Property::Leaf) {
      // A plain property never holds a nested record set, whatever a loader says.
      c.valueType = p.valueType == kValueNested ? static_cast<int>(kValueText) : p.valueType;
      continue;
    }
    c.valueType = kValueNested;
    c.group = p.kind == Property::Group;
    c.nested = std::make_unique<Plan>();
    c.nestedSlot = plan.nestedCount++;
    AddColumns(*child, *c.nested);
  }
}

class RecordSet;

class Record : public CQLTRecord {
 public:
  Record(RecordSet* pSet, std::size_t nIndex) : m_pSet(pSet), m_nIndex(nIndex) {}
  CString GetValue(int nCol) override;
  void GetData(void*& pOut, int nCol) override;
  BOOL IsNull(int nCol) override;
  int GetValueCount() override;
  int GetValueType(int nCol) override;
  ID_OBJECT* GetColumnID(int nCol) override;

 private:
  RecordSet* m_pSet;
  std::size_t m_nIndex;
};

// Both the top-level record set and the nested ones. A record set owns its records and the nested
// record sets made from them.
class RecordSet : public CQLTRecordSet {
 public:
  RecordSet(Plan& plan, const Object* pObjects, std::size_t nObjects)
      : m_plan(plan), m_pObjects(pObjects), m_nObjects(nObjects) {}

  int GetColumnCount() override { return static_cast<int>(m_plan.columns.size()); }
  int GetColumnType(int nCol) override { return Valid(nCol) ? m_plan.columns[nCol].valueType : -1; }
  ID_OBJECT* GetColumnID(int nCol) override { return Valid(nCol) ? &m_plan.columns[nCol].id : nullptr; }
  CQLTRecord* GetFirstRecord() override {
    MakeRecords();
    m_next = 0;
    return GetNextRecord();
  }
  CQLTRecord* GetNextRecord() override { return m_next < m_records.size() ? &m_records[m_next++] : nullptr; }

  bool Valid(int nCol) const { return nCol >= 0 && static_cast<std::size_t>(nCol) < m_plan.columns.size(); }
  // The value of a cell, null when the object has none.
  const Value* Cell(std::size_t nRecord, int nCol) const {
    return m_cells[nRecord * m_plan.columns.size() + nCol];
  }

  bool IsGroup(int nCol) const { return m_plan.columns[nCol].group; }

  // The nested record set of a value-type-5 cell: made on first use, the same one afterwards.
  RecordSet* Nested(std::size_t nRecord, int nCol) {
    const Column& column = m_plan.columns[nCol];
    auto& slot = m_nested[nRecord * m_plan.nestedCount + column.nestedSlot];
    if (!slot) {
      if (column.group) {
        slot = std::make_unique<RecordSet>(*column.nested, &m_pObjects[nRecord], 1);
      } else {
        const Value* v = Cell(nRecord, nCol);
        const bool bAny = v && !v->null;
        slot = std::make_unique<RecordSet>(*column.nested, bAny ? v->nested.data() : nullptr,
                                           bAny ? v->nested.size() : 0);
      }
    }
    return slot.get();
  }

 private:
  // One pass over the objects: a record each and the cells of every column.
  void MakeRecords() {
    if (m_bMade) return;
    m_bMade = true;
    const std::size_t nColumns = m_plan.columns.size();
    m_records.reserve(m_nObjects);
    m_cells.resize(m_nObjects * nColumns);
    m_nested.resize(m_nObjects * static_cast<std::size_t>(m_plan.nestedCount));
    for (std::size_t r = 0; r < m_nObjects; ++r) {
      const Object& object = m_pObjects[r];
      for (std::size_t c = 0; c < nColumns; ++c)
        if (!m_plan.columns[c].group) m_cells[r * nColumns + c] = object.Find(m_plan.columns[c].propertyId);
      m_records.emplace_back(this, r);
    }
  }

  Plan& m_plan;
  const Object* m_pObjects;
  std::size_t m_nObjects;
  bool m_bMade = false;
  std::vector<Record> m_records;
  std::vector<const Value*> m_cells;                 // records x columns
  std::vector<std::unique_ptr<RecordSet>> m_nested;  // records x nested columns
  std::size_t m_next = 0;
};

// The record set handed to Quillet: it also owns the plan and keeps the model alive, since the
// cells point into it (text handed out by GetData stays valid while the record set lives).
// The parts are a base listed first, so the plan exists before the RecordSet base refers to it.
struct TopLevelParts {
  std::shared_ptr<const Model> model;
  std::unique_ptr<Plan> plan;
};
class TopLevelRecordSet : private TopLevelParts, public RecordSet {
 public:
  TopLevelRecordSet(TopLevelParts parts, const std::vector<Object>& objects)
      : TopLevelParts(std::move(parts)), RecordSet(*plan, objects.data(), objects.size()) {}
};

const char kEmptyText[] = "";

CString Record::GetValue(int nCol) {
  if (!m_pSet->Valid(nCol)) return {};
  const Value* v = m_pSet->Cell(m_nIndex, nCol);
  if (!v || v->null || m_pSet->GetColumnType(nCol) == kValueNested) return {};
  return v->text;
}

void Record::GetData(void*& pOut, int nCol) {
  pOut = nullptr;
  if (!m_pSet->Valid(nCol)) return;
  if (m_pSet->GetColumnType(nCol) == kValueNested) {
    pOut = m_pSet->Nested(m_nIndex, nCol);
    return;
  }
  const Value* v = m_pSet->Cell(m_nIndex, nCol);
  pOut = const_cast<char*>(v && !v->null ? v->text.c_str() : kEmptyText);
}

BOOL Record::IsNull(int nCol) {
  if (!m_pSet->Valid(nCol)) return TRUE;
  if (m_pSet->IsGroup(nCol)) return FALSE;
  const Value* v = m_pSet->Cell(m_nIndex, nCol);
  return !v || v->null;
}

int Record::GetValueCount() { return m_pSet->GetColumnCount(); }
int Record::GetValueType(int nCol) { return m_pSet->GetColumnType(nCol); }
ID_OBJECT* Record::GetColumnID(int nCol) { return m_pSet->GetColumnID(nCol); }

}  // namespace

CQLTModelObjectProperty* MakePropertyTree(std::shared_ptr<const Model> model, const ObjectType& type) {
  return new RootNode(std::move(model), type);
}

CQLTRecordSet* MakeRecordSet(CQLTModelObjectProperty* pQuery) {
  const auto* root = dynamic_cast<const RootNode*>(pQuery);
  if (!root) return nullptr;
  TopLevelParts parts{root->GetModelPtr(), std::make_unique<Plan>()};
  AddColumns(*root, *parts.plan);
  return new TopLevelRecordSet(std::move(parts), root->GetType().objects);
}

}  // namespace modelhost

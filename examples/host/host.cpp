#include "host.h"

#include <memory>
#include <utility>

namespace example {

namespace {

std::int32_t ValueOf(const ID_OBJECT* pID) {
  const auto* pLong = dynamic_cast<const ID_OBJECTLong*>(pID);
  return pLong ? pLong->m_lValue : 0;
}

// The categories list and an object-types list: names with ids, walked with GetFirst/GetNext.
// Quillet calls Release once when it is done with a list.
template <class Base>
class NamedList : public Base {
 public:
  explicit NamedList(std::vector<std::pair<std::string, std::int32_t>> entries)
      : m_entries(std::move(entries)) {}

  BOOL GetFirst(CString& strName, ID_OBJECT* pID) override {
    m_next = 0;
    return GetNext(strName, pID);
  }
  BOOL GetNext(CString& strName, ID_OBJECT* pID) override {
    if (m_next >= m_entries.size()) return FALSE;
    strName = m_entries[m_next].first;
    pID->Assign(ID_OBJECTLong(m_entries[m_next].second));
    ++m_next;
    return TRUE;
  }
  // No pictures: the editor shows the entries without images.
  HICON GetIcon(ID_OBJECT*) override { return nullptr; }
  HBITMAP* GetBitmap(ID_OBJECT*) override { return nullptr; }
  void Release() override { delete this; }

 private:
  std::vector<std::pair<std::string, std::int32_t>> m_entries;
  std::size_t m_next = 0;
};

// One node of a property tree. The root stands for the object type; the tree is Quillet's from
// GetObjectProperties until it calls Release on the root, which deletes every node.
class PropertyNode : public CQLTModelObjectProperty {
 public:
  PropertyNode(std::string name, std::int32_t id, const PropertyDef* pDef,
               const std::vector<PropertyDef>& children, bool bRoot)
      : m_name(std::move(name)), m_id(id), m_pDef(pDef), m_bRoot(bRoot) {
    for (const PropertyDef& child : children)
      m_children.push_back(
          std::make_unique<PropertyNode>(child.name, child.id, &child, child.children, false));
  }

  CQLTModelObjectProperty* GetFirstChild() override {
    m_next = 0;
    return GetNextChild();
  }
  CQLTModelObjectProperty* GetNextChild() override {
    return m_next < m_children.size() ? m_children[m_next++].get() : nullptr;
  }
  HICON GetIcon() override { return nullptr; }
  HBITMAP* GetBitmap() override { return nullptr; }
  CString GetName() override { return m_name; }
  ID_OBJECT* GetID() override { return &m_id; }
  void Select() override { m_bSelected = true; }
  void Deselect() override { m_bSelected = false; }
  BOOL IsProperty() override { return m_children.empty() && !m_bRoot; }
  BOOL IsGroup() override { return FALSE; }
  BOOL IsExclusive() override { return FALSE; }
  BOOL IsSelected() override { return m_bSelected; }
  void Release() override {
    if (m_bRoot) delete this;  // children die with their root
  }

  const PropertyDef* Def() const { return m_pDef; }
  std::int32_t Id() const { return m_id.m_lValue; }
  const std::vector<std::unique_ptr<PropertyNode>>& Children() const { return m_children; }

 private:
  std::string m_name;
  ID_OBJECTLong m_id;
  const PropertyDef* m_pDef;  // null for the root
  bool m_bRoot;
  bool m_bSelected = false;
  std::vector<std::unique_ptr<PropertyNode>> m_children;
  std::size_t m_next = 0;
};

class RecordSet;

// One row: cells in the record set's column order.
struct Cell {
  bool bNull = true;
  std::string text;
  RecordSet* pNested = nullptr;  // owned by the record set the row belongs to
};

class Record : public CQLTRecord {
 public:
  Record(RecordSet* pSet, std::vector<Cell> cells) : m_pSet(pSet), m_cells(std::move(cells)) {}

  CString GetValue(int nCol) override { return Valid(nCol) ? m_cells[nCol].text : CString(); }
  void GetData(void*& pOut, int nCol) override;
  BOOL IsNull(int nCol) override { return !Valid(nCol) || m_cells[nCol].bNull; }
  int GetValueCount() override { return static_cast<int>(m_cells.size()); }
  int GetValueType(int nCol) override;
  ID_OBJECT* GetColumnID(int nCol) override;

 private:
  bool Valid(int nCol) const { return nCol >= 0 && nCol < static_cast<int>(m_cells.size()); }
  RecordSet* m_pSet;
  std::vector<Cell> m_cells;
};

// The records of the objects a query asks for. A top-level record set is deleted by Quillet; it
// owns the record sets nested in its cells, so they live exactly as long as Quillet reads them.
class RecordSet : public CQLTRecordSet {
 public:
  // The selected children of node become the columns; items become the records. Everything is
  // copied out of the query tree, which Quillet releases as soon as it has the record set.
  RecordSet(const PropertyNode& node, const std::vector<Item>& items, RecordSet* pOwner) {
    RecordSet* pKeeper = pOwner ? pOwner : this;
    std::vector<const PropertyNode*> selected;
    for (const auto& child : node.Children())
      if (child->IsSelected()) {
        selected.push_back(child.get());
        m_columns.push_back({ID_OBJECTLong(child->Id()), child->Def()->valueType});
      }
    for (const Item& item : items) {
      std::vector<Cell> cells;
      for (const PropertyNode* pColumn : selected) {
        Cell cell;
        if (pColumn->Def()->valueType == QLT_VALUE_NESTED) {
          const auto it = item.nested.find(pColumn->Id());
          // The host's property trees are fixed and shallow, so this recursion is bounded.
          auto nested = std::make_unique<RecordSet>(
              *pColumn, it == item.nested.end() ? std::vector<Item>{} : it->second, pKeeper);
          cell.pNested = nested.get();
          cell.bNull = false;
          pKeeper->m_nested.push_back(std::move(nested));
        } else if (const auto it = item.values.find(pColumn->Id()); it != item.values.end()) {
          cell.bNull = false;
          cell.text = it->second;
        }
        cells.push_back(std::move(cell));
      }
      m_records.push_back(std::make_unique<Record>(this, std::move(cells)));
    }
  }

  int GetColumnCount() override { return static_cast<int>(m_columns.size()); }
  int GetColumnType(int nCol) override { return Valid(nCol) ? m_columns[nCol].nType : -1; }
  ID_OBJECT* GetColumnID(int nCol) override { return Valid(nCol) ? &m_columns[nCol].id : nullptr; }
  CQLTRecord* GetFirstRecord() override {
    m_next = 0;
    return GetNextRecord();
  }
  CQLTRecord* GetNextRecord() override {
    return m_next < m_records.size() ? m_records[m_next++].get() : nullptr;
  }

  bool Valid(int nCol) const { return nCol >= 0 && nCol < static_cast<int>(m_columns.size()); }

 private:
  struct Column {
    ID_OBJECTLong id;
    int nType;
  };
  std::vector<Column> m_columns;
  std::vector<std::unique_ptr<Record>> m_records;
  std::vector<std::unique_ptr<RecordSet>> m_nested;
  std::size_t m_next = 0;
};

void Record::GetData(void*& pOut, int nCol) {
  pOut = nullptr;
  if (!Valid(nCol)) return;
  if (m_pSet->GetColumnType(nCol) == QLT_VALUE_NESTED)
    pOut = m_cells[nCol].pNested;
  else
    pOut = const_cast<char*>(m_cells[nCol].text.c_str());
}
int Record::GetValueType(int nCol) { return m_pSet->GetColumnType(nCol); }
ID_OBJECT* Record::GetColumnID(int nCol) { return m_pSet->GetColumnID(nCol); }

}  // namespace

ModelInterface::ModelInterface(Model model) : m_model(std::move(model)) {}

CQLTModelCategories* ModelInterface::GetCategories() {
  std::vector<std::pair<std::string, std::int32_t>> entries;
  for (const Category& c : m_model.categories) entries.emplace_back(c.name, c.id);
  return new NamedList<CQLTModelCategories>(std::move(entries));
}

CQLTModelObjects* ModelInterface::GetModelObjects(ID_OBJECT* pCategory) {
  std::vector<std::pair<std::string, std::int32_t>> entries;
  for (const Category& c : m_model.categories)
    if (c.id == ValueOf(pCategory))
      for (std::int32_t typeId : c.typeIds)
        if (const ObjectType* t = m_model.FindType(typeId)) entries.emplace_back(t->name, t->id);
  return new NamedList<CQLTModelObjects>(std::move(entries));
}

CQLTModelObjectProperty* ModelInterface::GetObjectProperties(ID_OBJECT* pObjectType) {
  const ObjectType* t = m_model.FindType(ValueOf(pObjectType));
  return t ? new PropertyNode(t->name, t->id, nullptr, t->properties, true) : nullptr;
}

CQLTRecordSet* ModelInterface::GetRecordSet(CQLTModelObjectProperty* pQuery, int /*nOutputType*/) {
  const auto* pRoot = dynamic_cast<const PropertyNode*>(pQuery);
  const ObjectType* t = pRoot ? m_model.FindType(pRoot->Id()) : nullptr;
  return t ? new RecordSet(*pRoot, t->items, nullptr) : nullptr;
}

BOOL ModelInterface::IsPictureObject(CArray<ID_OBJECT*, ID_OBJECT*>& /*path*/) { return FALSE; }

QLTPictureList* ModelInterface::GeneratePictures(CQLTModelObjectProperty*, int, const CString&, BOOL) {
  return nullptr;  // this host draws no diagrams
}

}  // namespace example

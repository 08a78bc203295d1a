// Record sets and query trees made in a test: columns with an identifier (or none) and a value
// type, records of cells; a table node with column leaves and nested tables. Shared by the tests
// of the generators and their helpers.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "quillet/host_interface.h"
#include "quillet/template/format.h"
#include "quillet/template/query_info.h"

namespace test_records {

// A column identifier that stands for "no identifier" (GetColumnID gives null).
constexpr std::int32_t kNoId = INT_MIN;

struct Cell {
  bool null = false;
  std::string text;
  CQLTRecordSet* nested = nullptr;  // for value type 5; owned by the test
};
inline Cell Text(const std::string& s) { return {false, s, nullptr}; }
inline Cell Null() { return {true, "", nullptr}; }
inline Cell Link(CQLTRecordSet* p) { return {false, "", p}; }

class TestRecordSet;

class TestRecord : public CQLTRecord {
 public:
  TestRecord(TestRecordSet* pSet, std::vector<Cell> cells) : m_pSet(pSet), m_cells(std::move(cells)) {}
  CString GetValue(int c) override { return m_cells.at(static_cast<size_t>(c)).text; }
  void GetData(void*& out, int c) override;
  BOOL IsNull(int c) override { return m_cells.at(static_cast<size_t>(c)).null; }
  int GetValueCount() override { return static_cast<int>(m_cells.size()); }
  int GetValueType(int c) override;
  ID_OBJECT* GetColumnID(int c) override;

 private:
  TestRecordSet* m_pSet;
  std::vector<Cell> m_cells;
};

class TestRecordSet : public CQLTRecordSet {
 public:
  struct Column {
    std::int32_t id;
    int type;
  };
  explicit TestRecordSet(std::vector<Column> columns) : m_columns(std::move(columns)) {
    for (const Column& c : m_columns)
      m_ids.push_back(c.id == kNoId ? nullptr : std::make_unique<ID_OBJECTLong>(c.id));
  }
  TestRecordSet& Add(std::vector<Cell> cells) {
    m_records.push_back(std::make_unique<TestRecord>(this, std::move(cells)));
    return *this;
  }
  int GetColumnCount() override { return static_cast<int>(m_columns.size()); }
  int GetColumnType(int c) override { return m_columns.at(static_cast<size_t>(c)).type; }
  ID_OBJECT* GetColumnID(int c) override { return m_ids.at(static_cast<size_t>(c)).get(); }
  CQLTRecord* GetFirstRecord() override {
    m_next = 0;
    return GetNextRecord();
  }
  CQLTRecord* GetNextRecord() override {
    return m_next < m_records.size() ? m_records[m_next++].get() : nullptr;
  }

 private:
  std::vector<Column> m_columns;
  std::vector<std::unique_ptr<ID_OBJECTLong>> m_ids;
  std::vector<std::unique_ptr<TestRecord>> m_records;
  std::size_t m_next = 0;
};

inline void TestRecord::GetData(void*& out, int c) {
  const Cell& cell = m_cells.at(static_cast<size_t>(c));
  out = m_pSet->GetColumnType(c) == QLT_VALUE_NESTED ? static_cast<void*>(cell.nested)
                                                     : const_cast<char*>(cell.text.c_str());
}
inline int TestRecord::GetValueType(int c) { return m_pSet->GetColumnType(c); }
inline ID_OBJECT* TestRecord::GetColumnID(int c) { return m_pSet->GetColumnID(c); }

// A query tree: a table node with column leaves and nested tables.
struct Node {
  std::string name;
  std::int32_t id;
  std::vector<Node> children;
  bool selected = true;
};

inline void AddNodes(CQueryTree& tree, CQueryNode* pParent, const std::vector<Node>& nodes) {
  for (const Node& n : nodes) {
    const ID_OBJECTLong id(n.id);
    CQLTFormat* pFormat = n.children.empty() ? static_cast<CQLTFormat*>(new CQLTColFormat(n.name))
                                             : static_cast<CQLTFormat*>(new CQLTTabFormat(n.name));
    CQueryNode* pNode = tree.AddChild(CQueryInfo(n.name, &id, pFormat, n.selected), pParent);
    AddNodes(tree, pNode, n.children);
  }
}

inline std::unique_ptr<CQueryTree> Tree(const Node& root) {
  auto tree = std::make_unique<CQueryTree>();
  const ID_OBJECTLong id(root.id);
  CQueryNode* pRoot = tree->SetRoot(CQueryInfo(root.name, &id, new CQLTTabFormat(root.name), TRUE));
  AddNodes(*tree, pRoot, root.children);
  return tree;
}

// A record set whose only record leads back to itself: nesting without end.
class EndlessRecordSet : public CQLTRecordSet, public CQLTRecord {
 public:
  int GetColumnCount() override { return 2; }
  int GetColumnType(int c) override { return c == 0 ? QLT_VALUE_TEXT : QLT_VALUE_NESTED; }
  ID_OBJECT* GetColumnID(int c) override { return c == 0 ? &m_name : &m_nested; }
  CQLTRecord* GetFirstRecord() override {
    m_bDone = false;
    return GetNextRecord();
  }
  CQLTRecord* GetNextRecord() override {
    if (m_bDone) return nullptr;
    m_bDone = true;
    return this;
  }
  CString GetValue(int) override { return "level"; }
  void GetData(void*& out, int c) override {
    out = c == 0 ? static_cast<void*>(const_cast<char*>("level")) : static_cast<CQLTRecordSet*>(this);
  }
  BOOL IsNull(int) override { return FALSE; }
  int GetValueCount() override { return 2; }
  int GetValueType(int c) override { return GetColumnType(c); }

 private:
  ID_OBJECTLong m_name{1}, m_nested{2};
  bool m_bDone = false;
};

// A query tree over EndlessRecordSet as deep as nDepth: each table has the name column (id 1) and
// the next table (id 2).
inline std::unique_ptr<CQueryTree> DeepTree(int nDepth) {
  auto tree = std::make_unique<CQueryTree>();
  const ID_OBJECTLong name(1), nested(2), root(0);
  CQueryNode* pNode = tree->SetRoot(CQueryInfo("T", &root, new CQLTTabFormat("T"), TRUE));
  for (int d = 0; d < nDepth; ++d) {
    tree->AddChild(CQueryInfo("Name", &name, new CQLTColFormat("Name"), TRUE), pNode);
    pNode = tree->AddChild(CQueryInfo("Next", &nested, new CQLTTabFormat("Next"), TRUE), pNode);
  }
  tree->AddChild(CQueryInfo("Name", &name, new CQLTColFormat("Name"), TRUE), pNode);
  return tree;
}

}  // namespace test_records

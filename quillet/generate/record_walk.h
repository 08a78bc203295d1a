// What every generator's table walk shares: binding a template node's selected children to the
// columns of a record set, reading a cell's text by the shared rule, and reaching a cell's nested
// record set. Each format keeps its own walk (anchors, captions, flattening, bands) on top.
#pragma once

#include <vector>

#include "quillet/host_interface.h"
#include "quillet/template/query_info.h"

// The first record-set column whose identifier the template node's matches; -1 when none does.
// Output columns follow the template, never the record set.
int FindColumn(CQLTRecordSet* pRecordSet, const CQueryNode* pNode);
// FindColumn of every child of pNode, in child order (-1 where none matches): the columns of a
// record set are the same in every record, so a table looks them up once rather than per record.
std::vector<int> FindColumns(CQLTRecordSet* pRecordSet, const CQueryNode* pNode);

// The number of columns of a record set that hold nested record sets.
int CountNestedColumns(CQLTRecordSet* pRecordSet);

// A selected child of a template node with the record-set column it reads.
struct SBoundColumn {
  const CQueryNode* pNode;  // the template column (a leaf) or nested table
  int nChild;               // its index among the node's children
  int nColumn;              // the record-set column
  int nColumnType;          // GetColumnType of that column
};
// The selected children of pNode that match a column of pRecordSet, in child order.
std::vector<SBoundColumn> BindColumns(CQLTRecordSet* pRecordSet, const CQueryNode* pNode);

// The nested record set of a value-type-5 cell (host-owned; null when there is none).
CQLTRecordSet* NestedRecordSet(CQLTRecord* pRecord, int nCol);
// The nested record set of a value-type-5 cell that has one; null for any other cell.
CQLTRecordSet* NestedRecordSetOf(CQLTRecord* pRecord, int nCol);
// The string of a value-type-2 cell (host-owned; null when there is none).
const char* TextData(CQLTRecord* pRecord, int nCol);

// The shared cell-text rule of the HTML, RTF and PDF reports, for a plain cell (value types 0 to
// 4): kEmpty for a null cell, and for a text (value type 2) also when it is blank; kUnknown for the
// text "<unknown>" (shown as "UNKNOWN"); else kValue with the value in text. Each format decides
// how an empty cell looks and escapes the value its own way.
enum class CellText { kEmpty, kUnknown, kValue };
CellText ReadCellText(CQLTRecord* pRecord, int nCol, CString& text);

// Nested record sets are written by recursion, one level per nesting: a report refuses nesting
// deeper than this rather than run out of stack on a model that nests without end.
inline constexpr int kMaxNestingDepth = 200;

// Counts one level of nesting for as long as it lives.
class CNestingGuard {
 public:
  explicit CNestingGuard(int& nDepth) : m_nDepth(nDepth) { ++m_nDepth; }
  ~CNestingGuard() { --m_nDepth; }
  CNestingGuard(const CNestingGuard&) = delete;
  CNestingGuard& operator=(const CNestingGuard&) = delete;
  // False beyond kMaxNestingDepth levels: the caller writes nothing more of this level.
  bool Entered() const { return m_nDepth <= kMaxNestingDepth; }

 private:
  int& m_nDepth;
};

// The failure a report records when it meets nesting deeper than kMaxNestingDepth.
CString NestingTooDeepReason();

// A picture section: the child of the section's root that shows objects of type pType, and the
// record set the host gave with the picture for that type; null when there is none.
const CQueryNode* PictureTypeNode(const CQueryNode* pRoot, const ID_OBJECT* pType);
CQLTRecordSet* PictureRecordSetOf(const QLTPictureEntry& entry, const ID_OBJECT* pType);
// True when a picture section's tree shows an object type: a node under the root with properties
// of its own (a plain column of the picture, such as its name, is not one). Only such a section
// has object pages or tables; one type alone is enough.
bool ShowsAnObjectType(const CQueryNode* pRoot);

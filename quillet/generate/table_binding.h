// A table of a report bound to its record set once: which template children become plain cells
// and which lead to nested tables, with their record-set columns and format records, looked up
// before the first record is read. Every generator walks its tables over this binding, so the
// rules that decide what a table shows are written here once.
#pragma once

#include <vector>

#include "quillet/host_interface.h"
#include "quillet/template/format.h"
#include "quillet/template/query_info.h"

class CQLTTemplate;

// The format records of a template node, by the kind of node: a table (the root or a node with
// children) or a column (a leaf). Null when the node has no record of that kind.
const CQLTTabFormat* TableFormat(const CQueryNode* pNode);
const CQLTColFormat* ColumnFormat(const CQueryNode* pNode);
// The record of section i of a run (template item i + 1); null when it has none.
const CQLTRepFormat* SectionFormat(const CQLTTemplate& tmpl, int i);

// The first record-set column whose identifier the template node's matches; -1 when none does.
// Output columns follow the template, never the record set.
int FindColumn(CQLTRecordSet* pRecordSet, const CQueryNode* pNode);

// The number of columns of a record set that hold nested record sets.
int CountNestedColumns(CQLTRecordSet* pRecordSet);

// A child of a template node with the record-set column it reads.
struct SBoundColumn {
  const CQueryNode* pNode;       // the template column (a leaf) or nested table
  int nChild;                    // its index among the node's children
  int nColumn;                   // the record-set column
  int nColumnType;               // GetColumnType of that column
  const CQLTColFormat* pFormat;  // the column's record; null for a nested table's node

  // A link: the column holds nested record sets.
  bool IsLink() const { return nColumnType == QLT_VALUE_NESTED; }
  // A plain cell of a table: a value column with a column record to format it.
  bool IsPlain() const { return !IsLink() && pFormat; }
};
// The selected children of pNode that match a column of pRecordSet, in child order.
std::vector<SBoundColumn> BindColumns(CQLTRecordSet* pRecordSet, const CQueryNode* pNode);

// Which children a table that has nothing but link columns follows into their nested tables:
// the tabular HTML and RTF layouts follow every child that matches a column, ticked or not; the
// PDF layout and the delimited text only the ticked ones, as everywhere else.
enum class LinksOnlyRule { kEveryMatchingChild, kSelectedChildren };

struct STableBinding {
  // Binds pTable's children to pRecordSet's columns; both may be null (then nothing is bound).
  STableBinding(CQLTRecordSet* pRecordSet, const CQueryNode* pTable,
                LinksOnlyRule rule = LinksOnlyRule::kSelectedChildren);

  // The columns of the record set, and how many of them are links: the layouts share the page
  // width by these counts, whatever the template selects.
  int RecordSetColumns() const { return nColumns; }
  int RecordSetLinks() const { return nLinks; }
  int RecordSetPlainColumns() const { return nColumns - nLinks; }
  // Every column of the record set is a link (so also a record set without columns): the table
  // has no rows of its own, only the nested tables of linksOnly, record by record.
  bool LinksOnly() const { return nLinks == nColumns; }

  const CQueryNode* pTable = nullptr;
  const CQLTTabFormat* pFormat = nullptr;  // the table's record; null when it has none
  // The selected children that match a column, in child order: plain columns and links.
  std::vector<SBoundColumn> columns;
  // When LinksOnly: the children whose nested tables stand in for the table, by the rule.
  std::vector<SBoundColumn> linksOnly;
  // The column whose value names a record in the captions of its linked tables; -1 when none.
  int nKey = -1;

 private:
  int nColumns = 0;
  int nLinks = 0;
};

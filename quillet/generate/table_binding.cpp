/*
 * Finds a template node's format records by dynamic cast and matches template nodes to record-set
 * columns by identifier, then builds an STableBinding from these once per table. The constructor
 * counts the record set's columns and nested columns, then binds the selected children. When every
 * column is nested, it also fills linksOnly by the rule, and last it finds the key column. Bind
 * walks the children in order, so bound columns keep the template's order, and a child with no
 * matching column is left out.
 */
#include "quillet/generate/table_binding.h"

#include "quillet/generate/gen_target.h"
#include "quillet/template/template.h"

const CQLTTabFormat* TableFormat(const CQueryNode* pNode) {
  // The cast gives null when the node's record is of another kind, so a leaf asked for a table
  // format gives null.
  return pNode ? dynamic_cast<const CQLTTabFormat*>(pNode->m_info.m_pFormat) : nullptr;
}

const CQLTColFormat* ColumnFormat(const CQueryNode* pNode) {
  return pNode ? dynamic_cast<const CQLTColFormat*>(pNode->m_info.m_pFormat) : nullptr;
}

const CQLTRepFormat* SectionFormat(const CQLTTemplate& tmpl, int i) {
  const CQLTTemplateItem* pItem = SectionItem(tmpl, i);
  return pItem ? dynamic_cast<const CQLTRepFormat*>(pItem->m_pFormat) : nullptr;
}

int FindColumn(CQLTRecordSet* pRecordSet, const CQueryNode* pNode) {
  const ID_OBJECT* pID = pNode->m_info.m_pID;
  if (!pID) return -1;
  const int nCount = pRecordSet->GetColumnCount();
  // A linear scan where the first match wins: two columns with the same identifier bind to the
  // lower index.
  for (int c = 0; c < nCount; ++c) {
    const ID_OBJECT* pColumnID = pRecordSet->GetColumnID(c);
    if (pColumnID && pID->IsEqual(*pColumnID)) return c;
  }
  return -1;
}

int CountNestedColumns(CQLTRecordSet* pRecordSet) {
  int nNested = 0;
  const int nColumns = pRecordSet->GetColumnCount();
  for (int c = 0; c < nColumns; ++c)
    if (pRecordSet->GetColumnType(c) == QLT_VALUE_NESTED) ++nNested;
  return nNested;
}

namespace {

// The children of pNode that match a column, the unselected ones too when bUnselected.
std::vector<SBoundColumn> Bind(CQLTRecordSet* pRecordSet, const CQueryNode* pNode, bool bUnselected) {
  std::vector<SBoundColumn> bound;
  if (!pRecordSet || !pNode) return bound;
  const int nChildren = pNode->GetChildCount();
  for (int k = 0; k < nChildren; ++k) {
    const CQueryNode* pChild = pNode->GetChild(k);
    if (!bUnselected && !pChild->m_info.m_bSelected) continue;
    const int c = FindColumn(pRecordSet, pChild);
    // A nested table's node has no column record, so its entry gets a null pFormat and is never
    // plain.
    if (c >= 0) bound.push_back({pChild, k, c, pRecordSet->GetColumnType(c), ColumnFormat(pChild)});
  }
  return bound;
}

}  // namespace

std::vector<SBoundColumn> BindColumns(CQLTRecordSet* pRecordSet, const CQueryNode* pNode) {
  return Bind(pRecordSet, pNode, false);
}

STableBinding::STableBinding(CQLTRecordSet* pRecordSet, const CQueryNode* pTable, LinksOnlyRule rule)
    : pTable(pTable), pFormat(TableFormat(pTable)) {
  // With either one null, both counts stay 0, so LinksOnly() is true while linksOnly stays empty.
  if (!pRecordSet || !pTable) return;
  nColumns = pRecordSet->GetColumnCount();
  nLinks = CountNestedColumns(pRecordSet);
  columns = BindColumns(pRecordSet, pTable);
  // For example, with 3 columns that are all nested, nLinks 3 equals nColumns 3. kSelectedChildren
  // reuses columns, and the other rule binds again with the unselected children included.
  if (LinksOnly())
    linksOnly = rule == LinksOnlyRule::kSelectedChildren ? columns : Bind(pRecordSet, pTable, true);
  nKey = FindKeyColumn(pTable, pRecordSet);
}

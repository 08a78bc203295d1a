// Table helpers shared by the generators.
#include <algorithm>
#include <cctype>

#include "quillet/generate/gen_target.h"
#include "quillet/generate/record_walk.h"

BOOL IsBlank(const char* s) {
  if (!s) return TRUE;
  for (; *s; ++s)
    if (!std::isspace(static_cast<unsigned char>(*s))) return FALSE;
  return TRUE;
}

// Plain columns share one row; each nested column needs its own record set's width one step
// deeper. Only the first record is looked at: every record of a set has the same columns. A
// nested column whose first record has no nested set still takes its indentation step (1); a
// record set without records shows no nested tables, so its nested columns take nothing.
int GetLayoutWidth(CQLTRecordSet* pRecordSet) {
  if (!pRecordSet) return 0;
  int nPlain = 0;
  int nWidest = 0;
  CQLTRecord* pFirst = nullptr;
  bool bFirstFetched = false;
  const int nColumns = pRecordSet->GetColumnCount();
  for (int i = 0; i < nColumns; ++i) {
    if (pRecordSet->GetColumnType(i) != QLT_VALUE_NESTED) {
      ++nPlain;
      continue;
    }
    if (!bFirstFetched) {
      pFirst = pRecordSet->GetFirstRecord();
      bFirstFetched = true;
    }
    if (!pFirst) continue;
    CQLTRecordSet* pNested = NestedRecordSet(pFirst, i);
    nWidest = std::max(nWidest, (pNested ? GetLayoutWidth(pNested) : 0) + 1);
  }
  return std::max(nWidest, nPlain);
}

int CountRecords(CQLTRecordSet* pRecordSet) {
  if (!pRecordSet) return 0;
  int nCount = 0;
  for (CQLTRecord* p = pRecordSet->GetFirstRecord(); p; p = pRecordSet->GetNextRecord()) ++nCount;
  return nCount;
}

int FindKeyColumn(const CQueryNode* pNode, CQLTRecordSet* pRecordSet) {
  if (!pNode || !pRecordSet) return -1;

  // A ticked leaf called exactly "Name" names the row; failing that, the first leaf or ticked
  // child does.
  const CQueryNode* pKey = nullptr;
  for (const CQueryNode* pChild : pNode->m_arrChildren) {
    const CQueryInfo& info = pChild->GetInfo();
    if (pChild->IsLeaf() && info.m_bSelected && info.m_strName == "Name") {
      pKey = pChild;
      break;
    }
  }
  if (!pKey) {
    for (const CQueryNode* pChild : pNode->m_arrChildren) {
      if (pChild->IsLeaf() || pChild->GetInfo().m_bSelected) {
        pKey = pChild;
        break;
      }
    }
  }
  return pKey ? FindColumn(pRecordSet, pKey) : -1;
}

const CQLTTemplateItem* SectionItem(const CQLTTemplate& tmpl, int i) {
  return i >= 0 && i + 1 < tmpl.GetCount() ? tmpl.GetItem(i + 1) : nullptr;
}

const CQueryNode* SectionRoot(const CQLTTemplate& tmpl, int i) {
  const CQLTTemplateItem* pItem = SectionItem(tmpl, i);
  return pItem && pItem->GetTree() ? pItem->GetTree()->GetRoot() : nullptr;
}

// Table helpers shared by the generators.
#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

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
// Unrolled, the width is the largest depth plus plain columns of any record set reached, which a
// list of the record sets still to measure finds without recursion; record sets deeper than a
// report follows (kMaxNestingDepth) are not measured, so a model that nests without end is not
// followed here either.
int GetLayoutWidth(CQLTRecordSet* pRecordSet) {
  if (!pRecordSet) return 0;
  int nWidest = 0;
  std::vector<std::pair<CQLTRecordSet*, int>> pending{{pRecordSet, 0}};
  while (!pending.empty()) {
    const auto [pSet, nDepth] = pending.back();
    pending.pop_back();
    int nPlain = 0;
    CQLTRecord* pFirst = nullptr;
    bool bFirstFetched = false;
    const int nColumns = pSet->GetColumnCount();
    for (int i = 0; i < nColumns; ++i) {
      if (pSet->GetColumnType(i) != QLT_VALUE_NESTED) {
        ++nPlain;
        continue;
      }
      if (!bFirstFetched) {
        pFirst = pSet->GetFirstRecord();
        bFirstFetched = true;
      }
      if (!pFirst) continue;
      nWidest = std::max(nWidest, nDepth + 1);
      CQLTRecordSet* pNested = NestedRecordSet(pFirst, i);
      if (pNested && nDepth < kMaxNestingDepth) pending.emplace_back(pNested, nDepth + 1);
    }
    nWidest = std::max(nWidest, nDepth + nPlain);
  }
  return nWidest;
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

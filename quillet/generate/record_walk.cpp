/*
 * Reads a host record's cells in the forms the generators need: a cell's raw data pointer as a
 * nested record set or a C string, and its text sorted by the shared rule into empty, unknown or a
 * value. ReadCellText is built on ReadCellView and copies only when the view does not already
 * point into the caller's string. The picture helpers search by type identifier, in a section
 * tree's root children or in a picture entry's parallel arrays.
 */
#include "quillet/generate/record_walk.h"

#include <algorithm>

#include "quillet/generate/gen_target.h"

CQLTRecordSet* NestedRecordSet(CQLTRecord* pRecord, int nCol) {
  void* pData = nullptr;
  pRecord->GetData(pData, nCol);
  return static_cast<CQLTRecordSet*>(pData);
}

CQLTRecordSet* NestedRecordSetOf(CQLTRecord* pRecord, int nCol) {
  // Both the type and the null check come before GetData, so the data pointer of another kind of
  // cell is never read as a record set.
  if (pRecord->GetValueType(nCol) != QLT_VALUE_NESTED || pRecord->IsNull(nCol)) return nullptr;
  return NestedRecordSet(pRecord, nCol);
}

const char* TextData(CQLTRecord* pRecord, int nCol) {
  void* pData = nullptr;
  pRecord->GetData(pData, nCol);
  return static_cast<const char*>(pData);
}

CellText ReadCellView(CQLTRecord* pRecord, int nCol, std::string_view& text, CString& storage) {
  text = {};
  if (pRecord->IsNull(nCol)) return CellText::kEmpty;
  // A value that is not text is turned into a string in storage, and the view points there, so it
  // is only valid while storage is unchanged.
  if (pRecord->GetValueType(nCol) != QLT_VALUE_TEXT) {
    storage = pRecord->GetValue(nCol);
    text = storage;
    return CellText::kValue;
  }
  const char* pText = TextData(pRecord, nCol);
  if (!pText || IsBlank(pText)) return CellText::kEmpty;
  text = pText;
  // The word is a string literal, so the view stays valid after the host's record changes.
  if (text == "<unknown>") {
    text = "UNKNOWN";
    return CellText::kUnknown;
  }
  return CellText::kValue;
}

CellText ReadCellText(CQLTRecord* pRecord, int nCol, CString& text) {
  std::string_view view;
  const CellText kind = ReadCellView(pRecord, nCol, view, text);
  // A plain value is in text already.
  if (view.data() != text.data()) text.assign(view);
  return kind;
}

CString NestingTooDeepReason() {
  return "the model nests tables more than " + std::to_string(kMaxNestingDepth) +
         " levels deep; the report stops there";
}

const CQueryNode* PictureTypeNode(const CQueryNode* pRoot, const ID_OBJECT* pType) {
  if (!pRoot || !pType) return nullptr;
  for (const CQueryNode* pChild : pRoot->m_arrChildren)
    if (pChild->m_info.m_pID && pChild->m_info.m_pID->IsEqual(*pType)) return pChild;
  return nullptr;
}

bool ShowsAnObjectType(const CQueryNode* pRoot) {
  if (!pRoot) return false;
  for (const CQueryNode* pChild : pRoot->m_arrChildren)
    if (!pChild->IsLeaf()) return true;
  return false;
}

CQLTRecordSet* PictureRecordSetOf(const QLTPictureEntry& entry, const ID_OBJECT* pType) {
  if (!pType) return nullptr;
  // The shorter of the two arrays bounds the search, so a mismatched entry is never read past its
  // end.
  const std::size_t nSets = std::min(entry.recordSets.size(), entry.typeIDs.size());
  for (std::size_t s = 0; s < nSets; ++s)
    if (entry.typeIDs[s] && entry.typeIDs[s]->IsEqual(*pType)) return entry.recordSets[s];
  return nullptr;
}

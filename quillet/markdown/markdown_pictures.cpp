// The page of a picture section: each picture with its name as alt text, the list of its diagram
// objects linking to their properties, and the properties under a heading per object.
#include "quillet/markdown/gen_markdown_target.h"

namespace {

// The object's record: the one whose first column holds the object's name.
CQLTRecord* ObjectRecord(CQLTRecordSet* pRecordSet, const CString& strName) {
  if (!pRecordSet || pRecordSet->GetColumnCount() == 0) return nullptr;
  for (CQLTRecord* pRecord = pRecordSet->GetFirstRecord(); pRecord; pRecord = pRecordSet->GetNextRecord()) {
    const char* pText = pRecord->GetValueType(0) == QLT_VALUE_TEXT ? TextData(pRecord, 0) : nullptr;
    if (pText && strName == pText) return pRecord;
  }
  return nullptr;
}

}  // namespace

void CGenMarkdownTarget::WritePictureSection(SPage& page, int i) {
  const QLTPictureList* pPictures = m_pData->GetPictures(i);
  if (!pPictures || !pPictures->ppEntries) return;
  const CQueryNode* pRoot = SectionRoot(Template(), i);
  for (int j = 0; j < pPictures->nCount; ++j) {
    const QLTPictureEntry* pEntry = pPictures->ppEntries[j];
    if (!pEntry || pEntry->nKind != 2 || !pEntry->pPicture) continue;
    WriteHeading(page, 2, pEntry->strName);
    if (!KeepPicture(*pEntry->pPicture)) {
      m_bPagesOk = false;
      return;
    }
    page.text += "![" + MarkdownText(pEntry->strName) + "](" +
                 MarkdownFileLink("images/" + pEntry->pPicture->strFileName) + ")\n\n";
    if (!ShowsAnObjectType(pRoot)) continue;

    // The objects' properties come below the list, which links to their headings: they are
    // written first, aside.
    CString strBefore = std::move(page.text);
    page.text.clear();
    CString strList;
    for (const QLTDiagramObject& object : pEntry->pPicture->objects) {
      const CString strShown = object.strDisplayName.empty() ? object.strName : object.strDisplayName;
      const CQueryNode* pNode = PictureTypeNode(pRoot, object.pTypeID);
      CQLTRecordSet* pRecordSet = pNode ? PictureRecordSetOf(*pEntry, object.pTypeID) : nullptr;
      CQLTRecord* pRecord = ObjectRecord(pRecordSet, object.strName);
      if (!pRecord) {
        strList += "- " + MarkdownText(strShown) + "\n";
        continue;
      }
      const CString strAnchor = WriteHeading(page, 3, strShown);
      strList += "- [" + MarkdownText(strShown) + "](#" + MarkdownFileLink(strAnchor) + ")\n";
      // One row per ticked property: its name and its value by the cell rule of the tables.
      const std::vector<SBoundColumn> bound = BindColumns(pRecordSet, pNode);
      page.text += "| | |\n| --- | --- |\n";
      for (const SBoundColumn& col : bound) {
        if (!col.pNode->IsLeaf() || !QLTIsPlainValue(pRecord->GetValueType(col.nColumn))) continue;
        CQLTFormat* pFormat = col.pNode->m_info.m_pFormat;
        page.text += "| " + MarkdownCell(pFormat ? pFormat->GetName() : col.pNode->m_info.m_strName) + " | " +
                     CellText(pRecord, col.nColumn) + " |\n";
      }
      page.text += '\n';
      for (const SBoundColumn& col : bound) {
        if (col.pNode->IsLeaf()) continue;
        if (CQLTRecordSet* pNested = NestedRecordSetOf(pRecord, col.nColumn))
          WriteTabularTable(page, pNested, col.pNode, object.strName, 4);
      }
    }
    CString strObjects = std::move(page.text);
    page.text = std::move(strBefore);
    page.text += strList;
    page.text += '\n';
    page.text += strObjects;
  }
}

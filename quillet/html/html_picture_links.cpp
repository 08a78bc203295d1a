// The links from a table's row to the picture drawn for its object: a section of one picture per
// object (each named after the object it shows first) lets the tables of the record-set sections
// link each record's key value to its object's picture page.
#include <fmt/printf.h>

#include "quillet/generate/record_walk.h"
#include "quillet/html/gen_html_target.h"

namespace {

// Whether a picture is named after its first object: the object's name, or that name followed by
// a blank and a parenthesis (a note such as the picture's level of detail).
bool NamedAfter(const QLTPictureEntry& entry, const QLTDiagramObject& object) {
  const CString& name = entry.strName;
  const CString& objectName = object.strName;
  if (objectName.empty() || name.compare(0, objectName.size(), objectName) != 0) return false;
  return name.size() == objectName.size() || name.compare(objectName.size(), 2, " (") == 0;
}

// The first object of a picture that has a page with an image map and is named after that
// object; null otherwise.
const QLTDiagramObject* PictureSubject(const QLTPictureEntry* pEntry) {
  if (!pEntry || pEntry->nKind != 2 || !pEntry->pPicture || pEntry->pPicture->objects.empty()) return nullptr;
  const QLTDiagramObject& first = pEntry->pPicture->objects.front();
  return first.pTypeID && NamedAfter(*pEntry, first) ? &first : nullptr;
}

}  // namespace

void CGenHTMLTarget::FindObjectPictures() {
  m_objectPictures.clear();
  for (int i = 0; i < m_pData->GetCount(); ++i) {
    if (m_pData->GetType(i) != QLT_DATA_PICTURES) continue;
    const QLTPictureList* pPictures = m_pData->GetPictures(i);
    if (!pPictures || !pPictures->ppEntries || pPictures->nCount <= 0) continue;
    // A section with a picture of something else (the whole schema, a group named after its
    // main table) is not one of pictures of objects: none of its pictures is an object's.
    bool bEachOfAnObject = true;
    for (int j = 0; j < pPictures->nCount && bEachOfAnObject; ++j)
      bEachOfAnObject = PictureSubject(pPictures->ppEntries[j]) != nullptr;
    if (!bEachOfAnObject) continue;
    const CString stem = PageStem(i);
    for (int j = 0; j < pPictures->nCount; ++j) {
      const QLTDiagramObject& subject = *PictureSubject(pPictures->ppEntries[j]);
      if (ObjectPicture(subject.pTypeID, subject.strName)) continue;
      m_objectPictures[subject.strName].push_back({subject.pTypeID, fmt::sprintf("%s%d", stem, j)});
    }
  }
}

const CString* CGenHTMLTarget::ObjectPicture(const ID_OBJECT* pType, std::string_view strName) const {
  if (!pType) return nullptr;
  const auto found = m_objectPictures.find(CString(strName));
  if (found == m_objectPictures.end()) return nullptr;
  for (const SObjectPicture& picture : found->second)
    if (picture.pType->IsEqual(*pType)) return &picture.strPage;
  return nullptr;
}

const CString* CGenHTMLTarget::RecordPicture(CQLTRecord* pRecord, const CQueryNode* pTable, int nKey) const {
  if (m_objectPictures.empty() || !pTable || pTable != m_pSectionRoot || nKey < 0) return nullptr;
  if (pRecord->GetValueType(nKey) != kTextValue || pRecord->IsNull(nKey)) return nullptr;
  const char* pName = TextData(pRecord, nKey);
  return pName ? ObjectPicture(pTable->m_info.m_pID, pName) : nullptr;
}

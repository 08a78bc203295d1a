// Marking a section's columns on the host's property tree, and checking the pictures it drew.
#include <fmt/printf.h>

#include "quillet/host/model_host.h"
#include "quillet/resources/string_table.h"
#include "quillet/ui/errors_dlg.h"

namespace {
constexpr unsigned IDS_PICTURE_NOT_GENERATED = 32892;
}

void CQLTModelHost::SelectProperties(const CQueryNode* pNode, CQLTModelObjectProperty* pMop) {
  if (!pNode || !pMop) return;
  pMop->Select();
  for (CQLTModelObjectProperty* c = pMop->GetFirstChild(); c; c = pMop->GetNextChild()) c->Deselect();
  for (const CQueryNode* n : pNode->m_arrChildren) {
    const ID_OBJECT* pId = n->GetInfo().m_pID;
    if (!pId) continue;
    for (CQLTModelObjectProperty* c = pMop->GetFirstChild(); c; c = pMop->GetNextChild()) {
      const ID_OBJECT* pHostId = c->GetID();
      if (!pHostId || !pId->IsEqual(*pHostId)) continue;
      if (n->IsLeaf())
        c->Select();
      else
        SelectProperties(n, c);
      break;
    }
  }
}

BOOL CQLTModelHost::CheckPictures(const QLTPictureList* pPictures, CQLTErrorsDlg& errors, int nSection) {
  BOOL bAny = FALSE;
  if (!pPictures || !pPictures->ppEntries) return FALSE;
  for (std::int32_t i = 0; i < pPictures->nCount; ++i) {
    const QLTPictureEntry* pEntry = pPictures->ppEntries[i];
    if (!pEntry) continue;
    if (pEntry->pPicture)
      bAny = TRUE;
    else
      errors.AddError(
          fmt::sprintf("%s - %s (%d)", pEntry->strName, LoadString(IDS_PICTURE_NOT_GENERATED), nSection));
  }
  return bAny;
}

// Marking a section's columns on the host's property tree, and checking the pictures it drew.
#include <fmt/printf.h>

#include <vector>

#include "quillet/generate/gathering.h"
#include "quillet/resources/string_ids.h"
#include "quillet/resources/string_table.h"
#include "quillet/ui/errors_dlg.h"

// Walked with a stack of its own rather than by recursion: a template may nest as deep as its file
// says. The calls reach the host in the same order as a depth-first recursion would make them.
void SelectProperties(const CQueryNode* pNode, CQLTModelObjectProperty* pMop) {
  if (!pNode || !pMop) return;
  struct SFrame {
    const CQueryNode* pNode;
    CQLTModelObjectProperty* pMop;
    std::size_t nNext;
  };
  std::vector<SFrame> stack;
  auto enter = [&stack](const CQueryNode* pTemplateNode, CQLTModelObjectProperty* pHostNode) {
    pHostNode->Select();
    for (CQLTModelObjectProperty* c = pHostNode->GetFirstChild(); c; c = pHostNode->GetNextChild()) c->Deselect();
    stack.push_back({pTemplateNode, pHostNode, 0});
  };
  enter(pNode, pMop);
  while (!stack.empty()) {
    SFrame& frame = stack.back();
    if (frame.nNext >= frame.pNode->m_arrChildren.size()) {
      stack.pop_back();
      continue;
    }
    const CQueryNode* n = frame.pNode->m_arrChildren[frame.nNext++];
    const ID_OBJECT* pId = n->GetInfo().m_pID;
    if (!pId) continue;
    CQLTModelObjectProperty* pParent = frame.pMop;
    for (CQLTModelObjectProperty* c = pParent->GetFirstChild(); c; c = pParent->GetNextChild()) {
      const ID_OBJECT* pHostId = c->GetID();
      if (!pHostId || !pId->IsEqual(*pHostId)) continue;
      if (n->IsLeaf())
        c->Select();
      else
        enter(n, c);  // may move the stack: frame is not used after this
      break;
    }
  }
}

BOOL CheckPictures(const QLTPictureList* pPictures, CQLTErrorsDlg& errors, int nSection) {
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

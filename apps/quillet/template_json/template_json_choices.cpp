/*
 * Recognises document trees that are exactly what the editor builds, so the form can name them by
 * an output type and a table-of-contents flag instead of node by node. StandardDocumentTree builds
 * the preferred document tree, sets its output type and drops the table-of-contents child when
 * asked. DocumentChoices reads the type and the table-of-contents presence back from a given tree,
 * rebuilds the standard tree from them and compares the two with SameTree. A missing root, an
 * exception from GetOutputType or any difference gives nullopt.
 */
#include "apps/quillet/template_json/template_json_choices.h"

#include <exception>
#include <vector>

#include "apps/quillet/template_json/template_json_words.h"

namespace template_json {

namespace {

// Same ids, names, selections and shapes, and no formats (the document's trees have none).
// Walked with a stack of node pairs: a tree read from a file may be deep.
bool SameTree(const CQueryNode& a, const CQueryNode& b) {
  std::vector<std::pair<const CQueryNode*, const CQueryNode*>> pending{{&a, &b}};
  while (!pending.empty()) {
    const auto [pA, pB] = pending.back();
    pending.pop_back();
    const CQueryInfo& x = pA->GetInfo();
    const CQueryInfo& y = pB->GetInfo();
    // A node whose id value is zero never matches, even against another zero.
    if (!IdValue(x.m_pID) || IdValue(x.m_pID) != IdValue(y.m_pID)) return false;
    if (x.m_strName != y.m_strName || (x.m_bSelected != 0) != (y.m_bSelected != 0)) return false;
    if (x.m_pFormat || y.m_pFormat) return false;
    if (pA->GetChildCount() != pB->GetChildCount()) return false;
    // Children are pushed pairwise by index, so the order of the walk does not change the result.
    for (int i = 0; i < pA->GetChildCount(); ++i) pending.emplace_back(pA->GetChild(i), pB->GetChild(i));
  }
  return true;
}

}  // namespace

std::unique_ptr<CQueryTree> StandardDocumentTree(int nOutputType, bool bTableOfContents) {
  std::unique_ptr<CQueryTree> pTree(BuildDocumentTree());
  SetOutputType(pTree.get(), nOutputType);
  if (!bTableOfContents) {
    CQueryNode* pRoot = pTree->GetRoot();
    // Only the first child with the table-of-contents id is removed, and the loop stops there.
    for (CQueryNode* pChild : pRoot->m_arrChildren)
      if (IdValue(pChild->GetInfo().m_pID) == QLT_ID_TOC) {
        pTree->RemoveNode(pChild);
        break;
      }
  }
  return pTree;
}

std::optional<std::pair<int, bool>> DocumentChoices(const CQueryTree* pTree) {
  if (!pTree || !pTree->GetRoot()) return std::nullopt;
  int nType = 0;
  try {
    nType = GetOutputType(pTree);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  bool bToc = false;
  // Any table-of-contents child sets the flag; a tree with two of them then differs from the
  // standard one in its child count.
  for (const CQueryNode* pChild : pTree->GetRoot()->m_arrChildren)
    if (IdValue(pChild->GetInfo().m_pID) == QLT_ID_TOC) bToc = true;
  const std::unique_ptr<CQueryTree> pStandard = StandardDocumentTree(nType, bToc);
  if (!SameTree(*pTree->GetRoot(), *pStandard->GetRoot())) return std::nullopt;
  return std::make_pair(nType, bToc);
}

}  // namespace template_json

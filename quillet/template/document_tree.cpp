// Building query trees: a section's from the host's property tree, the document item's from the
// preferences, and the document's choice tree for the editor; reading and writing the output type
// kept in a document tree.
#include <memory>

#include "quillet/resources/string_table.h"
#include "quillet/template/preferences.h"
#include "quillet/template/output_type.h"
#include "quillet/template/template.h"

namespace {

// An unknown output type stands for HTML.
const SOutputType& OutputTypeEntry(int nType) {
  const SOutputType* pRow = FindOutputType(nType);
  return pRow ? *pRow : *FindOutputType(QLT_OUTPUT_HTML);
}

CQueryNode* FindExportAs(const CQueryTree* pTree) {
  const CQueryNode* pRoot = pTree ? pTree->GetRoot() : nullptr;
  if (pRoot)
    for (CQueryNode* pChild : pRoot->m_arrChildren)
      if (IsFixedID(pChild->m_info.m_pID, QLT_ID_EXPORT_AS)) return pChild;
  throw CInvalidArgException("the document tree has no output type");
}

enum class EKind { Leaf, Nested, Group };

}  // namespace

CQueryTree* BuildQueryTree(CQLTModelObjectProperty* pMop) {
  if (!pMop) return nullptr;
  std::unique_ptr<CQueryTree> pTree;
  // The root is made when the first child contributes.
  auto root = [&](BOOL bSelected) -> CQueryNode* {
    if (!pTree) {
      pTree = std::make_unique<CQueryTree>();
      const CString strName = pMop->GetName();
      pTree->SetRoot(CQueryInfo(strName, pMop->GetID(), new CQLTTabFormat(strName), bSelected));
    }
    return pTree->GetRoot();
  };

  for (CQLTModelObjectProperty* pChild = pMop->GetFirstChild(); pChild; pChild = pMop->GetNextChild()) {
    if (!pChild->IsSelected()) continue;
    const EKind kind = pChild->IsGroup() ? EKind::Group : !pChild->IsProperty() ? EKind::Nested : EKind::Leaf;
    if (kind == EKind::Leaf) {
      CQueryNode* pRoot = root(TRUE);
      const CString strName = pChild->GetName();
      pTree->AddChild(CQueryInfo(strName, pChild->GetID(), new CQLTColFormat(strName), TRUE), pRoot);
      pRoot->m_info.m_bSelected = 1;
      continue;
    }
    std::unique_ptr<CQueryTree> pSub(BuildQueryTree(pChild));
    if (!pSub) continue;
    CQueryNode* pSubRoot = pSub->GetRoot();
    // A nested node or a group counts as selected only through a selected child. A group is
    // selected then too, as ticking a property below it in the editor marks it: the generators
    // write only selected nodes, so an unselected group would drop the columns the host marked.
    if (!HasSelectedChild(pSubRoot)) pSubRoot->m_info.m_bSelected = 0;
    const bool bSubSelected = pSubRoot->m_info.m_bSelected != 0;
    CQueryNode* pRoot = root(kind == EKind::Nested);
    if (bSubSelected) pRoot->m_info.m_bSelected = 1;
    pTree->Graft(pSub.release(), pRoot);
  }
  return pTree.release();
}

CQueryTree* BuildDocumentTree() {
  auto pTree = std::make_unique<CQueryTree>();
  CQueryNode* pRoot =
      pTree->SetRoot(CQueryInfo(LoadString(32826), &QLTFixedID(QLT_ID_DOC_ROOT), nullptr, TRUE));
  pTree->AddChild(CQueryInfo(LoadString(32827), &QLTFixedID(QLT_ID_TOC), nullptr, TRUE), pRoot);
  CQueryNode* pExport =
      pTree->AddChild(CQueryInfo(LoadString(32828), &QLTFixedID(QLT_ID_EXPORT_AS), nullptr, TRUE), pRoot);
  const SOutputType& type = OutputTypeEntry(CQLTPreferences::Instance().m_nOutputType);
  pTree->AddChild(CQueryInfo(LoadString(type.nLabel), &QLTFixedID(type.nTreeID), nullptr, TRUE), pExport);
  return pTree.release();
}

CQLTModelObjectProperty* BuildDocumentChoices() {
  auto pTree = std::make_unique<CChoiceTree>();
  CChoiceNode* pRoot =
      pTree->SetRoot(CMOPInfo(LoadString(32826), &QLTFixedID(QLT_ID_DOC_ROOT), FALSE, FALSE));
  pTree->AddChild(CMOPInfo(LoadString(32827), &QLTFixedID(QLT_ID_TOC), TRUE, FALSE), pRoot);
  CChoiceNode* pExport =
      pTree->AddChild(CMOPInfo(LoadString(32828), &QLTFixedID(QLT_ID_EXPORT_AS), TRUE, TRUE), pRoot);
  const int nPreferred = OutputTypeEntry(CQLTPreferences::Instance().m_nOutputType).nType;
  for (const SOutputType& type : OutputTypes())
    pTree->AddChild(
        CMOPInfo(LoadString(type.nLabel), &QLTFixedID(type.nTreeID), type.nType == nPreferred, TRUE),
        pExport);
  auto* pAdapter = new CQLTDocModelObjectProperty(pRoot, pTree.get());
  pTree.release();
  return pAdapter;
}

int GetOutputType(const CQueryTree* pTree) {
  const CQueryNode* pExport = FindExportAs(pTree);
  if (pExport->IsLeaf()) return QLT_OUTPUT_HTML;
  const ID_OBJECT* pID = pExport->GetChild(0)->m_info.m_pID;
  for (const SOutputType& type : OutputTypes())
    if (IsFixedID(pID, type.nTreeID)) return type.nType;
  return QLT_OUTPUT_HTML;
}

void SetOutputType(CQueryTree* pTree, int nType) {
  CQueryNode* pExport = FindExportAs(pTree);
  const SOutputType& type = OutputTypeEntry(nType);
  if (pExport->IsLeaf()) {
    pTree->AddChild(CQueryInfo(LoadString(type.nLabel), &QLTFixedID(type.nTreeID), nullptr, TRUE), pExport);
    return;
  }
  CQueryInfo& info = pExport->GetChild(0)->m_info;
  info.m_strName = LoadString(type.nLabel);
  if (auto* pLong = dynamic_cast<ID_OBJECTLong*>(info.m_pID)) {
    pLong->Assign(QLTFixedID(type.nTreeID));
  } else {
    // Only our own identifiers can take a fixed value; anything else is replaced.
    ID_OBJECT* pNew = QLTFixedID(type.nTreeID).Clone();
    if (info.m_pID) info.m_pID->Release();
    info.m_pID = pNew;
  }
}

// One item of the template: its identifier, format record and query tree, and the operations the
// editor performs on the tree through paths of identifiers.
#include <vector>

#include "quillet/template/template.h"

namespace {

// Where following a path from the root got to.
struct SWalk {
  CQueryNode* pNode = nullptr;  // the deepest node reached (the root when nothing below matched)
  int nIndexInParent = -1;      // pNode's position among its parent's children; -1 for the root
  bool bComplete = false;       // every position of the path matched
};

BOOL SameID(const ID_OBJECT* pNodeID, const ID_OBJECT* pPathID) {
  return pNodeID && pPathID && pNodeID->IsEqual(*pPathID);
}

// The root's identifier (the last position) is not compared; positions count - 2 down to 0 are
// looked up among the current node's children, first match wins.
SWalk Walk(CQueryTree* pTree, const QLTPath& path) {
  SWalk walk;
  walk.pNode = pTree ? pTree->GetRoot() : nullptr;
  if (!walk.pNode) return walk;
  for (int i = static_cast<int>(path.size()) - 2; i >= 0; --i) {
    const auto& kids = walk.pNode->m_arrChildren;
    int nFound = -1;
    for (int k = 0; k < static_cast<int>(kids.size()); ++k)
      if (SameID(kids[static_cast<size_t>(k)]->m_info.m_pID, path[static_cast<size_t>(i)])) {
        nFound = k;
        break;
      }
    if (nFound < 0) return walk;
    walk.pNode = kids[static_cast<size_t>(nFound)];
    walk.nIndexInParent = nFound;
  }
  walk.bComplete = true;
  return walk;
}

void MarkChanged() { CQLTTemplate::Instance().m_bSaved = 0; }

}  // namespace

bool HasSelectedChild(const CQueryNode* pNode) {
  for (const CQueryNode* pChild : pNode->m_arrChildren)
    if (pChild->m_info.m_bSelected) return true;
  return false;
}

CQLTTemplateItem::CQLTTemplateItem(const ID_OBJECT* pID, CQueryTree* pTree, CQLTFormat* pFormat)
    : m_pID(nullptr), m_pTree(pTree), m_pFormat(pFormat) {
  try {
    m_pID = pID ? pID->Clone() : nullptr;
  } catch (...) {
    delete pTree;
    delete pFormat;
    throw;
  }
}

CQLTTemplateItem::~CQLTTemplateItem() {
  delete m_pTree;
  delete m_pFormat;
  if (m_pID) m_pID->Release();
}

void CQLTTemplateItem::SetTree(CQueryTree* pTree) {
  if (pTree == m_pTree) return;
  delete m_pTree;
  m_pTree = pTree;
}

void CQLTTemplateItem::ApplyPreferences(int nGroup) {
  if (m_pFormat) m_pFormat->ApplyPreferences(nGroup);
  if (!m_pTree || !m_pTree->GetRoot()) return;
  // Pre-order: a node before its children, children in order.
  std::vector<CQueryNode*> stack{m_pTree->GetRoot()};
  while (!stack.empty()) {
    CQueryNode* pNode = stack.back();
    stack.pop_back();
    if (CQLTFormat* pFormat = pNode->m_info.m_pFormat) pFormat->ApplyPreferences(nGroup);
    for (auto it = pNode->m_arrChildren.rbegin(); it != pNode->m_arrChildren.rend(); ++it)
      stack.push_back(*it);
  }
}

void CQLTTemplateItem::AddPath(const QLTPath& path, const std::vector<SPathEntry>& entries) {
  if (path.empty() || entries.size() != path.size())
    throw CInvalidArgException("a path needs one entry per identifier");
  const size_t nLast = path.size() - 1;
  if (!m_pTree) {
    auto pTree = std::make_unique<CQueryTree>();
    const SPathEntry& root = entries[nLast];
    pTree->SetRoot(CQueryInfo(root.strName, path[nLast], new CQLTTabFormat(root.strName), root.bSelected));
    m_pTree = pTree.release();
  }
  CQueryNode* pNode = m_pTree->GetRoot();
  for (int i = static_cast<int>(nLast) - 1; i >= 0; --i) {
    const ID_OBJECT* pID = path[static_cast<size_t>(i)];
    CQueryNode* pNext = nullptr;
    for (CQueryNode* pChild : pNode->m_arrChildren)
      if (SameID(pChild->m_info.m_pID, pID)) {
        pNext = pChild;
        break;
      }
    if (!pNext) {
      const SPathEntry& entry = entries[static_cast<size_t>(i)];
      CQLTFormat* pFormat = i == 0 ? static_cast<CQLTFormat*>(new CQLTColFormat(entry.strName))
                                   : static_cast<CQLTFormat*>(new CQLTTabFormat(entry.strName));
      pNext = m_pTree->AddChild(CQueryInfo(entry.strName, pID, pFormat, entry.bSelected), pNode);
      if (entry.bSelected) pNode->m_info.m_bSelected = 1;
    }
    pNode = pNext;
  }
  MarkChanged();
}

void CQLTTemplateItem::RemovePath(QLTPath& path) {
  if (!m_pTree || path.empty()) return;
  if (path.size() == 1) {
    SetTree(nullptr);
    path.clear();
    return;
  }
  SWalk walk = Walk(m_pTree, path);
  if (!walk.bComplete) return;

  CQueryNode* pParent = walk.pNode->m_pParent;
  m_pTree->RemoveNode(walk.pNode);
  path.erase(path.begin());
  // Ancestors that no longer lead to anything selected go too.
  while (pParent && !HasSelectedChild(pParent)) {
    if (CQueryNode* pUp = pParent->m_pParent) {
      m_pTree->RemoveNode(pParent);
      if (!path.empty()) path.erase(path.begin());
      pParent = pUp;
    } else {
      SetTree(nullptr);
      path.clear();
      break;
    }
  }
}

CQLTFormat* CQLTTemplateItem::FindFormat(const QLTPath& path) {
  CQueryNode* pNode = Walk(m_pTree, path).pNode;
  if (!pNode) return nullptr;
  CQueryInfo& info = pNode->m_info;
  if (!info.m_pFormat && pNode->IsLeaf()) info.m_pFormat = new CQLTColFormat(info.m_strName);
  return info.m_pFormat;
}

BOOL CQLTTemplateItem::IsLeafPath(const QLTPath& path) {
  CQueryNode* pNode = Walk(m_pTree, path).pNode;
  return pNode && pNode->IsLeaf();
}

void CQLTTemplateItem::MoveNode(const QLTPath& path, const QLTPath* pTarget) {
  SWalk walk = Walk(m_pTree, path);
  // The last node the path matched is moved, as far as the path matched; the root has no
  // siblings to move among.
  if (!walk.pNode || !walk.pNode->m_pParent) return;
  CQueryNode* pParent = walk.pNode->m_pParent;
  int nTo = -1;
  if (pTarget) {
    nTo = pParent->GetChildCount();
    if (!pTarget->empty())
      for (int k = 0; k < pParent->GetChildCount(); ++k)
        if (SameID(pParent->GetChild(k)->m_info.m_pID, pTarget->front())) {
          nTo = k;
          break;
        }
  }
  CQueryTree::MoveChild(pParent, walk.nIndexInParent, nTo);
  MarkChanged();
}

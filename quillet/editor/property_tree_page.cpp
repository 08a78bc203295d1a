/*
 * Shows one template item's host property tree and turns tick clicks into changes to that item's
 * query tree. Load gets the tree (the document's choices, or the host's properties for the item's
 * object) and marks it from the item's existing query tree. It then inserts the root and expands
 * it; children are inserted only when a node is first expanded. Each tick adds or removes the
 * node's node-first path through the template and keeps the host node's selection in step. The
 * change callback then lets the editor rebuild the item's lines.
 */
#include "quillet/editor/property_tree_page.h"

#include "quillet/generate/gathering.h"
#include "quillet/host/model_host.h"

void CQLTTreePage::Load(int nItem) {
  m_nodes.clear();
  if (m_pView) m_pView->ClearTree();
  m_pHostTree.reset();
  // m_nItem stays -1 until a host tree is obtained, so a failed load leaves an empty page that
  // ignores ticks.
  m_nItem = -1;
  if (nItem < 0 || nItem >= m_tmpl.GetCount()) return;
  CQLTTemplateItem* pItem = m_tmpl.GetItem(nItem);
  if (IsFixedID(pItem->GetID(), QLT_ID_DOCUMENT)) {
    m_pHostTree.reset(BuildDocumentChoices());
  } else if (CQLTModelObjectInterface* pHost = CQLTModelHost::Instance().GetInterface()) {
    m_pHostTree.reset(pHost->GetObjectProperties(pItem->GetID()));
  }
  if (!m_pHostTree) return;
  m_nItem = nItem;
  const CQueryTree* pTree = pItem->GetTree();
  // An item without a root in its query tree adopts the host's ticks; otherwise its query tree
  // marks the host tree first.
  m_bAdoptHostTicks = !pTree || !pTree->GetRoot();
  if (!m_bAdoptHostTicks) SelectProperties(pTree->GetRoot(), m_pHostTree.get());
  Insert(m_pHostTree.get(), -1);
  Expand(0);
}

int CQLTTreePage::Insert(CQLTModelObjectProperty* pMop, int nParent) {
  // Node numbers are insertion order, so this node's number is the count before the push.
  const int nNode = GetNodeCount();
  const bool bLeaf = pMop->IsProperty() != FALSE;
  const bool bTicked = bLeaf && pMop->IsSelected();
  m_nodes.push_back(
      {pMop, nParent, bLeaf ? ETick::Unticked : ETick::None, false, pMop->IsExclusive() != FALSE, {}});
  if (nParent >= 0) m_nodes[static_cast<size_t>(nParent)].children.push_back(nNode);
  if (m_pView) m_pView->InsertNode(nNode, nParent, pMop->GetName(), !bLeaf, m_nodes.back().tick);
  if (bTicked) {
    if (m_bAdoptHostTicks) {
      // Adopting writes the path into the template and reports a change for every ticked leaf
      // inserted.
      SetTicked(nNode, true);  // the host's choice becomes the template's, as a user's tick would
      if (m_fnChanged) m_fnChanged(m_nItem);
    } else {
      // With a query tree present, the path is already in the template, so only the box is shown
      // ticked.
      m_nodes[static_cast<size_t>(nNode)].tick = ETick::Ticked;
      if (m_pView) m_pView->SetTick(nNode, ETick::Ticked);
    }
  }
  return nNode;
}

void CQLTTreePage::Expand(int nNode) {
  if (nNode < 0 || nNode >= GetNodeCount()) return;
  // A node's children are inserted at most once.
  if (m_nodes[static_cast<size_t>(nNode)].bExpanded) return;
  m_nodes[static_cast<size_t>(nNode)].bExpanded = true;
  // The children are gathered first: inserting one may ask the host about it, and the host walks
  // a node's children with one cursor.
  CQLTModelObjectProperty* pMop = m_nodes[static_cast<size_t>(nNode)].pMop;
  std::vector<CQLTModelObjectProperty*> children;
  for (CQLTModelObjectProperty* c = pMop->GetFirstChild(); c; c = pMop->GetNextChild()) children.push_back(c);
  for (CQLTModelObjectProperty* c : children) Insert(c, nNode);
}

QLTPath CQLTTreePage::PathOf(int nNode) const {
  QLTPath path;
  // Walks up through nParent until it reaches -1 after the root, giving the same node-first order
  // as a layout entry's path.
  for (int n = nNode; n >= 0; n = m_nodes[static_cast<size_t>(n)].nParent)
    path.push_back(m_nodes[static_cast<size_t>(n)].pMop->GetID());
  return path;
}

void CQLTTreePage::SetTicked(int nNode, bool bTicked) {
  SNode& node = m_nodes[static_cast<size_t>(nNode)];
  QLTPath path = PathOf(nNode);
  if (bTicked) {
    std::vector<SPathEntry> entries;
    // Each step adds the node's name and whether it is a leaf rather than a group, node first.
    for (int n = nNode; n >= 0; n = m_nodes[static_cast<size_t>(n)].nParent) {
      CQLTModelObjectProperty* pMop = m_nodes[static_cast<size_t>(n)].pMop;
      entries.push_back({pMop->GetName(), pMop->IsGroup() ? FALSE : TRUE});
    }
    m_tmpl.GetItem(m_nItem)->AddPath(path, entries);
    node.pMop->Select();
  } else {
    m_tmpl.RemoveItemPath(path, m_nItem);
    node.pMop->Deselect();
  }
  node.tick = bTicked ? ETick::Ticked : ETick::Unticked;
  if (m_pView) m_pView->SetTick(nNode, node.tick);
}

bool CQLTTreePage::ToggleTick(int nNode) {
  if (m_nItem < 0 || nNode < 0 || nNode >= GetNodeCount()) return false;
  // A copy of the node as it was before the tick changes.
  const SNode node = m_nodes[static_cast<size_t>(nNode)];
  if (node.tick == ETick::None) return false;  // the root and inner nodes have no tick box
  if (node.tick == ETick::Ticked) {
    // Example: with choices A and B of one set and A ticked, clicking A does nothing; clicking B
    // ticks B and unticks A.
    if (node.bExclusive) return false;  // one of a set of choices: another is ticked instead
    SetTicked(nNode, false);
  } else {
    SetTicked(nNode, true);
    if (node.bExclusive && node.nParent >= 0)
      for (int nSibling : m_nodes[static_cast<size_t>(node.nParent)].children) {
        const SNode& sibling = m_nodes[static_cast<size_t>(nSibling)];
        if (nSibling != nNode && sibling.bExclusive && sibling.tick == ETick::Ticked)
          SetTicked(nSibling, false);
      }
  }
  // Reported once per click, even when a sibling was unticked as well.
  if (m_fnChanged) m_fnChanged(m_nItem);
  return true;
}

CString CQLTTreePage::GetNodeName(int nNode) const {
  return m_nodes.at(static_cast<size_t>(nNode)).pMop->GetName();
}

int CQLTTreePage::FindNode(int nParent, const CString& strName) const {
  // A linear search over the inserted nodes only; with nParent -1 it finds the root.
  for (int i = 0; i < GetNodeCount(); ++i)
    if (m_nodes[static_cast<size_t>(i)].nParent == nParent && GetNodeName(i) == strName) return i;
  return -1;
}

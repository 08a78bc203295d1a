/*
 * Turns a template into the flat list of lines the editor's layout list shows, and carries out the
 * edits made on those lines. BuildLayoutEntries makes one item's lines: a head line for the item,
 * then its selected query-tree nodes in depth-first order. CQLTSelectionList keeps every item's
 * lines in m_entries, in item order, with each item's lines next to each other. Deletes and drops
 * change the template first, then rebuild the affected lines. The moved or kept entry is then
 * found again by its identifier or item index, never by an old line number.
 */
#include "quillet/editor/layout_list.h"

#include "quillet/host/model_host.h"

namespace {

// False when there is no host or the path is empty. Otherwise the host decides from the whole
// node-first path.
bool IsPicture(const QLTPath& path) {
  CQLTModelObjectInterface* pHost = CQLTModelHost::Instance().GetInterface();
  if (!pHost || path.empty()) return false;
  QLTPath copy = path;  // the interface takes the path by non-const reference
  return pHost->IsPictureObject(copy) != FALSE;
}

bool SameID(const ID_OBJECT* a, const ID_OBJECT* b) { return a && b && a->IsEqual(*b); }

// Two nodes of one item are siblings when their paths name the same parent (positions 1 and up).
bool SameParent(const QLTPath& a, const QLTPath& b) {
  // Paths run from the node up to its item's root, so position 0 is the node itself. A root (size
  // 1) has no parent, and paths of different lengths cannot share one.
  if (a.size() != b.size() || a.size() < 2) return false;
  // A null identifier on either side counts as different.
  for (size_t i = 1; i < a.size(); ++i)
    if (!SameID(a[i], b[i])) return false;
  return true;
}

}  // namespace

// Here the document is recognised by its position, item 0. With an empty path the item's own
// identifier is checked for a picture as a one-element path.
int ClassifyEntry(const CQLTTemplate& tmpl, int nItem, const QLTPath& path) {
  CQLTTemplateItem* pItem = tmpl.GetItem(nItem);
  if (!pItem) return 0;
  if (IsPicture(path.empty() ? QLTPath{pItem->GetID()} : path)) return QLT_ENTRY_PICTURE;
  const bool bDocument = nItem == 0;
  // Example: nItem 2 with an empty path gives a section, and with a leaf path it gives a column.
  if (path.empty()) return bDocument ? QLT_ENTRY_DOCUMENT : QLT_ENTRY_SECTION;
  const bool bLeaf = pItem->IsLeafPath(path);
  if (bDocument) return bLeaf ? QLT_ENTRY_DOC_CHOICE : QLT_ENTRY_DOC_GROUP;
  return bLeaf ? QLT_ENTRY_COLUMN : QLT_ENTRY_TABLE;
}

// Levels start at 1 for the head and 2 for the tree root. The root's children are at level 3, and
// the children of an inner child are at level 5 (frame level 4 plus one).
std::vector<SLayoutEntry> BuildLayoutEntries(const CQLTTemplate& tmpl, int nItem) {
  std::vector<SLayoutEntry> entries;
  CQLTTemplateItem* pItem = tmpl.GetItem(nItem);
  if (!pItem) return entries;
  const bool bDocument = IsFixedID(pItem->GetID(), QLT_ID_DOCUMENT);
  SLayoutEntry head;
  head.nKind = bDocument ? QLT_ENTRY_DOCUMENT : QLT_ENTRY_SECTION;
  head.strText = pItem->GetFormat() ? pItem->GetFormat()->GetDescription() : CString();
  head.nLevel = 1;
  head.nItem = nItem;
  head.pData = pItem->GetID();
  entries.push_back(head);

  const CQueryTree* pTree = pItem->GetTree();
  const CQueryNode* pRoot = pTree ? pTree->GetRoot() : nullptr;
  // A missing or unselected root leaves only the head line.
  if (!pRoot || !pRoot->m_info.m_bSelected) return entries;

  // Section nodes show their format's description; document nodes and nodes of pictures their name.
  auto text = [bDocument](const CQueryNode* pNode, bool bPicture) {
    const CQueryInfo& info = pNode->m_info;
    if (bDocument || bPicture || !info.m_pFormat) return info.m_strName;
    return info.m_pFormat->GetDescription();
  };
  SLayoutEntry root;
  root.nKind = bDocument ? QLT_ENTRY_DOC_GROUP : QLT_ENTRY_TABLE;
  root.nLevel = 2;
  root.nItem = nItem;
  root.path = {pRoot->m_info.m_pID};
  // Only the root asks the host unconditionally; if it is not a picture, no node below it is one.
  root.bPicture = IsPicture(root.path);
  root.strText = text(pRoot, root.bPicture);
  root.pData = pRoot->m_info.m_pID;
  entries.push_back(root);

  // Depth first with a stack of our own: a template's tree may be as deep as its file says. A
  // node's children are one level below the level its parent was entered with, and an inner node
  // is entered two levels below its parent's.
  struct SFrame {
    const CQueryNode* pNode;
    int nLevel;
    QLTPath path;
    bool bPicture;
    size_t nNext;
  };
  std::vector<SFrame> stack{{pRoot, root.nLevel, root.path, root.bPicture, 0}};
  while (!stack.empty()) {
    SFrame& frame = stack.back();
    // When every child of the frame has been visited, the frame is done.
    if (frame.nNext >= frame.pNode->m_arrChildren.size()) {
      stack.pop_back();
      continue;
    }
    // nNext moves on before any push, so when the frame is met again it resumes at the next child.
    const CQueryNode* pChild = frame.pNode->m_arrChildren[frame.nNext++];
    // An unselected child is skipped together with its whole subtree.
    if (!pChild->m_info.m_bSelected) continue;
    SLayoutEntry entry;
    const bool bLeaf = pChild->IsLeaf();
    entry.nKind = bDocument ? (bLeaf ? QLT_ENTRY_DOC_CHOICE : QLT_ENTRY_DOC_GROUP)
                            : (bLeaf ? QLT_ENTRY_COLUMN : QLT_ENTRY_TABLE);
    entry.nLevel = frame.nLevel + 1;
    entry.nItem = nItem;
    entry.path.reserve(frame.path.size() + 1);
    entry.path.push_back(pChild->m_info.m_pID);
    // The child's path is the child in front of its parent's path: parent {B, R} and child C give
    // {C, B, R}.
    entry.path.insert(entry.path.end(), frame.path.begin(), frame.path.end());
    // Only below a picture object does the host decide again for each node.
    entry.bPicture = frame.bPicture && IsPicture(entry.path);
    entry.strText = text(pChild, entry.bPicture);
    entry.pData = pChild->m_info.m_pID;
    entries.push_back(entry);
    if (!bLeaf) {
      // next is built from frame before push_back, since push_back may reallocate the stack and
      // leave frame dangling.
      SFrame next{pChild, frame.nLevel + 2, entry.path, entry.bPicture, 0};
      stack.push_back(std::move(next));  // frame is not used after this
    }
  }
  return entries;
}

int CQLTSelectionList::AddLayoutEntries(int nItem, int nPosition) {
  std::vector<SLayoutEntry> entries = BuildLayoutEntries(m_tmpl, nItem);
  // A negative or too-large position appends the lines.
  if (nPosition < 0 || nPosition > GetCount()) nPosition = GetCount();
  m_entries.insert(m_entries.begin() + nPosition, entries.begin(), entries.end());
  return nPosition;
}

void CQLTSelectionList::Rebuild() {
  m_entries.clear();
  // Appending item by item keeps the lines in item order, which FindItemLine and ItemEnd rely on.
  for (int i = 0; i < m_tmpl.GetCount(); ++i) AddLayoutEntries(i);
}

void CQLTSelectionList::RebuildItem(int nItem) {
  const int nFirst = FindItemLine(nItem);
  // An item with no lines yet cannot be replaced in place, so everything is rebuilt.
  if (nFirst < 0) {
    Rebuild();
    return;
  }
  // Removes exactly this item's contiguous run, then inserts the fresh lines at the same place.
  m_entries.erase(m_entries.begin() + nFirst, m_entries.begin() + ItemEnd(nFirst));
  AddLayoutEntries(nItem, nFirst);
}

int CQLTSelectionList::FindItemLine(int nItem) const {
  for (int i = 0; i < GetCount(); ++i)
    if (m_entries[static_cast<size_t>(i)].nItem == nItem) return i;
  return -1;
}

int CQLTSelectionList::FindLine(int nItem, const ID_OBJECT* pID) const {
  for (int i = 0; i < GetCount(); ++i) {
    const SLayoutEntry& e = m_entries[static_cast<size_t>(i)];
    if (e.nItem != nItem) continue;
    // With nullptr, only the head line matches, because it is the only line with an empty path.
    if (pID ? e.pData == pID : e.path.empty()) return i;
  }
  return -1;
}

// nLine must be a valid line; the scan stops at the first line of another item.
int CQLTSelectionList::ItemEnd(int nLine) const {
  const int nItem = m_entries[static_cast<size_t>(nLine)].nItem;
  int nEnd = nLine;
  while (nEnd < GetCount() && m_entries[static_cast<size_t>(nEnd)].nItem == nItem) ++nEnd;
  return nEnd;
}

bool CQLTSelectionList::DeleteEntry(int nLine) {
  if (nLine < 0 || nLine >= GetCount()) return false;
  // A copy, because both rebuilds below clear or replace the entries the reference would point
  // into.
  const SLayoutEntry entry = m_entries[static_cast<size_t>(nLine)];
  switch (entry.nKind) {
    case QLT_ENTRY_SECTION:
      m_tmpl.RemoveItem(entry.nItem);
      // Removing an item shifts the indices of every later item, so all lines are rebuilt.
      Rebuild();
      return true;
    case QLT_ENTRY_TABLE:
    case QLT_ENTRY_COLUMN: {
      // Nodes of picture objects are refused and the template stays as it was.
      if (ClassifyEntry(m_tmpl, entry.nItem, entry.path) == QLT_ENTRY_PICTURE) return false;
      QLTPath path = entry.path;  // consumed as nodes go
      m_tmpl.RemoveItemPath(path, entry.nItem);
      RebuildItem(entry.nItem);
      return true;
    }
    default:  // the document and its choices stay
      return false;
  }
}

bool CQLTSelectionList::CanDrag(int nFrom) const {
  if (nFrom < 0 || nFrom >= GetCount()) return false;
  const int nKind = m_entries[static_cast<size_t>(nFrom)].nKind;
  return nKind == QLT_ENTRY_SECTION || nKind == QLT_ENTRY_TABLE || nKind == QLT_ENTRY_COLUMN;
}

CQLTSelectionList::EDrop CQLTSelectionList::DropAction(int nFrom, int nBefore) const {
  // nBefore may equal the count, which means below the last line.
  if (!CanDrag(nFrom) || nBefore < 0 || nBefore > GetCount()) return EDrop::None;
  // Dropping just above or just below the line itself would leave everything where it is.
  if (nBefore == nFrom || nBefore == nFrom + 1) return EDrop::None;
  const SLayoutEntry& from = m_entries[static_cast<size_t>(nFrom)];
  const SLayoutEntry* pTarget = nBefore < GetCount() ? &m_entries[static_cast<size_t>(nBefore)] : nullptr;
  if (from.nKind == QLT_ENTRY_SECTION)
    return pTarget && pTarget->nKind == QLT_ENTRY_SECTION ? EDrop::MoveSection : EDrop::None;
  // A section's root has no siblings to move among.
  if (from.path.size() < 2) return EDrop::None;
  // Below the last line can only follow the last item's nodes.
  if (!pTarget)  // below the last line: after the last section
    return from.nItem == m_tmpl.GetCount() - 1 ? EDrop::NodeToEnd : EDrop::None;
  if (pTarget->nKind == QLT_ENTRY_SECTION)
    return pTarget->nItem == from.nItem || pTarget->nItem == from.nItem + 1 ? EDrop::NodeToEnd : EDrop::None;
  if ((pTarget->nKind == QLT_ENTRY_TABLE || pTarget->nKind == QLT_ENTRY_COLUMN) &&
      pTarget->nItem == from.nItem && SameParent(from.path, pTarget->path))
    return EDrop::NodeBefore;
  return EDrop::None;
}

bool CQLTSelectionList::CanDrop(int nFrom, int nBefore) const {
  return DropAction(nFrom, nBefore) != EDrop::None;
}

int CQLTSelectionList::Drop(int nFrom, int nBefore) {
  const EDrop action = DropAction(nFrom, nBefore);
  if (action == EDrop::None) return -1;
  // A copy, because the rebuild replaces the entry.
  const SLayoutEntry from = m_entries[static_cast<size_t>(nFrom)];
  if (action == EDrop::MoveSection) {
    const int nTo = m_entries[static_cast<size_t>(nBefore)].nItem;
    m_tmpl.MoveItem(from.nItem, nTo);
    Rebuild();
    // Looks for the item at nTo when the drag moved it up and at nTo − 1 when it moved down.
    // Example: dropping item 1 before item 3's line looks for item 2.
    return FindItemLine(nTo < from.nItem ? nTo : nTo - 1);
  }
  CQLTTemplateItem* pItem = m_tmpl.GetItem(from.nItem);
  if (action == EDrop::NodeToEnd) {
    pItem->MoveNode(from.path, nullptr);
  } else {
    // The target's path is taken before the move, while the identifiers still name the tree's
    // nodes.
    const QLTPath target = m_entries[static_cast<size_t>(nBefore)].path;
    pItem->MoveNode(from.path, &target);
  }
  // The node itself moved, so its identifier still names it.
  RebuildItem(from.nItem);
  return FindLine(from.nItem, from.pData);
}

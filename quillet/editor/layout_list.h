// The editor's layout list: one entry per line of the template's outline (the document, its
// choices, every section and the tables and columns selected in it), the kinds of entries, and the
// rules for dragging entries about. Free of any toolkit: the list window only draws these entries.
#pragma once

#include <vector>

#include "quillet/template/template.h"

// Kinds of entries. 1 to 6 are the kinds the list draws; a picture is only ever classified.
enum {
  QLT_ENTRY_DOCUMENT = 1,
  QLT_ENTRY_DOC_GROUP = 2,   // document choice with sub-choices
  QLT_ENTRY_DOC_CHOICE = 3,  // document choice without sub-choices
  QLT_ENTRY_SECTION = 4,
  QLT_ENTRY_TABLE = 5,
  QLT_ENTRY_COLUMN = 6,
  QLT_ENTRY_PICTURE = 7
};

// How a line of a given kind is drawn: bold or normal font, its colour, and the line's left offset.
struct SLayoutStyle {
  bool bBold;
  COLORREF crText;
};
inline SLayoutStyle LayoutStyle(int nKind) {
  switch (nKind) {
    case QLT_ENTRY_DOCUMENT:
      return {true, 0x000000FF};
    case QLT_ENTRY_SECTION:
      return {true, 0x00FF0000};
    case QLT_ENTRY_DOC_GROUP:
    case QLT_ENTRY_TABLE:
      return {true, 0x00000000};
    default:
      return {false, 0x00000000};
  }
}
inline int LayoutLeftOffset(int nLevel) { return nLevel * 20 + 6; }
// The height of a line: the line height of its font plus 4.
inline int LayoutLineHeight(int nKind, int nBoldLineHeight, int nNormalLineHeight) {
  return (LayoutStyle(nKind).bBold ? nBoldLineHeight : nNormalLineHeight) + 4;
}

struct SLayoutEntry {
  int nKind = QLT_ENTRY_DOCUMENT;  // 1 to 6
  CString strText;
  int nLevel = 1;
  int nItem = 0;  // the template item the line belongs to
  // The node shown, from the node itself up to its item's root (empty for the item's own line).
  // The identifiers belong to the item's query tree and stay valid until that tree changes.
  QLTPath path;
  bool bPicture = false;  // the host says the node is (inside) a picture object
  // The identifier of the item or node shown (the item's or the tree's; not owned).
  ID_OBJECT* pData = nullptr;
};

// The kind of an entry of item nItem with path (empty: the item itself): 1 to 6 by its place in
// the template, or 7 when the host says the item or path is a picture object.
int ClassifyEntry(const CQLTTemplate& tmpl, int nItem, const QLTPath& path);

// The entries of one template item, in outline order.
std::vector<SLayoutEntry> BuildLayoutEntries(const CQLTTemplate& tmpl, int nItem);

// The outline of a whole template, with the edits the editor makes to it. Every change to the
// template goes through the template's own operations; the list only mirrors it.
class CQLTSelectionList {
 public:
  explicit CQLTSelectionList(CQLTTemplate& tmpl) : m_tmpl(tmpl) {}

  int GetCount() const { return static_cast<int>(m_entries.size()); }
  const SLayoutEntry& GetEntry(int i) const { return m_entries.at(static_cast<size_t>(i)); }
  const std::vector<SLayoutEntry>& Entries() const { return m_entries; }

  void Clear() { m_entries.clear(); }
  // Inserts the entries of item nItem at line nPosition (-1: at the end); returns the first line.
  int AddLayoutEntries(int nItem, int nPosition = -1);
  // Every item's entries again, from the template.
  void Rebuild();
  // Item nItem's entries again, in place.
  void RebuildItem(int nItem);
  // The first line of item nItem; -1 when it has none.
  int FindItemLine(int nItem) const;
  // The line showing the node whose identifier is pID in item nItem (nullptr: the item's line).
  int FindLine(int nItem, const ID_OBJECT* pID) const;

  // Delete on line nLine. Returns true when the template changed.
  bool DeleteEntry(int nLine);

  // Dragging: whether the entry on nFrom can be picked up, whether dropping it before line nBefore
  // (0 .. count; count is below the last line) would move anything, and the drop itself. Drop
  // returns the line of the moved entry afterwards, or -1 when nothing moved.
  bool CanDrag(int nFrom) const;
  bool CanDrop(int nFrom, int nBefore) const;
  int Drop(int nFrom, int nBefore);

 private:
  enum class EDrop { None, MoveSection, NodeToEnd, NodeBefore };
  EDrop DropAction(int nFrom, int nBefore) const;
  int ItemEnd(int nLine) const;  // the line after the last entry of nLine's item

  CQLTTemplate& m_tmpl;
  std::vector<SLayoutEntry> m_entries;
};

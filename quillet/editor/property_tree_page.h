// The property tree page of the properties sheet: the host's property tree of a section's object
// type (or the document's choices), with a tick box on every leaf. Ticking adds the property's
// path to the item's query tree, unticking removes it; an exclusive entry that is ticked stays
// ticked, and ticking one unticks its ticked sibling.
#pragma once

#include <functional>
#include <vector>

#include "quillet/host/host_ptr.h"
#include "quillet/template/template.h"

enum class ETick { None, Unticked, Ticked };

// What the page's window shows. Nodes are numbered by the page in the order it inserts them;
// nParent is -1 for the root.
class ITreePageView {
 public:
  virtual ~ITreePageView() = default;
  virtual void ClearTree() = 0;
  virtual void InsertNode(int nNode, int nParent, const CString& strText, bool bHasChildren, ETick tick) = 0;
  virtual void SetTick(int nNode, ETick tick) = 0;
};

class CQLTTreePage {
 public:
  static constexpr int kDialogId = 164;
  static constexpr int kTreeId = 1039;

  explicit CQLTTreePage(CQLTTemplate& tmpl) : m_tmpl(tmpl) {}
  virtual ~CQLTTreePage() = default;
  void SetView(ITreePageView* pView) { m_pView = pView; }
  // Called after every change to the item's query tree (the editor rebuilds the item's lines).
  void SetOnChange(std::function<void(int nItem)> fn) { m_fnChanged = std::move(fn); }

  // Shows the property tree of item nItem; the previous host tree goes back to the host. A
  // negative item (or one outside the template) empties the page.
  virtual void Load(int nItem);
  int GetItem() const { return m_nItem; }

  // The user opened a node: its children are inserted once.
  virtual void Expand(int nNode);
  // The user clicked the tick box of a node. Returns true when the query tree changed.
  virtual bool ToggleTick(int nNode);

  int GetNodeCount() const { return static_cast<int>(m_nodes.size()); }
  virtual CString GetNodeName(int nNode) const;
  ETick GetTick(int nNode) const { return m_nodes.at(static_cast<size_t>(nNode)).tick; }
  int GetParent(int nNode) const { return m_nodes.at(static_cast<size_t>(nNode)).nParent; }
  // The node whose host name is strName under nParent (-1: the root's name); -1 when not inserted.
  virtual int FindNode(int nParent, const CString& strName) const;

 private:
  struct SNode {
    CQLTModelObjectProperty* pMop;  // part of m_pHostTree
    int nParent;
    ETick tick;
    bool bExpanded;
    bool bExclusive;
    std::vector<int> children;
  };
  int Insert(CQLTModelObjectProperty* pMop, int nParent);
  void SetTicked(int nNode, bool bTicked);
  QLTPath PathOf(int nNode) const;

  CQLTTemplate& m_tmpl;
  ITreePageView* m_pView = nullptr;
  std::function<void(int)> m_fnChanged;
  MopPtr m_pHostTree;
  int m_nItem = -1;
  // A template item that had a query tree when loaded already holds every ticked leaf; one
  // without takes the host's own choices as if the user had ticked them.
  bool m_bAdoptHostTicks = false;
  std::vector<SNode> m_nodes;
};

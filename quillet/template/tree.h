// The generic ordered tree of the template: query trees (CQueryInfo) and property-choice trees
// (CMOPInfo). The tree owns every node; a node owns nothing.
#pragma once

#include <utility>
#include <vector>

#include "quillet/exceptions.h"

template <class T>
class CMTreeNode {
 public:
  explicit CMTreeNode(const T& info) : m_info(info) {}
  explicit CMTreeNode(T&& info) : m_info(std::move(info)) {}
  // Clears the child list; the tree deletes the children.
  virtual ~CMTreeNode() { m_arrChildren.clear(); }
  CMTreeNode(const CMTreeNode&) = delete;
  CMTreeNode& operator=(const CMTreeNode&) = delete;

  int GetChildCount() const { return static_cast<int>(m_arrChildren.size()); }
  CMTreeNode* GetChild(int i) const {
    if (i < 0 || i >= GetChildCount()) throw CInvalidArgException("child index out of range");
    return m_arrChildren[static_cast<size_t>(i)];
  }
  bool IsLeaf() const { return m_arrChildren.empty(); }
  CMTreeNode* GetParent() const { return m_pParent; }
  T& GetInfo() { return m_info; }
  const T& GetInfo() const { return m_info; }

  T m_info;
  std::vector<CMTreeNode*> m_arrChildren;
  CMTreeNode* m_pParent = nullptr;
};

template <class T>
class CMTree {
 public:
  using Node = CMTreeNode<T>;

  CMTree() = default;
  virtual ~CMTree() { DeleteSubtree(m_pRoot); }
  CMTree(const CMTree&) = delete;
  CMTree& operator=(const CMTree&) = delete;

  Node* GetRoot() const { return m_pRoot; }
  Node* GetLast() const { return m_pLast; }

  // A new root holding a copy of info (any earlier tree is deleted).
  Node* SetRoot(const T& info) { return SetRootNode(new Node(info)); }
  Node* SetRoot(T&& info) { return SetRootNode(new Node(std::move(info))); }

  // A new node holding a copy of info under parent (the last node added when parent is null).
  Node* AddChild(const T& info, Node* pParent) { return AddChildNode(info, pParent); }
  Node* AddChild(T&& info, Node* pParent) { return AddChildNode(std::move(info), pParent); }

  // Moves pOther's whole tree under pParent (the root when null) and deletes the pOther container.
  Node* Graft(CMTree* pOther, Node* pParent) {
    if (!pParent) pParent = m_pRoot;
    // Checked before anything is detached, so that a refused graft loses nothing.
    if (!pParent) throw CInvalidArgException("graft onto an empty tree");
    Node* pNode = pOther->m_pRoot;
    pOther->m_pRoot = pOther->m_pLast = nullptr;
    delete pOther;
    if (!pNode) return nullptr;
    pNode->m_pParent = pParent;
    pParent->m_arrChildren.push_back(pNode);
    m_pLast = pNode;
    return pNode;
  }

  // Unlinks pNode from its parent and deletes it with its subtree.
  void RemoveNode(Node* pNode) {
    if (!pNode) return;
    if (Node* pParent = pNode->m_pParent) {
      auto& kids = pParent->m_arrChildren;
      for (auto it = kids.begin(); it != kids.end(); ++it)
        if (*it == pNode) {
          kids.erase(it);
          break;
        }
    } else if (pNode == m_pRoot) {
      m_pRoot = nullptr;
    }
    if (m_pLast && IsInSubtree(m_pLast, pNode)) m_pLast = pNode->m_pParent;
    DeleteSubtree(pNode);
  }

  // Moves the child at nFrom so that it ends up just before the child that was at nTo; nTo -1
  // moves it to the end.
  static void MoveChild(Node* pParent, int nFrom, int nTo) {
    auto& kids = pParent->m_arrChildren;
    const int nCount = static_cast<int>(kids.size());
    if (nFrom < 0 || nFrom >= nCount) throw CInvalidArgException("child index out of range");
    if (nTo == nFrom) return;
    Node* pMoved = kids[static_cast<size_t>(nFrom)];
    if (nTo == -1) {
      kids.erase(kids.begin() + nFrom);
      kids.push_back(pMoved);
    } else if (nTo > nFrom) {
      if (nTo > nCount) throw CInvalidArgException("child index out of range");
      kids.insert(kids.begin() + nTo, pMoved);
      kids.erase(kids.begin() + nFrom);
    } else {
      if (nTo < 0) throw CInvalidArgException("child index out of range");
      kids.erase(kids.begin() + nFrom);
      kids.insert(kids.begin() + nTo, pMoved);
    }
  }

  Node* m_pRoot = nullptr;
  Node* m_pLast = nullptr;

 private:
  Node* SetRootNode(Node* pNode) {
    DeleteSubtree(m_pRoot);
    m_pRoot = m_pLast = pNode;
    return pNode;
  }
  template <class U>
  Node* AddChildNode(U&& info, Node* pParent) {
    if (!pParent) pParent = m_pLast;
    if (!pParent) throw CInvalidArgException("no parent for a new tree node");
    Node* pNode = new Node(std::forward<U>(info));
    pNode->m_pParent = pParent;
    pParent->m_arrChildren.push_back(pNode);
    m_pLast = pNode;
    return pNode;
  }
  static bool IsInSubtree(const Node* pNode, const Node* pTop) {
    for (; pNode; pNode = pNode->m_pParent)
      if (pNode == pTop) return true;
    return false;
  }
  // Children before their parent, without recursion (trees from files can be deep).
  static void DeleteSubtree(Node* pTop) {
    if (!pTop) return;
    std::vector<Node*> stack{pTop};
    std::vector<Node*> order;
    while (!stack.empty()) {
      Node* p = stack.back();
      stack.pop_back();
      order.push_back(p);
      for (Node* c : p->m_arrChildren) stack.push_back(c);
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it) delete *it;
  }
};

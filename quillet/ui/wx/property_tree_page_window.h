// The property tree page: the host's property tree with a tick box on every leaf. Tick boxes are
// state images drawn by the platform's renderer; a click on one only asks the controller, which
// decides what is ticked (exclusive entries included) and tells the page.
#pragma once

#include <wx/imaglist.h>
#include <wx/treectrl.h>

#include <vector>

#include "quillet/editor/property_tree_page.h"
#include "quillet/ui/wx/app_base_dialog.h"

class CWxTreePage : public QLTBasePPage, public ITreePageView {
 public:
  CWxTreePage(wxWindow* pParent, CQLTTreePage& controller);
  ~CWxTreePage() override;

  void ClearTree() override;
  void InsertNode(int nNode, int nParent, const CString& strText, bool bHasChildren, ETick tick) override;
  void SetTick(int nNode, ETick tick) override;

  // The tree control, for the tests.
  wxTreeCtrl* Tree() { return m_pTree; }
  wxTreeItemId Item(int nNode) const { return m_items.at(static_cast<size_t>(nNode)); }
  int NodeOf(const wxTreeItemId& item) const;

 private:
  void OnExpanding(wxTreeEvent& event);
  void OnStateClick(wxTreeEvent& event);
  void OnKey(wxTreeEvent& event);

  CQLTTreePage& m_controller;
  wxTreeCtrl* m_pTree;
  wxImageList m_states;
  std::vector<wxTreeItemId> m_items;
};

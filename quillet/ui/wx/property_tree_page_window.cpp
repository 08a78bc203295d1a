/*
 * Shows a host property tree in a wxTreeCtrl, with tick boxes as state images drawn by the
 * platform renderer: index 0 is unticked and index 1 is ticked. The controller fills and updates
 * the tree through ClearTree, InsertNode and SetTick, naming each node by an integer. m_items maps
 * those numbers to tree items, and CNodeData on each item maps them back. Expanding, clicking a
 * state image or pressing Space becomes a controller call with that node number. The constructor
 * registers the page as the controller's view before loading, and the destructor unregisters it.
 */
#include "quillet/ui/wx/property_tree_page_window.h"

#include <wx/dcmemory.h>
#include <wx/renderer.h>
#include <wx/sizer.h>

#include "quillet/ui/wx/app_start.h"

namespace {

// These values are indexes into m_states, so they must follow the order in which the constructor
// adds the two bitmaps.
enum { kStateUnticked = 0, kStateTicked = 1 };

// The tree owns each item's data and deletes it together with the item.
class CNodeData : public wxTreeItemData {
 public:
  explicit CNodeData(int nNode) : m_nNode(nNode) {}
  int m_nNode;
};

// ETick::None maps to wxTREE_ITEMSTATE_NONE, which shows no state image at all.
int StateOf(ETick tick) {
  return tick == ETick::Ticked     ? kStateTicked
         : tick == ETick::Unticked ? kStateUnticked
                                   : wxTREE_ITEMSTATE_NONE;
}

// A tick box as the platform draws it, on a transparent background.
wxBitmap TickBoxBitmap(wxWindow* pWindow, bool bTicked) {
  const wxSize size = wxRendererNative::Get().GetCheckBoxSize(pWindow);
  wxBitmap bitmap(size, 32);
  bitmap.UseAlpha();
  {
    // The inner scope ends the memory DC before the bitmap is returned, so the bitmap is no longer
    // selected into it.
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    wxRendererNative::Get().DrawCheckBox(pWindow, dc, wxRect(size),
                                         bTicked ? static_cast<int>(wxCONTROL_CHECKED) : 0);
  }
  return bitmap;
}

}  // namespace

CWxTreePage::CWxTreePage(wxWindow* pParent, CQLTTreePage& controller)
    : QLTBasePPage(pParent, CQLTTreePage::kDialogId), m_controller(controller) {
  m_pTree = new wxTreeCtrl(this, CQLTTreePage::kTreeId, wxDefaultPosition, wxDefaultSize,
                           wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE | wxBORDER_SUNKEN);
  const wxSize size = wxRendererNative::Get().GetCheckBoxSize(m_pTree);
  m_states.Create(size.x, size.y, false, 2);
  m_states.Add(TickBoxBitmap(m_pTree, false));
  m_states.Add(TickBoxBitmap(m_pTree, true));
  // SetStateImageList does not take ownership, which is why the list is a member that lives as
  // long as the page.
  m_pTree->SetStateImageList(&m_states);
  wxBoxSizer* pSizer = new wxBoxSizer(wxVERTICAL);
  pSizer->Add(m_pTree, 1, wxEXPAND | wxALL, 7);
  SetSizer(pSizer);
  m_pTree->Bind(wxEVT_TREE_ITEM_EXPANDING, &CWxTreePage::OnExpanding, this);
  m_pTree->Bind(wxEVT_TREE_STATE_IMAGE_CLICK, &CWxTreePage::OnStateClick, this);
  m_pTree->Bind(wxEVT_TREE_KEY_DOWN, &CWxTreePage::OnKey, this);
  // The view is set before Load, so whatever Load produces can reach this page.
  m_controller.SetView(this);
  // What the controller shows already.
  m_controller.Load(m_controller.GetItem());
}

// Without this, the controller would keep a pointer to a destroyed page.
CWxTreePage::~CWxTreePage() { m_controller.SetView(nullptr); }

int CWxTreePage::NodeOf(const wxTreeItemId& item) const {
  // An invalid item, or one without CNodeData, gives -1, and every caller treats -1 as no node.
  const auto* pData = item.IsOk() ? dynamic_cast<CNodeData*>(m_pTree->GetItemData(item)) : nullptr;
  return pData ? pData->m_nNode : -1;
}

void CWxTreePage::ClearTree() {
  m_pTree->DeleteAllItems();
  m_items.clear();
}

void CWxTreePage::InsertNode(int nNode, int nParent, const CString& strText, bool bHasChildren, ETick tick) {
  // A negative parent makes the root. Item() uses at(), so a parent must be inserted before its
  // children or std::out_of_range is thrown.
  wxTreeItemId item = nParent < 0
                          ? m_pTree->AddRoot(ToWx(strText), -1, -1, new CNodeData(nNode))
                          : m_pTree->AppendItem(Item(nParent), ToWx(strText), -1, -1, new CNodeData(nNode));
  // Node numbers may arrive with gaps. Inserting node 5 into an empty map grows it to 6 entries,
  // and entries 0 to 4 stay default ids that are not IsOk.
  if (static_cast<size_t>(nNode) >= m_items.size()) m_items.resize(static_cast<size_t>(nNode) + 1);
  m_items[static_cast<size_t>(nNode)] = item;
  // The expand button shows before any children exist; they are added when the node is expanded.
  m_pTree->SetItemHasChildren(item, bHasChildren);
  if (tick != ETick::None) m_pTree->SetItemState(item, StateOf(tick));
  if (nParent < 0) m_pTree->Expand(item);
}

void CWxTreePage::SetTick(int nNode, ETick tick) {
  // Negative numbers, numbers past the end and gap entries are ignored without effect.
  if (nNode >= 0 && static_cast<size_t>(nNode) < m_items.size() && m_items[static_cast<size_t>(nNode)].IsOk())
    m_pTree->SetItemState(Item(nNode), StateOf(tick));
}

void CWxTreePage::OnExpanding(wxTreeEvent& event) {
  const int nNode = NodeOf(event.GetItem());
  if (nNode >= 0) m_controller.Expand(nNode);
}

void CWxTreePage::OnStateClick(wxTreeEvent& event) {
  // The control toggles nothing itself: the controller decides and sets the state.
  const int nNode = NodeOf(event.GetItem());
  if (nNode >= 0) m_controller.ToggleTick(nNode);
}

void CWxTreePage::OnKey(wxTreeEvent& event) {
  // Space is consumed and not skipped, so the control does not also act on it.
  if (event.GetKeyCode() == WXK_SPACE) {
    const int nNode = NodeOf(m_pTree->GetSelection());
    if (nNode >= 0) m_controller.ToggleTick(nNode);
    return;
  }
  // All other keys go on to the control's default handling.
  event.Skip();
}

/*
 * Draws the controller's outline in a virtual list box and turns mouse and key input into
 * controller calls. Each row's font, colour, height and indent come from its entry's kind and
 * level. The list scrolls sideways by itself: m_nScrollX stays between 0 and m_nExtent minus the
 * client width, and every drawn line is shifted left by it. A left press on a draggable line arms
 * a drag, motion past the system threshold captures the mouse and moves the insertion mark, and
 * release passes the source and insertion line to OnDrop. After Detach, the drawing and input
 * handlers stop consulting the controller.
 */
#include "quillet/ui/wx/layout_list_window.h"

#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/settings.h>

#include <algorithm>

#include "quillet/resources/string_ids.h"
#include "quillet/ui/wx/app_start.h"
#include "quillet/ui/wx/font_colours.h"

namespace {

// The line height of a font: its height and external leading, as measured on a window.
int LineHeight(wxWindow* pWindow, const wxFont& font) {
  // A client DC measures with the window's own font metrics, so the height matches what OnDrawItem
  // draws.
  wxClientDC dc(pWindow);
  dc.SetFont(font);
  wxCoord w = 0, h = 0, descent = 0, leading = 0;
  // "Ag" has both an ascender and a descender, so h covers the full line.
  dc.GetTextExtent("Ag", &w, &h, &descent, &leading);
  return h + leading;
}

}  // namespace

CWxLayoutList::CWxLayoutList(wxWindow* pParent, CQLTMainDlg& controller)
    : wxVListBox(pParent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                 wxBORDER_SUNKEN | wxWANTS_CHARS | wxHSCROLL),
      m_controller(controller) {
  // The stock GUI font, bold at 12/10 of its size, and as it is.
  m_normalFont = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  m_boldFont = m_normalFont;
  m_boldFont.SetWeight(wxFONTWEIGHT_BOLD);
  // The size stays fractional: a 9-point font becomes 10.8 points.
  m_boldFont.SetFractionalPointSize(m_normalFont.GetFractionalPointSize() * 12 / 10);
  // Both heights are measured once here, and OnMeasureItem reuses them for every row.
  m_nBoldHeight = LineHeight(this, m_boldFont);
  m_nNormalHeight = LineHeight(this, m_normalFont);
  SetToolTip(LoadWxString(32799));
  SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
  // Left down, motion, left up and capture lost together run the drag sequence.
  Bind(wxEVT_LEFT_DOWN, &CWxLayoutList::OnLeftDown, this);
  Bind(wxEVT_MOTION, &CWxLayoutList::OnMotion, this);
  Bind(wxEVT_LEFT_UP, &CWxLayoutList::OnLeftUp, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &CWxLayoutList::OnCaptureLost, this);
  Bind(wxEVT_RIGHT_DOWN, &CWxLayoutList::OnRightDown, this);
  Bind(wxEVT_LEFT_DCLICK, &CWxLayoutList::OnDoubleClick, this);
  Bind(wxEVT_KEY_DOWN, &CWxLayoutList::OnKey, this);
  Bind(wxEVT_SIZE, &CWxLayoutList::OnSize, this);
  // Every horizontal scroll event goes to OnScrollSideways, which keeps m_nScrollX itself.
  // Vertical ones are passed back to the list.
  for (const auto& type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
                           wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
                           wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
    Bind(type, &CWxLayoutList::OnScrollSideways, this);
}

void CWxLayoutList::Reload() {
  // The first visible row is kept across the count change. If the list shrank past it, for example
  // top row 40 with 10 rows left, the view goes to row 9.
  const size_t nTop = GetVisibleRowsBegin();
  SetItemCount(static_cast<size_t>(m_controller.List().GetCount()));
  // With no rows, GetItemCount() - 1 would wrap around, so the scroll is skipped.
  if (GetItemCount() > 0) ScrollToRow(std::min(nTop, GetItemCount() - 1));
  UpdateHorizontalRange();
  RefreshAll();
}

void CWxLayoutList::UpdateHorizontalRange() {
  m_nExtent = 0;
  // Detached, the extent stays 0, which removes the sideways scrollbar below.
  if (!m_bDetached) {
    wxClientDC dc(this);
    const CQLTSelectionList& list = m_controller.List();
    for (int i = 0; i < list.GetCount(); ++i) {
      const SLayoutEntry& entry = list.GetEntry(i);
      dc.SetFont(LayoutStyle(entry.nKind).bBold ? m_boldFont : m_normalFont);
      const int nWidth =
          LayoutLeftOffset(entry.nLevel) + dc.GetTextExtent(ToWx(entry.strText)).x + dc.GetCharWidth();
      m_nExtent = std::max(m_nExtent, nWidth);
    }
  }
  const int nClient = GetClientSize().x;
  // For example, extent 500, client 300 and scroll 250 give 200. If the client is at least as wide
  // as the extent, the scroll becomes 0.
  m_nScrollX = std::max(0, std::min(m_nScrollX, m_nExtent - nClient));
  if (m_nExtent > nClient)
    SetScrollbar(wxHORIZONTAL, m_nScrollX, nClient, m_nExtent);
  else
    SetScrollbar(wxHORIZONTAL, 0, 0, 0);
}

void CWxLayoutList::OnSize(wxSizeEvent& event) {
  // Skip lets the list box do its own resize handling as well.
  event.Skip();
  UpdateHorizontalRange();
  Refresh();
}

void CWxLayoutList::OnScrollSideways(wxScrollWinEvent& event) {
  if (event.GetOrientation() != wxHORIZONTAL) {
    event.Skip();  // the list scrolls its lines itself
    return;
  }
  const int nClient = GetClientSize().x;
  // One arrow click moves four average characters, and at least 8 pixels.
  const int nLine = std::max(GetCharWidth() * 4, 8);
  int nPos = m_nScrollX;
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_SCROLLWIN_TOP)
    nPos = 0;
  else if (type == wxEVT_SCROLLWIN_BOTTOM)
    nPos = m_nExtent;
  else if (type == wxEVT_SCROLLWIN_LINEUP)
    nPos -= nLine;
  else if (type == wxEVT_SCROLLWIN_LINEDOWN)
    nPos += nLine;
  else if (type == wxEVT_SCROLLWIN_PAGEUP)
    nPos -= nClient;
  else if (type == wxEVT_SCROLLWIN_PAGEDOWN)
    nPos += nClient;
  else
    nPos = event.GetPosition();
  nPos = std::max(0, std::min(nPos, m_nExtent - nClient));
  if (nPos == m_nScrollX) return;
  m_nScrollX = nPos;
  SetScrollPos(wxHORIZONTAL, m_nScrollX);
  // A full refresh is needed because OnDrawItem subtracts m_nScrollX from each line's x.
  Refresh();
}

wxCoord CWxLayoutList::OnMeasureItem(size_t n) const {
  // Detached or out of range, a row still gets a height: the normal line plus 4 pixels.
  if (m_bDetached || static_cast<int>(n) >= m_controller.List().GetCount()) return m_nNormalHeight + 4;
  return LayoutLineHeight(m_controller.List().GetEntry(static_cast<int>(n)).nKind, m_nBoldHeight,
                          m_nNormalHeight);
}

void CWxLayoutList::OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const {
  const bool bSelected = IsSelected(n);
  dc.SetBrush(wxBrush(wxSystemSettings::GetColour(bSelected ? wxSYS_COLOUR_HIGHLIGHT : wxSYS_COLOUR_WINDOW)));
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.DrawRectangle(rect);
}

void CWxLayoutList::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const {
  if (m_bDetached || static_cast<int>(n) >= m_controller.List().GetCount()) return;
  const SLayoutEntry& entry = m_controller.List().GetEntry(static_cast<int>(n));
  const SLayoutStyle style = LayoutStyle(entry.nKind);
  dc.SetFont(style.bBold ? m_boldFont : m_normalFont);
  // White on the highlight brush for a selected line, and the kind's colour otherwise.
  dc.SetTextForeground(IsSelected(n) ? *wxWHITE : ToColour(style.crText));
  const wxString text = ToWx(entry.strText);
  const wxSize extent = dc.GetTextExtent(text);
  // The line is shifted by the scroll and indented by level, then centred vertically in its row.
  dc.DrawText(text, rect.x - m_nScrollX + LayoutLeftOffset(entry.nLevel),
              rect.y + (rect.height - extent.y) / 2);
}

void CWxLayoutList::OnDrawSeparator(wxDC& dc, wxRect& rect, size_t n) const {
  // m_nInsertBefore is -1 except during a drag, so no mark is drawn otherwise.
  if (m_nInsertBefore < 0) return;
  const int nCount = static_cast<int>(GetItemCount());
  const bool bAbove = static_cast<int>(n) == m_nInsertBefore;
  // An insertion after the last line has no row below it, so it is drawn at the bottom of the last
  // row. With 5 rows, insertion point 5 marks row 4.
  const bool bBelow = m_nInsertBefore == nCount && static_cast<int>(n) == nCount - 1;
  if (!bAbove && !bBelow) return;
  dc.SetPen(wxPen(*wxBLACK, 2));
  const int y = bAbove ? rect.y + 1 : rect.GetBottom() - 1;
  dc.DrawLine(rect.x + 2, y, rect.GetRight() - 2, y);
}

int CWxLayoutList::InsertionLine(int nY) const {
  const int nHit = VirtualHitTest(nY);
  // Off every line, a point above the list gives the first visible row, and anything else gives
  // the end, so dropping below the last line appends.
  if (nHit == wxNOT_FOUND)
    return nY < 0 ? static_cast<int>(GetVisibleRowsBegin()) : static_cast<int>(GetItemCount());
  // The upper half of a line inserts before it, the lower half after it.
  const wxRect rect = GetItemRect(static_cast<size_t>(nHit));
  // For a row at y 40 with height 20, y 45 gives nHit and y 55 gives nHit + 1.
  return nY < rect.y + rect.height / 2 ? nHit : nHit + 1;
}

void CWxLayoutList::OnLeftDown(wxMouseEvent& event) {
  event.Skip();  // the list selects the line and tells the editor (wxEVT_LISTBOX)
  if (m_bDetached) return;
  const int nHit = VirtualHitTest(event.GetY());
  // Only lines the controller allows can start a drag; -1 disarms it.
  m_nDragFrom = nHit != wxNOT_FOUND && m_controller.CanDrag(nHit) ? nHit : -1;
  m_pressed = event.GetPosition();
  m_bDragging = false;
  // Focus lets Delete and Enter reach OnKey.
  SetFocus();
}

void CWxLayoutList::OnMotion(wxMouseEvent& event) {
  event.Skip();
  if (m_bDetached || m_nDragFrom < 0 || !event.LeftIsDown()) return;
  if (!m_bDragging) {
    const wxPoint d = event.GetPosition() - m_pressed;
    if (std::abs(d.x) < wxSystemSettings::GetMetric(wxSYS_DRAG_X) &&
        std::abs(d.y) < wxSystemSettings::GetMetric(wxSYS_DRAG_Y))
      return;
    m_bDragging = true;
    // Capture keeps motion and release arriving outside the window. EndDrag or OnCaptureLost ends
    // it.
    CaptureMouse();
  }
  const int nBefore = InsertionLine(event.GetY());
  // The list is repainted only when the mark moves.
  if (nBefore != m_nInsertBefore) {
    m_nInsertBefore = nBefore;
    RefreshAll();
  }
  // One cursor where the drop would move the entry, another where it would not.
  SetCursor(wxCursor(m_controller.CanDrop(m_nDragFrom, nBefore) ? wxCURSOR_HAND : wxCURSOR_NO_ENTRY));
}

void CWxLayoutList::EndDrag() {
  // The capture may already be gone, so it is released only if held.
  if (HasCapture()) ReleaseMouse();
  m_bDragging = false;
  m_nDragFrom = -1;
  m_nInsertBefore = -1;
  SetCursor(wxNullCursor);
  RefreshAll();
}

void CWxLayoutList::OnLeftUp(wxMouseEvent& event) {
  event.Skip();
  // A press without a drag just disarms.
  if (!m_bDragging) {
    m_nDragFrom = -1;
    return;
  }
  // Both values are read before EndDrag resets them.
  const int nFrom = m_nDragFrom, nBefore = InsertionLine(event.GetY());
  EndDrag();
  // Detached, the drag is still cleared but no drop is delivered.
  if (!m_bDetached) m_controller.OnDrop(nFrom, nBefore);
}

// A lost capture cancels the drag without a drop.
void CWxLayoutList::OnCaptureLost(wxMouseCaptureLostEvent&) {
  m_bDragging = false;
  m_nDragFrom = -1;
  m_nInsertBefore = -1;
  SetCursor(wxNullCursor);
  RefreshAll();
}

void CWxLayoutList::OnRightDown(wxMouseEvent& event) {
  if (m_bDetached) return;
  const int nHit = VirtualHitTest(event.GetY());
  if (nHit == wxNOT_FOUND) return;
  SetFocus();
  wxMenu menu;
  // The controller decides which commands the line offers; with None, no menu appears.
  switch (m_controller.OnContextMenu(nHit)) {
    case EEntryMenu::Item:
      menu.Append(QLT_CMD_PROPERTIES - kEditorMenuShift, "&Properties");
      menu.Append(QLT_CMD_DELETE - kEditorMenuShift, "&Delete");
      break;
    case EEntryMenu::Document:
    case EEntryMenu::Picture:
      menu.Append(QLT_CMD_PROPERTIES - kEditorMenuShift, "&Properties");
      break;
    case EEntryMenu::None:
      return;
  }
  // The chosen command goes to the frame's menu handler.
  PopupMenu(&menu, event.GetPosition());
}

void CWxLayoutList::OnDoubleClick(wxMouseEvent& event) {
  if (m_bDetached) return;
  const int nHit = VirtualHitTest(event.GetY());
  // Double-clicking outside any line does nothing.
  if (nHit != wxNOT_FOUND) m_controller.OnDoubleClickLine(nHit);
}

void CWxLayoutList::OnKey(wxKeyEvent& event) {
  if (m_bDetached) return;
  switch (event.GetKeyCode()) {
    case WXK_DELETE:
    case WXK_NUMPAD_DELETE:
      m_controller.Command(QLT_CMD_DELETE);
      return;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
      // Enter acts as a double click on the selected line.
      if (GetSelection() != wxNOT_FOUND) m_controller.OnDoubleClickLine(GetSelection());
      return;
    default:
      // Other keys go on to the list's own navigation.
      event.Skip();
  }
}

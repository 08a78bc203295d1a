// The editor's "Report Layout:" list: one line per entry of the controller's outline, drawn in the
// entry's font, colour and indent, with an insertion mark while an entry is dragged. The list
// scrolls sideways as far as its widest line reaches.
#pragma once

#include <wx/vlbox.h>

#include "quillet/editor/editor_controller.h"

// The toolkit takes menu ids below 0x7FFF: the editor's menus use the commands' ids shifted by this.
constexpr int kEditorMenuShift = 30000;

class CWxLayoutList : public wxVListBox {
 public:
  CWxLayoutList(wxWindow* pParent, CQLTMainDlg& controller);
  // The controller's lines changed: the count is taken again, the scroll position kept.
  void Reload();
  // Set when the window outlives the controller's use (after the editor closed).
  void Detach() { m_bDetached = true; }

 private:
  void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
  wxCoord OnMeasureItem(size_t n) const override;
  void OnDrawSeparator(wxDC& dc, wxRect& rect, size_t n) const override;
  void OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const override;

  void OnLeftDown(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);
  void OnRightDown(wxMouseEvent& event);
  void OnDoubleClick(wxMouseEvent& event);
  void OnKey(wxKeyEvent& event);
  // The widest line (indent and text, with an average character to spare) sets the sideways range.
  void UpdateHorizontalRange();
  void OnSize(wxSizeEvent& event);
  void OnScrollSideways(wxScrollWinEvent& event);
  // The line before which a drop at y would go (0 .. count).
  int InsertionLine(int nY) const;
  void EndDrag();

  CQLTMainDlg& m_controller;
  wxFont m_boldFont, m_normalFont;
  int m_nBoldHeight = 0, m_nNormalHeight = 0;
  int m_nDragFrom = -1;      // the line pressed on, while it may be dragged
  bool m_bDragging = false;  // the mouse moved far enough with the button down
  wxPoint m_pressed;
  int m_nInsertBefore = -1;  // where the insertion mark is drawn
  bool m_bDetached = false;
  int m_nExtent = 0;   // the widest line, in pixels
  int m_nScrollX = 0;  // how far the lines are scrolled to the left
};

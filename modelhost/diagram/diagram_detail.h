// How much each box of a diagram says: every column, the key columns only, or the names only. A
// diagram is drawn at the most detailed level whose boxes fit the limits, decided from the boxes'
// own area before any layout; the picture's name says the level when it is not the full one.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "modelhost/diagram/diagram_graph.h"
#include "modelhost/diagram/diagram_model.h"

namespace modelhost {

enum class DiagramDetail {
  kEveryColumn,  // each box as the diagram gives it
  kKeysOnly,     // key and foreign-key columns, then a row "… n more" for the others
  kNamesOnly,    // the title alone
};

// The name a picture drawn at detail carries: name, then " (keys only)" or " (names only)".
std::string NameAtDetail(const std::string& name, DiagramDetail detail);

// A box at detail. kKeysOnly keeps the fields marked key or reference in their order and adds
// "… n more" (U+2026) for the n others, when there are any.
DiagramItem BoxAtDetail(const DiagramItem& item, DiagramDetail detail);
Diagram AtDetail(const Diagram& diagram, DiagramDetail detail);

// The most detailed level, from `most` down, whose boxes are within the limits known before the
// layout (WithinLimitsBeforeLayout). Objects and lines do not depend on the level: beyond their
// limits, or beyond any limit with names only, nothing fits, and whyNot says why with the numbers.
struct DetailChoice {
  bool bFits = false;
  DiagramDetail detail = DiagramDetail::kEveryColumn;
  std::string strWhyNot;  // when nothing fits
};
DetailChoice ChooseDetail(const Diagram& diagram, const DiagramLimits& limits,
                          DiagramDetail most = DiagramDetail::kEveryColumn);

// Draws diagram at the level ChooseDetail picks. A layout that comes out larger than the image's
// limits (the boxes' area is only a lower bound of the image's) is drawn once more at the next
// level down, if there is one; a layout that runs out of time is not, as fewer lines of text do
// not make the layout's work smaller. detail is the level drawn (or tried last). Throws as
// DiagramDrawer::Draw does.
DrawnDiagram DrawAtDetailThatFits(DiagramDrawer& drawer, const Diagram& diagram, const DiagramLimits& limits,
                                  const std::function<bool()>& cancelled, DiagramDetail& detail,
                                  DiagramImage format = DiagramImage::kPng);

// DrawAtDetailThatFits for each of diagrams, several at once in the drawer's processes. done(i,
// drawing, detail) gets them in the order of diagrams; a few drawn ahead of their turn wait in
// memory meanwhile. Throws as DiagramDrawer::Draw does, and what done throws; the drawings in
// progress are stopped first.
void DrawEachAtDetailThatFits(DiagramDrawer& drawer, const std::vector<Diagram>& diagrams,
                              const DiagramLimits& limits, const std::function<bool()>& cancelled,
                              DiagramImage format,
                              const std::function<void(std::size_t, DrawnDiagram&&, DiagramDetail)>& done);

}  // namespace modelhost

#include "modelhost/diagram/diagram_detail.h"

#include <utility>

namespace modelhost {

std::string NameAtDetail(const std::string& name, DiagramDetail detail) {
  switch (detail) {
    case DiagramDetail::kEveryColumn:
      break;
    case DiagramDetail::kKeysOnly:
      return name + " (keys only)";
    case DiagramDetail::kNamesOnly:
      return name + " (names only)";
  }
  return name;
}

DiagramItem BoxAtDetail(const DiagramItem& item, DiagramDetail detail) {
  if (detail == DiagramDetail::kEveryColumn) return item;
  DiagramItem box = item;
  box.fields.clear();
  if (detail == DiagramDetail::kNamesOnly) return box;
  for (const DiagramField& field : item.fields)
    if (field.key || field.reference) box.fields.push_back(field);
  if (const std::size_t nMore = item.fields.size() - box.fields.size(); nMore > 0)
    box.fields.push_back({"\u2026 " + std::to_string(nMore) + " more", "", false, false});
  return box;
}

Diagram AtDetail(const Diagram& diagram, DiagramDetail detail) {
  Diagram at;
  at.name = diagram.name;
  at.lines = diagram.lines;
  at.items.reserve(diagram.items.size());
  for (const DiagramItem& item : diagram.items) at.items.push_back(BoxAtDetail(item, detail));
  return at;
}

DetailChoice ChooseDetail(const Diagram& diagram, const DiagramLimits& limits, DiagramDetail most) {
  DetailChoice choice;
  // Objects and lines are the same at every level.
  if (diagram.items.size() > limits.nMaxBoxes || diagram.lines.size() > limits.nMaxLines) {
    WithinLimitsBeforeLayout(diagram, limits, choice.strWhyNot);
    return choice;
  }
  std::string whyNot;
  for (int level = static_cast<int>(most); level <= static_cast<int>(DiagramDetail::kNamesOnly); ++level) {
    const auto detail = static_cast<DiagramDetail>(level);
    whyNot.clear();
    const bool bFits = detail == DiagramDetail::kEveryColumn
                           ? WithinLimitsBeforeLayout(diagram, limits, whyNot)
                           : WithinLimitsBeforeLayout(AtDetail(diagram, detail), limits, whyNot);
    if (bFits) {
      choice.bFits = true;
      choice.detail = detail;
      return choice;
    }
  }
  choice.strWhyNot = whyNot + ", even with names only";
  return choice;
}

DrawnDiagram DrawAtDetailThatFits(DiagramDrawer& drawer, const Diagram& diagram, const DiagramLimits& limits,
                                  const std::function<bool()>& cancelled, DiagramDetail& detail,
                                  DiagramImage format) {
  DiagramDetail most = DiagramDetail::kEveryColumn;
  for (;;) {
    const DetailChoice choice = ChooseDetail(diagram, limits, most);
    if (!choice.bFits) {
      DrawnDiagram refused;
      refused.strWhyNot = choice.strWhyNot;
      return refused;
    }
    detail = choice.detail;
    DrawnDiagram drawn = detail == DiagramDetail::kEveryColumn
                             ? drawer.Draw(diagram, limits, cancelled, format)
                             : drawer.Draw(AtDetail(diagram, detail), limits, cancelled, format);
    if (drawn.bDrawn || !drawn.bTooLargeAfterLayout || detail == DiagramDetail::kNamesOnly) return drawn;
    most = static_cast<DiagramDetail>(static_cast<int>(detail) + 1);
  }
}

}  // namespace modelhost

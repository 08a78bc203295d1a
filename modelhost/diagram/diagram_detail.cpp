#include "modelhost/diagram/diagram_detail.h"

#include <exception>
#include <utility>
#include <vector>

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

namespace {

// One diagram's way to its picture: the level to try next, until a drawing or a refusal is final.
struct Attempts {
  DiagramDetail most = DiagramDetail::kEveryColumn;
  DiagramDetail detail = DiagramDetail::kEveryColumn;
  DrawnDiagram drawn;
  bool bFinal = false;
};

// The next level for a's diagram: true with the drawer begun on it, or false with a final
// refusal in a.drawn.
bool BeginNext(DiagramDrawer& drawer, std::size_t tag, const Diagram& diagram, const DiagramLimits& limits,
               DiagramImage format, Attempts& a) {
  const DetailChoice choice = ChooseDetail(diagram, limits, a.most);
  if (!choice.bFits) {
    a.drawn = DrawnDiagram();
    a.drawn.strWhyNot = choice.strWhyNot;
    a.bFinal = true;
    return false;
  }
  a.detail = choice.detail;
  if (a.detail == DiagramDetail::kEveryColumn)
    drawer.Begin(tag, diagram, limits, format);
  else
    drawer.Begin(tag, AtDetail(diagram, a.detail), limits, format);
  return true;
}

// Stops the drawings in progress when the loop is left by an exception (a cancel, a file that
// cannot be written by done).
struct StopOnUnwind {
  DiagramDrawer& drawer;
  ~StopOnUnwind() {
    if (std::uncaught_exceptions() > 0) drawer.StopAll();
  }
};

}  // namespace

void DrawEachAtDetailThatFits(DiagramDrawer& drawer, const std::vector<Diagram>& diagrams,
                              const DiagramLimits& limits, const std::function<bool()>& cancelled,
                              DiagramImage format,
                              const std::function<void(std::size_t, DrawnDiagram&&, DiagramDetail)>& done) {
  // Diagrams are begun at most this far ahead of the next one handed over: those drawn ahead of
  // their turn wait in memory.
  const std::size_t nAhead = 2 * static_cast<std::size_t>(drawer.Processes());
  std::vector<Attempts> attempts(diagrams.size());
  std::vector<std::size_t> again;  // drawn too large, to begin at their next level
  std::size_t nNext = 0, nHanded = 0;
  StopOnUnwind stop{drawer};
  while (nHanded < diagrams.size()) {
    while (drawer.Idle() && (!again.empty() || (nNext < diagrams.size() && nNext < nHanded + nAhead))) {
      std::size_t i;
      if (!again.empty()) {
        i = again.back();
        again.pop_back();
      } else {
        i = nNext++;
      }
      BeginNext(drawer, i, diagrams[i], limits, format, attempts[i]);
    }
    while (nHanded < diagrams.size() && attempts[nHanded].bFinal) {
      // Moved out, not assigned over: the image's memory goes with the handed drawing.
      DrawnDiagram handed = std::move(attempts[nHanded].drawn);
      done(nHanded, std::move(handed), attempts[nHanded].detail);
      ++nHanded;
    }
    if (nHanded == diagrams.size()) break;
    for (auto& [i, drawn] : drawer.Wait(cancelled)) {
      Attempts& a = attempts[i];
      if (drawn.bDrawn || !drawn.bTooLargeAfterLayout || a.detail == DiagramDetail::kNamesOnly) {
        a.drawn = std::move(drawn);
        a.bFinal = true;
      } else {
        // A layout that comes out too large is drawn again at the next level down.
        a.most = static_cast<DiagramDetail>(static_cast<int>(a.detail) + 1);
        again.push_back(i);
      }
    }
  }
}

DrawnDiagram DrawAtDetailThatFits(DiagramDrawer& drawer, const Diagram& diagram, const DiagramLimits& limits,
                                  const std::function<bool()>& cancelled, DiagramDetail& detail,
                                  DiagramImage format) {
  DrawnDiagram result;
  DrawEachAtDetailThatFits(drawer, {diagram}, limits, cancelled, format,
                           [&](std::size_t, DrawnDiagram&& drawn, DiagramDetail at) {
                             result = std::move(drawn);
                             detail = at;
                           });
  return result;
}

}  // namespace modelhost

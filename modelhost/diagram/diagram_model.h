// Diagrams of a model: which objects a diagram shows, what each object's box says, and the lines
// between the boxes. A picture type's diagrams are listed by the model document, or drawn from a
// schema's foreign keys when the host is asked for pictures (diagram_schema.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace modelhost {

// One line of a box below its title: a column, say; key lines are marked.
struct DiagramField {
  std::string text;
  std::string type;  // shown beside the text; may be empty
  bool key = false;        // a primary-key column: marked "PK" and in bold
  bool reference = false;  // a column of a foreign key: marked "FK" (when not a key)
};

// One object shown on a diagram.
struct DiagramItem {
  std::int32_t typeId = 0;   // the object's type
  std::uint32_t object = 0;  // its index among the objects of that type
  std::string name;          // the box's title: the object's name
  std::vector<DiagramField> fields;
  // Where the box's centre is placed, in points from the diagram's top left corner (y downward);
  // used only when every item of the diagram has one.
  bool placed = false;
  double x = 0, y = 0;
};

// A line from one item to another (indexes into the diagram's items): a foreign key, drawn from
// the referring box to the referred one.
struct DiagramLine {
  std::uint32_t from = 0, to = 0;
};

struct Diagram {
  std::string name;
  std::vector<DiagramItem> items;
  std::vector<DiagramLine> lines;
};

}  // namespace modelhost

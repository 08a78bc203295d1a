// Building the property trees of an object type: what every source's skeleton writes its fixed
// types with.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "modelhost/core/model.h"

namespace modelhost {

inline Property Leaf(const char* name, std::int32_t id, int valueType = kValueText) {
  Property p;
  p.name = name;
  p.id = id;
  p.kind = Property::Leaf;
  p.valueType = valueType;
  return p;
}

// A group of properties (kind Group) or a nested table (kind Nested).
inline Property Node(const char* name, std::int32_t id, Property::Kind kind, std::vector<Property> children) {
  Property p;
  p.name = name;
  p.id = id;
  p.kind = kind;
  p.valueType = kind == Property::Nested ? kValueNested : kValueText;
  p.children = std::move(children);
  return p;
}

inline Property Nested(const char* name, std::int32_t id, std::vector<Property> children) {
  return Node(name, id, Property::Nested, std::move(children));
}

// An object type whose root carries the type's own name and id.
inline ObjectType MakeType(const char* name, std::int32_t id, std::vector<Property> properties) {
  ObjectType t;
  t.name = name;
  t.id = id;
  t.root = Nested(name, id, std::move(properties));
  return t;
}

}  // namespace modelhost

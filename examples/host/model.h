// The example host's model: a few object types held in memory. A real host would read these
// from its own documents or database; the library never sees this structure, only the host
// classes built over it (host.h).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace example {

// One property of an object type. A property with children is a nested collection: each object
// holds a list of sub-objects with those properties.
struct PropertyDef {
  std::string name;
  std::int32_t id = 0;
  int valueType = 2;  // QLT_VALUE_TEXT, a plain kind, or QLT_VALUE_NESTED when it has children
  std::vector<PropertyDef> children;
};

// An object: its values by property id (a property without a value is null) and its nested
// collections by property id.
struct Item {
  std::map<std::int32_t, std::string> values;
  std::map<std::int32_t, std::vector<Item>> nested;
};

struct ObjectType {
  std::string name;
  std::int32_t id = 0;
  std::vector<PropertyDef> properties;
  std::vector<Item> items;
};

struct Category {
  std::string name;
  std::int32_t id = 0;
  std::vector<std::int32_t> typeIds;
};

struct Model {
  std::string name;
  std::vector<Category> categories;
  std::vector<ObjectType> types;

  const ObjectType* FindType(std::int32_t id) const {
    for (const ObjectType& t : types)
      if (t.id == id) return &t;
    return nullptr;
  }
};

// The lending library the example documents.
Model LibraryModel();

}  // namespace example

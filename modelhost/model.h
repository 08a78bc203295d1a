// The reference host's model in memory: categories of object types, each object type with its
// property tree and its objects, each object with values and nested collections. Every loader
// (SQLite database, SQL script, JSON model document) builds this one structure; the host classes
// present it to Quillet.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace modelhost {

// Value types as the host interface defines them: 0 to 4 plain values (2 is text), 5 nested.
enum ValueType : int {
  kValueInteger = 0,
  kValueReal = 1,
  kValueText = 2,
  kValueBoolean = 3,
  kValueDate = 4,
  kValueNested = 5
};

// One node of an object type's property tree.
struct Property {
  enum Kind { Leaf, Nested, Group };
  std::string name;
  std::int32_t id = 0;  // stable for the same model: templates name properties by it
  Kind kind = Leaf;
  bool exclusive = false;      // ticking it unticks its ticked sibling
  int valueType = kValueText;  // for leaves
  std::vector<Property> children;
};

struct Object;

// A value of an object: null, a text (every plain value is kept as its text), or for a Nested
// property the collection of objects below it.
struct Value {
  bool null = true;
  std::string text;
  std::vector<Object> nested;

  // Defined below Object: building a collection needs the complete type.
  static Value Null();
  static Value Text(std::string s);
  static Value Collection(std::vector<Object> objects);
};

struct Object {
  // Values by property id. Properties without an entry are null.
  std::unordered_map<std::int32_t, Value> values;
  const Value* Find(std::int32_t propertyId) const {
    auto it = values.find(propertyId);
    return it == values.end() ? nullptr : &it->second;
  }
};

inline Value Value::Null() { return {}; }
inline Value Value::Text(std::string s) { return {false, std::move(s), {}}; }
inline Value Value::Collection(std::vector<Object> objects) { return {false, {}, std::move(objects)}; }

struct ObjectType {
  std::string name;
  std::int32_t id = 0;
  // root.id == id; root.children are the properties of the type.
  Property root;
  bool picture = false;  // a diagram type: its sections are pictures
  std::vector<Object> objects;
};

struct Category {
  std::string name;
  std::int32_t id = 0;
  std::vector<std::int32_t> typeIds;  // in display order
};

struct Model {
  std::string name;
  std::vector<Category> categories;
  std::vector<ObjectType> types;

  // Call once the types are in place; FindType is then a hash lookup.
  void Index();
  const ObjectType* FindType(std::int32_t id) const;

 private:
  std::unordered_map<std::int32_t, std::size_t> m_typeIndex;
};

// Thrown by the loaders for input they cannot read: the message says where and what was expected.
class ModelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace modelhost

// The reference host's model in memory: categories of object types, each object type with its
// property tree and a store of its objects (object_store.h), each nested property with a store of
// the objects of its collections. Every loader (SQLite database, SQL script, JSON model document)
// builds this one structure; the host classes present it to Quillet.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "modelhost/core/object_store.h"
#include "modelhost/core/text_arena.h"
#include "modelhost/diagram/diagram_model.h"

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

struct SchemaShape;  // diagram_schema.h

// The diagrams a schema's picture type gives: the whole schema and its groups of tables joined by
// foreign keys, or one per table with the tables next to it.
enum class SchemaPictures { kWholeAndGroups, kEachTable };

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

struct ObjectType {
  std::string name;
  std::int32_t id = 0;
  // root.id == id; root.children are the properties of the type.
  Property root;
  bool picture = false;  // a diagram type: its sections are pictures
  // A picture type's diagrams as the model lists them (a model document)...
  std::vector<Diagram> diagrams;
  // ...or drawn from the schema's tables, views and foreign keys, which the shape finds, when
  // pictures are asked for.
  std::shared_ptr<const SchemaShape> schemaShape;
  SchemaPictures schemaPictures = SchemaPictures::kWholeAndGroups;  // which diagrams the shape gives
};

struct Category {
  std::string name;
  std::int32_t id = 0;
  std::vector<std::int32_t> typeIds;  // in display order
};

// Property trees may be at most this deep (a type's own properties are level 1): every walk over
// a tree, in the host and in Quillet, stays far from the stack's limits.
constexpr int kMaxPropertyDepth = 100;

class Model {
 public:
  Model();
  Model(Model&&) noexcept;
  Model& operator=(Model&&) noexcept;
  ~Model();

  std::string name;
  std::vector<Category> categories;
  std::vector<ObjectType> types;

  // Call once the types and their property trees are complete: indexes the types by id and makes
  // an empty store for each type and each nested property. A finished type and its tree must not
  // change or move afterwards; types may still be added (reserve `types` first) and are finished
  // by the next call, so a loader can fill one type's store before it reads the next type. A call
  // with no new types does nothing.
  void Finish();
  const ObjectType* FindType(std::int32_t id) const;

  // The objects of a type of this model.
  ObjectStore& Objects(const ObjectType& type) const;
  // The store of a nested property of a type: every collection of that property, one after the
  // other. Null when the type has no nested property of that id.
  ObjectStore* NestedStore(const ObjectType& type, std::int32_t propertyId) const;

  TextArena& Texts() const { return *m_texts; }
  // The source the stores read lazily from; the model keeps it (an open database connection)
  // until it is destroyed.
  void SetSource(std::unique_ptr<LazySource> source);

 private:
  struct TypeStores {
    std::unique_ptr<ObjectStore> objects;
    std::vector<std::pair<std::int32_t, std::unique_ptr<ObjectStore>>> nested;  // by property id
  };
  std::unique_ptr<TextArena> m_texts;
  std::vector<TypeStores> m_stores;  // parallel to types
  std::unordered_map<std::int32_t, std::size_t> m_typeIndex;
  const ObjectType* m_finishedTypes = nullptr;  // types.data() when last finished
  // Last: destroyed first, while the stores it fills still exist.
  std::unique_ptr<LazySource> m_source;
};

// Thrown by the loaders for input they cannot read: the message says where and what was expected.
class ModelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Thrown when loading was stopped: the user pressed Ctrl-C.
class LoadCancelled : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace modelhost

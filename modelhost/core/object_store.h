// The objects of one level of a model (an object type's objects, or every collection of one
// nested property, one after another) with their values, column by column: one 8-byte cell per
// object and property, texts in the model's arena, integers and booleans held as such. A nested
// collection is a range of the nested property's own store.
//
// A store may be filled lazily: its objects, and each group of its properties, are read from the
// model's source the first time they are asked for (so a report that shows table names never
// reads index lists or parses SQL text). Reading is therefore allowed on a const store: what it
// loads is a cache of the source, which fills the store through a pointer of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modelhost/core/text_arena.h"

namespace modelhost {

struct Property;

// A value of one object for one property in 8 bytes: the kind in the low three bits, the payload
// above them.
class Cell {
 public:
  enum Kind : std::uint8_t { kNull = 0, kText, kInteger, kFalse, kTrue, kNested };

  constexpr Cell() = default;
  static Cell Text(TextArena::Handle handle) { return Cell(handle << 3 | kText); }
  // Integers of 61 bits; larger ones are kept as text.
  static constexpr std::int64_t kMinInteger = -(std::int64_t{1} << 60);
  static constexpr std::int64_t kMaxInteger = (std::int64_t{1} << 60) - 1;
  static Cell Integer(std::int64_t value) { return Cell(static_cast<std::uint64_t>(value) << 3 | kInteger); }
  static Cell Boolean(bool value) { return Cell(value ? kTrue : kFalse); }
  // A collection: count objects of the nested property's store from begin.
  static constexpr std::uint32_t kMaxCount = (std::uint32_t{1} << 29) - 1;
  static Cell Nested(std::uint32_t begin, std::uint32_t count) {
    return Cell(static_cast<std::uint64_t>(begin) << 32 | static_cast<std::uint64_t>(count) << 3 | kNested);
  }

  Kind kind() const { return static_cast<Kind>(m_bits & 7); }
  bool IsNull() const { return kind() == kNull; }
  TextArena::Handle TextHandle() const { return m_bits >> 3; }
  std::int64_t IntegerValue() const { return static_cast<std::int64_t>(m_bits) >> 3; }
  std::uint32_t NestedBegin() const { return static_cast<std::uint32_t>(m_bits >> 32); }
  std::uint32_t NestedCount() const { return static_cast<std::uint32_t>(m_bits >> 3) & kMaxCount; }

  bool operator==(const Cell&) const = default;

 private:
  constexpr explicit Cell(std::uint64_t bits) : m_bits(bits) {}
  std::uint64_t m_bits = 0;
};

// Where lazily read values come from: the loader of a model keeps one. Parts are numbered by the
// source; each fills the objects of some stores or some of their properties, and is read at most
// once (again only when reading it failed).
class LazySource {
 public:
  virtual ~LazySource();
  void Ensure(int part);

 protected:
  // Reads one part. Throws ModelError.
  virtual void Load(int part) = 0;

 private:
  enum State : std::uint8_t { kUnread, kReading, kRead };
  std::vector<State> m_states;
};

// The cells of one slot, in blocks: a store grows without copying what it has. The first block
// starts small and doubles until it is full size, so that a level of many properties and few
// objects costs memory in proportion to its objects; only that block is ever copied.
class CellColumn {
 public:
  std::size_t size() const { return m_size; }
  Cell operator[](std::size_t i) const { return m_blocks[i >> kBlockBits][i & kBlockMask]; }
  Cell& operator[](std::size_t i) { return m_blocks[i >> kBlockBits][i & kBlockMask]; }
  void push_back(Cell cell) {
    if (m_size == m_capacity) Grow(m_size + 1);
    (*this)[m_size++] = cell;
  }
  // n null cells.
  void assign(std::size_t n);
  void clear() {
    m_blocks.clear();
    m_size = 0;
    m_capacity = 0;
  }

 private:
  static constexpr int kBlockBits = 13;
  static constexpr std::size_t kBlockSize = std::size_t{1} << kBlockBits;
  static constexpr std::size_t kBlockMask = kBlockSize - 1;
  static constexpr std::size_t kFirstCapacity = 4;
  // Room for at least n cells.
  void Grow(std::size_t n);
  std::vector<std::unique_ptr<Cell[]>> m_blocks;
  std::size_t m_size = 0;
  std::size_t m_capacity = 0;
};

class ObjectStore {
 public:
  // A store for the objects of `level` (an object type's root or a nested property): one slot per
  // leaf or nested property of the level, looking through groups, in tree order. The level must
  // outlive the store.
  ObjectStore(const Property& level, TextArena& texts);
  ObjectStore(const ObjectStore&) = delete;
  ObjectStore& operator=(const ObjectStore&) = delete;

  // The slot of a property of this level; -1 when the level has none of that id.
  int SlotOf(std::int32_t propertyId) const;
  int SlotCount() const { return static_cast<int>(m_slotProperties.size()); }
  const Property& SlotProperty(int slot) const { return *m_slotProperties[slot]; }

  // How many objects there are (reading them first when they are read lazily).
  std::size_t Size() const;
  // Reads the values of a slot when they are read lazily and not read yet.
  void Require(int slot) const {
    if (!m_columns[slot].loaded) Load(slot);
  }
  // The value of an object; the slot is read first when needed.
  Cell Get(std::size_t object, int slot) const {
    Require(slot);
    return m_columns[slot].cells[object];
  }
  const TextArena& Texts() const { return m_texts; }
  // The store of the objects of a nested property's collections; null for another slot.
  const ObjectStore* NestedStore(int slot) const { return m_columns[slot].nested; }
  // The text of a plain value as reports show it: integers in decimal, booleans as true or false;
  // empty for null and for a collection.
  std::string TextOf(Cell cell) const;

  // --- Filling, by a loader ---
  // Marks the objects, and each listed slot, as read from `source` part by part.
  void SetLazyObjects(LazySource* source, int part);
  void SetLazySlot(int slot, LazySource* source, int part);
  void SetNestedStore(int slot, const ObjectStore* store) {
    if (slot >= 0) m_columns[slot].nested = store;
  }
  // Starts filling a slot: every object gets a null value in it, and the slot counts as read.
  void BeginSlot(int slot);
  // Adds an object: null in every slot begun so far. Returns its index.
  std::size_t AddObject();
  // Starts reading the objects of a store whose objects are read lazily: none so far, and Size
  // answers from now on. Slots begun earlier are emptied.
  void BeginObjects();
  void Set(std::size_t object, int slot, Cell cell) { m_columns[slot].cells[object] = cell; }
  void SetText(std::size_t object, int slot, std::string_view text) {
    Set(object, slot, Cell::Text(m_texts.Add(text)));
  }
  void SetInterned(std::size_t object, int slot, std::string_view text) {
    Set(object, slot, Cell::Text(m_texts.Intern(text)));
  }
  TextArena& MutableTexts() { return m_texts; }

 private:
  struct Column {
    CellColumn cells;
    bool loaded = true;
    LazySource* source = nullptr;
    int part = -1;
    const ObjectStore* nested = nullptr;
  };
  void Load(int slot) const;

  TextArena& m_texts;
  std::vector<const Property*> m_slotProperties;
  std::vector<std::pair<std::int32_t, int>> m_slotById;  // sorted by id
  std::vector<Column> m_columns;
  std::size_t m_size = 0;
  bool m_objectsLoaded = true;
  LazySource* m_objectsSource = nullptr;
  int m_objectsPart = -1;
};

// One object of a store, for reading its values by property id: what tests and tools need
// without walking a record set.
class ObjectRef {
 public:
  ObjectRef(const ObjectStore& store, std::size_t index) : m_store(&store), m_index(index) {}
  // The value as reports show it; nothing when the object has none (or the level no such
  // property).
  std::optional<std::string> Text(std::int32_t propertyId) const;
  // The objects of a nested property's collection, in order; none when it has no collection.
  std::vector<ObjectRef> Nested(std::int32_t propertyId) const;

 private:
  const ObjectStore* m_store;
  std::size_t m_index;
};

// Every object of a store, in order.
std::vector<ObjectRef> ObjectsOf(const ObjectStore& store);

}  // namespace modelhost

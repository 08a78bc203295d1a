/*
 * Reads each numbered part of a lazy source at most once, and keeps a level's values in blocked
 * columns. ObjectStore maps property ids to slots when it is built. Size and Get first ensure the
 * objects' part and then the slot's part through LazySource::Ensure. A part fills the store
 * through BeginObjects, AddObject, BeginSlot and Set, and ObjectRef and ObjectsOf read objects by
 * property id.
 */
#include "modelhost/core/object_store.h"

#include <algorithm>
#include <stdexcept>

#include "modelhost/core/model.h"

namespace modelhost {

LazySource::~LazySource() = default;

void LazySource::Ensure(int part) {
  const auto index = static_cast<std::size_t>(part);
  // Parts are numbered from zero; the table grows to reach any part asked for.
  if (index >= m_states.size()) m_states.resize(index + 1, kUnread);
  if (m_states[index] == kRead) return;
  // A part that asked for itself, through the parts it builds on, would never end.
  if (m_states[index] == kReading) throw std::logic_error("a part of the model's source needs itself");
  // Marked before Load, so a nested Ensure of the same part throws instead of recursing.
  m_states[index] = kReading;
  try {
    Load(part);
  } catch (...) {
    // A failed part goes back to unread, so the next Ensure tries it again.
    m_states[index] = kUnread;
    throw;
  }
  m_states[index] = kRead;
}

ObjectStore::ObjectStore(const Property& level, TextArena& texts) : m_texts(texts) {
  // The level's leaves and nested properties in tree order, looking through groups, without
  // recursion: a stack of the groups being walked and the next child of each.
  std::vector<std::pair<const Property*, std::size_t>> walk{{&level, 0}};
  while (!walk.empty()) {
    // node and next refer into walk and are bound afresh on each pass, since emplace_back may
    // reallocate it.
    auto& [node, next] = walk.back();
    if (next == node->children.size()) {
      walk.pop_back();
      continue;
    }
    const Property& child = node->children[next++];
    if (child.kind == Property::Group) {
      walk.emplace_back(&child, 0);
      continue;
    }
    // For example, children a id 5, group {b id 2}, c id 5 give slots 0, 1, 2; after sorting, the
    // pairs are (2,1), (5,0), (5,2), so SlotOf(5) finds slot 0.
    m_slotById.emplace_back(child.id, static_cast<int>(m_slotProperties.size()));
    m_slotProperties.push_back(&child);
  }
  // The first of equal ids wins.
  std::stable_sort(m_slotById.begin(), m_slotById.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  m_columns.resize(m_slotProperties.size());
}

int ObjectStore::SlotOf(std::int32_t propertyId) const {
  auto it = std::lower_bound(m_slotById.begin(), m_slotById.end(), propertyId,
                             [](const auto& entry, std::int32_t id) { return entry.first < id; });
  return it != m_slotById.end() && it->first == propertyId ? it->second : -1;
}

std::size_t ObjectStore::Size() const {
  // The objects' part sets the flag through BeginObjects; until then every call asks Ensure, which
  // returns at once once the part is read.
  if (!m_objectsLoaded) m_objectsSource->Ensure(m_objectsPart);
  return m_size;
}

void ObjectStore::Load(int slot) const {
  // Objects come first, so BeginSlot in the slot's part sizes the column to every object.
  Size();
  const Column& column = m_columns[slot];
  if (!column.loaded) column.source->Ensure(column.part);
  // The part must have begun this slot; otherwise Get would index an empty column.
  if (!m_columns[slot].loaded) throw std::logic_error("a part of the model's source left a property unread");
}

std::string ObjectStore::TextOf(Cell cell) const {
  switch (cell.kind()) {
    case Cell::kText:
      return std::string(m_texts.View(cell.TextHandle()));
    case Cell::kInteger:
      return std::to_string(cell.IntegerValue());
    case Cell::kTrue:
      return "true";
    case Cell::kFalse:
      return "false";
    case Cell::kNull:
    case Cell::kNested:
      break;
  }
  return {};
}

void ObjectStore::SetLazyObjects(LazySource* source, int part) {
  m_objectsLoaded = false;
  m_objectsSource = source;
  m_objectsPart = part;
}

void ObjectStore::BeginObjects() {
  m_objectsLoaded = true;
  m_size = 0;
  // Unread lazy columns stay empty until their part begins them.
  for (Column& column : m_columns)
    if (column.loaded) column.cells.clear();
}

void ObjectStore::SetLazySlot(int slot, LazySource* source, int part) {
  Column& column = m_columns[slot];
  column.cells.clear();
  column.loaded = false;
  column.source = source;
  column.part = part;
}

void ObjectStore::BeginSlot(int slot) {
  Column& column = m_columns[slot];
  column.cells.assign(m_size);
  column.loaded = true;
}

void CellColumn::Grow(std::size_t n) {
  while (m_capacity < n) {
    // For example, pushing one cell at a time gives capacities 4, 8, 16 and so on up to 8192,
    // copying block 0 each time; after that, each 8192-cell block is added without copying.
    if (m_capacity < kBlockSize) {
      const std::size_t capacity = std::min(std::max(kFirstCapacity, 2 * m_capacity), kBlockSize);
      auto first = std::make_unique_for_overwrite<Cell[]>(capacity);
      if (!m_blocks.empty()) std::copy_n(m_blocks[0].get(), m_size, first.get());
      if (m_blocks.empty())
        m_blocks.push_back(std::move(first));
      else
        m_blocks[0] = std::move(first);
      m_capacity = capacity;
    } else {
      m_blocks.push_back(std::make_unique_for_overwrite<Cell[]>(kBlockSize));
      m_capacity += kBlockSize;
    }
  }
}

void CellColumn::assign(std::size_t n) {
  clear();
  Grow(n);
  // Blocks are made uninitialised, so each cell is set to null here.
  for (std::size_t i = 0; i < n; ++i) (*this)[i] = Cell();
  m_size = n;
}

std::size_t ObjectStore::AddObject() {
  // Nested cells address objects with 32 bits.
  if (m_size >= UINT32_MAX) throw ModelError("more than 4,294,967,295 objects of one kind");
  for (Column& column : m_columns)
    if (column.loaded) column.cells.push_back(Cell());
  return m_size++;
}

std::optional<std::string> ObjectRef::Text(std::int32_t propertyId) const {
  const int slot = m_store->SlotOf(propertyId);
  if (slot < 0) return std::nullopt;
  // Get may read the slot's part, so this can throw what the source throws.
  const Cell cell = m_store->Get(m_index, slot);
  if (cell.IsNull()) return std::nullopt;
  return m_store->TextOf(cell);
}

std::vector<ObjectRef> ObjectRef::Nested(std::int32_t propertyId) const {
  std::vector<ObjectRef> objects;
  const int slot = m_store->SlotOf(propertyId);
  if (slot < 0 || !m_store->NestedStore(slot)) return objects;
  const Cell cell = m_store->Get(m_index, slot);
  if (cell.kind() != Cell::kNested) return objects;
  const ObjectStore& nested = *m_store->NestedStore(slot);
  // Reads the nested store's objects so the cell's range addresses filled objects.
  nested.Size();
  for (std::uint32_t i = 0; i < cell.NestedCount(); ++i) objects.emplace_back(nested, cell.NestedBegin() + i);
  return objects;
}

std::vector<ObjectRef> ObjectsOf(const ObjectStore& store) {
  std::vector<ObjectRef> objects;
  const std::size_t n = store.Size();
  objects.reserve(n);
  for (std::size_t i = 0; i < n; ++i) objects.emplace_back(store, i);
  return objects;
}

}  // namespace modelhost

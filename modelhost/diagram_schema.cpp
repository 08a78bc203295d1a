/*
 * Builds the Diagram object type that shows tables and views, and the schema's diagrams.
 * SchemaDiagrams boxes every table, then every view, into the whole-schema diagram, so a table's
 * index is also its item index there. Foreign keys matched by folded table name become lines and
 * join tables in a union-find forest. Each connected group then becomes a further diagram, whose
 * boxes and lines are copied from the first.
 */
#include "modelhost/diagram_schema.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <unordered_map>
#include <utility>

#include "modelhost/sql_tokens.h"
#include "modelhost/sqlite_ids.h"

namespace modelhost {

// A copy of the type's root, so its id, name and children stay the type's; only its kind and value
// type become nested.
Property ShownTypeNode(const ObjectType& shown) {
  Property node = shown.root;
  node.kind = Property::Nested;
  node.valueType = kValueNested;
  return node;
}

namespace sqlite {

void AddSchemaDiagramType(Model& model) {
  ObjectType diagram;
  diagram.name = "Diagram";
  diagram.id = kTypeDiagram;
  diagram.picture = true;
  diagram.schemaDiagrams = true;
  diagram.root.name = diagram.name;
  diagram.root.id = diagram.id;
  diagram.root.kind = Property::Nested;
  diagram.root.valueType = kValueNested;
  // Only Table and View types already in model.types become children, in that vector's order, as
  // copies made now.
  for (const ObjectType& type : model.types)
    if (type.id == kTypeTable || type.id == kTypeView) diagram.root.children.push_back(ShownTypeNode(type));
  model.types.push_back(std::move(diagram));
  model.categories.push_back({"Diagrams", kCategoryDiagrams, {kTypeDiagram}});
}

namespace {

// The text of a cell of a store; empty for none.
std::string TextAt(const ObjectStore& store, std::size_t object, int slot) {
  // A negative slot, for a property the store lacks, gives empty text without reading the store.
  return slot < 0 ? std::string() : store.TextOf(store.Get(object, slot));
}

// The box of one table or view: its name and its columns.
DiagramItem Box(const Model& model, const ObjectType& type, std::uint32_t object, std::int32_t nameId,
                std::int32_t columnsId, std::int32_t columnNameId, std::int32_t columnTypeId,
                std::int32_t keyId) {
  const ObjectStore& objects = model.Objects(type);
  DiagramItem item;
  item.typeId = type.id;
  item.object = object;
  item.name = TextAt(objects, object, objects.SlotOf(nameId));
  const ObjectStore* columns = model.NestedStore(type, columnsId);
  const int nested = objects.SlotOf(columnsId);
  // Without a columns store or slot, the box keeps only its name, as it also does below when the
  // cell is not a nested range.
  if (!columns || nested < 0) return item;
  const Cell range = objects.Get(object, nested);
  if (range.kind() != Cell::kNested) return item;
  const int name = columns->SlotOf(columnNameId), declared = columns->SlotOf(columnTypeId),
            key = keyId ? columns->SlotOf(keyId) : -1;
  item.fields.reserve(range.NestedCount());
  for (std::uint32_t j = 0; j < range.NestedCount(); ++j) {
    const std::size_t c = range.NestedBegin() + j;
    DiagramField& field = item.fields.emplace_back();
    field.text = TextAt(*columns, c, name);
    field.type = TextAt(*columns, c, declared);
    field.key = key >= 0 && !columns->Get(c, key).IsNull();
  }
  return item;
}

// The representative of a table's group, halving paths as it goes.
std::uint32_t Root(std::vector<std::uint32_t>& parent, std::uint32_t t) {
  // Path halving: each step points t at its grandparent, so a chain 3→2→1→0 becomes 3→1, 1→0 after
  // one call from 3.
  while (parent[t] != t) {
    parent[t] = parent[parent[t]];
    t = parent[t];
  }
  return t;
}

}  // namespace

std::vector<Diagram> SchemaDiagrams(const Model& model) {
  const ObjectType* tableType = model.FindType(kTypeTable);
  const ObjectType* viewType = model.FindType(kTypeView);
  std::vector<Diagram> diagrams;
  // Without both types there is no diagram at all, not even the whole schema.
  if (!tableType || !viewType) return diagrams;
  const ObjectStore& tables = model.Objects(*tableType);
  const ObjectStore& views = model.Objects(*viewType);
  const auto tableCount = static_cast<std::uint32_t>(tables.Size());
  const auto viewCount = static_cast<std::uint32_t>(views.Size());

  Diagram& whole = diagrams.emplace_back();
  whole.name = "Whole schema";
  whole.items.reserve(tableCount + viewCount);
  for (std::uint32_t t = 0; t < tableCount; ++t)
    whole.items.push_back(Box(model, *tableType, t, kTableName, kTableColumns, kColumnName,
                              kColumnDeclaredType, kColumnPrimaryKey));
  for (std::uint32_t v = 0; v < viewCount; ++v)
    whole.items.push_back(
        Box(model, *viewType, v, kViewName, kViewColumns, kViewColumnName, kViewColumnDeclaredType, 0));

  // Tables by folded name (SQLite compares names without regard to ASCII case); the first wins.
  std::unordered_map<std::string, std::uint32_t> byName;
  byName.reserve(tableCount);
  // emplace keeps the first table of a folded name; items 0 to tableCount-1 are the tables, so the
  // stored index names both the table and its box.
  for (std::uint32_t t = 0; t < tableCount; ++t) byName.emplace(FoldName(whole.items[t].name), t);

  const ObjectStore* keys = model.NestedStore(*tableType, kTableForeignKeys);
  const int keysSlot = tables.SlotOf(kTableForeignKeys);
  const int referenced = keys ? keys->SlotOf(kForeignKeyTable) : -1;
  std::vector<std::uint32_t> parent(tableCount), degree(tableCount, 0);
  std::iota(parent.begin(), parent.end(), 0u);
  // keys and keysSlot are checked in the loop condition, so a model without foreign keys leaves
  // every degree 0 and yields only the whole-schema diagram.
  for (std::uint32_t t = 0; keys && keysSlot >= 0 && t < tableCount; ++t) {
    const Cell range = tables.Get(t, keysSlot);
    if (range.kind() != Cell::kNested) continue;
    for (std::uint32_t j = 0; j < range.NestedCount(); ++j) {
      auto it = byName.find(FoldName(TextAt(*keys, range.NestedBegin() + j, referenced)));
      if (it == byName.end()) continue;
      // Every matched key gets a line, self-references included, but only keys to another table
      // count toward degree and merge groups; a table whose only key is to itself keeps degree 0
      // and stays out of every group.
      whole.lines.push_back({t, it->second});
      if (it->second == t) continue;
      ++degree[t];
      ++degree[it->second];
      parent[Root(parent, t)] = Root(parent, it->second);
    }
  }

  // Groups in the order of their first tables; each keeps its tables in the schema's order.
  std::vector<std::uint32_t> groupOf(tableCount, UINT32_MAX), groupSize;
  std::vector<std::uint32_t> groupRoots;
  for (std::uint32_t t = 0; t < tableCount; ++t) {
    if (degree[t] == 0) continue;
    const std::uint32_t r = Root(parent, t);
    if (groupOf[r] == UINT32_MAX) {
      groupOf[r] = static_cast<std::uint32_t>(groupRoots.size());
      groupRoots.push_back(r);
    }
  }
  std::vector<std::vector<std::uint32_t>> members(groupRoots.size());
  for (std::uint32_t t = 0; t < tableCount; ++t)
    if (degree[t] > 0) members[groupOf[Root(parent, t)]].push_back(t);
  for (const std::vector<std::uint32_t>& group : members) {
    Diagram& diagram = diagrams.emplace_back();
    // hub changes only on a strictly higher degree, so the first table in schema order wins a tie.
    std::uint32_t hub = group.front();
    std::unordered_map<std::uint32_t, std::uint32_t> position;  // table -> item
    for (std::uint32_t t : group) {
      if (degree[t] > degree[hub]) hub = t;
      position.emplace(t, static_cast<std::uint32_t>(diagram.items.size()));
      // Read through diagrams.front(), not whole: the emplace_back above may reallocate and leave
      // whole dangling.
      diagram.items.push_back(diagrams.front().items[t]);
    }
    diagram.name = diagrams.front().items[hub].name;
    // A line from a group member always ends in the same group, since its tables were joined or it
    // is a self-reference, so position.at finds its end. Example: B and C keying to A give degrees
    // A 2, B 1, C 1 and one diagram named after A.
    for (const DiagramLine& line : diagrams.front().lines)
      if (auto from = position.find(line.from); from != position.end())
        diagram.lines.push_back({from->second, position.at(line.to)});
  }
  return diagrams;
}

}  // namespace sqlite
}  // namespace modelhost

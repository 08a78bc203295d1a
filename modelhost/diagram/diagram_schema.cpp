#include "modelhost/diagram/diagram_schema.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <unordered_map>
#include <utility>

#include "modelhost/diagram/diagram_detail.h"
#include "modelhost/sqlite/sqlite_ids.h"
#include "modelhost/sqlite/sqlite_tokens.h"

namespace modelhost {

Property ShownTypeNode(const ObjectType& shown) {
  Property node = shown.root;
  node.kind = Property::Nested;
  node.valueType = kValueNested;
  return node;
}

namespace {

// The text of a cell of a store; empty for none.
std::string TextAt(const ObjectStore& store, std::size_t object, int slot) {
  return slot < 0 ? std::string() : store.TextOf(store.Get(object, slot));
}

// The box of one object of a shown type: its name and its columns.
DiagramItem Box(const Model& model, const ObjectType& type, std::uint32_t object,
                const SchemaShape::Boxes& ids) {
  const ObjectStore& objects = model.Objects(type);
  DiagramItem item;
  item.typeId = type.id;
  item.object = object;
  item.name = TextAt(objects, object, objects.SlotOf(ids.nameId));
  const ObjectStore* columns = model.NestedStore(type, ids.columnsId);
  const int nested = objects.SlotOf(ids.columnsId);
  if (!columns || nested < 0) return item;
  const Cell range = objects.Get(object, nested);
  if (range.kind() != Cell::kNested) return item;
  const int name = columns->SlotOf(ids.columnNameId), declared = columns->SlotOf(ids.columnTypeId),
            key = ids.keyId ? columns->SlotOf(ids.keyId) : -1;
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

// Appends the boxes of a type's objects that are not parts of others.
void AddBoxes(const Model& model, const ObjectType& type, const SchemaShape::Boxes& ids, Diagram& diagram) {
  const ObjectStore& objects = model.Objects(type);
  const int partOf = ids.partOfId ? objects.SlotOf(ids.partOfId) : -1;
  const auto count = static_cast<std::uint32_t>(objects.Size());
  diagram.items.reserve(diagram.items.size() + count);
  for (std::uint32_t o = 0; o < count; ++o)
    if (partOf < 0 || objects.Get(o, partOf).IsNull()) diagram.items.push_back(Box(model, type, o, ids));
}

// The key a table (or a column of a table) is found by when a foreign key names it.
std::string NameKey(const SchemaShape& shape, const std::string& name) {
  return shape.reference == SchemaShape::Reference::kFoldedName ? sqlite::FoldName(name) : name;
}

// The key of the table a foreign key names; false when it names none of the schema's tables.
// A qualified name is one or two names, each bare or in double quotes with doubled quotes inside;
// a bare one is a table on the search path, which holds only the system catalogue.
bool ReferenceKey(const SchemaShape& shape, const std::string& referenced, std::string& key) {
  if (shape.reference == SchemaShape::Reference::kFoldedName) {
    key = sqlite::FoldName(referenced);
    return true;
  }
  if (shape.reference == SchemaShape::Reference::kExactName) {
    key = referenced;
    return true;
  }
  const std::vector<sqlite::SqlToken> tokens = sqlite::TokenizeSql(referenced, 4);
  const auto isName = [&](const sqlite::SqlToken& t) {
    return t.kind == sqlite::SqlToken::Word ||
           (t.kind == sqlite::SqlToken::Quoted && referenced[t.begin] == '"');
  };
  const auto text = [&](const sqlite::SqlToken& t) {
    return sqlite::Unquote(std::string_view(referenced).substr(t.begin, t.end - t.begin));
  };
  std::string schema = "pg_catalog";
  if (tokens.size() == 3 && isName(tokens[0]) && tokens[1].kind == sqlite::SqlToken::Punct &&
      referenced[tokens[1].begin] == '.' && isName(tokens[2])) {
    schema = text(tokens[0]);
    key = text(tokens[2]);
  } else if (tokens.size() == 1 && isName(tokens[0])) {
    key = text(tokens[0]);
  } else {
    return false;
  }
  return schema == shape.schema;
}

// The representative of a table's group, halving paths as it goes.
std::uint32_t Root(std::vector<std::uint32_t>& parent, std::uint32_t t) {
  while (parent[t] != t) {
    parent[t] = parent[parent[t]];
    t = parent[t];
  }
  return t;
}

}  // namespace

ObjectType SchemaDiagramType(const std::vector<ObjectType>& types, std::int32_t id,
                             std::shared_ptr<const SchemaShape> shape, SchemaPictures pictures) {
  ObjectType diagram;
  diagram.name = pictures == SchemaPictures::kEachTable ? "Table Diagram" : "Diagram";
  diagram.id = id;
  diagram.picture = true;
  diagram.root.name = diagram.name;
  diagram.root.id = diagram.id;
  diagram.root.kind = Property::Nested;
  diagram.root.valueType = kValueNested;
  std::vector<std::int32_t> shown{shape->tables.typeId};
  for (const SchemaShape::Boxes& other : shape->others) shown.push_back(other.typeId);
  // The shown types were added last: look from the end.
  for (std::int32_t typeId : shown)
    for (auto it = types.rbegin(); it != types.rend(); ++it)
      if (it->id == typeId) {
        diagram.root.children.push_back(ShownTypeNode(*it));
        break;
      }
  diagram.schemaShape = std::move(shape);
  diagram.schemaPictures = pictures;
  return diagram;
}

namespace {

// What a schema's diagrams are made of, read once: every box of the whole schema (the tables
// first, each knowing its object in the store, then the other shown objects) and one line per
// foreign key from a table to a table of the schema (to itself too).
struct SchemaGraph {
  Diagram whole;
  std::uint32_t nTables = 0;
};

// The columns of a foreign key, as the model joins them ("a, b"), marked on the table's box.
void MarkReferences(const SchemaShape& shape, const std::string& columns, DiagramItem& box) {
  std::string_view rest = columns;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(", ");
    const std::string_view column = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 2);
    const std::string key = NameKey(shape, std::string(column));
    for (DiagramField& field : box.fields)
      if (NameKey(shape, field.text) == key) field.reference = true;
  }
}

// False when the model lacks a shown type.
bool ReadSchema(const Model& model, const SchemaShape& shape, SchemaGraph& graph) {
  const ObjectType* tableType = model.FindType(shape.tables.typeId);
  std::vector<const ObjectType*> otherTypes;
  for (const SchemaShape::Boxes& other : shape.others) otherTypes.push_back(model.FindType(other.typeId));
  if (!tableType || std::find(otherTypes.begin(), otherTypes.end(), nullptr) != otherTypes.end())
    return false;
  const ObjectStore& tables = model.Objects(*tableType);

  Diagram& whole = graph.whole;
  whole.name = "Whole schema";
  AddBoxes(model, *tableType, shape.tables, whole);
  graph.nTables = static_cast<std::uint32_t>(whole.items.size());
  for (std::size_t i = 0; i < otherTypes.size(); ++i) AddBoxes(model, *otherTypes[i], shape.others[i], whole);

  // Tables by the key a foreign key finds them by; the first wins.
  std::unordered_map<std::string, std::uint32_t> byName;
  byName.reserve(graph.nTables);
  for (std::uint32_t t = 0; t < graph.nTables; ++t) byName.emplace(NameKey(shape, whole.items[t].name), t);

  const ObjectStore* keys = model.NestedStore(*tableType, shape.foreignKeysId);
  const int keysSlot = tables.SlotOf(shape.foreignKeysId);
  const int referenced = keys ? keys->SlotOf(shape.referencedTableId) : -1;
  const int referencedSchema = keys && shape.referencedSchemaId ? keys->SlotOf(shape.referencedSchemaId) : -1;
  const int columns = keys && shape.foreignKeyColumnsId ? keys->SlotOf(shape.foreignKeyColumnsId) : -1;
  for (std::uint32_t t = 0; keys && keysSlot >= 0 && t < graph.nTables; ++t) {
    const Cell range = tables.Get(whole.items[t].object, keysSlot);
    if (range.kind() != Cell::kNested) continue;
    for (std::uint32_t j = 0; j < range.NestedCount(); ++j) {
      const std::size_t k = range.NestedBegin() + j;
      if (columns >= 0) MarkReferences(shape, TextAt(*keys, k, columns), whole.items[t]);
      std::string key;
      if (referencedSchema >= 0 && TextAt(*keys, k, referencedSchema) != shape.schema) continue;
      if (!ReferenceKey(shape, TextAt(*keys, k, referenced), key)) continue;
      if (auto it = byName.find(key); it != byName.end()) whole.lines.push_back({t, it->second});
    }
  }
  return true;
}

}  // namespace

std::vector<Diagram> SchemaDiagrams(const Model& model, const SchemaShape& shape) {
  std::vector<Diagram> diagrams;
  SchemaGraph graph;
  if (!ReadSchema(model, shape, graph)) return diagrams;
  const std::uint32_t tableCount = graph.nTables;
  std::vector<std::uint32_t> parent(tableCount), degree(tableCount, 0);
  std::iota(parent.begin(), parent.end(), 0u);
  for (const DiagramLine& line : graph.whole.lines) {
    if (line.from == line.to) continue;  // a table's key to itself joins nothing
    ++degree[line.from];
    ++degree[line.to];
    parent[Root(parent, line.from)] = Root(parent, line.to);
  }
  diagrams.push_back(std::move(graph.whole));

  // Groups in the order of their first tables; each keeps its tables in the schema's order.
  std::vector<std::uint32_t> groupOf(tableCount, UINT32_MAX);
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
    std::uint32_t hub = group.front();
    std::unordered_map<std::uint32_t, std::uint32_t> position;  // table -> item
    for (std::uint32_t t : group) {
      if (degree[t] > degree[hub]) hub = t;
      position.emplace(t, static_cast<std::uint32_t>(diagram.items.size()));
      diagram.items.push_back(diagrams.front().items[t]);
    }
    diagram.name = diagrams.front().items[hub].name;
    for (const DiagramLine& line : diagrams.front().lines)
      if (auto from = position.find(line.from); from != position.end())
        diagram.lines.push_back({from->second, position.at(line.to)});
  }
  return diagrams;
}

std::vector<Diagram> TableDiagrams(const Model& model, const SchemaShape& shape) {
  std::vector<Diagram> diagrams;
  SchemaGraph graph;
  if (!ReadSchema(model, shape, graph)) return diagrams;
  const Diagram& whole = graph.whole;
  // The lines at each table, in the schema's order of foreign keys.
  std::vector<std::vector<std::uint32_t>> linesAt(graph.nTables);
  for (std::uint32_t l = 0; l < whole.lines.size(); ++l) {
    linesAt[whole.lines[l].from].push_back(l);
    if (whole.lines[l].to != whole.lines[l].from) linesAt[whole.lines[l].to].push_back(l);
  }
  std::unordered_map<std::uint32_t, std::uint32_t> position;  // table -> item
  for (std::uint32_t t = 0; t < graph.nTables; ++t) {
    if (linesAt[t].empty()) continue;
    Diagram& diagram = diagrams.emplace_back();
    diagram.name = whole.items[t].name;
    diagram.items.push_back(whole.items[t]);
    position.clear();
    position.emplace(t, 0);
    // The tables it refers to, then the tables that refer to it: each once, with its keys.
    for (const bool bReferred : {true, false})
      for (const std::uint32_t l : linesAt[t]) {
        const DiagramLine& line = whole.lines[l];
        if ((line.from == t) != bReferred) continue;
        const std::uint32_t other = bReferred ? line.to : line.from;
        if (position.emplace(other, static_cast<std::uint32_t>(diagram.items.size())).second)
          diagram.items.push_back(BoxAtDetail(whole.items[other], DiagramDetail::kKeysOnly));
      }
    for (const std::uint32_t l : linesAt[t])
      diagram.lines.push_back({position.at(whole.lines[l].from), position.at(whole.lines[l].to)});
  }
  return diagrams;
}

namespace sqlite {

namespace {

std::shared_ptr<const SchemaShape> Shape() {
  auto shape = std::make_shared<SchemaShape>();
  shape->tables = {kTypeTable,  kTableName,          kTableColumns,
                   kColumnName, kColumnDeclaredType, kColumnPrimaryKey};
  shape->others = {{kTypeView, kViewName, kViewColumns, kViewColumnName, kViewColumnDeclaredType, 0}};
  shape->foreignKeysId = kTableForeignKeys;
  shape->referencedTableId = kForeignKeyTable;
  shape->foreignKeyColumnsId = kForeignKeyFrom;
  shape->reference = SchemaShape::Reference::kFoldedName;
  return shape;
}

}  // namespace

void AddSchemaDiagramTypes(Model& model) {
  const std::shared_ptr<const SchemaShape> shape = Shape();
  // Each type is made before it is added: adding may move the types it copies.
  ObjectType diagram = SchemaDiagramType(model.types, kTypeDiagram, shape, SchemaPictures::kWholeAndGroups);
  model.types.push_back(std::move(diagram));
  ObjectType tableDiagram =
      SchemaDiagramType(model.types, kTypeTableDiagram, shape, SchemaPictures::kEachTable);
  model.types.push_back(std::move(tableDiagram));
  model.categories.push_back({"Diagrams", kCategoryDiagrams, {kTypeDiagram, kTypeTableDiagram}});
}

std::vector<Diagram> SchemaDiagrams(const Model& model) { return modelhost::SchemaDiagrams(model, *Shape()); }

}  // namespace sqlite
}  // namespace modelhost

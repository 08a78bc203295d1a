// The JSON model document (docs/model-document.md): a direct picture of the model structure.
// Every error names the file, the JSON pointer of the offending place and what was expected.
// Places are kept as chains of parents and spelt out only for a message, so reading costs memory
// in proportion to the document, however deep it nests.
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "modelhost/core/loaders.h"
#include "modelhost/core/model_file.h"
#include "modelhost/diagram/diagram_schema.h"
#include "modelhost/host/host.h"
#include "modelhost/json/json_document.h"

namespace modelhost {

namespace {

using json = JsonDocument;

// Appends one reference token, escaped by JsonPointerToken: Member("/types/0", "a/b") gives
// "/types/0/a~1b", and an empty path gives "/a~1b", a pointer from the root.
std::string Member(const std::string& path, std::string_view name) {
  return path + "/" + JsonPointerToken(name);
}
// Index("/types", 2) gives "/types/2"; no escaping is needed for a number.
std::string Index(const std::string& path, std::size_t i) { return path + "/" + std::to_string(i); }

// Where a value is, kept as a chain so that the JSON pointer is only spelt out for a message. The
// chain is as long as the document is deep, which the property depth limit bounds.
struct Where {
  // Null at the top of the chain. Each Where is a local of a caller further up the stack, so a
  // parent outlives every child that points to it.
  const Where* parent;
  // A view, not a copy: it looks at objectsPath in ReadType or at a member key of the document,
  // both alive while reading under this Where.
  std::string_view text;  // Prefix: a whole pointer; Member: a member name
  std::size_t index;      // Index: an array index
  enum Kind { Prefix, Member, Index } kind;

  // Collects the chain from this node up to the top, then builds the pointer top-first. Prefix
  // "/types/0/objects", then Index 3, then Member "name" gives "/types/0/objects/3/name".
  std::string Str() const {
    std::vector<const Where*> chain;
    for (const Where* w = this; w; w = w->parent) chain.push_back(w);
    std::string s;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      const Where& w = **it;
      switch (w.kind) {
        case Prefix:
          s.append(w.text);
          break;
        case Member:
          // Qualified with modelhost:: because, inside Where, the enumerators Member and Index
          // hide the free functions of the same names.
          s = modelhost::Member(s, w.text);
          break;
        case Index:
          s = modelhost::Index(s, w.index);
          break;
      }
    }
    return s;
  }
};

// The names and ids by which objects of one level (an object type, or a nested property) name
// their values: the leaves and nested properties of the level, looking through groups.
struct Level {
  // The store that objects of this level are appended to; for a nested property it is the nested
  // store, not the type's.
  ObjectStore* store = nullptr;
  std::vector<const Property*> properties;  // in tree order
  // Keys view Property::name inside the type's tree, so the tree must not change while the level
  // is in use; MakeLevel runs only after ReadProperties has built it.
  std::unordered_map<std::string_view, const Property*> byName;
  std::unordered_map<std::int32_t, const Property*> byId;
  // Kept only so that UnknownProperty can say a key names a group rather than an unknown property.
  std::unordered_set<std::string_view> groupNames;
  std::unordered_map<std::int32_t, std::unique_ptr<Level>> nested;  // by nested property id
  // Per slot: the number of the object that last gave it a value, to refuse a second value.
  std::vector<std::size_t> givenBy;
};

// The state shared across calls: m_typeIds and m_nObjects span the whole document, while
// m_typePath, m_places and m_propertyPlaces describe only the type currently being read.
class Reader {
 public:
  Reader(std::string file, const LoadOptions& options) : m_file(std::move(file)), m_options(options) {}

  // Strings of objects' values are moved out of doc.
  Model Read(json& doc) {
    Model model;
    // The empty path stands for the document itself; Fail prints it as "the document".
    const std::string root;
    if (!doc.is_object()) Fail(root, "expected a JSON object with the members name, categories and types");
    CheckMembers(doc, root, {"name", "categories", "types"});
    // Without a name the model takes the file's stem: "models/plant.json" gives "plant".
    if (doc.contains("name"))
      model.name = String(doc["name"], Member(root, "name"), false);
    else
      model.name = std::filesystem::path(m_file).stem().string();

    // Types come before categories whatever their order in the file, because ReadCategory checks
    // each listed id against m_typeIds, which ReadType fills.
    if (doc.contains("types")) {
      const std::string path = Member(root, "types");
      json& types = doc["types"];
      // Only the check matters here; types stays a non-const reference because objects' strings
      // are taken from it.
      Array(types, path);
      // Each type's objects are read into its store before the next type is read, so the first
      // mistake in the document is the one reported; the types never move meanwhile.
      model.types.reserve(types.size());
      // ReadType appends to model.types and keeps a reference to the new type; the reserve keeps
      // that reference, and those to earlier types, valid.
      for (std::size_t i = 0; i < types.size(); ++i) ReadType(model, types[i], Index(path, i));
    }

    if (doc.contains("categories")) {
      const std::string path = Member(root, "categories");
      const json& categories = Array(doc["categories"], path);
      model.categories.reserve(categories.size());
      // Category id to the path that defined it, so a second use can name the first.
      std::unordered_map<std::int32_t, std::string> ids;
      for (std::size_t i = 0; i < categories.size(); ++i)
        model.categories.push_back(ReadCategory(categories[i], Index(path, i), ids));
    } else {
      // Without categories every object type is listed in one category.
      Category all{"Object types", 1, {}};
      all.typeIds.reserve(model.types.size());
      for (const ObjectType& type : model.types) all.typeIds.push_back(type.id);
      model.categories.push_back(std::move(all));
    }
    model.Finish();
    return model;
  }

 private:
  [[noreturn]] void Fail(const std::string& path, const std::string& what) const {
    throw ModelError(m_file + ": " + (path.empty() ? std::string("the document") : path) + ": " + what);
  }

  // Members are checked in document order, since the tree keeps it, so the first unknown one is
  // reported. A key "nmae" at "/types/0" fails with "/types/0/nmae: unknown member; expected one
  // of: name, id, picture, properties, objects". Members that are absent are not checked here.
  void CheckMembers(const json& object, const std::string& path,
                    std::initializer_list<const char*> allowed) const {
    for (const auto& [key, value] : object.items()) {
      bool known = false;
      for (const char* name : allowed) known = known || key == name;
      if (known) continue;
      std::string list;
      for (const char* name : allowed) list += (list.empty() ? "" : ", ") + std::string(name);
      Fail(Member(path, key), "unknown member; expected one of: " + list);
    }
  }

  // Returns its argument so that a check and a use fit in one expression.
  const json& Object(const json& value, const std::string& path, const char* what) const {
    if (!value.is_object()) Fail(path, std::string("expected ") + what);
    return value;
  }
  const json& Array(const json& value, const std::string& path) const {
    if (!value.is_array()) Fail(path, "expected an array");
    return value;
  }
  // With bName an empty string is refused as well; without it any string, empty included, is
  // accepted.
  std::string String(const json& value, const std::string& path, bool bName) const {
    if (!value.is_string() || (bName && value.get_ref<const std::string&>().empty()))
      Fail(path, bName ? "expected a non-empty name" : "expected a string");
    return value.get<std::string>();
  }
  // An absent member means false; a present one must be a JSON boolean, not 0 or 1.
  bool Boolean(const json& object, const char* member, const std::string& path) const {
    if (!object.contains(member)) return false;
    const json& value = object[member];
    if (!value.is_boolean()) Fail(Member(path, member), "expected true or false");
    return value.get<bool>();
  }
  std::string Name(const json& object, const std::string& path) const {
    if (!object.contains("name")) Fail(Member(path, "name"), "missing; expected a non-empty name");
    return String(object["name"], Member(path, "name"), true);
  }
  // A JSON integer that fits 32 bits.
  static bool Int32(const json& value, std::int32_t& out) {
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    // The parser stores non-negative integers as unsigned, so they are bounded before any signed
    // conversion: 4294967296 fails here. A float such as 1.0 is neither kind of integer and fails
    // too.
    if (value.is_number_unsigned()) {
      const auto u = value.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(kMax)) return false;
      out = static_cast<std::int32_t>(u);
      return true;
    }
    if (!value.is_number_integer()) return false;
    const auto i = value.get<std::int64_t>();
    if (i < kMin || i > kMax) return false;
    out = static_cast<std::int32_t>(i);
    return true;
  }
  // The range check comes from Int32; 0 and -1 are refused on top of it. "id": 2147483648 fails
  // with the same message as a missing id, except for the "missing; " prefix.
  std::int32_t Id(const json& object, const std::string& path) const {
    const std::string at = Member(path, "id");
    constexpr const char* kExpected =
        "expected an integer id from -2147483648 to 2147483647 other than 0 and -1";
    if (!object.contains("id")) Fail(at, std::string("missing; ") + kExpected);
    std::int32_t id = 0;
    if (!Int32(object["id"], id) || id == 0 || id == -1) Fail(at, kExpected);
    return id;
  }

  // Where each property of the type being read was defined: its parent's entry (or none, for the
  // type's own properties) and its index in the parent's "properties". Spelt out only for a
  // message.
  struct PropertyPlace {
    // An index into m_places, or kTypeLevel for a property listed directly under the type.
    std::uint32_t parent;
    std::uint32_t index;
  };
  // A sentinel no real index reaches, since m_places is indexed by uint32_t counts.
  static constexpr std::uint32_t kTypeLevel = UINT32_MAX;
  // Walks up the parents collecting indices, then spells them out from m_typePath. A property at
  // index 2 whose parent is entry 0 of the type's own properties gives m_typePath +
  // "/properties/0/properties/2".
  std::string PlaceOf(std::uint32_t place) const {
    std::vector<std::uint32_t> indices;
    for (std::uint32_t p = place; p != kTypeLevel; p = m_places[p].parent)
      indices.push_back(m_places[p].index);
    std::string path = m_typePath;
    for (auto it = indices.rbegin(); it != indices.rend(); ++it)
      path = Index(Member(path, "properties"), *it);
    return path;
  }

  void ReadType(Model& model, json& value, const std::string& path) {
    const json& object = Object(value, path, "an object type: an object with name, id and properties");
    CheckMembers(object, path, {"name", "id", "picture", "properties", "objects"});
    // The type is appended before its members are checked; if a check fails the exception discards
    // the whole model anyway.
    ObjectType& type = model.types.emplace_back();
    type.name = Name(object, path);
    type.id = Id(object, path);
    // Type ids must be unique across the whole document, picture types included, since this runs
    // before the picture branch.
    if (auto [it, inserted] = m_typeIds.emplace(type.id, path); !inserted)
      Fail(Member(path, "id"), "the id " + std::to_string(type.id) + " is already used by " + it->second);
    type.picture = Boolean(object, "picture", path);
    type.root.name = type.name;
    type.root.id = type.id;
    type.root.kind = Property::Nested;
    type.root.valueType = kValueNested;
    // Picture types return here, before m_typePath and the property places are set, so their
    // reading must not depend on them.
    if (type.picture) return ReadPictureType(model, value, path);

    m_typePath = path;
    // Places and property ids are per type: the same property id may be used again in another
    // type.
    m_places.clear();
    m_propertyPlaces.clear();
    if (object.contains("properties")) ReadProperties(object["properties"], kTypeLevel, type.root, 1);

    model.Finish();
    // Built after the property tree is complete, because the level's maps point into that tree.
    const std::unique_ptr<Level> level = MakeLevel(model, type, type.root, model.Objects(type));
    if (object.contains("objects")) {
      const std::string objectsPath = Member(path, "objects");
      // objectsPath outlives the call, as the Prefix Where only views it.
      ReadObjects(model, type, value["objects"], Where{nullptr, objectsPath, 0, Where::Prefix}, *level);
    }
  }

  // A picture type: its objects are diagrams of objects of the types before it, and its tree has
  // one node per type its diagrams show, in the order of the types.
  void ReadPictureType(Model& model, const json& object, const std::string& path) {
    if (object.contains("properties"))
      Fail(Member(path, "properties"),
           "a picture type has no properties of its own: its tree shows the properties of the types its "
           "diagrams show");
    // The type just appended by ReadType; only types before it may be shown.
    const std::size_t self = model.types.size() - 1;
    std::vector<Diagram> diagrams;
    if (object.contains("objects")) {
      const std::string at = Member(path, "objects");
      const json& objects = Array(object["objects"], at);
      diagrams.reserve(objects.size());
      for (std::size_t i = 0; i < objects.size(); ++i)
        diagrams.push_back(ReadDiagram(model, self, objects[i], Index(at, i)));
    }
    // Taken after the diagrams are read; ReadDiagram only reads the model, so the index stays
    // valid.
    ObjectType& type = model.types[self];
    // One node per earlier type that some diagram shows, in type order: with types A and B before
    // it and diagrams showing only B, the tree gets one child, for B.
    for (std::size_t t = 0; t < self; ++t) {
      const ObjectType& shown = model.types[t];
      bool used = false;
      for (const Diagram& d : diagrams)
        for (const DiagramItem& item : d.items) used = used || item.typeId == shown.id;
      if (used) type.root.children.push_back(ShownTypeNode(shown));
    }
    type.diagrams = std::move(diagrams);
    model.Finish();
  }

  Diagram ReadDiagram(const Model& model, std::size_t self, const json& value, const std::string& path) {
    const json& object = Object(value, path, "a diagram: an object with name, shows and lines");
    CheckMembers(object, path, {"name", "shows", "lines"});
    Diagram diagram;
    diagram.name = Name(object, path);
    if (object.contains("shows")) {
      const std::string at = Member(path, "shows");
      const json& shows = Array(object["shows"], at);
      diagram.items.reserve(shows.size());
      for (std::size_t i = 0; i < shows.size(); ++i)
        diagram.items.push_back(ReadShown(model, self, shows[i], Index(at, i)));
    }
    // Lines are read after shows, so their indices are bounded by the number of items already
    // read.
    if (object.contains("lines")) {
      const std::string at = Member(path, "lines");
      const json& lines = Array(object["lines"], at);
      for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string lp = Index(at, i);
        const json& line = Object(lines[i], lp, "a line: an object with from and to");
        CheckMembers(line, lp, {"from", "to"});
        DiagramLine& l = diagram.lines.emplace_back();
        l.from = ShownIndex(line, "from", lp, diagram.items.size());
        l.to = ShownIndex(line, "to", lp, diagram.items.size());
      }
    }
    return diagram;
  }

  std::uint32_t ShownIndex(const json& line, const char* member, const std::string& path,
                           std::size_t count) const {
    const std::string at = Member(path, member);
    std::int32_t i = 0;
    // With three shown objects, 0 to 2 are accepted; 3, -1 or a non-integer fail, and with none
    // shown every index fails with its own message.
    if (!line.contains(member) || !Int32(line[member], i) || i < 0 || static_cast<std::size_t>(i) >= count)
      Fail(at, count == 0
                   ? std::string("expected the index of an object in shows, which is empty")
                   : "expected the index of an object in shows, from 0 to " + std::to_string(count - 1));
    return static_cast<std::uint32_t>(i);
  }

  DiagramItem ReadShown(const Model& model, std::size_t self, const json& value, const std::string& path) {
    const json& object = Object(value, path, "an object on a diagram: an object with type and name");
    CheckMembers(object, path, {"type", "name", "x", "y"});
    DiagramItem item;
    const std::string typeAt = Member(path, "type");
    std::int32_t typeId = 0;
    if (!object.contains("type") || !Int32(object["type"], typeId))
      Fail(typeAt, "expected the id of an object type");
    const ObjectType* type = nullptr;
    // A linear search of the earlier types only, so a type listed later, or this type itself,
    // cannot be shown.
    for (std::size_t t = 0; t < self && !type; ++t)
      if (model.types[t].id == typeId) type = &model.types[t];
    if (!type)
      Fail(typeAt, "no object type before this one has the id " + std::to_string(typeId) +
                       "; a picture type shows objects of the types listed before it");
    if (type->picture) Fail(typeAt, "a diagram cannot show the diagrams of another picture type");
    item.typeId = typeId;
    item.name = Name(object, path);
    const Property* nameProperty = FirstLeaf(type->root);
    const ObjectStore& store = model.Objects(*type);
    // The name table of a type is built on first use and then reused. That works because a type's
    // objects are complete before any later type, and so any diagram, is read.
    auto& names = m_objectNames[typeId];
    if (names.empty() && nameProperty) {
      const int slot = store.SlotOf(nameProperty->id);
      // Walks backwards so that lower indices overwrite higher ones: if objects 0 and 3 are both
      // named "Pump", the name ends up meaning 0.
      for (std::size_t o = store.Size(); o-- > 0;)
        names[store.TextOf(store.Get(o, slot))] = static_cast<std::uint32_t>(o);  // the first wins
    }
    auto it = names.find(item.name);
    if (it == names.end())
      Fail(Member(path, "name"), "no object of the type " + std::to_string(typeId) + " has the name \"" +
                                     item.name + "\" (its first property" +
                                     (nameProperty ? ", " + nameProperty->name : "") + ")");
    item.object = it->second;
    // Both x and y, or neither; an item without them stays unplaced.
    const bool hasX = object.contains("x"), hasY = object.contains("y");
    if (hasX != hasY) Fail(Member(path, hasX ? "y" : "x"), "missing; a position needs both x and y");
    if (hasX) {
      for (const char* m : {"x", "y"})
        if (!object[m].is_number()) Fail(Member(path, m), "expected a number of points");
      item.placed = true;
      // get<double> accepts integer JSON values as well, so "x": 10 gives 10.0.
      item.x = object["x"].get<double>();
      item.y = object["y"].get<double>();
    }
    return item;
  }

  void ReadProperties(const json& value, std::uint32_t parentPlace, Property& parent, int depth) {
    // The path is rebuilt from places rather than passed down, so only indices are kept per
    // property.
    const std::string path = parentPlace == kTypeLevel ? Member(m_typePath, "properties")
                                                       : Member(PlaceOf(parentPlace), "properties");
    const json& properties = Array(value, path);
    // Checked after the array check, so a non-array is reported as such first; depth is 1 for the
    // type's own properties.
    if (depth > kMaxPropertyDepth)
      Fail(path, "properties nested deeper than " + std::to_string(kMaxPropertyDepth) +
                     " levels; a model may nest at most that deep");
    parent.children.reserve(properties.size());
    for (std::size_t i = 0; i < properties.size(); ++i) {
      // Recorded before the property is checked, so that messages about it or its children can
      // spell out its path through PlaceOf.
      const auto place = static_cast<std::uint32_t>(m_places.size());
      m_places.push_back({parentPlace, static_cast<std::uint32_t>(i)});
      // Paths of the properties are spelt out only for a message; each is short-lived.
      const json& object = properties[i];
      if (!object.is_object()) Fail(Index(path, i), "expected a property: an object with name and id");
      CheckMembers(object, Index(path, i), {"name", "id", "kind", "valueType", "exclusive", "properties"});
      Property& p = parent.children.emplace_back();
      p.name = Name(object, Index(path, i));
      p.id = Id(object, Index(path, i));
      // Ids are unique across the type's whole tree, groups and nested properties included; the
      // message names where the first one was defined.
      if (auto [it, inserted] = m_propertyPlaces.emplace(p.id, place); !inserted)
        Fail(Member(Index(path, i), "id"), "the id " + std::to_string(p.id) +
                                               " is already used in this object type by " +
                                               PlaceOf(it->second));
      p.exclusive = Boolean(object, "exclusive", Index(path, i));

      // A property without "kind" is a plain leaf.
      std::string kind = "property";
      if (object.contains("kind")) kind = String(object["kind"], Member(Index(path, i), "kind"), false);
      if (kind == "property")
        p.kind = Property::Leaf;
      else if (kind == "nested")
        p.kind = Property::Nested;
      else if (kind == "group")
        p.kind = Property::Group;
      else
        Fail(Member(Index(path, i), "kind"), "expected \"property\", \"nested\" or \"group\"");

      if (p.kind == Property::Leaf) {
        // A leaf without "valueType" holds text.
        p.valueType = object.contains("valueType")
                          ? ValueTypeOf(object["valueType"], Member(Index(path, i), "valueType"))
                          : static_cast<int>(kValueText);
        if (object.contains("properties"))
          Fail(Member(Index(path, i), "properties"),
               "a plain property has no properties; give \"kind\": \"nested\" or \"group\"");
      } else {
        // Groups and nested properties both take kValueNested here; AddToLevel tells them apart by
        // kind.
        p.valueType = kValueNested;
        if (object.contains("valueType"))
          Fail(Member(Index(path, i), "valueType"), "only a plain property has a value type, not a " + kind);
        // The depth limit bounds this recursion.
        if (object.contains("properties")) ReadProperties(object["properties"], place, p, depth + 1);
      }
    }
  }

  int ValueTypeOf(const json& value, const std::string& path) const {
    static const std::pair<const char*, int> kNames[] = {{"integer", kValueInteger},
                                                         {"real", kValueReal},
                                                         {"text", kValueText},
                                                         {"boolean", kValueBoolean},
                                                         {"date", kValueDate}};
    // Anything not a string, or a string not in the table, fails; Fail never returns, so no return
    // is needed after it.
    if (value.is_string())
      for (const auto& [name, type] : kNames)
        if (value.get_ref<const std::string&>() == name) return type;
    Fail(path, "expected \"integer\", \"real\", \"text\", \"boolean\" or \"date\"");
  }

  // The level of node's objects, kept in store. The depth limit bounds the recursion.
  std::unique_ptr<Level> MakeLevel(const Model& model, const ObjectType& type, const Property& node,
                                   ObjectStore& store) {
    auto level = std::make_unique<Level>();
    level->store = &store;
    // SIZE_MAX means no object has given the slot a value yet; object stamps start at 1.
    level->givenBy.assign(static_cast<std::size_t>(store.SlotCount()), SIZE_MAX);
    AddToLevel(model, type, node, *level);
    return level;
  }
  void AddToLevel(const Model& model, const ObjectType& type, const Property& node, Level& level) {
    for (const Property& p : node.children) {
      // A group adds no level of its own: its children join this level, so objects give their
      // values directly.
      if (p.kind == Property::Group) {
        level.groupNames.insert(p.name);
        AddToLevel(model, type, p, level);
        continue;
      }
      // Names must be unique across the level, groups flattened, because objects name values by
      // name. The message points at the second property's name and names the first one's place.
      if (auto [it, inserted] = level.byName.emplace(p.name, &p); !inserted)
        Fail(Member(PlaceOf(m_propertyPlaces.at(p.id)), "name"),
             "the name \"" + p.name + "\" is already used on this level by " +
                 PlaceOf(m_propertyPlaces.at(it->second->id)) +
                 " (objects name their values by property name)");
      level.byId.emplace(p.id, &p);
      level.properties.push_back(&p);
      if (p.kind == Property::Nested)
        level.nested.emplace(p.id, MakeLevel(model, type, p, *model.NestedStore(type, p.id)));
    }
  }

  const Property* Find(const Level& level, const std::string& key) const {
    // A name wins over an id: a property named "7" is found before the property with id 7.
    if (auto it = level.byName.find(key); it != level.byName.end()) return it->second;
    // A key may also be the property's id.
    if (key.empty() || key.size() > 11) return nullptr;
    std::size_t i = key[0] == '-' ? 1 : 0;
    // A lone "-" is not an id. Only a leading minus is allowed, so "+5" or " 5" is looked up by
    // name only.
    if (i == key.size()) return nullptr;
    for (std::size_t j = i; j < key.size(); ++j)
      if (key[j] < '0' || key[j] > '9') return nullptr;
    const long long id = std::stoll(key);
    if (id < std::numeric_limits<std::int32_t>::min() || id > std::numeric_limits<std::int32_t>::max())
      return nullptr;
    auto it = level.byId.find(static_cast<std::int32_t>(id));
    return it == level.byId.end() ? nullptr : it->second;
  }

  // Appends the objects of an array to the level's store; returns how many there were.
  std::size_t ReadObjects(const Model& model, const ObjectType& type, json& value, const Where& where,
                          Level& level) {
    if (!value.is_array()) Fail(where.Str(), "expected an array");
    ObjectStore& store = *level.store;
    for (std::size_t i = 0; i < value.size(); ++i) {
      // m_nObjects counts objects of every level and type; it drives the cancellation check and
      // also gives each object a unique stamp.
      if (++m_nObjects % 4096 == 0) CheckCancelled(m_options, m_file);
      const Where at{&where, {}, i, Where::Index};
      json& object = value[i];
      if (!object.is_object()) Fail(at.Str(), "expected an object: property names with their values");
      // The object is added before its values, so its index o stays fixed while nested values
      // append to other stores.
      const std::size_t o = store.AddObject();
      const std::size_t stamp = m_nObjects;
      for (auto& [key, v] : object.items()) {
        const Where valueAt{&at, key, 0, Where::Member};
        const Property* p = Find(level, key);
        // UnknownProperty never returns, so p is not null below.
        if (!p) UnknownProperty(level, key, valueAt.Str());
        const int slot = store.SlotOf(p->id);
        // Duplicate keys were refused by the parser, so this catches one property given twice by
        // different keys, e.g. by name and by id. An object with stamp 5 marks the slot with 5,
        // and the second key finds 5 there. Nested objects read meanwhile raise m_nObjects, but
        // they mark only their own level's givenBy, so this stamp stays valid.
        if (level.givenBy[static_cast<std::size_t>(slot)] == stamp)
          Fail(valueAt.Str(),
               "the property " + std::to_string(p->id) + " already has a value in this object");
        level.givenBy[static_cast<std::size_t>(slot)] = stamp;
        store.Set(o, slot, ReadValue(model, type, v, valueAt, *p, level));
      }
    }
    return value.size();
  }

  [[noreturn]] void UnknownProperty(const Level& level, const std::string& key,
                                    const std::string& path) const {
    // Naming a group is reported as such, since its name is not among the level's properties.
    if (level.groupNames.count(key))
      Fail(path, "\"" + key + "\" is a group; give the values of its properties directly in the object");
    std::string known;
    constexpr std::size_t kShown = 12;
    // At most the first twelve names, in tree order, then "..." if there are more.
    for (std::size_t i = 0; i < level.properties.size() && i < kShown; ++i)
      known += (i ? ", " : "") + level.properties[i]->name;
    if (level.properties.size() > kShown) known += ", ...";
    Fail(path, level.properties.empty() ? "no property of that name or id: this level has no properties"
                                        : "no property of that name or id; expected one of: " + known);
  }

  Cell ReadValue(const Model& model, const ObjectType& type, json& v, const Where& where, const Property& p,
                 const Level& level) {
    // null is allowed for every kind and gives an empty cell.
    if (v.is_null()) return Cell();
    TextArena& texts = level.store->MutableTexts();
    if (p.kind == Property::Nested) {
      if (!v.is_array()) Fail(where.Str(), "expected an array of objects (or null)");
      Level& nested = *level.nested.at(p.id);
      // The collection's objects are appended one after another to the nested store; deeper ones
      // go to other stores, so begin and count describe a contiguous range.
      const std::size_t begin = nested.store->Size();
      const std::size_t count = ReadObjects(model, type, v, where, nested);
      if (count > Cell::kMaxCount) Fail(where.Str(), "more objects in one collection than a model can hold");
      return Cell::Nested(static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(count));
    }
    switch (p.valueType) {
      case kValueInteger:
        if (!v.is_number_integer()) Fail(where.Str(), "expected an integer (or null)");
        // An integer inside the cell's range is stored as an integer; one outside, such as 2^63,
        // is kept as its JSON text.
        if (v.is_number_unsigned()
                ? v.get<std::uint64_t>() <= static_cast<std::uint64_t>(Cell::kMaxInteger)
                : v.get<std::int64_t>() >= Cell::kMinInteger && v.get<std::int64_t>() <= Cell::kMaxInteger)
          return Cell::Integer(v.get<std::int64_t>());
        // Out-of-range integers are kept as text rather than refused.
        return Cell::Text(texts.Add(v.dump()));
      case kValueReal:
        if (!v.is_number()) Fail(where.Str(), "expected a number (or null)");
        // Reals are kept as their JSON text: 1.5 gives "1.5", and an integer 3 is accepted as "3".
        return Cell::Text(texts.Add(v.dump()));
      case kValueBoolean:
        if (!v.is_boolean()) Fail(where.Str(), "expected true or false (or null)");
        return Cell::Boolean(v.get<bool>());
      default:
        // Text and date, and any other leaf value type, take a JSON string.
        if (!v.is_string()) Fail(where.Str(), "expected a string (or null)");
        return Cell::Text(texts.Add(v.get_ref<const std::string&>()));
    }
  }

  Category ReadCategory(const json& value, const std::string& path,
                        std::unordered_map<std::int32_t, std::string>& ids) {
    const json& object = Object(value, path, "a category: an object with name, id and types");
    CheckMembers(object, path, {"name", "id", "types"});
    Category category;
    category.name = Name(object, path);
    category.id = Id(object, path);
    // Category ids are unique among categories only; they may equal a type's id.
    if (auto [it, inserted] = ids.emplace(category.id, path); !inserted)
      Fail(Member(path, "id"), "the id " + std::to_string(category.id) + " is already used by " + it->second);
    const std::string at = Member(path, "types");
    if (!object.contains("types")) Fail(at, "missing; expected an array of object type ids");
    const json& types = Array(object["types"], at);
    // Within one category a type may be listed once; other categories may list it again.
    std::unordered_set<std::int32_t> listed;
    category.typeIds.reserve(types.size());
    for (std::size_t i = 0; i < types.size(); ++i) {
      const json& t = types[i];
      const std::string tp = Index(at, i);
      std::int32_t id = 0;
      if (!Int32(t, id)) Fail(tp, "expected the id of an object type");
      // m_typeIds also holds picture types, so they may be listed too.
      if (!m_typeIds.count(id)) Fail(tp, "no object type has the id " + std::to_string(id));
      if (!listed.insert(id).second)
        Fail(tp, "the object type " + std::to_string(id) + " is listed twice in this category");
      category.typeIds.push_back(id);
    }
    return category;
  }

  std::string m_file;
  // A reference: the caller's options must outlive the reader.
  const LoadOptions& m_options;
  std::unordered_map<std::int32_t, std::string> m_typeIds;           // id -> where it was defined
  std::string m_typePath;                                            // the type being read
  std::vector<PropertyPlace> m_places;                               // of its properties
  std::unordered_map<std::int32_t, std::uint32_t> m_propertyPlaces;  // by id
  std::size_t m_nObjects = 0;
  // Objects of a type by name, once a diagram names one of them.
  std::unordered_map<std::int32_t, std::unordered_map<std::string, std::uint32_t>> m_objectNames;
};

}  // namespace

// where names the text in every message and supplies the model's name when the document gives
// none.
Model LoadJsonText(std::string_view text, const std::string& where, const LoadOptions& options) {
  json doc = ParseJsonDocument(text, where, options);
  return Reader(where, options).Read(doc);
}

// The path serves as the name in messages, and its stem as the default model name.
Model LoadJsonDocument(const std::string& path, const LoadOptions& options) {
  const std::string text = ReadModelFile(path, options);
  return LoadJsonText(text, path, options);
}

}  // namespace modelhost

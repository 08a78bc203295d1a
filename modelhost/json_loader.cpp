// The JSON model document (docs/model-document.md): a direct picture of the model structure.
// Every error names the file, the JSON pointer of the offending place and what was expected.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "modelhost/loaders.h"

namespace modelhost {

namespace {

// Objects keep their members in document order, so that the first mistake in the file is the one
// reported.
using json = nlohmann::ordered_json;

// One reference token of a JSON pointer (RFC 6901): '~' and '/' escaped.
std::string Token(std::string_view name) {
  // Escapes one character at a time, so the name "a/b~c" becomes "a~1b~0c" and a member name that
  // holds '/' cannot be read back as two tokens of the pointer.
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    if (c == '~')
      out += "~0";
    else if (c == '/')
      out += "~1";
    else
      out += c;
  }
  return out;
}

// Each helper appends one token to a pointer. Starting from the empty string, which is the whole
// document, Member("", "types") gives "/types", and Index of that with 2 gives "/types/2".
std::string Member(const std::string& path, std::string_view name) { return path + "/" + Token(name); }
std::string Index(const std::string& path, std::size_t i) { return path + "/" + std::to_string(i); }

// Reads the file in 64 KiB blocks until fread returns 0. A failure also ends the loop, so ferror
// tells a read error from the end of the file, and errno is saved before fclose can change it. An
// empty file gives an empty string, which the parser then refuses.
std::string ReadWholeFile(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw ModelError(path + ": cannot read the file: " + std::strerror(errno));
  std::string text;
  char buffer[65536];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  const int error = std::ferror(f) ? errno : 0;
  std::fclose(f);
  if (error) throw ModelError(path + ": cannot read the file: " + std::strerror(error));
  return text;
}

// The parsed document, built from the parser's events: the same tree the library's own parser
// builds, except that a member appearing twice in one object is refused (the library would keep
// the last one silently, losing what was written first).
class DocumentBuilder : public nlohmann::json_sax<json> {
 public:
  // m_file is kept as a reference, so the string passed in must outlive the builder; Parse keeps
  // it alive for the whole parse.
  explicit DocumentBuilder(const std::string& file) : m_file(file) {}

  // The tree is complete only after sax_parse has returned without throwing; Parse then moves it
  // out.
  json& Root() { return m_root; }

  // Each scalar event becomes a json value that Put appends where the parser currently is. Every
  // handler returns true, because errors are reported by throwing rather than by returning false.
  bool null() override { return Put(json(nullptr)); }
  bool boolean(bool b) override { return Put(json(b)); }
  bool number_integer(number_integer_t i) override { return Put(json(i)); }
  bool number_unsigned(number_unsigned_t u) override { return Put(json(u)); }
  bool number_float(number_float_t f, const string_t&) override { return Put(json(f)); }
  bool string(string_t& s) override { return Put(json(std::move(s))); }
  bool binary(binary_t& b) override { return Put(json::binary(std::move(b))); }
  // The new empty object is put first, so m_pLast points at it inside its parent, or at the root,
  // and the frame pushed next refers to it. Its members are appended until end_object pops the
  // frame.
  bool start_object(std::size_t) override {
    Put(json::object());
    m_frames.push_back({m_pLast, {}, {}});
    return true;
  }
  // Runs before each member's value. It refuses a name already present in the innermost object and
  // parks the name in the frame, where Put picks it up when the value arrives.
  bool key(string_t& k) override {
    Frame& f = m_frames.back();
    const auto& members = *f.pValue->get_ptr<json::object_t*>();
    // Objects are small: a scan, until one is large enough for a set.
    constexpr std::size_t kScan = 32;
    bool bTwice = false;
    // Below 32 members the names are scanned one by one. From the 32nd member on, the frame's set
    // is filled once with all existing names, and each new name is then inserted as it is checked,
    // so the set and the member list stay in step.
    if (members.size() < kScan) {
      for (const auto& member : members) bTwice = bTwice || member.first == k;
    } else {
      if (f.keys.empty())
        for (const auto& member : members) f.keys.insert(member.first);
      bTwice = !f.keys.insert(k).second;
    }
    // The pointer names the repeated member: a second "id" in the first type gives "/types/0/id".
    if (bTwice)
      throw ModelError(m_file + ": " + Path() + "/" + Token(k) + ": the member appears twice in this object");
    f.key = std::move(k);
    return true;
  }
  // Popping makes the enclosing container the innermost again; the closed value stays where Put
  // appended it.
  bool end_object() override {
    m_frames.pop_back();
    return true;
  }
  bool start_array(std::size_t) override {
    Put(json::array());
    m_frames.push_back({m_pLast, {}, {}});
    return true;
  }
  bool end_array() override {
    m_frames.pop_back();
    return true;
  }
  // Throws rather than returning false, so sax_parse never reports a failure through its result
  // here; the kept message still gives the line and column.
  bool parse_error(std::size_t, const std::string&, const json::exception& e) override {
    // "[json.exception.parse_error.101] parse error at line 3, column 7: ..." without the tag.
    std::string what = e.what();
    if (const auto end = what.find("] "); what.rfind("[json.exception", 0) == 0 && end != std::string::npos)
      what.erase(0, end + 2);
    throw ModelError(m_file + ": not a JSON document: " + what);
  }

 private:
  struct Frame {
    // Points into the tree being built. It stays valid because, while a container is open, only
    // that container and its descendants grow, never the vectors of the ancestors that hold it.
    json* pValue;
    std::string key;                       // the member being read, for an object, until it is put
    std::unordered_set<std::string> keys;  // the members so far, for a large object
  };

  // With no open frame, the value becomes the document's root. Otherwise it goes at the end of the
  // innermost array, or as a member under the key that key() parked. In every case m_pLast is left
  // on it for start_object or start_array.
  bool Put(json&& value) {
    if (m_frames.empty()) {
      m_root = std::move(value);
      m_pLast = &m_root;
      return true;
    }
    Frame& f = m_frames.back();
    if (f.pValue->is_array()) {
      auto& elements = *f.pValue->get_ptr<json::array_t*>();
      m_pLast = &elements.emplace_back(std::move(value));
    } else {
      // The member is new (key refused it otherwise): append it without searching again.
      auto& members = *f.pValue->get_ptr<json::object_t*>();
      // Moving f.key out leaves it empty until the next key event for this object.
      m_pLast = &members.emplace_back(std::move(f.key), std::move(value)).second;
    }
    return true;
  }
  // The JSON pointer of the innermost open object or array: each enclosing one's open value is its
  // last element or member.
  std::string Path() const {
    // The innermost frame is skipped, because its own last value is not part of its pointer.
    // Frames for the root, the "types" array and its second element give "/types/1".
    std::string path;
    for (std::size_t i = 0; i + 1 < m_frames.size(); ++i) {
      const json& v = *m_frames[i].pValue;
      path += v.is_array() ? Index("", v.size() - 1)
                           : Member("", v.get_ptr<const json::object_t*>()->back().first);
    }
    return path;
  }

  const std::string& m_file;
  json m_root;
  // The value put most recently, which start_object and start_array make the container of the new
  // frame.
  json* m_pLast = nullptr;
  // One frame for each open object or array, outermost first.
  std::vector<Frame> m_frames;
};

// The builder throws ModelError on a syntax error or a repeated member, so only a complete tree
// without duplicate members is returned.
json Parse(const std::string& text, const std::string& file) {
  DocumentBuilder builder(file);
  json::sax_parse(text, &builder);
  return std::move(builder.Root());
}

// The names and ids by which objects of one level (an object type, or a nested property) name
// their values: the leaves and nested properties of the level, looking through groups.
struct Level {
  // Holds every non-group property of the level, including those inside groups; it supplies the
  // names listed in error messages.
  std::vector<const Property*> properties;  // in tree order
  // byName and byId point into the object type's property tree; a Level is built and used within a
  // single ReadType.
  std::unordered_map<std::string_view, const Property*> byName;
  std::unordered_map<std::int32_t, const Property*> byId;
  std::unordered_set<std::string_view> groupNames;
  // Each nested property gets its own Level, built recursively, for the objects in its values.
  std::unordered_map<std::int32_t, std::unique_ptr<Level>> nested;  // by nested property id
};

class Reader {
 public:
  // Each Reader serves one file, and m_typeIds collects that document's object type ids.
  explicit Reader(std::string file) : m_file(std::move(file)) {}

  // Strings of objects' values are moved out of doc.
  Model Read(json& doc) {
    Model model;
    const std::string root;
    // An empty path stands for the whole document in messages.
    if (!doc.is_object()) Fail(root, "expected a JSON object with the members name, categories and types");
    // Unknown members are refused before any member is read; with ordered_json, the first unknown
    // one in the file is the one named.
    CheckMembers(doc, root, {"name", "categories", "types"});
    // Without a name, the model takes the file name without its directory and extension, such as
    // "shop" for "models/shop.json".
    if (doc.contains("name"))
      model.name = String(doc["name"], Member(root, "name"), false);
    else
      model.name = std::filesystem::path(m_file).stem().string();

    // Types are read before categories, because each category's type ids are checked against
    // m_typeIds, which ReadType fills.
    if (doc.contains("types")) {
      const std::string path = Member(root, "types");
      json& types = doc["types"];
      Array(types, path);
      model.types.reserve(types.size());
      for (std::size_t i = 0; i < types.size(); ++i)
        model.types.push_back(ReadType(types[i], Index(path, i)));
    }

    if (doc.contains("categories")) {
      const std::string path = Member(root, "categories");
      const json& categories = Array(doc["categories"], path);
      model.categories.reserve(categories.size());
      // One id map serves all categories, so two categories may not share an id; category ids are
      // not compared with type ids.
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
    model.Index();
    return model;
  }

 private:
  [[noreturn]] void Fail(const std::string& path, const std::string& what) const {
    // Every message gives the file, the pointer and what was expected; an empty pointer is written
    // as "the document".
    throw ModelError(m_file + ": " + (path.empty() ? std::string("the document") : path) + ": " + what);
  }

  // Stops at the first member that is not allowed and lists the allowed names in the order given.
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

  const json& Object(const json& value, const std::string& path, const char* what) const {
    if (!value.is_object()) Fail(path, std::string("expected ") + what);
    return value;
  }
  const json& Array(const json& value, const std::string& path) const {
    if (!value.is_array()) Fail(path, "expected an array");
    return value;
  }
  std::string String(const json& value, const std::string& path, bool bName) const {
    // With bName set, an empty string is refused too, so names are never empty.
    if (!value.is_string() || (bName && value.get_ref<const std::string&>().empty()))
      Fail(path, bName ? "expected a non-empty name" : "expected a string");
    return value.get<std::string>();
  }
  bool Boolean(const json& object, const char* member, const std::string& path) const {
    // An absent member reads as false, and a present one must be a JSON boolean, so 0 or "true"
    // are refused.
    if (!object.contains(member)) return false;
    const json& value = object[member];
    if (!value.is_boolean()) Fail(Member(path, member), "expected true or false");
    return value.get<bool>();
  }
  std::string Name(const json& object, const std::string& path) const {
    // A missing name and a non-string or empty one get different messages at the same pointer.
    if (!object.contains("name")) Fail(Member(path, "name"), "missing; expected a non-empty name");
    return String(object["name"], Member(path, "name"), true);
  }
  // A JSON integer that fits 32 bits.
  static bool Int32(const json& value, std::int32_t& out) {
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    // Non-negative integers may be held by the library as unsigned, so they are range-checked as
    // uint64_t: 3000000000 exceeds 2147483647 and is refused. A float such as 1.0 fails both
    // branches.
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
  std::int32_t Id(const json& object, const std::string& path) const {
    const std::string at = Member(path, "id");
    constexpr const char* kExpected =
        "expected an integer id from -2147483648 to 2147483647 other than 0 and -1";
    // Returns only when the id is present, fits 32 bits, and is neither 0 nor -1; every failure is
    // reported at the id member's pointer.
    if (!object.contains("id")) Fail(at, std::string("missing; ") + kExpected);
    std::int32_t id = 0;
    if (!Int32(object["id"], id) || id == 0 || id == -1) Fail(at, kExpected);
    return id;
  }

  ObjectType ReadType(json& value, const std::string& path) {
    const json& object = Object(value, path, "an object type: an object with name, id and properties");
    CheckMembers(object, path, {"name", "id", "picture", "properties", "objects"});
    ObjectType type;
    type.name = Name(object, path);
    type.id = Id(object, path);
    // m_typeIds keeps the pointer of the first definition, so a duplicate's message says where the
    // id was first used.
    if (auto [it, inserted] = m_typeIds.emplace(type.id, path); !inserted)
      Fail(Member(path, "id"), "the id " + std::to_string(type.id) + " is already used by " + it->second);
    type.picture = Boolean(object, "picture", path);
    // The type's own name and id are copied into its root property, which is what MakeLevel walks.
    // Property ids are tracked separately in propertyIds, so a property may reuse a type id.
    type.root.name = type.name;
    type.root.id = type.id;
    type.root.kind = Property::Nested;
    type.root.valueType = kValueNested;

    std::unordered_map<std::int32_t, std::string> propertyIds;
    if (object.contains("properties"))
      ReadProperties(object["properties"], Member(path, "properties"), type.root, propertyIds);

    // The Level is built only after all properties are read, because it keeps pointers into
    // type.root's children; it is discarded when ReadType returns.
    const std::unique_ptr<Level> level = MakeLevel(type.root, propertyIds);
    if (object.contains("objects")) {
      const std::string objectsPath = Member(path, "objects");
      // The objects are read from value rather than from the const object, because the strings of
      // their values are moved out of the document.
      type.objects = ReadObjects(value["objects"], Where{nullptr, objectsPath, 0, Where::Prefix}, *level);
    }
    return type;
  }

  void ReadProperties(const json& value, const std::string& path, Property& parent,
                      std::unordered_map<std::int32_t, std::string>& ids) {
    // ids is shared across the whole tree of one type, so ids are unique among all of the type's
    // properties, groups and nested properties included.
    const json& properties = Array(value, path);
    parent.children.reserve(properties.size());
    for (std::size_t i = 0; i < properties.size(); ++i) {
      const std::string at = Index(path, i);
      const json& object = Object(properties[i], at, "a property: an object with name and id");
      CheckMembers(object, at, {"name", "id", "kind", "valueType", "exclusive", "properties"});
      // p refers into parent.children, which was reserved; the recursive call grows only p's own
      // children, so p stays valid.
      Property& p = parent.children.emplace_back();
      p.name = Name(object, at);
      p.id = Id(object, at);
      if (auto [it, inserted] = ids.emplace(p.id, at); !inserted)
        Fail(Member(at, "id"),
             "the id " + std::to_string(p.id) + " is already used in this object type by " + it->second);
      p.exclusive = Boolean(object, "exclusive", at);

      // An absent kind means a plain property.
      std::string kind = "property";
      if (object.contains("kind")) kind = String(object["kind"], Member(at, "kind"), false);
      if (kind == "property")
        p.kind = Property::Leaf;
      else if (kind == "nested")
        p.kind = Property::Nested;
      else if (kind == "group")
        p.kind = Property::Group;
      else
        Fail(Member(at, "kind"), "expected \"property\", \"nested\" or \"group\"");

      if (p.kind == Property::Leaf) {
        // A plain property without a valueType is text.
        p.valueType = object.contains("valueType") ? ValueTypeOf(object["valueType"], Member(at, "valueType"))
                                                   : static_cast<int>(kValueText);
        if (object.contains("properties"))
          Fail(Member(at, "properties"),
               "a plain property has no properties; give \"kind\": \"nested\" or \"group\"");
      } else {
        // Groups and nested properties both get kValueNested and may have child properties; only
        // AddToLevel treats them differently.
        p.valueType = kValueNested;
        if (object.contains("valueType"))
          Fail(Member(at, "valueType"), "only a plain property has a value type, not a " + kind);
        if (object.contains("properties"))
          ReadProperties(object["properties"], Member(at, "properties"), p, ids);
      }
    }
  }

  int ValueTypeOf(const json& value, const std::string& path) const {
    static const std::pair<const char*, int> kNames[] = {{"integer", kValueInteger},
                                                         {"real", kValueReal},
                                                         {"text", kValueText},
                                                         {"boolean", kValueBoolean},
                                                         {"date", kValueDate}};
    // Returns only for one of the five names; anything else, including a non-string, reaches Fail,
    // which does not return.
    if (value.is_string())
      for (const auto& [name, type] : kNames)
        if (value.get_ref<const std::string&>() == name) return type;
    Fail(path, "expected \"integer\", \"real\", \"text\", \"boolean\" or \"date\"");
  }

  // The level of node's objects; ids locates properties for messages.
  std::unique_ptr<Level> MakeLevel(const Property& node,
                                   const std::unordered_map<std::int32_t, std::string>& ids) {
    auto level = std::make_unique<Level>();
    AddToLevel(node, *level, ids);
    return level;
  }
  void AddToLevel(const Property& node, Level& level,
                  const std::unordered_map<std::int32_t, std::string>& ids) {
    // A group adds only its name to the level. Its children are added to the same level
    // recursively, so objects name a group's properties directly, and those names must not clash
    // with others on the level.
    for (const Property& p : node.children) {
      if (p.kind == Property::Group) {
        level.groupNames.insert(p.name);
        AddToLevel(p, level, ids);
        continue;
      }
      // ids.at turns a property's id back into the pointer where it was defined; ReadProperties
      // put every id here into ids.
      if (auto [it, inserted] = level.byName.emplace(p.name, &p); !inserted)
        Fail(Member(ids.at(p.id), "name"), "the name \"" + p.name + "\" is already used on this level by " +
                                               ids.at(it->second->id) +
                                               " (objects name their values by property name)");
      level.byId.emplace(p.id, &p);
      level.properties.push_back(&p);
      // Only non-group properties reach this point, and each nested one gets a Level of its own
      // for the objects of its values.
      if (p.kind == Property::Nested) level.nested.emplace(p.id, MakeLevel(p, ids));
    }
  }

  const Property* Find(const Level& level, const std::string& key) const {
    // The name is tried first, so a property named "7" wins over the property whose id is 7.
    if (auto it = level.byName.find(key); it != level.byName.end()) return it->second;
    // A key may also be the property's id.
    if (key.empty() || key.size() > 11) return nullptr;
    std::size_t i = key[0] == '-' ? 1 : 0;
    if (i == key.size()) return nullptr;
    for (std::size_t j = i; j < key.size(); ++j)
      if (key[j] < '0' || key[j] > '9') return nullptr;
    const long long id = std::stoll(key);
    if (id < std::numeric_limits<std::int32_t>::min() || id > std::numeric_limits<std::int32_t>::max())
      return nullptr;
    auto it = level.byId.find(static_cast<std::int32_t>(id));
    return it == level.byId.end() ? nullptr : it->second;
  }

  // Where a value is, kept as a chain so that the JSON pointer is only spelt out for a message.
  struct Where {
    // Each Where lives on the stack of the caller that made it, so a chain is valid only during
    // the calls beneath it.
    const Where* parent;
    // For a Member, this views the key of the JSON member being read and is valid while that
    // member is.
    std::string_view text;  // Prefix: a whole pointer; Member: a member name
    std::size_t index;      // Index: an array index
    enum Kind { Prefix, Member, Index } kind;

    std::string Str() const {
      // Builds the pointer from the root down: Prefix "/types/0/objects", then Index 3, then
      // Member "a/b" give "/types/0/objects/3/a~1b".
      std::string s = parent ? parent->Str() : std::string();
      switch (kind) {
        case Prefix:
          return s.append(text);
        case Member:
          return modelhost::Member(s, text);
        case Index:
          return modelhost::Index(s, index);
      }
      return s;
    }
  };

  // Each object becomes a map from property id to value. A property may be named by name or by id,
  // so giving both for one property is reported as a second value.
  std::vector<modelhost::Object> ReadObjects(json& value, const Where& where, const Level& level) {
    if (!value.is_array()) Fail(where.Str(), "expected an array");
    std::vector<modelhost::Object> out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
      const Where at{&where, {}, i, Where::Index};
      json& object = value[i];
      if (!object.is_object()) Fail(at.Str(), "expected an object: property names with their values");
      modelhost::Object& o = out.emplace_back();
      o.values.reserve(object.size());
      // Members are taken in document order, so the first mistake in an object is the one
      // reported.
      for (auto& [key, v] : object.items()) {
        const Where valueAt{&at, key, 0, Where::Member};
        const Property* p = Find(level, key);
        if (!p) UnknownProperty(level, key, valueAt.Str());
        if (!o.values.emplace(p->id, ReadValue(v, valueAt, *p, level)).second)
          Fail(valueAt.Str(),
               "the property " + std::to_string(p->id) + " already has a value in this object");
      }
    }
    return out;
  }

  [[noreturn]] void UnknownProperty(const Level& level, const std::string& key,
                                    const std::string& path) const {
    // A group's name gets its own message, because objects do not nest under groups. Otherwise at
    // most 12 names are listed, in tree order, with ", ..." when there are more.
    if (level.groupNames.count(key))
      Fail(path, "\"" + key + "\" is a group; give the values of its properties directly in the object");
    std::string known;
    constexpr std::size_t kShown = 12;
    for (std::size_t i = 0; i < level.properties.size() && i < kShown; ++i)
      known += (i ? ", " : "") + level.properties[i]->name;
    if (level.properties.size() > kShown) known += ", ...";
    Fail(path, level.properties.empty() ? "no property of that name or id: this level has no properties"
                                        : "no property of that name or id; expected one of: " + known);
  }

  Value ReadValue(json& v, const Where& where, const Property& p, const Level& level) {
    // null is accepted for every property, including nested ones.
    if (v.is_null()) return Value::Null();
    if (p.kind == Property::Nested) {
      if (!v.is_array()) Fail(where.Str(), "expected an array of objects (or null)");
      // p is a nested property of this level, so AddToLevel made a Level under its id.
      return Value::Collection(ReadObjects(v, where, *level.nested.at(p.id)));
    }
    switch (p.valueType) {
      case kValueInteger:
        if (!v.is_number_integer()) Fail(where.Str(), "expected an integer (or null)");
        // Numbers are kept as the library's text of the value, such as 42 or 2.5; a real property
        // also accepts an integer.
        return Value::Text(v.dump());
      case kValueReal:
        if (!v.is_number()) Fail(where.Str(), "expected a number (or null)");
        return Value::Text(v.dump());
      case kValueBoolean:
        if (!v.is_boolean()) Fail(where.Str(), "expected true or false (or null)");
        return Value::Text(v.get<bool>() ? "true" : "false");
      // Text, date and any other value type take a JSON string, whose storage is moved out of the
      // document.
      default:
        if (!v.is_string()) Fail(where.Str(), "expected a string (or null)");
        return Value::Text(std::move(v.get_ref<std::string&>()));
    }
  }

  Category ReadCategory(const json& value, const std::string& path,
                        std::unordered_map<std::int32_t, std::string>& ids) {
    // ids is shared by all categories of the document, while listed belongs to this category
    // alone, so a type may appear in several categories but only once in each.
    const json& object = Object(value, path, "a category: an object with name, id and types");
    CheckMembers(object, path, {"name", "id", "types"});
    Category category;
    category.name = Name(object, path);
    category.id = Id(object, path);
    if (auto [it, inserted] = ids.emplace(category.id, path); !inserted)
      Fail(Member(path, "id"), "the id " + std::to_string(category.id) + " is already used by " + it->second);
    const std::string at = Member(path, "types");
    if (!object.contains("types")) Fail(at, "missing; expected an array of object type ids");
    const json& types = Array(object["types"], at);
    std::unordered_set<std::int32_t> listed;
    category.typeIds.reserve(types.size());
    for (std::size_t i = 0; i < types.size(); ++i) {
      const json& t = types[i];
      const std::string tp = Index(at, i);
      std::int32_t id = 0;
      if (!Int32(t, id)) Fail(tp, "expected the id of an object type");
      // m_typeIds is complete by now, because Read reads all types first.
      if (!m_typeIds.count(id)) Fail(tp, "no object type has the id " + std::to_string(id));
      if (!listed.insert(id).second)
        Fail(tp, "the object type " + std::to_string(id) + " is listed twice in this category");
      category.typeIds.push_back(id);
    }
    return category;
  }

  std::string m_file;
  // Maps each type id to the pointer of the type that defined it, for duplicate and category
  // checks.
  std::unordered_map<std::int32_t, std::string> m_typeIds;  // id -> where it was defined
};

}  // namespace

Model LoadJsonDocument(const std::string& path) {
  // Reads, parses and converts, in that order; each step throws ModelError naming the file.
  const std::string text = ReadWholeFile(path);
  json doc = Parse(text, path);
  return Reader(path).Read(doc);
}

}  // namespace modelhost

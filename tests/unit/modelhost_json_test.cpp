// The JSON model document: what a valid document becomes, every kind of error with the place it
// names, choosing the loader by content, and the sample model in examples/models.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "modelhost/core/loaders.h"
#include "modelhost/host/host.h"
#include "tests/unit/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using modelhost::Model;
using modelhost::ModelError;
using modelhost::Property;

class ModelHostJson : public ::testing::Test {
 protected:
  // Joins the file name onto the fixture's folder and writes the text in binary mode, so the bytes
  // reach the file unchanged with no newline translation. Writing the same name again replaces the
  // earlier contents. The error table relies on this by reusing "model.json" for every case.
  std::string Write(const std::string& text, const std::string& file = "model.json") {
    const std::string path = folder / file;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the path is returned and any loader opens the file.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // The message of the ModelError the loader throws, or "(no error)".
  static std::string ErrorOf(const std::function<Model()>& load) {
    // Only ModelError is caught; any other exception escapes and fails the test. A load that
    // succeeds throws its model away and yields the "(no error)" marker, which no expected
    // fragment matches.
    try {
      load();
    } catch (const ModelError& e) {
      return e.what();
    }
    return "(no error)";
  }

  // Each test gets its own fixture and therefore its own folder, so files written by one test are
  // not seen by another.
  TempFolder folder;
};

// A value's text; "(null)" when the object has none.
std::string TextOf(const modelhost::ObjectRef& o, std::int32_t id) { return o.Text(id).value_or("(null)"); }

// The ids 2147483647, -5 and -2 sit at or near the ends of the int32 range, showing that any id is
// accepted except 0 and -1.
TEST_F(ModelHostJson, DocumentBecomesTheModel) {
  // The space in "fleet plan.json" carries into the model's name, which is the file name without
  // its extension.
  const std::string path = Write(R"({
    "types": [
      {"name": "Tram", "id": 2147483647, "properties": [
        {"name": "Name", "id": -5},
        {"name": "Seats", "id": 12, "valueType": "integer"},
        {"name": "Dims", "id": 20, "kind": "group", "properties": [
          {"name": "Length", "id": 21, "valueType": "real", "exclusive": true},
          {"name": "Built", "id": 22, "valueType": "date"}]},
        {"name": "Parts", "id": 30, "kind": "nested", "properties": [
          {"name": "Part", "id": 31},
          {"name": "Ok", "id": 32, "valueType": "boolean"}]}],
       "objects": [
        {"Name": "Zoë", "Seats": -3, "Length": 29.5, "Built": "1998-04-17",
         "Parts": [{"Part": "Δ", "Ok": true}, {"31": "Ж", "Ok": false}]},
        {"12": null, "Length": 21.0, "Parts": null},
        {"Length": 1e20, "Parts": []}]},
      {"name": "Map", "id": -2, "picture": true, "objects": [{"name": "All", "shows": [{"type": 2147483647, "name": "Zoë"}]}]}
    ]
  })",
                                 "fleet plan.json");
  const Model m = modelhost::LoadJsonDocument(path);
  EXPECT_EQ(m.name, "fleet plan");     // the file name without its extension
  // The document has no "categories" member, so the loader makes one category with id 1 that lists
  // every type in document order.
  ASSERT_EQ(m.categories.size(), 1u);  // every type in one category
  EXPECT_EQ(m.categories[0].name, "Object types");
  EXPECT_EQ(m.categories[0].id, 1);
  EXPECT_EQ(m.categories[0].typeIds, (std::vector<std::int32_t>{2147483647, -2}));
  ASSERT_EQ(m.types.size(), 2u);
  // FindType returns a pointer into the types vector, so an id lookup lands on the very element at
  // index 1.
  ASSERT_EQ(m.FindType(-2), &m.types[1]);
  EXPECT_TRUE(m.types[1].picture);
  EXPECT_FALSE(m.types[0].picture);

  const modelhost::ObjectType& tram = m.types[0];
  // The property tree starts at a root that carries the type's own id and name. The type's
  // properties hang below it.
  EXPECT_EQ(tram.root.id, tram.id);
  EXPECT_EQ(tram.root.name, "Tram");
  // Four children: Name, Seats, the Dims group and the Parts collection. A group stays a node in
  // the tree even though its values are written directly in the object.
  ASSERT_EQ(tram.root.children.size(), 4u);
  const Property& name = tram.root.children[0];
  EXPECT_EQ(name.kind, Property::Leaf);
  EXPECT_EQ(name.valueType, modelhost::kValueText);  // the default
  EXPECT_FALSE(name.exclusive);
  const Property& dims = tram.root.children[2];
  EXPECT_EQ(dims.kind, Property::Group);
  ASSERT_EQ(dims.children.size(), 2u);
  EXPECT_EQ(dims.children[0].valueType, modelhost::kValueReal);
  EXPECT_TRUE(dims.children[0].exclusive);
  EXPECT_EQ(dims.children[1].valueType, modelhost::kValueDate);
  const Property& parts = tram.root.children[3];
  EXPECT_EQ(parts.kind, Property::Nested);
  EXPECT_EQ(parts.children[1].valueType, modelhost::kValueBoolean);

  // The first object gives "Length" and "Built" at top level although they belong to the Dims
  // group. They are still found by their ids 21 and 22.
  const std::vector<modelhost::ObjectRef> trams = modelhost::ObjectsOf(m.Objects(tram));
  ASSERT_EQ(trams.size(), 3u);
  const auto& zoe = trams[0];
  EXPECT_EQ(TextOf(zoe, -5), "Zoë");
  // Every value reads back as text. The integer -3 becomes "-3" and the date stays in its written
  // form.
  EXPECT_EQ(TextOf(zoe, 12), "-3");
  EXPECT_EQ(TextOf(zoe, 21), "29.5");
  EXPECT_EQ(TextOf(zoe, 22), "1998-04-17");
  const auto zoeParts = zoe.Nested(30);
  ASSERT_EQ(zoeParts.size(), 2u);
  EXPECT_EQ(TextOf(zoeParts[0], 31), "Δ");
  EXPECT_EQ(TextOf(zoeParts[0], 32), "true");
  EXPECT_EQ(TextOf(zoeParts[1], 31), "Ж");  // named by id
  EXPECT_EQ(TextOf(zoeParts[1], 32), "false");

  const auto& second = trams[1];
  EXPECT_EQ(TextOf(second, -5), "(null)");  // no member and null alike: no value
  EXPECT_EQ(TextOf(second, 12), "(null)");
  // Reals come back as formatted numbers rather than their source spelling: 21.0 gives "21.0", but
  // 1e20 below gives "1e+20".
  EXPECT_EQ(TextOf(second, 21), "21.0");
  // "Parts": null leaves the nested property without a value, just as a missing member would.
  EXPECT_EQ(TextOf(second, 30), "(null)");
  const auto& third = trams[2];
  EXPECT_EQ(TextOf(third, 21), "1e+20");
  EXPECT_TRUE(third.Text(30).has_value());  // an empty collection is not null
  EXPECT_TRUE(third.Nested(30).empty());

  // A picture type's tree shows the types its diagrams show, with their properties.
  ASSERT_EQ(m.types[1].root.children.size(), 1u);
  // The map's diagram shows a Tram, so the picture type's tree gains that type as a child, with
  // all four of its properties.
  EXPECT_EQ(m.types[1].root.children[0].id, 2147483647);
  EXPECT_EQ(m.types[1].root.children[0].children.size(), 4u);
  ASSERT_EQ(m.types[1].diagrams.size(), 1u);
  // The diagram item names a Tram by the value "Zoë". It resolves to object index 0, the first
  // Tram, whose Name holds that text.
  EXPECT_EQ(m.types[1].diagrams[0].items.at(0).object, 0u);
}

// Each case writes a document, loads it, and checks two things: that the message contains the
// expected fragment, and that it begins with the file path. Fragments are substrings, so some
// cases pin only the part that matters.
TEST_F(ModelHostJson, ErrorsNameThePlaceAndWhatWasExpected) {
  // One object type with every kind of property, for the cases about objects.
  const auto withObjects = [](const std::string& objects) {
    return R"({"name": "m", "types": [{"name": "Tram", "id": 5, "properties": [
      {"name": "Name", "id": 11},
      {"name": "Seats", "id": 12, "valueType": "integer"},
      {"name": "Dims", "id": 20, "kind": "group", "properties": [{"name": "Length", "id": 21, "valueType": "real"}]},
      {"name": "Parts", "id": 30, "kind": "nested", "properties": [
        {"name": "Part", "id": 31}, {"name": "Ok", "id": 32, "valueType": "boolean"}]}],
      "objects": [)" +
           objects + "]}]}";
  };
  // The argument is spliced into the properties array of an otherwise valid type 5 that has no
  // objects.
  const auto withProperties = [](const std::string& properties) {
    return R"({"types": [{"name": "Tram", "id": 5, "properties": [)" + properties + "]}]}";
  };
  // The same wording covers a missing id, text, a fraction, 0, -1 and values outside int32.
  // Missing ids add only a "missing; " prefix.
  constexpr const char* kId = "expected an integer id from -2147483648 to 2147483647 other than 0 and -1";
  // The object gets 40 unknown members plus a second "m5". The expected message shows that the
  // repeat is reported rather than the first unknown member, so duplicates are checked before
  // names are.
  std::string manyMembers;  // an object large enough to be checked through a set
  // Each step appends a member and a comma, for example "m0": 1, and the final "m5": 2 closes the
  // object as valid JSON.
  for (int i = 0; i < 40; ++i) manyMembers += "\"m" + std::to_string(i) + "\": 1, ";
  // Places are JSON Pointers, such as /types/0/objects/1/Seats. A duplicate names the second
  // occurrence, an id clash names the earlier holder, and "a/b~c" is escaped as a~1b~0c.
  struct Case {
    const char* name;
    std::string document;
    std::string expected;
  } cases[] = {
      {"syntax", "{\"types\": [\n  {\"name\": }]}",
       "model.json: not a JSON document: parse error at line 2, column 12"},
      {"empty file", "", "not a JSON document: parse error at line 1, column 1"},
      {"bad UTF-8", "{\"name\": \"\xC3\x28\"}", "not a JSON document: parse error at line 1"},
      {"not an object", "[]", "model.json: the document: expected a JSON object"},
      {"unknown member", R"({"typs": []})",
       "/typs: unknown member; expected one of: name, categories, types"},
      {"member twice", R"({"name": "a", "name": "b"})",
       "model.json: /name: the member appears twice in this object"},
      {"member twice deep", withObjects(R"({"Name": "a"}, {"Seats": 1, "Seats": 2})"),
       "/types/0/objects/1/Seats: the member appears twice in this object"},
      {"member twice in a large object", R"({"types": [{)" + manyMembers + R"("m5": 2}]})",
       "/types/0/m5: the member appears twice in this object"},
      {"types not array", R"({"types": {}})", "/types: expected an array"},
      {"type not object", R"({"types": [7]})", "/types/0: expected an object type"},
      {"type unknown member", R"({"types": [{"name": "T", "id": 5, "picture": false, "pictures": []}]})",
       "/types/0/pictures: unknown member; expected one of: name, id, picture, properties, objects"},
      {"type without name", R"({"types": [{"id": 5}]})", "/types/0/name: missing; expected a non-empty name"},
      {"empty name", R"({"types": [{"name": "", "id": 5}]})", "/types/0/name: expected a non-empty name"},
      {"type without id", R"({"types": [{"name": "T"}]})", std::string("/types/0/id: missing; ") + kId},
      {"id 0", R"({"types": [{"name": "T", "id": 0}]})", std::string("/types/0/id: ") + kId},
      {"id -1", withProperties(R"({"name": "P", "id": -1})"),
       std::string("/types/0/properties/0/id: ") + kId},
      {"id text", withProperties(R"({"name": "P", "id": "7"})"),
       std::string("/types/0/properties/0/id: ") + kId},
      {"id fraction", withProperties(R"({"name": "P", "id": 7.5})"),
       std::string("/types/0/properties/0/id: ") + kId},
      {"id too large", withProperties(R"({"name": "P", "id": 2147483648})"), kId},
      {"id too small", withProperties(R"({"name": "P", "id": -2147483649})"), kId},
      {"picture not boolean", R"({"types": [{"name": "T", "id": 5, "picture": 1}]})",
       "/types/0/picture: expected true or false"},
      {"type id twice", R"({"types": [{"name": "A", "id": 5}, {"name": "B", "id": 5}]})",
       "/types/1/id: the id 5 is already used by /types/0"},
      {"property id twice", withProperties(R"({"name": "A", "id": 6},
                                               {"name": "N", "id": 7, "kind": "nested", "properties": [{"name": "B", "id": 6}]})"),
       "/types/0/properties/1/properties/0/id: the id 6 is already used in this object type by "
       "/types/0/properties/0"},
      {"name twice through a group", withProperties(R"({"name": "Name", "id": 6},
                                                       {"name": "G", "id": 7, "kind": "group", "properties": [{"name": "Name", "id": 8}]})"),
       "/types/0/properties/1/properties/0/name: the name \"Name\" is already used on this level by "
       "/types/0/properties/0"},
      {"property not object", withProperties("\"Name\""), "/types/0/properties/0: expected a property"},
      {"property unknown member", withProperties(R"({"name": "P", "id": 6, "type": "integer"})"),
       "/types/0/properties/0/type: unknown member; expected one of: name, id, kind, valueType, exclusive, "
       "properties"},
      {"unknown kind", withProperties(R"({"name": "P", "id": 6, "kind": "table"})"),
       "/types/0/properties/0/kind: expected \"property\", \"nested\" or \"group\""},
      {"unknown value type", withProperties(R"({"name": "P", "id": 6, "valueType": "string"})"),
       "/types/0/properties/0/valueType: expected \"integer\", \"real\", \"text\", \"boolean\" or \"date\""},
      {"value type of a group",
       withProperties(R"({"name": "G", "id": 6, "kind": "group", "valueType": "text"})"),
       "/types/0/properties/0/valueType: only a plain property has a value type, not a group"},
      {"properties of a plain property", withProperties(R"({"name": "P", "id": 6, "properties": []})"),
       "/types/0/properties/0/properties: a plain property has no properties"},
      {"exclusive not boolean", withProperties(R"({"name": "P", "id": 6, "exclusive": "yes"})"),
       "/types/0/properties/0/exclusive: expected true or false"},
      {"category of an unknown type",
       R"({"categories": [{"name": "C", "id": 1, "types": [5, 9]}], "types": [{"name": "T", "id": 5}]})",
       "/categories/0/types/1: no object type has the id 9"},
      {"category lists a type twice",
       R"({"categories": [{"name": "C", "id": 1, "types": [5, 5]}], "types": [{"name": "T", "id": 5}]})",
       "/categories/0/types/1: the object type 5 is listed twice in this category"},
      {"category id twice",
       R"({"categories": [{"name": "C", "id": 3, "types": []}, {"name": "D", "id": 3, "types": []}]})",
       "/categories/1/id: the id 3 is already used by /categories/0"},
      {"category without types", R"({"categories": [{"name": "C", "id": 3}]})",
       "/categories/0/types: missing; expected an array of object type ids"},
      {"category type not an id", R"({"categories": [{"name": "C", "id": 3, "types": ["Tram"]}]})",
       "/categories/0/types/0: expected the id of an object type"},
      {"object not object", withObjects("[1]"), "/types/0/objects/0: expected an object"},
      {"unknown property", withObjects(R"({"Name": "a"}, {"Colour": "red"})"),
       "/types/0/objects/1/Colour: no property of that name or id; expected one of: Name, Seats, Length, "
       "Parts"},
      {"unknown id", withObjects(R"({"99": 1})"), "/types/0/objects/0/99: no property of that name or id"},
      {"escaped pointer", withObjects(R"({"a/b~c": 1})"), "/types/0/objects/0/a~1b~0c: no property"},
      {"group as a member", withObjects(R"({"Dims": {"Length": 2}})"),
       "/types/0/objects/0/Dims: \"Dims\" is a group; give the values of its properties directly in the "
       "object"},
      {"unknown in nested", withObjects(R"({"Parts": [{"Part": "x"}, {"Name": "y"}]})"),
       "/types/0/objects/0/Parts/1/Name: no property of that name or id; expected one of: Part, Ok"},
      {"name and id of one property", withObjects(R"({"Seats": 1, "12": 2})"),
       "/types/0/objects/0/12: the property 12 already has a value in this object"},
      {"integer as text", withObjects(R"({"Seats": "64"})"),
       "/types/0/objects/0/Seats: expected an integer (or null)"},
      {"integer as fraction", withObjects(R"({"Seats": 6.5})"),
       "/types/0/objects/0/Seats: expected an integer"},
      {"real as text", withObjects(R"({"Length": "2.5"})"),
       "/types/0/objects/0/Length: expected a number (or null)"},
      {"boolean as number", withObjects(R"({"Parts": [{"Ok": 1}]})"),
       "/types/0/objects/0/Parts/0/Ok: expected true or false (or null)"},
      {"text as number", withObjects(R"({"Name": 5})"),
       "/types/0/objects/0/Name: expected a string (or null)"},
      {"nested as object", withObjects(R"({"Parts": {"Part": "x"}})"),
       "/types/0/objects/0/Parts: expected an array of objects (or null)"},
  };
  // Every case overwrites the same model.json, so no document leaks into the next case.
  for (const auto& c : cases) {
    const std::string path = Write(c.document);
    // The lambda captures path by reference. ErrorOf calls it at once, while path is still alive.
    const std::string message = ErrorOf([&] { return modelhost::LoadJsonDocument(path); });
    // The check is containment, not equality, so the prefix and any extra detail in the message
    // are allowed.
    EXPECT_NE(message.find(c.expected), std::string::npos) << c.name << "\n  got: " << message;
    // rfind with start 0 can only match at position 0, which makes it a prefix test: the message
    // must begin with "<path>: ".
    EXPECT_EQ(message.rfind(path + ": ", 0), 0u) << c.name << ": the message names the file";
  }
}

// Property trees nest at most kMaxPropertyDepth levels: a deeper one is refused at its place,
// one at the limit is read with its objects to the innermost value. Nesting of any depth where
// the document expects a value is refused as a wrong value, without exhausting the stack.
TEST_F(ModelHostJson, DeepNesting) {
  // A chain of nested properties with `depth` levels (the type's own properties are level 1),
  // and one object whose collections follow the chain down to a text.
  const auto chain = [](int depth) {
    // The four strings grow together, one opening and one closing per level, so brackets and
    // braces always balance.
    std::string properties, objects, closeProperties, closeObjects;
    // Levels 1 to depth-1 are nested properties and the Leaf is level depth. For depth 3: N1 (id
    // 2) holds N2 (id 3), which holds the Leaf, and the object reads {"N1": [{"N2": [{"Leaf":
    // "deepest"}]}]}.
    for (int d = 1; d < depth; ++d) {
      const std::string name = "N" + std::to_string(d);
      // Property ids run 2, 3, … and the Leaf uses 100000, so no id repeats inside the type.
      properties += R"({"name": ")" + name + R"(", "id": )" + std::to_string(d + 1) +
                    R"(, "kind": "nested", "properties": [)";
      objects += R"({")" + name + R"(": [)";
      closeProperties += "]}";
      closeObjects += "]}";
    }
    return R"({"types": [{"name": "T", "id": 1, "properties": [)" + properties +
           R"({"name": "Leaf", "id": 100000})" + closeProperties + R"(], "objects": [)" + objects +
           R"({"Leaf": "deepest"})" + closeObjects + "]}]}";
  };
  const int limit = modelhost::kMaxPropertyDepth;
  // A chain exactly kMaxPropertyDepth deep must load, which pins the limit as inclusive.
  const Model deep = modelhost::LoadJsonDocument(Write(chain(limit)));
  modelhost::ObjectRef o = modelhost::ObjectsOf(deep.Objects(deep.types[0])).at(0);
  // Each step takes the first element of the collection whose id is d+1, following the chain down
  // to the object that holds the Leaf's value.
  for (int d = 1; d < limit; ++d) o = o.Nested(d + 1).at(0);
  EXPECT_EQ(TextOf(o, 100000), "deepest");

  // The expected place is the limit's last property followed by its "properties" member. That is
  // the array that would open the level past the limit.
  std::string tooDeep = "/types/0";
  for (int d = 1; d <= limit; ++d) tooDeep += "/properties/0";
  // 100000 nested arrays appear where a string, a name or a type object is expected. The messages
  // name only the outer place where the array stands.
  std::string arrays(100000, '[');
  arrays += std::string(100000, ']');
  struct Case {
    const char* name;
    std::string document;
    std::string expected;
  } cases[] = {
      {"one level too deep", chain(limit + 1),
       tooDeep + "/properties: properties nested deeper than " + std::to_string(limit) + " levels"},
      {"arrays for a text",
       R"({"types": [{"name": "T", "id": 1, "properties": [{"name": "C", "id": 2}], "objects": [{"C": )" +
           arrays + "}]}]}",
       "/types/0/objects/0/C: expected a string (or null)"},
      {"arrays for the name", R"({"name": )" + arrays + "}", "/name: expected a string"},
      {"arrays for the types", R"({"types": [)" + arrays + "]}", "/types/0: expected an object type"},
  };
  for (const auto& c : cases) {
    const std::string message = ErrorOf([&] { return modelhost::LoadJsonDocument(Write(c.document)); });
    // The message is cut to 400 characters on failure in case it quotes part of the huge input.
    EXPECT_NE(message.find(c.expected), std::string::npos) << c.name << "\n  got: " << message.substr(0, 400);
  }
}

// LoadModel chooses by content; a file that cannot be read is named with the system's reason.
TEST_F(ModelHostJson, LoadModelChoosesByContent) {
  // The file is named .txt, and three leading bytes and whitespace come before the brace. It still
  // loads as JSON, so the loader is chosen by content, not by extension.
  const std::string json = Write("\xEF\xBB\xBF \n\t{\"name\": \"Tramways\"}", "model.txt");
  EXPECT_EQ(modelhost::LoadModel(json).name, "Tramways");
  // A JSON error proves the JSON reader was chosen.
  EXPECT_NE(
      ErrorOf([&] { return modelhost::LoadModel(Write("  {\"nmae\": 1}")); }).find("/nmae: unknown member"),
      std::string::npos);

  const std::string missing = folder / "missing.json";
  // Both entry points give exactly the path and the system's reason, with nothing added, so
  // equality is checked here rather than containment.
  EXPECT_EQ(ErrorOf([&] { return modelhost::LoadModel(missing); }), missing + ": no such file");
  EXPECT_EQ(ErrorOf([&] { return modelhost::LoadJsonDocument(missing); }), missing + ": no such file");
}

// The other two sources: a SQLite database by its header, anything else as an SQL script.
TEST_F(ModelHostJson, LoadModelHandsDatabasesAndScriptsOn) {
  // A plain SQL script that creates a table loads without error.
  const std::string script = Write("-- trams\nCREATE TABLE tram (name TEXT, seats INTEGER);\n", "model.sql");
  EXPECT_EQ(ErrorOf([&] { return modelhost::LoadModel(script); }), "(no error)");
  // The length argument keeps the embedded NUL that a C-string constructor would stop at. Sixteen
  // header bytes plus 84 filler bytes make a 100-byte file that begins like an SQLite database but
  // cannot be read as one.
  const std::string database =
      Write(std::string("SQLite format 3\0", 16) + std::string(84, '\xFF'), "broken.db");
  const std::string message = ErrorOf([&] { return modelhost::LoadModel(database); });
  // Some error is required, but it must not mention JSON, so the file went to the database reader.
  EXPECT_EQ(message.find("JSON"), std::string::npos) << message;
  EXPECT_NE(message, "(no error)");
  // A text file named like a database is said to be no database, not read as a script.
  const std::string text = Write("hello\n", "notes.db");
  EXPECT_NE(ErrorOf([&] { return modelhost::LoadModel(text); }).find("not a SQLite database"),
            std::string::npos);
}

// Given the test-data variable, the folder lies two levels above its value. Otherwise it is found
// three parents up from this source file, that is from tests/unit to the top, then
// examples/models.
fs::path ExamplesFolder() {
  if (const char* data = std::getenv("QUILLET_TEST_DATA"))
    return fs::path(data) / ".." / ".." / "examples" / "models";
  return fs::path(__FILE__).parent_path().parent_path().parent_path() / "examples" / "models";
}

// Selects every node of a host tree.
void SelectAll(CQLTModelObjectProperty* node) {
  // Selection goes depth first. Each node walks its own children with its own First/Next cursor,
  // so recursion into a child does not disturb the parent's loop.
  node->Select();
  for (auto* c = node->GetFirstChild(); c; c = node->GetNextChild()) SelectAll(c);
}
// Records and the plain cells with a value, nested sets included.
void Count(CQLTRecordSet* rs, int& records, int& values, std::string& texts) {
  // records counts every record, including those in nested sets. texts joins each non-null plain
  // value with "|", so a later find of "X|" matches a whole value's end.
  for (CQLTRecord* r = rs->GetFirstRecord(); r; r = rs->GetNextRecord()) {
    ++records;
    for (int c = 0; c < r->GetValueCount(); ++c) {
      void* data = nullptr;
      // The data is fetched before the type is known. For value type 5 it is cast to a record set
      // and counted recursively; otherwise it is read as text.
      r->GetData(data, c);
      if (r->GetValueType(c) == 5) {
        Count(static_cast<CQLTRecordSet*>(data), records, values, texts);
      } else if (!r->IsNull(c)) {
        ++values;
        texts += static_cast<const char*>(data) + std::string("|");
      }
    }
  }
}

// The sample model, walked as the editor and a run walk it: every listed type, every property.
TEST_F(ModelHostJson, SampleModelRound) {
  const fs::path sample = ExamplesFolder() / "ribera-tramways.json";
  ASSERT_TRUE(fs::exists(sample)) << sample;
  // The model is shared and const. The host is built on it, with an empty second argument.
  auto model = std::make_shared<const Model>(modelhost::LoadModel(sample.string()));
  EXPECT_EQ(model->name, "Ribera Tramways");
  modelhost::ModelInterface host(model, "");

  std::string listed;
  int records = 0, values = 0, pictures = 0;
  std::string texts;
  CQLTModelCategories* categories = host.GetCategories();
  // Two ID objects are made once and refilled by every GetFirst/GetNext call. They are released
  // after the loops.
  ID_OBJECT* category = host.CreateID();
  ID_OBJECT* type = host.CreateID();
  CString name;
  // A category's name is appended with a colon, and its types follow, each after a space.
  for (BOOL more = categories->GetFirst(name, category); more; more = categories->GetNext(name, category)) {
    listed += name + ":";
    CQLTModelObjects* types = host.GetModelObjects(category);
    for (BOOL t = types->GetFirst(name, type); t; t = types->GetNext(name, type)) {
      listed += " " + name;
      // The root is released once the record set has been taken from it. The record set is deleted
      // by the test after counting.
      CQLTModelObjectProperty* root = host.GetObjectProperties(type);
      ASSERT_NE(root, nullptr) << name;
      // A path holding only the root's id asks whether the type itself is a picture.
      CArray<ID_OBJECT*, ID_OBJECT*> path{root->GetID()};
      if (host.IsPictureObject(path)) ++pictures;
      // Everything is selected before GetRecordSet, so every property contributes its column, down
      // to nested sets.
      SelectAll(root);
      CQLTRecordSet* rs = host.GetRecordSet(root, 1);
      root->Release();
      ASSERT_NE(rs, nullptr) << name;
      Count(rs, records, values, texts);
      delete rs;
    }
    types->Release();
    listed += "; ";
  }
  type->Release();
  category->Release();
  categories->Release();

  // Categories appear in the sample's order, each closed by "; ".
  EXPECT_EQ(listed, "Fleet: Tram Depot; Network: Line Stop; Diagrams: Network map; ");
  EXPECT_EQ(pictures, 1);
  // 3 trams with 3 inspections, 2 depots, 2 lines with 5 stops, 4 stops; and the one record of
  // each tram's and each stop's group. The map's diagrams are pictures, not records.
  EXPECT_EQ(records, 3 + 3 + 2 + 2 + 5 + 4 + 3 + 4);
  // The expected texts include a real, a boolean and a date, showing those values are also counted
  // as text.
  for (const char* text : {"Αθηνά|", "Белка|", "Renée|", "Фёдор Ильин|", "Dépôt du Nord|",
                           "Πλατεία Ομονοίας|", "Проспект Мира|", "96.8|", "true|", "1931-06-01|"})
    EXPECT_NE(texts.find(text), std::string::npos) << text;
  // A lower bound only, so adding values to the sample keeps this passing.
  EXPECT_GT(values, 60);
}

}  // namespace

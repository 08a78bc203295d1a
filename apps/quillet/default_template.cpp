#include "apps/quillet/default_template.h"

#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "modelhost/diagram/diagram_pictures.h"
#include "modelhost/host/host.h"
#include "quillet/library/direct_run.h"

namespace default_template {

namespace {

using modelhost::Property;
using template_json::Json;

// The object types in the model's category order, each once where a category first lists it,
// then the types no category lists, with the category that lists them (null for those).
std::vector<std::pair<const modelhost::ObjectType*, const modelhost::Category*>> TypesInOrder(
    const modelhost::Model& model) {
  std::vector<std::pair<const modelhost::ObjectType*, const modelhost::Category*>> types;
  std::unordered_set<std::int32_t> seen;
  for (const modelhost::Category& category : model.categories)
    for (std::int32_t id : category.typeIds)
      if (const modelhost::ObjectType* pType = model.FindType(id); pType && seen.insert(id).second)
        types.emplace_back(pType, &category);
  // Of types with equal ids only the first can be reached, as in the host's lists.
  for (const modelhost::ObjectType& type : model.types)
    if (seen.insert(type.id).second) types.emplace_back(&type, nullptr);
  return types;
}

// What the objects of a model say about one property, read in one pass over its values: whether
// any object fills it (a value that is not null and not an empty text), and whether its texts are
// long by nature (SQL, definitions, bodies): they average more than kLongText bytes.
constexpr std::size_t kLongText = 40;
struct SValues {
  bool bFilled = false;
  bool bLong = false;
};

SValues ValuesOf(const modelhost::ObjectStore& store, int slot) {
  SValues values;
  if (slot < 0) return values;
  std::size_t nTexts = 0;
  std::size_t nBytes = 0;
  const std::size_t nObjects = store.Size();
  for (std::size_t i = 0; i < nObjects; ++i) {
    const modelhost::Cell cell = store.Get(i, slot);
    switch (cell.kind()) {
      case modelhost::Cell::kText:
        if (const std::size_t n = store.Texts().View(cell.TextHandle()).size(); n > 0) {
          ++nTexts;
          nBytes += n;
        }
        break;
      case modelhost::Cell::kInteger:
      case modelhost::Cell::kFalse:
      case modelhost::Cell::kTrue:
        values.bFilled = true;
        break;
      case modelhost::Cell::kNull:
      case modelhost::Cell::kNested:  // a plain property shows no collection
        break;
    }
  }
  if (nTexts > 0) values.bFilled = true;
  values.bLong = nTexts > 0 && nBytes > kLongText * nTexts;
  return values;
}

// Whether any object of the store has an object in its collection of the nested property.
bool AnyCollection(const modelhost::ObjectStore& store, int slot) {
  if (slot < 0 || !store.NestedStore(slot)) return false;
  const std::size_t nObjects = store.Size();
  for (std::size_t i = 0; i < nObjects; ++i)
    if (const modelhost::Cell cell = store.Get(i, slot);
        cell.kind() == modelhost::Cell::kNested && cell.NestedCount() > 0)
      return true;
  return false;
}

// The plain properties of a type as paths from the type: a name for a property of the type
// itself, a list of names for one in a group or a nested collection. A step is the property's
// id where a sibling has the same name.
struct SPropertyPaths {
  Json listed = Json::array();   // the columns of the section
  Json leftOut = Json::array();  // the properties no object fills
};

// Lists the plain properties of the type that some object fills, at every depth; one that no
// object fills, and every property of a nested collection that is empty for every object, is
// left out. In each table (a type, a group, a nested collection) the properties with long texts
// come after the others, so that names and types lead; the first plain property of a type or
// collection, its name, stays first. Of exclusive siblings only one is listed, as the editor
// lets only one of them be ticked: the first that an object fills. The walk keeps a stack of the
// properties on the way down, each with the store of its objects (none below an empty
// collection); a path longer than a template's tree holds fails.
SPropertyPaths PropertyPaths(const modelhost::Model& model, const modelhost::ObjectType& type) {
  struct SFrame {
    const Property* pProp = nullptr;
    const modelhost::ObjectStore* pStore = nullptr;  // whose objects hold this level's values
    Json step;  // how the path names this property (nothing for the type)
    std::size_t nNext = 0;
    bool bExclusiveListed = false;
    Json firstExclusive;             // the path of the first exclusive child when none is filled so far
    Json longTexts = Json::array();  // listed when the level is done
    std::unordered_map<std::string, int> names;  // how many children have each name
  };
  auto frame = [](const Property& prop, const modelhost::ObjectStore* pStore, Json step) {
    SFrame f;
    f.pProp = &prop;
    f.pStore = pStore;
    f.step = std::move(step);
    for (const Property& child : prop.children) ++f.names[child.name];
    return f;
  };
  SPropertyPaths paths;
  std::vector<SFrame> stack;
  // The path of a child of the innermost level.
  auto pathOf = [&stack](Json step) {
    if (stack.size() == 1) return step;
    Json path = Json::array();
    for (std::size_t i = 1; i < stack.size(); ++i) path.push_back(stack[i].step);
    path.push_back(std::move(step));
    return path;
  };
  stack.push_back(frame(type.root, &model.Objects(type), nullptr));
  while (!stack.empty()) {
    SFrame& f = stack.back();
    if (f.nNext == f.pProp->children.size()) {
      for (Json& path : f.longTexts) paths.listed.push_back(std::move(path));
      if (!f.bExclusiveListed && !f.firstExclusive.is_null())
        paths.leftOut.push_back(std::move(f.firstExclusive));
      stack.pop_back();
      continue;
    }
    const Property& child = f.pProp->children[f.nNext++];
    Json step = f.names[child.name] > 1 ? Json(child.id) : Json(child.name);
    const int slot = f.pStore ? f.pStore->SlotOf(child.id) : -1;
    if (child.kind == Property::Group) {
      stack.push_back(frame(child, f.pStore, std::move(step)));
      continue;
    }
    if (child.kind == Property::Nested) {
      const bool bAny = f.pStore && AnyCollection(*f.pStore, slot);
      stack.push_back(frame(child, bAny ? f.pStore->NestedStore(slot) : nullptr, std::move(step)));
      continue;
    }
    if (child.exclusive && f.bExclusiveListed) continue;
    // The leaf's level in the query tree: the type is level 1.
    if (stack.size() + 1 > static_cast<std::size_t>(template_json::kMaxTreeDepth))
      throw template_json::FormError(
          "object type \"" + type.name + "\": its property \"" + child.name + "\" lies deeper than the " +
          std::to_string(template_json::kMaxTreeDepth) + " levels a template's query tree holds");
    const SValues values = f.pStore ? ValuesOf(*f.pStore, slot) : SValues{};
    Json path = pathOf(std::move(step));
    if (!values.bFilled) {
      if (!child.exclusive)
        paths.leftOut.push_back(std::move(path));
      else if (f.firstExclusive.is_null())
        f.firstExclusive = std::move(path);
      continue;
    }
    if (child.exclusive) f.bExclusiveListed = true;
    const bool bName = f.pProp->kind != Property::Group && modelhost::FirstLeaf(*f.pProp) == &child;
    if (values.bLong && !bName)
      f.longTexts.push_back(std::move(path));
    else
      paths.listed.push_back(std::move(path));
  }
  return paths;
}

std::string Objects(std::size_t n) { return std::to_string(n) + (n == 1 ? " object" : " objects"); }

// The properties a picture section of a schema's diagrams ticks in HTML for the objects of its
// pictures, under each shown type (Table, View, ...): what the type's own section lists, so that
// the page each box leads to is the table's. Every shown type gets at least its name: the HTML
// pages of the objects are written only when the tree shows more than one type.
Json PictureProperties(const modelhost::Model& model, const modelhost::ObjectType& pictureType) {
  Json properties = Json::array();
  for (const Property& node : pictureType.root.children) {
    const modelhost::ObjectType* pShown = model.FindType(node.id);
    Json listed = pShown ? PropertyPaths(model, *pShown).listed : Json::array();
    if (listed.empty())
      if (const Property* pName = modelhost::FirstLeaf(node)) listed.push_back(pName->name);
    for (Json& path : listed) {
      Json under = Json::array({node.name});
      if (path.is_array())
        for (Json& step : path) under.push_back(std::move(step));
      else
        under.push_back(std::move(path));
      properties.push_back(std::move(under));
    }
  }
  return properties;
}

}  // namespace

Json Make(const modelhost::Model& model, const std::string& modelReference, const std::string& outputWord,
          bool bDiagrams) {
  Json form = Json::object();
  form["comment"] =
      "The default template of the model \"" + model.name +
      "\": one section per object type that has objects, every plain property that an object fills a column, "
      "every nested collection that holds objects a nested table (long texts last). Trim it to what the "
      "report "
      "needs (delete sections, and entries of their \"properties\"), then make the template with 'quillet "
      "template build' and run it with 'quillet run'. \"leftOut\" at the end lists the properties no object "
      "fills, to copy back into a section's \"properties\". docs/template-json.md lists what else a template "
      "can "
      "set.";
  if (!modelReference.empty()) form["model"] = modelReference;

  Json document = Json::object();
  if (!model.name.empty()) document["title"] = model.name;
  document["output"] = outputWord;
  document["tableOfContents"] = true;
  form["document"] = std::move(document);

  std::unordered_map<std::string, int> typeNames;
  for (const modelhost::ObjectType& type : model.types) ++typeNames[type.name];
  // How an entry names its type: by name, and by id as well where the name repeats.
  auto nameType = [&typeNames](Json& entry, const modelhost::ObjectType& type) {
    entry["objectType"] = type.name;
    if (typeNames[type.name] > 1) entry["id"] = type.id;
  };

  // The types that get a section: a plain type with objects and something to show.
  struct SListed {
    const modelhost::ObjectType* pType;
    const modelhost::Category* pCategory;
    std::size_t nObjects;
    Json properties;
  };
  std::vector<SListed> listed;
  std::unordered_set<const modelhost::Category*> listedCategories;
  Json leftOut = Json::array();
  // The pictures of a schema: its diagrams before the type sections, its table diagrams after.
  // In HTML each box leads to a page of its table; in RTF and PDF the pictures stand alone, since
  // every object would be a page (PDF) or a table (RTF) of its own after every picture it is on,
  // each table many times over (on the whole schema, its group and its neighbours' pictures), and
  // the tables' own section already holds all of that once.
  const bool bPictures = bDiagrams && ShowsPictures(OutputTypeOfWord(outputWord));
  const bool bObjectPages = outputWord == "html";
  std::vector<SListed> overviews, tablePictures;
  for (const auto& [pType, pCategory] : TypesInOrder(model)) {
    if (pType->picture) {
      if (!bPictures || !pType->schemaShape) continue;  // a model document's pictures are its own to name
      const std::vector<modelhost::Diagram> diagrams = modelhost::DiagramsOf(model, *pType);
      if (diagrams.empty() || diagrams.front().items.empty()) continue;
      const bool bEachTable = pType->schemaPictures == modelhost::SchemaPictures::kEachTable;
      (bEachTable ? tablePictures : overviews)
          .push_back({pType, pCategory, diagrams.size(),
                      bObjectPages ? PictureProperties(model, *pType) : Json::array()});
      continue;  // a category of diagrams alone does not make every name longer
    }
    const std::size_t nObjects = model.Objects(*pType).Size();
    if (nObjects == 0) continue;
    SPropertyPaths paths = PropertyPaths(model, *pType);
    if (!paths.leftOut.empty()) {
      Json entry = Json::object();
      nameType(entry, *pType);
      entry["properties"] = std::move(paths.leftOut);
      leftOut.push_back(std::move(entry));
    }
    if (paths.listed.empty()) continue;
    listed.push_back({pType, pCategory, nObjects, std::move(paths.listed)});
    if (pCategory) listedCategories.insert(pCategory);
  }
  // Section names carry their category only where sections come from more than one (a category
  // of diagrams alone does not make every name longer).
  const bool bQualify = listedCategories.size() > 1;

  Json sections = Json::array();
  auto add = [&](SListed& entry, const std::string& comment) {
    Json section = Json::object();
    section["comment"] = comment;
    nameType(section, *entry.pType);
    if (bQualify && entry.pCategory) section["name"] = entry.pCategory->name + " / " + entry.pType->name;
    // A picture section without properties is its type's node alone, ticked: the pictures only.
    if (entry.properties.empty())
      section["tree"] = Json::object({{"selected", true}});
    else
      section["properties"] = std::move(entry.properties);
    sections.push_back(std::move(section));
  };
  const std::string pictureComment =
      std::string(" at the most detailed level that fits (every column, keys only, or names only).") +
      (bObjectPages ? " \"properties\" are what the page of each object on a picture shows."
                    : " The pictures alone: \"properties\" would add a page (PDF) or a table (RTF) for each "
                      "object on every picture.");
  for (SListed& entry : overviews)
    add(entry, "The whole schema, then each group of tables joined by foreign keys (" +
                   std::to_string(entry.nObjects) + " pictures)," + pictureComment);
  for (SListed& entry : listed)
    add(entry, Objects(entry.nObjects) +
                   ". Each entry of \"properties\" is a column (a path for one in a group or a nested "
                   "table): delete those the report need not show, or the whole section.");
  for (SListed& entry : tablePictures)
    add(entry, "Each table with a foreign key, with the tables it refers to and those that refer to it (" +
                   std::to_string(entry.nObjects) + " pictures)," + pictureComment);
  form["sections"] = std::move(sections);
  if (!leftOut.empty()) form["leftOut"] = std::move(leftOut);
  return form;
}

std::string FileStem(const std::string& modelName) {
  constexpr std::size_t kMaxBytes = 80;
  std::string stem;
  for (const char c : modelName) {
    const auto u = static_cast<unsigned char>(c);
    const bool bRefused = u < 0x20 || u == 0x7F || std::strchr("/\\:*?\"<>|#%&", c) != nullptr;
    stem += bRefused ? '_' : c;
  }
  // No hidden file, and no blanks at the ends.
  while (!stem.empty() && (stem.back() == ' ' || stem.back() == '.')) stem.pop_back();
  std::size_t nStart = 0;
  while (nStart < stem.size() && (stem[nStart] == ' ' || stem[nStart] == '.')) ++nStart;
  stem.erase(0, nStart);
  if (stem.size() > kMaxBytes) {
    std::size_t nCut = kMaxBytes;
    while (nCut > 0 && (static_cast<unsigned char>(stem[nCut]) & 0xC0) == 0x80) --nCut;  // whole characters
    stem.resize(nCut);
  }
  return stem.empty() ? "model" : stem;
}

}  // namespace default_template

#include "apps/quillet/default_template.h"

#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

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

// Every plain property of the type as a path from the type: a name for a property of the type
// itself, a list of names for one in a group or a nested collection. A step is the property's
// id where a sibling has the same name. Of exclusive siblings only the first is listed, as the
// editor lets only one of them be ticked. The walk keeps a stack of the properties on the way
// down; a path longer than a template's tree holds fails.
Json PropertyPaths(const modelhost::ObjectType& type) {
  struct SFrame {
    const Property* pProp = nullptr;
    Json step;  // how the path names this property (nothing for the type)
    std::size_t nNext = 0;
    bool bExclusiveListed = false;
    std::unordered_map<std::string, int> names;  // how many children have each name
  };
  auto frame = [](const Property& prop, Json step) {
    SFrame f;
    f.pProp = &prop;
    f.step = std::move(step);
    for (const Property& child : prop.children) ++f.names[child.name];
    return f;
  };
  Json paths = Json::array();
  std::vector<SFrame> stack;
  stack.push_back(frame(type.root, nullptr));
  while (!stack.empty()) {
    SFrame& f = stack.back();
    if (f.nNext == f.pProp->children.size()) {
      stack.pop_back();
      continue;
    }
    const Property& child = f.pProp->children[f.nNext++];
    Json step = f.names[child.name] > 1 ? Json(child.id) : Json(child.name);
    if (child.kind != Property::Leaf) {
      stack.push_back(frame(child, std::move(step)));
      continue;
    }
    if (child.exclusive) {
      if (f.bExclusiveListed) continue;
      f.bExclusiveListed = true;
    }
    // The leaf's level in the query tree: the type is level 1.
    if (stack.size() + 1 > static_cast<std::size_t>(template_json::kMaxTreeDepth))
      throw template_json::FormError(
          "object type \"" + type.name + "\": its property \"" + child.name + "\" lies deeper than the " +
          std::to_string(template_json::kMaxTreeDepth) + " levels a template's query tree holds");
    if (stack.size() == 1) {
      paths.push_back(std::move(step));
      continue;
    }
    Json path = Json::array();
    for (std::size_t i = 1; i < stack.size(); ++i) path.push_back(stack[i].step);
    path.push_back(std::move(step));
    paths.push_back(std::move(path));
  }
  return paths;
}

std::string Objects(std::size_t n) { return std::to_string(n) + (n == 1 ? " object" : " objects"); }

}  // namespace

Json Make(const modelhost::Model& model, const std::string& modelReference, const std::string& outputWord) {
  Json form = Json::object();
  form["comment"] =
      "The default template of the model \"" + model.name +
      "\": one section per object type that has objects, every plain property a column, every nested "
      "collection a nested table. Trim it to what the report needs (delete sections, and entries of their "
      "\"properties\"), then make the template with 'quillet template build' and run it with 'quillet run'. "
      "docs/template-json.md lists what else a template can set.";
  if (!modelReference.empty()) form["model"] = modelReference;

  Json document = Json::object();
  if (!model.name.empty()) document["title"] = model.name;
  document["output"] = outputWord;
  document["tableOfContents"] = true;
  form["document"] = std::move(document);

  std::unordered_map<std::string, int> typeNames;
  for (const modelhost::ObjectType& type : model.types) ++typeNames[type.name];

  // The types that get a section: a plain type with objects and something to show.
  struct SListed {
    const modelhost::ObjectType* pType;
    const modelhost::Category* pCategory;
    std::size_t nObjects;
    Json properties;
  };
  std::vector<SListed> listed;
  std::unordered_set<const modelhost::Category*> listedCategories;
  for (const auto& [pType, pCategory] : TypesInOrder(model)) {
    if (pType->picture) continue;
    const std::size_t nObjects = model.Objects(*pType).Size();
    if (nObjects == 0) continue;
    Json properties = PropertyPaths(*pType);
    if (properties.empty()) continue;
    listed.push_back({pType, pCategory, nObjects, std::move(properties)});
    if (pCategory) listedCategories.insert(pCategory);
  }
  // Section names carry their category only where sections come from more than one (a category
  // of diagrams alone does not make every name longer).
  const bool bQualify = listedCategories.size() > 1;

  Json sections = Json::array();
  for (auto& [pType, pCategory, nObjects, properties] : listed) {
    Json section = Json::object();
    section["comment"] = Objects(nObjects) +
                         ". Each entry of \"properties\" is a column (a path for one in a group or a nested "
                         "table): delete those the report need not show, or the whole section.";
    section["objectType"] = pType->name;
    if (typeNames[pType->name] > 1) section["id"] = pType->id;
    if (bQualify && pCategory) section["name"] = pCategory->name + " / " + pType->name;
    section["properties"] = std::move(properties);
    sections.push_back(std::move(section));
  }
  form["sections"] = std::move(sections);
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

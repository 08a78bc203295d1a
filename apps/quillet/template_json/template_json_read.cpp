// Reading a template from its JSON form: the document item and the sections, with object types
// named by name or id.
#include <filesystem>
#include <optional>
#include <unordered_map>
#include <vector>

#include "apps/quillet/template_json/template_json.h"
#include "apps/quillet/template_json/template_json_choices.h"
#include "apps/quillet/template_json/template_json_read_formats.h"
#include "apps/quillet/template_json/template_json_read_tree.h"
#include "apps/quillet/template_json/template_json_read_values.h"
#include "modelhost/core/model_sources.h"
#include "quillet/resources/string_table.h"
#include "quillet/template/output_type.h"
#include "quillet/template/template_file.h"

namespace template_json {

namespace {

// String table id of the prefix put before the template's title to make the document's default
// title.
constexpr unsigned IDS_DOCUMENT_PREFIX = 32867;  // "Document "

// What one reading of a form looks things up in: the model (null when there is none) and its
// object types and properties by name, indexed on first use.
class CLookup {
 public:
  explicit CLookup(const modelhost::Model* pModel) : m_pModel(pModel) {}
  const modelhost::Model* Model() const { return m_pModel; }
  CPropertyIndex& Properties() { return m_properties; }

  // The object type of the name; with an id too, the one of both (names may repeat).
  const modelhost::ObjectType& TypeNamed(const std::string& name, std::optional<std::int32_t> id,
                                         const CPlace& place, const CPlace& idPlace) {
    // The name index is built on the first call only, and types that share a name go under one key
    // in model order. m_pModel must not be null here; ReadSection fails before calling when there
    // is no model.
    if (m_byName.empty())
      for (const modelhost::ObjectType& type : m_pModel->types) m_byName[type.name].push_back(&type);
    auto it = m_byName.find(name);
    if (it == m_byName.end()) {
      // The message lists every type name in model order, e.g. "(it has: Person, Place)".
      std::string known;
      for (const modelhost::ObjectType& type : m_pModel->types)
        known += (known.empty() ? "" : ", ") + type.name;
      Fail(place, "the model has no object type named " + Quoted(name) + " (it has: " + known + ")");
    }
    const std::vector<const modelhost::ObjectType*>& types = it->second;
    // With an id, only a type with both that name and that id is accepted; the failure reports the
    // id of the first type with the name.
    if (id) {
      for (const modelhost::ObjectType* pType : types)
        if (pType->id == *id) return *pType;
      Fail(idPlace, Quoted(name) + " has the id " + std::to_string(types.front()->id));
    }
    // Without an id, a repeated name is ambiguous: the message lists each id, e.g. "(ids 4, 9)".
    if (types.size() > 1) {
      std::string ids;
      for (const modelhost::ObjectType* pType : types)
        ids += (ids.empty() ? "" : ", ") + std::to_string(pType->id);
      Fail(place,
           "several object types are named " + Quoted(name) + " (ids " + ids + "): give the \"id\" too");
    }
    return *types.front();
  }

 private:
  const modelhost::Model* m_pModel;
  CPropertyIndex m_properties;
  std::unordered_map<std::string, std::vector<const modelhost::ObjectType*>> m_byName;
};

// The default title is the prefix plus the template's title, replaced by "title" when present. The
// tree comes either from "tree" or from the output/tableOfContents shortcut, and the item's id
// defaults to QLT_ID_DOCUMENT.
void ReadDocument(const Json& j, const CPlace& place, CQLTTemplate& tmpl, CLookup& lookup) {
  const CObject o(j, place, kDocumentKeys);
  CString strTitle = LoadString(IDS_DOCUMENT_PREFIX) + tmpl.GetTitle();
  ReadStringInto(o, "title", strTitle);
  auto pFormat = std::make_unique<CQLTDocFormat>(strTitle);
  ReadDocumentFields(o, *pFormat);

  std::unique_ptr<CQueryTree> pTree;
  if (const Json* pJsonTree = o.Find("tree")) {
    if (o.Find("output") || o.Find("tableOfContents"))
      Fail(place, "give either the \"tree\" or \"output\" and \"tableOfContents\", not both");
    // With no root property and bDocument set, document nodes are named by id only and get no
    // default format.
    pTree = ReadTree(*pJsonTree, o.At("tree"), nullptr, true, lookup.Properties());
  } else {
    std::optional<int> nType;
    IfPresent(o, "output", [&](const Json& v, const CPlace& p) {
      nType = ReadSetting(v, p, kOutputTypes);
      // ReadSetting turns the word into a value, and FindOutputType also rejects a value that is
      // not a known output type.
      if (!FindOutputType(*nType)) Fail(p, "expected one of " + WordList(kOutputTypes));
    });
    bool bToc = true;
    // The table of contents is on unless the form turns it off.
    IfPresent(o, "tableOfContents", [&](const Json& v, const CPlace& p) { bToc = ReadBool(v, p); });
    // Without an output type the preferred one of the preferences serves, as in the editor.
    std::unique_ptr<CQueryTree> pPreferred(BuildDocumentTree());
    // The preferred tree is built only to read the preferences' output type from it.
    pTree = StandardDocumentTree(nType.value_or(GetOutputType(pPreferred.get())), bToc);
  }

  std::int32_t nId = QLT_ID_DOCUMENT;
  IfPresent(o, "id", [&](const Json& v, const CPlace& p) { nId = ReadInt32(v, p); });
  const ID_OBJECTLong id(nId);
  // The item takes the tree and the format through release; the id is a local passed by address.
  tmpl.AppendItem(new CQLTTemplateItem(&id, pTree.release(), pFormat.release()));
}

// The object type comes from "objectType" (a name, needing a model, with any "id" checked against
// it), or from a bare "id", looked up when there is a model and possibly left unknown. With
// neither, the section fails.
void ReadSection(const Json& j, const CPlace& place, CQLTTemplate& tmpl, CLookup& lookup) {
  const CObject o(j, place,
                  {"id", "objectType", "name", "font", "foreground", "background", "align", "layout", "tree",
                   "table", "properties"});
  const modelhost::Model* pModel = lookup.Model();
  const modelhost::ObjectType* pType = nullptr;
  std::optional<std::int32_t> id;
  IfPresent(o, "id", [&](const Json& v, const CPlace& p) { id = ReadInt32(v, p); });
  if (const Json* pName = o.Find("objectType")) {
    const std::string name = ReadString(*pName, o.At("objectType"));
    if (!pModel)
      Fail(o.At("objectType"), "naming object types needs a model (--model, or \"model\" in the template)");
    pType = &lookup.TypeNamed(name, id, o.At("objectType"), o.At("id"));
    // The id becomes the found type's, so every path that gets past this point has id set.
    id = pType->id;
  } else if (id) {
    if (pModel) pType = pModel->FindType(*id);
  } else {
    Fail(place, "name the section's object type: \"objectType\" (its name) or \"id\"");
  }

  // The name falls back to the type's name; with no name and no known type the section fails,
  // naming the id.
  CString strName;
  if (const Json* pName = o.Find("name"))
    strName = ReadString(*pName, o.At("name"));
  else if (pType)
    strName = pType->name;
  else
    Fail(place, "give the section a \"name\" (no model names object type " + std::to_string(*id) + ")");
  auto pFormat = std::make_unique<CQLTRepFormat>(strName);
  ReadSectionFields(o, *pFormat);

  std::unique_ptr<CQueryTree> pTree;
  const Json* pJsonTree = o.Find("tree");
  // "tree" and "properties" exclude each other. With a tree, "table" is refused, because the table
  // format is the root node's "format".
  if (pJsonTree && o.Find("properties"))
    Fail(place, "give either the \"tree\" or the \"properties\", not both");
  if (pJsonTree) {
    if (o.Find("table")) Fail(o.At("table"), "with a \"tree\", the root's \"format\" is the table's");
    // Passing the type's root property lets nodes be named by property name; without a type only
    // ids work.
    pTree = ReadTree(*pJsonTree, o.At("tree"), pType ? &pType->root : nullptr, false, lookup.Properties());
  } else if (o.Find("properties")) {
    if (!pType)
      Fail(o.At("properties"),
           pModel ? "the model has no object type " + std::to_string(*id)
                  : "naming properties needs a model (--model, or \"model\" in the template)");
    // ReadPropertyList needs the model's type, so a bare id the model does not know fails here.
    pTree = ReadPropertyList(o, *pType, lookup.Properties());
  } else {
    Fail(place,
         "a section lists its \"properties\" (or gives its \"tree\"): a section without any is dropped when "
         "read");
  }

  const ID_OBJECTLong typeId(*id);
  tmpl.AppendItem(new CQLTTemplateItem(&typeId, pTree.release(), pFormat.release()));
}

}  // namespace

// "version" and "model" are only checked here: version must be an integer in 0..0xFFFF and model a
// string; ModelNamedBy reads "model" on its own. The document is appended before the sections, so
// it is always the first item.
void FromJson(const Json& json, CQLTTemplate& tmpl, const modelhost::Model* pModel) {
  const CPlace top;
  // "leftOut" is what 'template new' did not list (properties no object fills): a note for the
  // reader of the file, like a comment, never read.
  const CObject o(json, top, {"version", "treeLayout", "model", "document", "sections", "leftOut"});
  IfPresent(o, "version", [](const Json& v, const CPlace& p) { ReadInteger(v, p, 0, 0xFFFF); });
  IfPresent(o, "model", [](const Json& v, const CPlace& p) { ReadString(v, p); });
  // The layout defaults to path, and only level or path is accepted.
  QLTTreeLayout layout = QLTTreeLayout::Path;
  IfPresent(o, "treeLayout", [&](const Json& v, const CPlace& p) {
    const int n = ReadSetting(v, p, kTreeLayouts);
    if (n != static_cast<int>(QLTTreeLayout::Level) && n != static_cast<int>(QLTTreeLayout::Path))
      Fail(p, "expected level or path");
    layout = static_cast<QLTTreeLayout>(n);
  });
  // The layout is stored before the document is looked at, so a template with no items still gets
  // it.
  tmpl.m_treeLayout = layout;

  const Json* pSections = o.Find("sections");
  const CPlace sectionsPlace = o.At("sections");
  // A "sections" that is not a list fails before the document is checked.
  if (pSections && !pSections->is_array()) Fail(sectionsPlace, "expected a list of sections");
  const Json* pDocument = o.Find("document");
  // An absent or null document with no sections leaves tmpl without items.
  if (!pDocument || pDocument->is_null()) {
    if (pSections && !pSections->empty())
      Fail(o.At("document"), "a template with sections needs its document");
    return;
  }
  // One lookup serves the document and every section, so each name index is built once per
  // reading.
  CLookup lookup(pModel);
  ReadDocument(*pDocument, o.At("document"), tmpl, lookup);
  if (pSections)
    for (std::size_t i = 0; i < pSections->size(); ++i)
      ReadSection((*pSections)[i], CPlace(sectionsPlace, i), tmpl, lookup);
}

// A non-object form, or a "model" that is missing or not a string, gives an empty string.
std::string ModelNamedBy(const Json& json, const std::string& jsonPath) {
  if (!json.is_object()) return {};
  auto it = json.find("model");
  if (it == json.end() || !it->is_string()) return {};
  // A database on a server is named by its connection URI, not by a path.
  if (modelhost::SourceOf(it->get<std::string>()).server) return it->get<std::string>();
  std::filesystem::path model(it->get<std::string>());
  // A relative model is taken from the JSON file's folder, e.g. jsonPath "t/a.json" and model
  // "../m.db" give "t/../m.db", normalised to "m.db".
  if (model.is_relative()) model = std::filesystem::path(jsonPath).parent_path() / model;
  return model.lexically_normal().string();
}

}  // namespace template_json

/*
 * Builds query trees from the JSON form in two ways. ReadTree reads a nested node-by-node tree
 * with an explicit stack of frames. ReadPropertyList builds a section's tree from a list of
 * property paths under an object type's root, sharing nodes between paths. Both resolve property
 * names through CPropertyIndex, which indexes each parent's children on first use. Both decide a
 * node's selection only after its children: without an explicit "selected", DefaultSelected counts
 * a nested node through its children. Both refuse trees deeper than kMaxTreeDepth.
 */
#include "apps/quillet/template_json/template_json_read_tree.h"

#include <algorithm>
#include <deque>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "apps/quillet/template_json/template_json_read_formats.h"

namespace template_json {

using modelhost::Property;

const CPropertyIndex::SChildren& CPropertyIndex::Children(const Property& parent) {
  // Each parent is indexed once, keyed by the address of its Property. byId keeps the first child
  // of a repeated id; byName maps a repeated name to null, e.g. children A, B, A give {A: null, B:
  // &B}, so a lookup can tell an ambiguous name from a missing one.
  auto [it, bNew] = m_index.try_emplace(&parent);
  if (bNew) {
    for (const Property& child : parent.children) {
      it->second.byId.try_emplace(child.id, &child);
      auto [named, bFirst] = it->second.byName.try_emplace(child.name, &child);
      if (!bFirst) named->second = nullptr;
    }
  }
  return it->second;
}

const Property* CPropertyIndex::FindChild(const Property& parent, std::int32_t nId) {
  const SChildren& children = Children(parent);
  auto it = children.byId.find(nId);
  return it == children.byId.end() ? nullptr : it->second;
}

const Property& CPropertyIndex::FindChildNamed(const Property& parent, const std::string& name,
                                               const CPlace& place) {
  const SChildren& children = Children(parent);
  auto it = children.byName.find(name);
  // A null entry means the name repeats, so the caller must give the id.
  if (it != children.byName.end() && it->second) return *it->second;
  if (it != children.byName.end())
    Fail(place, "several properties under " + Quoted(parent.name) + " are named " + Quoted(name) +
                    ": give the \"id\"");
  std::string known;
  // The list names every child in model order, repeats included.
  for (const Property& child : parent.children) known += (known.empty() ? "" : ", ") + child.name;
  Fail(place, "no property " + Quoted(name) + " under " + Quoted(parent.name) +
                  (known.empty() ? " (it has none)" : " (it has: " + known + ")"));
}

namespace {

bool AnyChildSelected(const CQueryNode& node) {
  return std::any_of(node.m_arrChildren.begin(), node.m_arrChildren.end(),
                     [](const CQueryNode* p) { return p->GetInfo().m_bSelected != 0; });
}

// The selection a node gets when the form does not say: as the editor ticks properties, columns
// are selected and a nested property or group counts through a selected child.
BOOL DefaultSelected(const CQueryNode& node, const Property* pProp) {
  // The root is always selected. With a known property, a leaf is selected and a group or nested
  // property only through a selected child. Without one, the node's own shape decides. Children's
  // selections must already be final, which is why both readers call this after a node's children.
  if (!node.GetParent()) return TRUE;
  // Nested tables and groups take part when a column below them does, as the editor marks them
  // when it adds a ticked column under them; the host gives both as nested record sets.
  if (pProp) return pProp->kind == Property::Leaf ? TRUE : AnyChildSelected(node);
  return node.IsLeaf() || AnyChildSelected(node);
}

[[noreturn]] void FailTooDeep(const CPlace& place) {
  Fail(place, "the JSON form holds query trees of at most " + std::to_string(kMaxTreeDepth) + " levels");
}

}  // namespace

// Nodes are read top-down in document order and get their selection bottom-up, once their children
// are done.
std::unique_ptr<CQueryTree> ReadTree(const Json& j, const CPlace& place, const Property* pRoot,
                                     bool bDocument, CPropertyIndex& index) {
  auto pTree = std::make_unique<CQueryTree>();
  // One frame per node on the way down. A frame's places refer to each other and to the frame
  // below, so frames live in a deque (which never moves them) and are never copied.
  struct SFrame {
    CPlace place;
    CPlace children;  // the place of its "children"
    const Json* pJson = nullptr;
    const Json* pChildren = nullptr;  // a list with at least one node, or null
    // Index of the next child of this node to read.
    std::size_t nNext = 0;
    CQueryNode* pNode = nullptr;
    const Property* pSelf = nullptr;  // the model's property of the node, when known
  };
  std::deque<SFrame> stack;
  // The place is stored in the frame before "children" is made from it, so the child place refers
  // to the frame's own copy.
  auto push = [&](const Json& json, const CPlace& at) -> SFrame& {
    SFrame& f = stack.emplace_back();
    f.place = at;
    f.children = CPlace(f.place, "children");
    f.pJson = &json;
    return f;
  };

  // Reads the node of f, whose parent is pParent (null for the root), and adds it to the tree.
  auto enter = [&](SFrame& f, const SFrame* pParent) {
    // The id comes from several sources. The root takes pRoot's id unless one is given. A
    // "property" name needs a known parent property, and a given id must then equal the
    // property's. A bare id under a known parent looks up its property, which may not be found.
    const CObject o(*f.pJson, f.place, {"id", "property", "name", "selected", "format", "children"});
    const Property* pParentProp = pParent ? pParent->pSelf : nullptr;
    const Property* pSelf = nullptr;
    std::optional<std::int32_t> id;
    IfPresent(o, "id", [&](const Json& v, const CPlace& p) { id = ReadInt32(v, p); });
    if (!pParent) {
      if (o.Find("property"))
        Fail(o.At("property"),
             "the root of a tree is the object type itself: give its \"id\" or leave it out");
      // For the document tree pRoot is null, so its root must give its "id".
      pSelf = pRoot;
      if (!id && pSelf) id = pSelf->id;
    } else if (const Json* pName = o.Find("property")) {
      const std::string name = ReadString(*pName, o.At("property"));
      if (!pParentProp)
        Fail(
            o.At("property"),
            bDocument
                ? "nodes of the document tree are named by \"id\""
                : "its parent is not a property of the model, so names cannot be looked up: give the \"id\"");
      pSelf = &index.FindChildNamed(*pParentProp, name, o.At("property"));
      if (id && *id != pSelf->id)
        Fail(o.At("id"), "property " + Quoted(name) + " has the id " + std::to_string(pSelf->id));
      id = pSelf->id;
    } else if (id && pParentProp) {
      // A null result is allowed here; the node then needs its "name".
      pSelf = index.FindChild(*pParentProp, *id);
    }
    if (!id)
      Fail(f.place,
           pParent ? "give the node's \"property\" (its name) or its \"id\"" : "give the root's \"id\"");

    CString strName;
    if (const Json* pName = o.Find("name"))
      strName = ReadString(*pName, o.At("name"));
    else if (pSelf)
      strName = pSelf->name;
    else
      Fail(f.place, "give the node's \"name\" (the model does not know id " + std::to_string(*id) + ")");

    const Json* pChildren = o.Find("children");
    if (pChildren && !pChildren->is_array()) Fail(o.At("children"), "expected an array");
    const bool bHasChildren = pChildren && !pChildren->empty();

    std::unique_ptr<CQLTFormat> pFormat;
    // The root and nodes with a non-empty "children" are tables, others columns; "children": []
    // gives a column.
    const bool bTable = !pParent || bHasChildren;
    // "format": null leaves the node without a format. An absent format gives section nodes a
    // record of their kind from the preferences, and document nodes none.
    if (const Json* pF = o.Find("format")) {
      if (!pF->is_null()) pFormat = ReadNodeFormat(*pF, o.At("format"), strName, bTable);
    } else if (!bDocument) {
      if (bTable)
        pFormat = std::make_unique<CQLTTabFormat>(strName);
      else
        pFormat = std::make_unique<CQLTColFormat>(strName);
    }

    const ID_OBJECTLong nodeId(*id);
    // TRUE is a placeholder; leave sets the final selection.
    CQueryInfo info(strName, &nodeId, pFormat.release(), TRUE);
    f.pNode = pParent ? pTree->AddChild(std::move(info), pParent->pNode) : pTree->SetRoot(std::move(info));
    f.pSelf = pSelf;
    // An empty child list is stored as null, so the loop leaves the node at once.
    f.pChildren = bHasChildren ? pChildren : nullptr;
  };

  // Once its children are read: a node's selection, which by default depends on theirs.
  auto leave = [&](const SFrame& f) {
    // The selection is read from the raw JSON; enter has already checked the node's keys.
    auto it = f.pJson->find("selected");
    if (it != f.pJson->end())
      f.pNode->m_info.m_bSelected = ReadBool(*it, CPlace(f.place, "selected")) ? TRUE : FALSE;
    else
      f.pNode->m_info.m_bSelected = bDocument ? TRUE : DefaultSelected(*f.pNode, f.pSelf);
  };

  enter(push(j, place), nullptr);
  while (!stack.empty()) {
    // top stays valid while a child is pushed, because emplace_back on a deque does not move
    // existing elements.
    SFrame& top = stack.back();
    if (top.pChildren && top.nNext < top.pChildren->size()) {
      const std::size_t i = top.nNext++;
      const CPlace childPlace(top.children, i);
      // The stack holds one frame per level, root included, so with 200 frames on it a child at
      // level 201 fails before it is pushed.
      if (stack.size() >= static_cast<std::size_t>(kMaxTreeDepth)) FailTooDeep(childPlace);
      enter(push((*top.pChildren)[i], childPlace), &top);
      continue;
    }
    leave(top);
    stack.pop_back();
  }
  return pTree;
}

// The root gets a table record named after the type's root property, with the section's "table"
// fields applied. Each entry is a path (one name or id, or a list of them) or an object with the
// "path" and settings for the node where the path ends. Paths share nodes: ["Address", "City"] and
// ["Address", "Zip"] make one Address node with two children.
std::unique_ptr<CQueryTree> ReadPropertyList(const CObject& section, const modelhost::ObjectType& type,
                                             CPropertyIndex& index) {
  const Property& rootProp = type.root;
  auto pRootFormat = std::make_unique<CQLTTabFormat>(rootProp.name);
  IfPresent(section, "table", [&](const Json& v, const CPlace& p) {
    const CObject o(v, p, kTableKeys);
    ReadTableFields(o, *pRootFormat);
  });
  auto pTree = std::make_unique<CQueryTree>();
  const ID_OBJECTLong rootId(rootProp.id);
  CQueryNode* pRoot = pTree->SetRoot(CQueryInfo(rootProp.name, &rootId, pRootFormat.release(), TRUE));

  // What each node of the tree stands for, and which entry of the list made it.
  struct SMade {
    const Property* pProp = nullptr;
    std::size_t nEntry = 0;
    bool bConfigured = false;  // an entry gave its settings
    bool bExplicitSelection = false;
  };
  // Every node the function makes gets an entry here, so made[pNode] is always found below; the
  // root counts as entry 0.
  std::map<const CQueryNode*, SMade> made{{pRoot, {&rootProp}}};
  std::map<std::pair<const CQueryNode*, std::int32_t>, CQueryNode*> childOf;  // by parent and id

  const Json* pList = section.Find("properties");
  const CPlace listPlace = section.At("properties");
  // "properties" is present, because ReadSection calls this only then.
  if (!pList->is_array() || pList->empty()) Fail(listPlace, "expected a list of property paths");
  for (std::size_t k = 0; k < pList->size(); ++k) {
    const Json& entry = (*pList)[k];
    const CPlace entryPlace(listPlace, k);
    std::optional<CObject> options;
    const Json* pPath = &entry;
    CPlace pathPlace = entryPlace;
    if (entry.is_object()) {
      options.emplace(entry, entryPlace,
                      std::initializer_list<const char*>{"path", "name", "selected", "format"});
      pPath = options->Find("path");
      if (!pPath) Fail(entryPlace, "give the property's \"path\"");
      pathPlace = options->At("path");
    }

    // Each step names a property by its name, or by its id where names repeat.
    struct SStep {
      std::string name;
      std::optional<std::int32_t> id;
    };
    // A string names a property and a number gives its id; anything else fails.
    auto step = [](const Json& v, const CPlace& p) -> SStep {
      if (v.is_string()) return {v.get<std::string>(), std::nullopt};
      if (v.is_number()) return {{}, ReadInt32(v, p)};
      Fail(p, "expected a property's name or id");
    };
    std::vector<SStep> path;
    if (pPath->is_string() || pPath->is_number()) {
      path.push_back(step(*pPath, pathPlace));
    } else if (pPath->is_array() && !pPath->empty()) {
      // n steps make a tree of n + 1 levels: 199 steps give 200 levels and pass, while 200 steps
      // fail.
      if (pPath->size() >= static_cast<std::size_t>(kMaxTreeDepth)) FailTooDeep(pathPlace);
      for (std::size_t m = 0; m < pPath->size(); ++m) path.push_back(step((*pPath)[m], CPlace(pathPlace, m)));
    } else {
      Fail(pathPlace, "expected a property name or a list of names from the object type");
    }

    CQueryNode* pNode = pRoot;
    for (const SStep& s : path) {
      const Property& parentProp = *made[pNode].pProp;
      const Property* pProp = nullptr;
      if (s.id) {
        pProp = index.FindChild(parentProp, *s.id);
        if (!pProp)
          Fail(pathPlace,
               "no property with the id " + std::to_string(*s.id) + " under " + Quoted(parentProp.name));
      } else {
        pProp = &index.FindChildNamed(parentProp, s.name, pathPlace);
      }
      // A node is made once per parent and property id. A leaf property gets a column record and
      // any other a table record, both from the preferences.
      auto [it, bNew] = childOf.try_emplace({pNode, pProp->id}, nullptr);
      if (bNew) {
        CQLTFormat* pFormat = pProp->kind == Property::Leaf
                                  ? static_cast<CQLTFormat*>(new CQLTColFormat(pProp->name))
                                  : new CQLTTabFormat(pProp->name);
        const ID_OBJECTLong id(pProp->id);
        it->second = pTree->AddChild(CQueryInfo(pProp->name, &id, pFormat, TRUE), pNode);
        // nEntry keeps the first entry that made the node, which is where later errors about it
        // point.
        made[it->second] = {pProp, k};
      }
      pNode = it->second;
    }

    // A plain path only adds nodes; it takes no settings.
    if (!options) continue;
    SMade& m = made[pNode];
    // A second object entry ending at the same node fails; plain paths to it do not count.
    if (m.bConfigured) Fail(entryPlace, "this property was given its settings before");
    m.bConfigured = true;
    CQueryInfo& info = pNode->m_info;
    IfPresent(*options, "name", [&](const Json& v, const CPlace& p) {
      info.m_strName = ReadString(v, p);
      // The format record is renamed too, so the node and its record carry the same name.
      info.m_pFormat->GetName() = info.m_strName;
    });
    IfPresent(*options, "selected", [&](const Json& v, const CPlace& p) {
      info.m_bSelected = ReadBool(v, p) ? TRUE : FALSE;
      m.bExplicitSelection = true;
    });
    IfPresent(*options, "format", [&](const Json& v, const CPlace& p) {
      // The kind of the record already on the node decides which fields the "format" object may
      // hold.
      if (info.m_pFormat->GetType() == QLT_FORMAT_TABLE) {
        const CObject o(v, p, kTableKeys);
        ReadTableFields(o, *static_cast<CQLTTabFormat*>(info.m_pFormat));
      } else {
        const CObject o(v, p, kColumnKeys);
        ReadColumnFields(o, *static_cast<CQLTColFormat*>(info.m_pFormat));
      }
    });
  }

  // Children before parents, so that a nested property sees its children's selection.
  std::vector<CQueryNode*> order;
  // The stack walk gives each parent before its children, so the reversed order puts every child
  // before its parent.
  std::vector<CQueryNode*> stack{pRoot};
  while (!stack.empty()) {
    CQueryNode* p = stack.back();
    stack.pop_back();
    order.push_back(p);
    stack.insert(stack.end(), p->m_arrChildren.begin(), p->m_arrChildren.end());
  }
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    CQueryNode* p = *it;
    const SMade& m = made[p];
    const Property& prop = *m.pProp;
    // A group or nested property whose listed paths never went below it fails at the entry that
    // first made it, e.g. just "Address"; the suggested path uses its first child in the model.
    if (p != pRoot && p->IsLeaf() && prop.kind != Property::Leaf) {
      const std::string first = prop.children.empty() ? std::string("...") : prop.children.front().name;
      Fail(CPlace(listPlace, m.nEntry), Quoted(prop.name) + " is " +
                                            (prop.kind == Property::Group ? "a group" : "a nested property") +
                                            ": list the properties below it that the report shows, e.g. [\"" +
                                            prop.name + "\", \"" + first + "\"]");
    }
    // The root is passed no property; having no parent, it is selected either way.
    if (!m.bExplicitSelection) p->m_info.m_bSelected = DefaultSelected(*p, p == pRoot ? nullptr : &prop);
  }
  return pTree;
}

}  // namespace template_json

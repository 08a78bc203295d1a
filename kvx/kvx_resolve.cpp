#include "kvx_resolve.h"

#include <memory>
#include <stdexcept>
#include <utility>

namespace kvx {

namespace {

struct SRelease {
  template <class T>
  void operator()(T* p) const {
    p->Release();
  }
};
template <class T>
using Held = std::unique_ptr<T, SRelease>;

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// A fresh identifier from the host; throws when the host has none to give.
Held<ID_OBJECT> NewID(CQLTModelObjectInterface& host) {
  Held<ID_OBJECT> id(host.CreateID());
  if (!id) throw std::runtime_error("the host could not create an identifier");
  return id;
}

// The identifier of the first object type named name, in the order of the host's categories and
// their lists; null when there is none.
Held<ID_OBJECT> FindType(CQLTModelObjectInterface& host, const std::string& name) {
  Held<CQLTModelCategories> categories(host.GetCategories());
  if (!categories) return nullptr;
  CString strName;
  Held<ID_OBJECT> category = NewID(host);
  for (BOOL bCategory = categories->GetFirst(strName, category.get()); bCategory;
       bCategory = categories->GetNext(strName, category.get())) {
    Held<CQLTModelObjects> types(host.GetModelObjects(category.get()));
    if (!types) continue;
    Held<ID_OBJECT> type = NewID(host);
    for (BOOL bType = types->GetFirst(strName, type.get()); bType;
         bType = types->GetNext(strName, type.get()))
      if (strName == name) return type;
  }
  return nullptr;
}

// The first child of parent named name, or null.
CQLTModelObjectProperty* FindChild(CQLTModelObjectProperty& parent, const std::string& name) {
  for (CQLTModelObjectProperty* pChild = parent.GetFirstChild(); pChild; pChild = parent.GetNextChild())
    if (pChild->GetName() == name) return pChild;
  return nullptr;
}

// Selects the plain property at the end of show's path and every node on the way to it, so the
// selection reaches it from the root. False with error when a name is not there.
bool SelectPath(CQLTModelObjectProperty& root, const Report& report, const Show& show, Error& error) {
  std::vector<CQLTModelObjectProperty*> nodes;
  CQLTModelObjectProperty* pParent = &root;
  std::string parentName = report.type;
  for (std::size_t i = 0; i < show.path.size(); ++i) {
    const std::string& name = show.path[i];
    CQLTModelObjectProperty* pNode = FindChild(*pParent, name);
    if (!pNode) {
      error = Error{show.nLine, "unknown property " + Quoted(name) + ": " + Quoted(parentName) +
                                    " has none of that name"};
      return false;
    }
    const bool bLast = i + 1 == show.path.size();
    if (!bLast && pNode->IsProperty()) {
      error = Error{show.nLine, Quoted(name) + " is a plain property: nothing is below it"};
      return false;
    }
    if (bLast && !pNode->IsProperty()) {
      error =
          Error{show.nLine, Quoted(name) + " is not a plain property: name the properties below it to show"};
      return false;
    }
    nodes.push_back(pNode);
    pParent = pNode;
    parentName = name;
  }
  for (CQLTModelObjectProperty* pNode : nodes) pNode->Select();
  return true;
}

}  // namespace

void ReleaseAll(std::vector<Resolved>& resolved) {
  for (Resolved& r : resolved) {
    if (r.pMop) r.pMop->Release();
    if (r.pType) r.pType->Release();
  }
  resolved.clear();
}

bool Resolve(CQLTModelObjectInterface& host, const std::vector<Report>& reports,
             std::vector<Resolved>& resolved, Error& error) {
  resolved.clear();
  try {
    for (const Report& report : reports) {
      Held<ID_OBJECT> type = FindType(host, report.type);
      if (!type) {
        error = Error{report.nTypeLine, "unknown object type " + Quoted(report.type) + " in this model"};
        ReleaseAll(resolved);
        return false;
      }
      Held<CQLTModelObjectProperty> mop(host.GetObjectProperties(type.get()));
      if (!mop) {
        error = Error{report.nTypeLine, "the model gives no properties for " + Quoted(report.type)};
        ReleaseAll(resolved);
        return false;
      }
      for (const Show& show : report.shows) {
        if (!SelectPath(*mop, report, show, error)) {
          ReleaseAll(resolved);
          return false;
        }
      }
      resolved.push_back(Resolved{report.name, nullptr, nullptr});
      resolved.back().pType = type.release();
      resolved.back().pMop = mop.release();
    }
  } catch (...) {
    ReleaseAll(resolved);
    throw;
  }
  return true;
}

}  // namespace kvx

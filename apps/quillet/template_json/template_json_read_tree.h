// Reading a query tree from the JSON form: node by node ("tree", what `dump` writes) or as the
// short list of property paths ("properties", what people write). Both walk without recursion
// and refuse trees of more than kMaxTreeDepth levels.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "apps/quillet/template_json/template_json_read_values.h"
#include "modelhost/core/model.h"
#include "quillet/template/template.h"

namespace template_json {

// The children of model properties by id and by name, indexed when first asked: a property may
// have thousands of children, and a default template names each of them.
class CPropertyIndex {
 public:
  // The first child of parent with the id; null when there is none.
  const modelhost::Property* FindChild(const modelhost::Property& parent, std::int32_t nId);
  // The one child of parent with the name; fails at place when there is none or several.
  const modelhost::Property& FindChildNamed(const modelhost::Property& parent, const std::string& name,
                                            const CPlace& place);

 private:
  struct SChildren {
    std::unordered_map<std::int32_t, const modelhost::Property*> byId;
    std::unordered_map<std::string, const modelhost::Property*> byName;  // null: several
  };
  const SChildren& Children(const modelhost::Property& parent);
  std::unordered_map<const modelhost::Property*, SChildren> m_index;
};

// The node-by-node form. pRoot is the model's property of the section's object type, null when
// the model does not know it or there is no model; bDocument reads the document's choice tree
// (no formats by default, nodes named by id).
std::unique_ptr<CQueryTree> ReadTree(const Json& j, const CPlace& place, const modelhost::Property* pRoot,
                                     bool bDocument, CPropertyIndex& index);

// The short form of a section: its "properties" (paths from the object type) and the "table"
// format of its root.
std::unique_ptr<CQueryTree> ReadPropertyList(const CObject& section, const modelhost::ObjectType& type,
                                             CPropertyIndex& index);

}  // namespace template_json

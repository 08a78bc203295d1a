// The document item's tree as the form speaks of it: an output type and whether the table of
// contents is on, for any tree the editor makes; the node-by-node form for any other.
#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "quillet/template/template.h"

namespace template_json {

// The document tree a new template gets, with the given output type and with or without the
// table of contents.
std::unique_ptr<CQueryTree> StandardDocumentTree(int nOutputType, bool bTableOfContents);

// The output type and the table-of-contents choice of a document tree that is exactly what the
// editor makes; nothing for any other tree.
std::optional<std::pair<int, bool>> DocumentChoices(const CQueryTree* pTree);

}  // namespace template_json

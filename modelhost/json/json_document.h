// Parsing a JSON model document into a tree, refusing a member that appears twice in one object.
// The parser and the tree are iterative, so nesting of any depth is read (and refused later by
// the reader) without deep recursion.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "modelhost/core/loaders.h"

namespace modelhost {

// Objects keep their members in document order, so that the first mistake in the file is the one
// reported.
using JsonDocument = nlohmann::ordered_json;

// One reference token of a JSON pointer (RFC 6901): '~' and '/' escaped.
std::string JsonPointerToken(std::string_view name);

// Throws ModelError naming `file` for text that is not JSON, or LoadCancelled.
JsonDocument ParseJsonDocument(std::string_view text, const std::string& file, const LoadOptions& options);

}  // namespace modelhost

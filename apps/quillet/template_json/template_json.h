// The JSON form of a template (docs/template-json.md), both directions. ToJson writes every field
// of every item, so that FromJson of its result gives back a template that is saved with the same
// bytes. FromJson also reads a shorter, hand-written form: object types and properties named by
// their names in a model, and any field left out taken from the preferences.
//
// The form holds query trees of at most kMaxTreeDepth levels and its text nests at most
// kMaxJsonDepth levels: the dump's indentation grows with the depth, so a deeper tree would give a
// text that grows with the square of its depth. Both directions refuse more with FormError; every
// walk is iterative and its memory linear in the input.
#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

#include "modelhost/core/model.h"
#include "quillet/template/template.h"

namespace template_json {

using Json = nlohmann::ordered_json;

// The levels of a query tree the form holds, the root being level 1.
constexpr int kMaxTreeDepth = 200;
// The nesting of objects and arrays a JSON form may have (a tree of kMaxTreeDepth levels needs
// a little more than twice that).
constexpr int kMaxJsonDepth = 512;

// A mistake in the JSON form, or a template the form cannot hold. The message starts with where
// it is ("sections[1].tree.children[0]").
class FormError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The whole template: version, tree layout, the document item and every section. Throws
// FormError for a query tree deeper than kMaxTreeDepth.
Json ToJson(const CQLTTemplate& tmpl);

// Fills tmpl from json; tmpl must be empty and have its title set (the document's default title
// is made from it). Names of object types and properties are looked up in pModel, which may be
// null when the form names everything by id. Sets the tree layout the template is to be saved in.
// Named records (and so every field the form leaves out) take the current preferences. Throws
// FormError.
void FromJson(const Json& json, CQLTTemplate& tmpl, const modelhost::Model* pModel);

// The JSON text of a form. Throws nlohmann::json::parse_error for text that is not JSON and
// FormError for text nested deeper than kMaxJsonDepth.
Json Parse(std::string_view text);

// The text `template dump` writes: two-space indents, with each object or list that holds only
// plain values (a font, the export settings) on one line, and a final line feed.
std::string Print(const Json& json);

// The model a JSON form names ("model", relative to the folder of the file); empty when none.
std::string ModelNamedBy(const Json& json, const std::string& jsonPath);

}  // namespace template_json

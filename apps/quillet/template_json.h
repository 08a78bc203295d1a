// The JSON form of a template (docs/template-json.md), both directions. ToJson writes every field
// of every item, so that FromJson of its result gives back a template that is saved with the same
// bytes. FromJson also reads a shorter, hand-written form: object types and properties named by
// their names in a model, and any field left out taken from the preferences.
#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "modelhost/model.h"
#include "quillet/template/template.h"

namespace template_json {

using Json = nlohmann::ordered_json;

// A mistake in the JSON form. The message starts with where it is ("sections[1].tree.children[0]").
class FormError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The whole template: version, tree layout, the document item and every section.
Json ToJson(const CQLTTemplate& tmpl);

// Fills tmpl from json; tmpl must be empty and have its title set (the document's default title
// is made from it). Names of object types and properties are looked up in pModel, which may be
// null when the form names everything by id. Sets the tree layout the template is to be saved in.
// Named records (and so every field the form leaves out) take the current preferences. Throws
// FormError.
void FromJson(const Json& json, CQLTTemplate& tmpl, const modelhost::Model* pModel);

// The text `template dump` writes: two-space indents, with each object or list that holds only
// plain values (a font, the export settings) on one line, and a final line feed.
std::string Print(const Json& json);

// The model a JSON form names ("model", relative to the folder of the file); empty when none.
std::string ModelNamedBy(const Json& json, const std::string& jsonPath);

}  // namespace template_json

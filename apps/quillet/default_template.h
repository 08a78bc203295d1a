// The default template of a model: what `quillet document` runs and `quillet template new`
// writes. This is the one place that decides what it holds; it is made in the JSON form's short
// form (names, not ids), so that both commands go through the reader that builds templates from
// JSON, and a scaffold built by hand gives the same template.
#pragma once

#include <string>

#include "apps/quillet/template_json/template_json.h"
#include "modelhost/core/model.h"

namespace default_template {

// The form for model: the document titled with the model's name, in the output type of
// outputWord ("html", "rtf", "text" or "pdf"), contents and index on; one section per object type
// that has objects, in the model's category order (types without a category last), each listing
// the plain properties of the type and of its groups and nested collections that some object
// fills, as the editor ticks them (of exclusive siblings only the first filled one), long texts
// last in each table. A property no object fills, and a nested collection empty for every
// object, is left out and named in the form's "leftOut". When bDiagrams is set and the output type
// shows pictures, a schema's Diagram type gets a section before all others and its Table Diagram
// type one after them (when they have pictures); other picture types are left out (a template
// names them itself). In HTML a picture section ticks what the shown types' sections list, so
// that each box leads to its table's page; in RTF and PDF it ticks nothing: the pictures alone. A type without any filled plain property gets no section. When the model has
// several categories, a section is named "Category / Type", so that a long contents list reads as
// groups. modelReference is written as the form's "model" (left out when empty); comments say
// where to trim. Throws template_json::FormError for a property tree deeper than a template holds.
template_json::Json Make(const modelhost::Model& model, const std::string& modelReference,
                         const std::string& outputWord, bool bDiagrams = true);

// A file name made from a model's name: characters that file systems or links refuse or that
// confuse a shell become '_', and long names are cut; "model" when nothing is left.
std::string FileStem(const std::string& modelName);

}  // namespace default_template

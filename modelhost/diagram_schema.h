// The Diagram type of a schema model and its diagrams: one of the whole schema (tables and views),
// then one per group of tables connected by foreign keys.
#pragma once

#include <vector>

#include "modelhost/model.h"

namespace modelhost {

// The node that stands for `shown` in a picture type's property tree: its id and name are the
// type's, its children the type's properties (so templates tick them as they would in the type's
// own sections, and record sets of the type's objects are made from them).
Property ShownTypeNode(const ObjectType& shown);

namespace sqlite {

// Adds category Diagrams with object type Diagram, whose tree shows Table and View. Call before
// Model::Finish, after Table and View were added.
void AddSchemaDiagramType(Model& model);

// The diagrams of a schema model: "Whole schema" first, with every table and view; then one per
// group of at least two tables joined by foreign keys (a table's foreign key to itself joins
// nothing), named after the group's table with most foreign keys to and from it (the first in
// the schema on a tie), in the schema's order of their first tables. Boxes list columns with
// their declared types; primary-key columns are keys. One line per foreign key whose table
// exists. Reads what it needs from the model's source: throws ModelError when that fails.
std::vector<Diagram> SchemaDiagrams(const Model& model);

}  // namespace sqlite
}  // namespace modelhost

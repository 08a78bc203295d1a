// The Diagram type of a schema model and its diagrams: one of the whole schema (tables, views and
// the like), then one per group of tables connected by foreign keys. One piece of code serves every
// schema model; a SchemaShape says where a model keeps what the diagrams show.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "modelhost/core/model.h"

namespace modelhost {

// The node that stands for `shown` in a picture type's property tree: its id and name are the
// type's, its children the type's properties (so templates tick them as they would in the type's
// own sections, and record sets of the type's objects are made from them).
Property ShownTypeNode(const ObjectType& shown);

// Where a schema model keeps the tables, views, columns and foreign keys its diagrams show.
struct SchemaShape {
  // A type whose objects are drawn as boxes: the ids of the object's name, of its nested columns,
  // and of a column's name, type and key mark (a column is a key when the mark is not null; 0: no
  // column is a key); and of a property that marks an object as a part of another, drawn only as
  // that other (0: every object is drawn).
  struct Boxes {
    std::int32_t typeId = 0, nameId = 0, columnsId = 0, columnNameId = 0, columnTypeId = 0, keyId = 0,
                 partOfId = 0;
  };
  // How a foreign key names the table it refers to.
  enum class Reference {
    kFoldedName,     // by name, without regard to ASCII case (SQLite)
    kQualifiedName,  // schema-qualified and quoted where needed (PostgreSQL's regclass text)
    kExactName,      // the name as it is; its schema in the property referencedSchemaId
  };

  Boxes tables;                        // their foreign keys join them into groups
  std::vector<Boxes> others;           // views and the like: on the whole schema's diagram only
  std::int32_t foreignKeysId = 0;      // the tables' nested foreign keys
  std::int32_t referencedTableId = 0;  // in a foreign key: the table it refers to
  // In a foreign key: the schema of the table it refers to (0: the reference says); a key to
  // another schema's table is left out.
  std::int32_t referencedSchemaId = 0;
  std::int32_t foreignKeyColumnsId = 0;  // in a foreign key: its columns, joined by ", " (0: none)
  Reference reference = Reference::kFoldedName;
  std::string
      schema;  // the tables' schema, when references name one: a key to another schema's table is left out
};

// A picture type of id `id` whose tree shows the shape's types (found among `types`, which the
// shape's types must be in) and whose diagrams are drawn from them: "Diagram" (SchemaDiagrams) or
// "Table Diagram" (TableDiagrams).
ObjectType SchemaDiagramType(const std::vector<ObjectType>& types, std::int32_t id,
                             std::shared_ptr<const SchemaShape> shape, SchemaPictures pictures);

// The diagrams of a schema: "Whole schema" first, with every table, then every object of the other
// shown types (parts of other objects left out); then one per group of at least two tables joined by foreign
// keys (a table's foreign key to itself joins nothing), named after the group's table with most foreign keys
// to and from it (the first in the schema on a tie), in the schema's order of their first tables. Boxes list
// columns with their types; key columns are marked, and so are the columns of foreign keys. One line per
// foreign key whose table is on the diagram. None when the model lacks a shown type. Reads what it needs
// from the model's source: throws ModelError when that fails.
std::vector<Diagram> SchemaDiagrams(const Model& model, const SchemaShape& shape);

// One diagram per table with a foreign key to or from a table of the schema (itself included), in the
// schema's order, named after the table: the table with every column first, then the tables it refers to,
// then those that refer to it (each once, with its key columns only, BoxAtDetail), and one line per
// foreign key of the table and per foreign key to it. Throws as SchemaDiagrams.
std::vector<Diagram> TableDiagrams(const Model& model, const SchemaShape& shape);

namespace sqlite {

// Adds category Diagrams with the picture types Diagram and Table Diagram, whose trees show Table
// and View. Call before Model::Finish, after Table and View were added.
void AddSchemaDiagramTypes(Model& model);

// The diagrams of a SQLite schema: tables and views, a foreign key's table matched by name
// without regard to ASCII case.
std::vector<Diagram> SchemaDiagrams(const Model& model);

}  // namespace sqlite
}  // namespace modelhost

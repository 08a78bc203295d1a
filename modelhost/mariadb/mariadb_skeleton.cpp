/*
 * Builds the category of one database and the object types and property trees of its model, with
 * no objects. AddDatabase appends the category with its seven type ids, then the five plain types
 * in that order, then two picture types. SchemaDiagramType builds these from the types already in
 * the model and from one SchemaShape, shared by both, which says which type and property ids hold
 * tables, views, columns and foreign keys.
 */
#include "modelhost/mariadb/mariadb_skeleton.h"

#include <memory>
#include <utility>

#include "modelhost/core/model_builders.h"
#include "modelhost/diagram/diagram_schema.h"
#include "modelhost/mariadb/mariadb_ids.h"

namespace modelhost::mariadb {

namespace {

// Where the diagrams of a database find its tables, views and foreign keys. A foreign key names
// the referenced table's database and the table in two properties, each as it is; a key to another
// database's table is left out of the pictures (its columns are still marked on the table's box).
std::shared_ptr<const SchemaShape> DiagramShape(const std::string& database, std::int32_t categoryId) {
  auto shape = std::make_shared<SchemaShape>();
  // The table entry names the Table type's id and the property ids of its name, its nested columns
  // and each column's name, type and primary key position; its last field is 0.
  shape->tables = {categoryId + kKindTable, kTableName, kTableColumns, kColumnName, kColumnType,
                   kColumnPrimaryKey,       0};
  // Where the table entry gives kColumnPrimaryKey, the view entry gives 0, since View columns have
  // no such property.
  shape->others.push_back(
      {categoryId + kKindView, kViewName, kViewColumns, kViewColumnName, kViewColumnType, 0, 0});
  // These property ids are not offset by categoryId, so the same ids serve the Table type of every
  // database.
  shape->foreignKeysId = kTableForeignKeys;
  shape->referencedTableId = kForeignKeyTable;
  shape->referencedSchemaId = kForeignKeySchema;
  shape->foreignKeyColumnsId = kForeignKeyColumns;
  shape->reference = SchemaShape::Reference::kExactName;
  // Each database gets its own shape, so its schema is always this database's name.
  shape->schema = database;
  return shape;
}

}  // namespace

// Type ids are categoryId plus the kind offsets, so with categoryId 5000 Table is 5010 and Table
// Diagram 5070; category ids must be far enough apart that these sums of two databases never meet,
// or FindType would find the wrong type.
void AddDatabase(Model& model, const std::string& name, std::int32_t categoryId) {
  Category category{name, categoryId, {}};
  // This order is the display order of the category's types, and it matches the order in which the
  // types are pushed below.
  for (std::int32_t kind :
       {kKindTable, kKindView, kKindRoutine, kKindTrigger, kKindEvent, kKindDiagram, kKindTableDiagram})
    category.typeIds.push_back(categoryId + kind);
  model.categories.push_back(std::move(category));

  // The nested ids kTableColumns and kTableForeignKeys, and the column and key ids below them, are
  // the ones DiagramShape names, so the diagrams find columns and keys only while these stay as
  // they are.
  model.types.push_back(MakeType(
      "Table", categoryId + kKindTable,
      {Leaf("Name", kTableName), Leaf("Comment", kTableComment), Leaf("Engine", kTableEngine),
       Leaf("Row Format", kTableRowFormat), Leaf("Collation", kTableCollation),
       Leaf("Create Options", kTableCreateOptions), Leaf("Partitioning", kTablePartitioning),
       Nested(
           "Columns", kTableColumns,
           {Leaf("Name", kColumnName), Leaf("Position", kColumnPosition, kValueInteger),
            Leaf("Type", kColumnType), Leaf("Nullable", kColumnNullable, kValueBoolean),
            Leaf("Default", kColumnDefault), Leaf("Extra", kColumnExtra), Leaf("Generated", kColumnGenerated),
            Leaf("Collation", kColumnCollation),
            Leaf("Primary Key Position", kColumnPrimaryKey, kValueInteger), Leaf("Comment", kColumnComment)}),
       Nested("Indexes", kTableIndexes,
              {Leaf("Name", kIndexName), Leaf("Kind", kIndexKind),
               Leaf("Unique", kIndexUnique, kValueBoolean), Leaf("Primary", kIndexPrimary, kValueBoolean),
               Leaf("Columns", kIndexColumns), Leaf("Comment", kIndexComment)}),
       Nested("Foreign Keys", kTableForeignKeys,
              {Leaf("Name", kForeignKeyName), Leaf("Columns", kForeignKeyColumns),
               Leaf("Referenced Database", kForeignKeySchema), Leaf("Referenced Table", kForeignKeyTable),
               Leaf("Referenced Columns", kForeignKeyReferenced), Leaf("On Update", kForeignKeyOnUpdate),
               Leaf("On Delete", kForeignKeyOnDelete)}),
       Nested("Checks", kTableChecks, {Leaf("Name", kCheckName), Leaf("Clause", kCheckClause)}),
       Nested("Triggers", kTableTriggers,
              {Leaf("Name", kTableTriggerName), Leaf("Timing", kTableTriggerTiming),
               Leaf("Event", kTableTriggerEvent), Leaf("Order", kTableTriggerOrder, kValueInteger),
               Leaf("Statement", kTableTriggerStatement)}),
       Nested("Partitions", kTablePartitions,
              {Leaf("Name", kPartitionName), Leaf("Position", kPartitionPosition, kValueInteger),
               Leaf("Description", kPartitionDescription), Leaf("Subpartition", kPartitionSubpartition),
               Leaf("Comment", kPartitionComment)})}));
  model.types.push_back(
      MakeType("View", categoryId + kKindView,
               {Leaf("Name", kViewName), Leaf("Definition", kViewDefinition),
                Leaf("Check Option", kViewCheckOption), Leaf("Security", kViewSecurity),
                Leaf("Updatable", kViewUpdatable, kValueBoolean), Leaf("Definer", kViewDefiner),
                Nested("Columns", kViewColumns,
                       {Leaf("Name", kViewColumnName), Leaf("Position", kViewColumnPosition, kValueInteger),
                        Leaf("Type", kViewColumnType), Leaf("Comment", kViewColumnComment)})}));
  model.types.push_back(MakeType(
      "Routine", categoryId + kKindRoutine,
      {Leaf("Name", kRoutineName), Leaf("Comment", kRoutineComment), Leaf("Kind", kRoutineKind),
       Leaf("Returns", kRoutineReturns), Leaf("Body", kRoutineBody), Leaf("Security", kRoutineSecurity),
       Leaf("Deterministic", kRoutineDeterministic, kValueBoolean), Leaf("Data Access", kRoutineDataAccess),
       Leaf("Definer", kRoutineDefiner),
       Nested("Parameters", kRoutineParameters,
              {Leaf("Name", kParameterName), Leaf("Position", kParameterPosition, kValueInteger),
               Leaf("Mode", kParameterMode), Leaf("Type", kParameterType)})}));
  model.types.push_back(
      MakeType("Trigger", categoryId + kKindTrigger,
               {Leaf("Name", kTriggerName), Leaf("Table", kTriggerTable), Leaf("Timing", kTriggerTiming),
                Leaf("Event", kTriggerEvent), Leaf("Order", kTriggerOrder, kValueInteger),
                Leaf("Statement", kTriggerStatement), Leaf("Definer", kTriggerDefiner)}));
  model.types.push_back(
      MakeType("Event", categoryId + kKindEvent,
               {Leaf("Name", kEventName), Leaf("Comment", kEventComment), Leaf("Status", kEventStatus),
                Leaf("Schedule", kEventSchedule), Leaf("On Completion", kEventOnCompletion),
                Leaf("Definition", kEventDefinition), Leaf("Definer", kEventDefiner)}));
  // Each type is made before it is added: adding may move the types it copies.
  const std::shared_ptr<const SchemaShape> shape = DiagramShape(name, categoryId);
  // Built from model.types, which by now holds this database's Table and View; it gets
  // whole-database and group pictures.
  ObjectType diagram =
      SchemaDiagramType(model.types, categoryId + kKindDiagram, shape, SchemaPictures::kWholeAndGroups);
  model.types.push_back(std::move(diagram));
  // Same shape as the Diagram type, but one picture per table.
  ObjectType tableDiagram =
      SchemaDiagramType(model.types, categoryId + kKindTableDiagram, shape, SchemaPictures::kEachTable);
  model.types.push_back(std::move(tableDiagram));
}

}  // namespace modelhost::mariadb

/*
 * Builds the empty shape of one PostgreSQL schema in a model: a category, seven object types with
 * their property trees, and two picture types drawn from them. Every type id is the schema's
 * category id plus a kind offset from pg_ids.h, while property ids are the same in every schema.
 * AddSchema can therefore be called once per schema with different category ids. The picture types
 * come from SchemaDiagramType, given the types already appended and a SchemaShape that says where
 * tables, views, columns and foreign keys are found.
 */
#include "modelhost/postgres/pg_skeleton.h"

#include <memory>
#include <tuple>
#include <utility>

#include "modelhost/core/model_builders.h"
#include "modelhost/diagram/diagram_schema.h"
#include "modelhost/postgres/pg_ids.h"

namespace modelhost::pg {

namespace {

// Property ids are offsets from base. A table (base kTableIndexes, 1070) gets Name 1071 through
// Comment 1079, and a materialized view (kMatViewIndexes, 3070) gets 3071 through 3079, so one
// helper keeps both trees alike.
Property Indexes(std::int32_t base) {
  return Nested("Indexes", base,
                {Leaf("Name", base + kIndexName), Leaf("Method", base + kIndexMethod),
                 Leaf("Unique", base + kIndexUnique, kValueBoolean),
                 Leaf("Primary", base + kIndexPrimary, kValueBoolean), Leaf("Columns", base + kIndexColumns),
                 Leaf("Include", base + kIndexInclude), Leaf("Predicate", base + kIndexPredicate),
                 Leaf("Definition", base + kIndexDefinition), Leaf("Comment", base + kIndexComment)});
}

// Same scheme as Indexes: with base kViewColumns (2010) the leaves are Name 2011, Position 2012,
// Type 2013 and Comment 2014, and with kMatViewColumns (3010) they are 3011 to 3014. Only Position
// is typed, as an integer.
Property ViewColumns(std::int32_t base) {
  return Nested(
      "Columns", base,
      {Leaf("Name", base + kViewColumnName), Leaf("Position", base + kViewColumnPosition, kValueInteger),
       Leaf("Type", base + kViewColumnType), Leaf("Comment", base + kViewColumnComment)});
}

// Where the diagrams of a schema find its tables (partitions left out), views, materialized views
// and foreign keys.
std::shared_ptr<const SchemaShape> DiagramShape(const std::string& schema, std::int32_t categoryId) {
  // Both picture types of the schema share this shape, and nothing changes it after return. Its
  // type ids add categoryId, but its property ids do not.
  auto shape = std::make_shared<SchemaShape>();
  // A partition is drawn as its partitioned table: the same columns, and the same foreign keys.
  shape->tables = {categoryId + kKindTable, kTableName,       kTableColumns, kColumnName, kColumnType,
                   kColumnPrimaryKey,       kTablePartitionOf};
  // Views and materialized views are described alike: type id, name property, nested Columns
  // property, and the column name and type ids at fixed offsets inside it. For example, if
  // categoryId were 100, the view entry would be {120, 2001, 2010, 2011, 2013, 0}.
  for (auto [kind, name, columns] : {std::tuple{kKindView, kViewName, kViewColumns},
                                     std::tuple{kKindMaterializedView, kMatViewName, kMatViewColumns}})
    shape->others.push_back(
        {categoryId + kind, name, columns, columns + kViewColumnName, columns + kViewColumnType, 0});
  // Only tables carry foreign keys. These three ids say where each table object keeps its nested
  // key list, the referenced table's text and the key's own columns.
  shape->foreignKeysId = kTableForeignKeys;
  shape->referencedTableId = kForeignKeyTable;
  shape->foreignKeyColumnsId = kForeignKeyColumns;
  // The catalogue prints the referenced table qualified, as regclass text with only pg_catalog on
  // the search path.
  shape->reference = SchemaShape::Reference::kQualifiedName;
  shape->schema = schema;
  return shape;
}

}  // namespace

// Only appends and changes nothing already in the model, so a second call with another name and
// category id adds a second schema beside the first.
void AddSchema(Model& model, const std::string& name, std::int32_t categoryId) {
  Category category{name, categoryId, {}};
  // The category lists its nine type ids in the same order as the types are appended below, ending
  // with the two picture types.
  for (std::int32_t kind : {kKindTable, kKindView, kKindMaterializedView, kKindSequence, kKindFunction,
                            kKindEnum, kKindDomain, kKindDiagram, kKindTableDiagram})
    category.typeIds.push_back(categoryId + kind);
  model.categories.push_back(std::move(category));

  // Leaves given kValueBoolean or kValueInteger carry that value kind, and the rest use Leaf's
  // default. Each nested property's leaves take ids just above its own: Columns 1010 holds 1011 to
  // 1020, and Triggers 1090 holds 1091 to 1098.
  model.types.push_back(MakeType(
      "Table", categoryId + kKindTable,
      {Leaf("Name", kTableName), Leaf("Comment", kTableComment), Leaf("Kind", kTableKind),
       Leaf("Owner", kTableOwner), Leaf("Partition Key", kTablePartitionKey),
       Leaf("Partition Of", kTablePartitionOf), Leaf("Partition Bound", kTablePartitionBound),
       Nested(
           "Columns", kTableColumns,
           {Leaf("Name", kColumnName), Leaf("Position", kColumnPosition, kValueInteger),
            Leaf("Type", kColumnType), Leaf("Not Null", kColumnNotNull, kValueBoolean),
            Leaf("Default", kColumnDefault), Leaf("Identity", kColumnIdentity),
            Leaf("Generated", kColumnGenerated), Leaf("Collation", kColumnCollation),
            Leaf("Primary Key Position", kColumnPrimaryKey, kValueInteger), Leaf("Comment", kColumnComment)}),
       Nested("Constraints", kTableConstraints,
              {Leaf("Name", kConstraintName), Leaf("Type", kConstraintType),
               Leaf("Columns", kConstraintColumns), Leaf("Definition", kConstraintDefinition),
               Leaf("Deferrable", kConstraintDeferrable), Leaf("Comment", kConstraintComment)}),
       Nested("Foreign Keys", kTableForeignKeys,
              {Leaf("Name", kForeignKeyName), Leaf("Columns", kForeignKeyColumns),
               Leaf("Referenced Table", kForeignKeyTable), Leaf("Referenced Columns", kForeignKeyReferenced),
               Leaf("On Update", kForeignKeyOnUpdate), Leaf("On Delete", kForeignKeyOnDelete),
               Leaf("Match", kForeignKeyMatch), Leaf("Deferrable", kForeignKeyDeferrable),
               Leaf("Definition", kForeignKeyDefinition), Leaf("Comment", kForeignKeyComment)}),
       Indexes(kTableIndexes),
       Nested("Triggers", kTableTriggers,
              {Leaf("Name", kTriggerName), Leaf("Timing", kTriggerTiming), Leaf("Events", kTriggerEvents),
               Leaf("Level", kTriggerLevel), Leaf("Function", kTriggerFunction),
               Leaf("Enabled", kTriggerEnabled), Leaf("Definition", kTriggerDefinition),
               Leaf("Comment", kTriggerComment)}),
       Nested("Partitions", kTablePartitions,
              {Leaf("Name", kPartitionName), Leaf("Bound", kPartitionBound)})}));
  model.types.push_back(
      MakeType("View", categoryId + kKindView,
               {Leaf("Name", kViewName), Leaf("Comment", kViewComment), Leaf("Owner", kViewOwner),
                Leaf("Definition", kViewDefinition), ViewColumns(kViewColumns)}));
  // Reuses the view's column tree and the table's index tree through the helpers, at its own bases
  // 3010 and 3070.
  model.types.push_back(
      MakeType("Materialized View", categoryId + kKindMaterializedView,
               {Leaf("Name", kMatViewName), Leaf("Comment", kMatViewComment), Leaf("Owner", kMatViewOwner),
                Leaf("Definition", kMatViewDefinition), Leaf("Populated", kMatViewPopulated, kValueBoolean),
                ViewColumns(kMatViewColumns), Indexes(kMatViewIndexes)}));
  model.types.push_back(MakeType(
      "Sequence", categoryId + kKindSequence,
      {Leaf("Name", kSequenceName), Leaf("Comment", kSequenceComment), Leaf("Owner", kSequenceOwner),
       Leaf("Type", kSequenceType), Leaf("Start", kSequenceStart, kValueInteger),
       Leaf("Increment", kSequenceIncrement, kValueInteger), Leaf("Minimum", kSequenceMinimum, kValueInteger),
       Leaf("Maximum", kSequenceMaximum, kValueInteger), Leaf("Cache", kSequenceCache, kValueInteger),
       Leaf("Cycle", kSequenceCycle, kValueBoolean), Leaf("Owned By", kSequenceOwnedBy)}));
  model.types.push_back(
      MakeType("Function", categoryId + kKindFunction,
               {Leaf("Name", kFunctionName), Leaf("Comment", kFunctionComment), Leaf("Kind", kFunctionKind),
                Leaf("Arguments", kFunctionArguments), Leaf("Result", kFunctionResult),
                Leaf("Language", kFunctionLanguage), Leaf("Volatility", kFunctionVolatility),
                Leaf("Strict", kFunctionStrict, kValueBoolean),
                Leaf("Security Definer", kFunctionSecurityDefiner, kValueBoolean),
                Leaf("Owner", kFunctionOwner), Leaf("Definition", kFunctionDefinition)}));
  model.types.push_back(
      MakeType("Enum", categoryId + kKindEnum,
               {Leaf("Name", kEnumName), Leaf("Comment", kEnumComment), Leaf("Owner", kEnumOwner),
                Nested("Labels", kEnumLabels,
                       {Leaf("Label", kEnumLabel), Leaf("Position", kEnumPosition, kValueInteger)})}));
  model.types.push_back(
      MakeType("Domain", categoryId + kKindDomain,
               {Leaf("Name", kDomainName), Leaf("Comment", kDomainComment), Leaf("Owner", kDomainOwner),
                Leaf("Base Type", kDomainBaseType), Leaf("Not Null", kDomainNotNull, kValueBoolean),
                Leaf("Default", kDomainDefault), Leaf("Collation", kDomainCollation),
                Nested("Constraints", kDomainConstraints,
                       {Leaf("Name", kDomainConstraintName), Leaf("Definition", kDomainConstraintDefinition),
                        Leaf("Comment", kDomainConstraintComment)})}));
  // The type is made before it is added: adding may move the types it copies.
  const std::shared_ptr<const SchemaShape> shape = DiagramShape(name, categoryId);
  // Built from the seven types appended so far. Because this Diagram type is pushed first, the
  // second call also finds it in model.types. Both calls use the same shape and differ only in
  // SchemaPictures: the whole schema and its groups, or one picture per table.
  ObjectType diagram =
      SchemaDiagramType(model.types, categoryId + kKindDiagram, shape, SchemaPictures::kWholeAndGroups);
  model.types.push_back(std::move(diagram));
  ObjectType tableDiagram =
      SchemaDiagramType(model.types, categoryId + kKindTableDiagram, shape, SchemaPictures::kEachTable);
  model.types.push_back(std::move(tableDiagram));
}

}  // namespace modelhost::pg

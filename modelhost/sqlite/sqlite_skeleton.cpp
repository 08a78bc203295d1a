/*
 * Builds the fixed schema model for SQLite, without objects: one Schema category listing four
 * object types, each type a tree of named properties with integer ids. The Leaf, Node and MakeType
 * builders assemble each tree. Nested nodes hold one sub-object per entry (columns, indexes,
 * foreign keys, triggers), while the Group node only gathers leaves of its own object. Each type's
 * push order below is its position in model.types, which follows the category's list. The diagram
 * types are added next, and Finish is called on the complete set.
 */
#include "modelhost/sqlite/sqlite_skeleton.h"

#include <utility>
#include <vector>

#include "modelhost/core/model_builders.h"
#include "modelhost/diagram/diagram_schema.h"
#include "modelhost/sqlite/sqlite_ids.h"

namespace modelhost::sqlite {

namespace {

// Ids come from the owning Nested node's id: with base kTableTriggers the four leaves are
// kTableTriggers+1 to +4. Table and view trigger lists therefore share one layout at different
// ids, as long as the four ids after each base are used by no other property.
std::vector<Property> TriggerLeaves(std::int32_t base) {
  return {Leaf("Name", base + 1, kValueText), Leaf("Timing", base + 2, kValueText),
          Leaf("Event", base + 3, kValueText), Leaf("SQL", base + 4, kValueText)};
}

}  // namespace

Model SkeletonModel(const std::string& name) {
  Model model;
  model.name = name;
  // The category holds type ids, not positions; the pushes below put the same four types into
  // model.types in this same order.
  model.categories.push_back({"Schema", kCategorySchema, {kTypeTable, kTypeView, kTypeIndex, kTypeTrigger}});
  // Storage is a Group, so Type, Without Rowid, Strict and Module are values of the table object
  // itself; the four Nested nodes each hold a collection of sub-objects.
  model.types.push_back(MakeType(
      "Table", kTypeTable,
      {Leaf("Name", kTableName, kValueText), Leaf("Comment", kTableComment, kValueText),
       Node("Storage", kTableStorage, Property::Group,
            {Leaf("Type", kTableType, kValueText), Leaf("Without Rowid", kTableWithoutRowid, kValueBoolean),
             Leaf("Strict", kTableStrict, kValueBoolean), Leaf("Module", kTableModule, kValueText)}),
       Leaf("SQL", kTableSql, kValueText),
       Node("Columns", kTableColumns, Property::Nested,
            {Leaf("Name", kColumnName, kValueText), Leaf("Position", kColumnPosition, kValueInteger),
             Leaf("Declared Type", kColumnDeclaredType, kValueText),
             Leaf("Not Null", kColumnNotNull, kValueBoolean), Leaf("Default", kColumnDefault, kValueText),
             Leaf("Primary Key Position", kColumnPrimaryKey, kValueInteger),
             Leaf("Auto Increment", kColumnAutoIncrement, kValueBoolean),
             Leaf("Collation", kColumnCollation, kValueText),
             Leaf("Hidden/Generated", kColumnHidden, kValueText),
             Leaf("Comment", kColumnComment, kValueText)}),
       Node(
           "Indexes", kTableIndexes, Property::Nested,
           {Leaf("Name", kTableIndexName, kValueText), Leaf("Unique", kTableIndexUnique, kValueBoolean),
            Leaf("Origin", kTableIndexOrigin, kValueText), Leaf("Partial", kTableIndexPartial, kValueBoolean),
            Leaf("Columns", kTableIndexColumns, kValueText),
            Leaf("Condition", kTableIndexCondition, kValueText), Leaf("SQL", kTableIndexSql, kValueText)}),
       Node(
           "Foreign Keys", kTableForeignKeys, Property::Nested,
           {Leaf("Id", kForeignKeyId, kValueInteger), Leaf("From Columns", kForeignKeyFrom, kValueText),
            Leaf("Referenced Table", kForeignKeyTable, kValueText),
            Leaf("Referenced Columns", kForeignKeyTo, kValueText),
            Leaf("On Update", kForeignKeyOnUpdate, kValueText),
            Leaf("On Delete", kForeignKeyOnDelete, kValueText), Leaf("Match", kForeignKeyMatch, kValueText)}),
       Node("Triggers", kTableTriggers, Property::Nested, TriggerLeaves(kTableTriggers))}));
  // A view carries its own Columns and Triggers collections; its trigger leaves take ids after
  // kViewTriggers, distinct from a table's.
  model.types.push_back(MakeType(
      "View", kTypeView,
      {Leaf("Name", kViewName, kValueText), Leaf("Comment", kViewComment, kValueText),
       Leaf("SQL", kViewSql, kValueText),
       Node("Columns", kViewColumns, Property::Nested,
            {Leaf("Name", kViewColumnName, kValueText), Leaf("Position", kViewColumnPosition, kValueInteger),
             Leaf("Declared Type", kViewColumnDeclaredType, kValueText)}),
       Node("Triggers", kViewTriggers, Property::Nested, TriggerLeaves(kViewTriggers))}));
  // The top-level Index type repeats the leaves of a table's nested index entry and adds the
  // owning Table and a Comment.
  model.types.push_back(
      MakeType("Index", kTypeIndex,
               {Leaf("Name", kIndexName, kValueText), Leaf("Table", kIndexTable, kValueText),
                Leaf("Unique", kIndexUnique, kValueBoolean), Leaf("Origin", kIndexOrigin, kValueText),
                Leaf("Partial", kIndexPartial, kValueBoolean), Leaf("Columns", kIndexColumns, kValueText),
                Leaf("Condition", kIndexCondition, kValueText), Leaf("SQL", kIndexSql, kValueText),
                Leaf("Comment", kIndexComment, kValueText)}));
  // Trigger objects name their owning table or view in Table; the nested trigger entries of tables
  // and views keep only Name, Timing, Event and SQL.
  model.types.push_back(
      MakeType("Trigger", kTypeTrigger,
               {Leaf("Name", kTriggerName, kValueText), Leaf("Table", kTriggerTable, kValueText),
                Leaf("Timing", kTriggerTiming, kValueText), Leaf("Event", kTriggerEvent, kValueText),
                Leaf("SQL", kTriggerSql, kValueText), Leaf("Comment", kTriggerComment, kValueText)}));
  // The diagram types follow the four schema types, so those keep positions 0 to 3.
  AddSchemaDiagramTypes(model);
  // Finish is called only once every type, the diagram ones included, is in place.
  model.Finish();
  return model;
}

}  // namespace modelhost::sqlite

// The fixed identifiers of the model of a PostgreSQL database (docs/postgresql-model.md). Each
// schema is a category with its own object types; the property identifiers below are the same
// in every schema, so a template's columns fit the same kind of object of any schema.
#pragma once

#include <cstdint>

namespace modelhost::pg {

// A schema's category id comes from its name (category_ids.h); its object types are the category
// id plus one of these.
enum : std::int32_t {
  kKindTable = 10,
  kKindView = 20,
  kKindMaterializedView = 30,
  kKindSequence = 40,
  kKindFunction = 50,
  kKindEnum = 60,
  kKindDomain = 70,
  kKindDiagram = 80,       // a picture type; its tree shows the schema's Table, View and Materialized View
  kKindTableDiagram = 90,  // a picture type with the same tree: one diagram per table
};

enum : std::int32_t {
  // Table
  kTableName = 1001,
  kTableComment = 1002,
  kTableKind = 1003,
  kTableOwner = 1004,
  kTablePartitionKey = 1005,
  kTablePartitionOf = 1006,
  kTablePartitionBound = 1007,
  kTableColumns = 1010,  // nested
  kColumnName = 1011,
  kColumnPosition = 1012,
  kColumnType = 1013,
  kColumnNotNull = 1014,
  kColumnDefault = 1015,
  kColumnIdentity = 1016,
  kColumnGenerated = 1017,
  kColumnCollation = 1018,
  kColumnPrimaryKey = 1019,
  kColumnComment = 1020,
  kTableConstraints = 1030,  // nested
  kConstraintName = 1031,
  kConstraintType = 1032,
  kConstraintColumns = 1033,
  kConstraintDefinition = 1034,
  kConstraintDeferrable = 1035,
  kConstraintComment = 1036,
  kTableForeignKeys = 1050,  // nested
  kForeignKeyName = 1051,
  kForeignKeyColumns = 1052,
  kForeignKeyTable = 1053,
  kForeignKeyReferenced = 1054,
  kForeignKeyOnUpdate = 1055,
  kForeignKeyOnDelete = 1056,
  kForeignKeyMatch = 1057,
  kForeignKeyDeferrable = 1058,
  kForeignKeyDefinition = 1059,
  kForeignKeyComment = 1060,
  kTableIndexes = 1070,   // nested; the same properties as a materialized view's, from this id
  kTableTriggers = 1090,  // nested
  kTriggerName = 1091,
  kTriggerTiming = 1092,
  kTriggerEvents = 1093,
  kTriggerLevel = 1094,
  kTriggerFunction = 1095,
  kTriggerEnabled = 1096,
  kTriggerDefinition = 1097,
  kTriggerComment = 1098,
  kTablePartitions = 1110,  // nested
  kPartitionName = 1111,
  kPartitionBound = 1112,

  // View
  kViewName = 2001,
  kViewComment = 2002,
  kViewOwner = 2003,
  kViewDefinition = 2004,
  kViewColumns = 2010,  // nested; Name +1, Position +2, Type +3, Comment +4

  // Materialized View
  kMatViewName = 3001,
  kMatViewComment = 3002,
  kMatViewOwner = 3003,
  kMatViewDefinition = 3004,
  kMatViewPopulated = 3005,
  kMatViewColumns = 3010,  // nested, as a view's
  kMatViewIndexes = 3070,  // nested, as a table's

  // Sequence
  kSequenceName = 4001,
  kSequenceComment = 4002,
  kSequenceOwner = 4003,
  kSequenceType = 4004,
  kSequenceStart = 4005,
  kSequenceIncrement = 4006,
  kSequenceMinimum = 4007,
  kSequenceMaximum = 4008,
  kSequenceCache = 4009,
  kSequenceCycle = 4010,
  kSequenceOwnedBy = 4011,

  // Function
  kFunctionName = 5001,
  kFunctionComment = 5002,
  kFunctionKind = 5003,
  kFunctionArguments = 5004,
  kFunctionResult = 5005,
  kFunctionLanguage = 5006,
  kFunctionVolatility = 5007,
  kFunctionStrict = 5008,
  kFunctionSecurityDefiner = 5009,
  kFunctionOwner = 5010,
  kFunctionDefinition = 5011,

  // Enum
  kEnumName = 6001,
  kEnumComment = 6002,
  kEnumOwner = 6003,
  kEnumLabels = 6010,  // nested
  kEnumLabel = 6011,
  kEnumPosition = 6012,

  // Domain
  kDomainName = 7001,
  kDomainComment = 7002,
  kDomainOwner = 7003,
  kDomainBaseType = 7004,
  kDomainNotNull = 7005,
  kDomainDefault = 7006,
  kDomainCollation = 7007,
  kDomainConstraints = 7010,  // nested
  kDomainConstraintName = 7011,
  kDomainConstraintDefinition = 7012,
  kDomainConstraintComment = 7013,
};

// Properties of the nested Indexes of tables and materialized views, from the nested property's
// id, and of the nested Columns of views and materialized views.
constexpr std::int32_t kIndexName = 1, kIndexMethod = 2, kIndexUnique = 3, kIndexPrimary = 4,
                       kIndexColumns = 5, kIndexInclude = 6, kIndexPredicate = 7, kIndexDefinition = 8,
                       kIndexComment = 9;
constexpr std::int32_t kViewColumnName = 1, kViewColumnPosition = 2, kViewColumnType = 3,
                       kViewColumnComment = 4;

}  // namespace modelhost::pg

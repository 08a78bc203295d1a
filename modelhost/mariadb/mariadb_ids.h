// The fixed identifiers of the model of a MariaDB or MySQL server (docs/mariadb-model.md). Each
// database (schema) is a category with its own object types; the property identifiers below are
// the same in every database, so a template's columns fit the same kind of object of any database.
// Category ids come from the database's name as for PostgreSQL (category_ids.h).
#pragma once

#include <cstdint>

namespace modelhost::mariadb {

// A database's object types are its category id plus one of these.
enum : std::int32_t {
  kKindTable = 10,
  kKindView = 20,
  kKindRoutine = 30,
  kKindTrigger = 40,
  kKindEvent = 50,
  kKindDiagram = 60,       // a picture type; its tree shows the database's Table and View
  kKindTableDiagram = 70,  // a picture type with the same tree: one diagram per table
};

enum : std::int32_t {
  // Table
  kTableName = 1001,
  kTableComment = 1002,
  kTableEngine = 1003,
  kTableRowFormat = 1004,
  kTableCollation = 1005,
  kTableCreateOptions = 1006,
  kTablePartitioning = 1007,
  kTableColumns = 1010,  // nested
  kColumnName = 1011,
  kColumnPosition = 1012,
  kColumnType = 1013,
  kColumnNullable = 1014,
  kColumnDefault = 1015,
  kColumnExtra = 1016,
  kColumnGenerated = 1017,
  kColumnCollation = 1018,
  kColumnPrimaryKey = 1019,
  kColumnComment = 1020,
  kTableIndexes = 1030,  // nested
  kIndexName = 1031,
  kIndexKind = 1032,
  kIndexUnique = 1033,
  kIndexPrimary = 1034,
  kIndexColumns = 1035,
  kIndexComment = 1036,
  kTableForeignKeys = 1050,  // nested
  kForeignKeyName = 1051,
  kForeignKeyColumns = 1052,
  kForeignKeySchema = 1053,
  kForeignKeyTable = 1054,
  kForeignKeyReferenced = 1055,
  kForeignKeyOnUpdate = 1056,
  kForeignKeyOnDelete = 1057,
  kTableChecks = 1070,  // nested
  kCheckName = 1071,
  kCheckClause = 1072,
  kTableTriggers = 1090,  // nested
  kTableTriggerName = 1091,
  kTableTriggerTiming = 1092,
  kTableTriggerEvent = 1093,
  kTableTriggerOrder = 1094,
  kTableTriggerStatement = 1095,
  kTablePartitions = 1110,  // nested
  kPartitionName = 1111,
  kPartitionPosition = 1112,
  kPartitionDescription = 1113,
  kPartitionSubpartition = 1114,
  kPartitionComment = 1115,

  // View
  kViewName = 2001,
  kViewDefinition = 2002,
  kViewCheckOption = 2003,
  kViewSecurity = 2004,
  kViewUpdatable = 2005,
  kViewDefiner = 2006,
  kViewColumns = 2010,  // nested
  kViewColumnName = 2011,
  kViewColumnPosition = 2012,
  kViewColumnType = 2013,
  kViewColumnComment = 2014,

  // Routine
  kRoutineName = 3001,
  kRoutineComment = 3002,
  kRoutineKind = 3003,
  kRoutineReturns = 3004,
  kRoutineBody = 3005,
  kRoutineSecurity = 3006,
  kRoutineDeterministic = 3007,
  kRoutineDataAccess = 3008,
  kRoutineDefiner = 3009,
  kRoutineParameters = 3010,  // nested
  kParameterName = 3011,
  kParameterPosition = 3012,
  kParameterMode = 3013,
  kParameterType = 3014,

  // Trigger
  kTriggerName = 4001,
  kTriggerTable = 4002,
  kTriggerTiming = 4003,
  kTriggerEvent = 4004,
  kTriggerOrder = 4005,
  kTriggerStatement = 4006,
  kTriggerDefiner = 4007,

  // Event
  kEventName = 5001,
  kEventComment = 5002,
  kEventStatus = 5003,
  kEventSchedule = 5004,
  kEventOnCompletion = 5005,
  kEventDefinition = 5006,
  kEventDefiner = 5007,
};

}  // namespace modelhost::mariadb

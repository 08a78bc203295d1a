// The fixed identifiers of the schema model of a SQLite database (docs/sqlite-model.md): a
// template written against one database runs on any other.
#pragma once

#include <cstdint>

namespace modelhost::sqlite {

enum : std::int32_t {
  kCategorySchema = 1,
  kCategoryDiagrams = 2,

  kTypeTable = 10,
  kTypeView = 20,
  kTypeIndex = 30,
  kTypeTrigger = 40,
  kTypeDiagram = 50,       // its tree's children are Table and View, ids kTypeTable and kTypeView
  kTypeTableDiagram = 60,  // the same tree

  // Table
  kTableName = 101,
  kTableComment = 102,
  kTableStorage = 103,  // group
  kTableType = 104,
  kTableWithoutRowid = 105,
  kTableStrict = 106,
  kTableModule = 107,
  kTableSql = 108,
  kTableColumns = 110,  // nested
  kColumnName = 111,
  kColumnPosition = 112,
  kColumnDeclaredType = 113,
  kColumnNotNull = 114,
  kColumnDefault = 115,
  kColumnPrimaryKey = 116,
  kColumnAutoIncrement = 117,
  kColumnCollation = 118,
  kColumnHidden = 119,
  kColumnComment = 120,
  kTableIndexes = 130,  // nested
  kTableIndexName = 131,
  kTableIndexUnique = 132,
  kTableIndexOrigin = 133,
  kTableIndexPartial = 134,
  kTableIndexColumns = 135,
  kTableIndexCondition = 136,
  kTableIndexSql = 137,
  kTableForeignKeys = 140,  // nested
  kForeignKeyId = 141,
  kForeignKeyFrom = 142,
  kForeignKeyTable = 143,
  kForeignKeyTo = 144,
  kForeignKeyOnUpdate = 145,
  kForeignKeyOnDelete = 146,
  kForeignKeyMatch = 147,
  kTableTriggers = 150,  // nested
  kTableTriggerName = 151,
  kTableTriggerTiming = 152,
  kTableTriggerEvent = 153,
  kTableTriggerSql = 154,

  // View
  kViewName = 201,
  kViewComment = 202,
  kViewSql = 203,
  kViewColumns = 210,  // nested
  kViewColumnName = 211,
  kViewColumnPosition = 212,
  kViewColumnDeclaredType = 213,
  kViewTriggers = 250,  // nested
  kViewTriggerName = 251,
  kViewTriggerTiming = 252,
  kViewTriggerEvent = 253,
  kViewTriggerSql = 254,

  // Index
  kIndexName = 301,
  kIndexTable = 302,
  kIndexUnique = 303,
  kIndexOrigin = 304,
  kIndexPartial = 305,
  kIndexColumns = 306,
  kIndexCondition = 307,
  kIndexSql = 308,
  kIndexComment = 309,

  // Trigger
  kTriggerName = 401,
  kTriggerTable = 402,
  kTriggerTiming = 403,
  kTriggerEvent = 404,
  kTriggerSql = 405,
  kTriggerComment = 406,
};

// The nested triggers of tables and views number their properties from the nested property's id:
// Name +1, Timing +2, Event +3, SQL +4.

}  // namespace modelhost::sqlite

// The schema model of an open SQLite connection (docs/sqlite-model.md), read lazily: the names of
// tables, views and triggers at once, everything else (columns, indexes, foreign keys, SQL text,
// the comments of the CREATE statements) the first time a report or a tree asks for it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "modelhost/core/model.h"
#include "modelhost/sqlite/sqlite_connection.h"
#include "modelhost/sqlite/sqlite_create_statement.h"

namespace modelhost::sqlite {

// Key of an object in a ScriptComments map: the kind's letter and the folded name (triggers have
// a namespace of their own).
std::string ScriptCommentKey(CreateHead::Kind kind, std::string_view name);
// Comments written directly before CREATE statements in a script, by ScriptCommentKey.
using ScriptComments = std::unordered_map<std::string, std::string>;

// Reads the main schema's object names now (throwing ModelError for a database SQLite cannot
// read) and hands the connection to the model, which reads the rest when asked. `where` names the
// source in error messages, then and later.
Model ReadSchema(std::unique_ptr<Connection> connection, const std::string& modelName,
                 const std::string& where, ScriptComments scriptComments);

}  // namespace modelhost::sqlite

// Reading models: a SQLite database, an SQL script, or a JSON model document.
#pragma once

#include <string>

#include "modelhost/model.h"

namespace modelhost {

// A SQLite database file, opened read-only: tables, views, indexes, triggers with their columns,
// keys and comments. Throws ModelError for a file that is not a database.
Model LoadSqliteDatabase(const std::string& path);
// An SQL script, run into an in-memory database (attaching other databases and loading
// extensions are off), then read as above. Throws ModelError with SQLite's message on a bad script.
Model LoadSqlScript(const std::string& path);
// A JSON model document (docs/model-document.md). Errors name the JSON path and what was expected.
Model LoadJsonDocument(const std::string& path);
// Chooses by content: the SQLite file header, else a JSON document (first non-blank character
// '{'), else an SQL script.
Model LoadModel(const std::string& path);

}  // namespace modelhost

// Reading models: a SQLite database, an SQL script, a JSON model document, or a live database.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "modelhost/core/model.h"

namespace modelhost {

// How a model is loaded. The defaults suit a user's own schema scripts.
struct LoadOptions {
  // Asked now and then while loading; true stops the load with LoadCancelled.
  std::function<bool()> cancelled;
  // An SQL script may run this long (seconds) and make SQLite hold this much memory (bytes)
  // before it is stopped with a ModelError; 0 is no limit.
  static constexpr std::int64_t kDefaultScriptSeconds = 120;
  static constexpr std::int64_t kDefaultScriptMemory = std::int64_t{1} << 30;
  std::int64_t scriptSeconds = kDefaultScriptSeconds;
  std::int64_t scriptMemory = kDefaultScriptMemory;
  // A PostgreSQL database: also read the system schemas (pg_catalog, information_schema, pg_toast).
  bool systemSchemas = false;
};

// A SQLite database file, opened read-only: tables, views, indexes, triggers with their columns,
// keys and comments, read as reports ask for them. Throws ModelError for a file that is not a
// database.
Model LoadSqliteDatabase(const std::string& path, const LoadOptions& options = {});
// An SQL script, run into an in-memory database (attaching other databases and loading
// extensions are off), then read as above. Throws ModelError with SQLite's message on a bad script
// and when the script runs into a limit; LoadCancelled when it is cancelled.
Model LoadSqlScript(const std::string& path, const LoadOptions& options = {});
// The same for a script's text; `where` names it in messages and gives the model its name.
Model LoadSqlScriptText(std::string text, const std::string& where, const LoadOptions& options = {});
// A JSON model document (docs/model-document.md). Errors name the JSON path and what was expected.
Model LoadJsonDocument(const std::string& path, const LoadOptions& options = {});
// The same for a document's text; `where` names it in messages and gives the model its name.
Model LoadJsonText(std::string_view text, const std::string& where, const LoadOptions& options = {});
// A model of any source (model_sources.h): a target of a server source, such as "postgresql://…",
// is read from its server; anything else is a model file.
Model LoadModel(const std::string& model, const LoadOptions& options = {});
// A model file, chosen by content: the SQLite file header, else a JSON document (first non-blank
// character '{'), else an SQL script. Only regular files are read: a folder, FIFO or device is
// refused with what it is, and nothing blocks.
Model LoadModelFile(const std::string& path, const LoadOptions& options = {});

}  // namespace modelhost

// Choosing a loader: the source that recognises the model, and for a file, by its content.
#include <cctype>
#include <string>

#include "modelhost/core/loaders.h"
#include "modelhost/core/model_file.h"
#include "modelhost/core/model_sources.h"

namespace modelhost {

namespace {

// A name that promises a database file: read as a script it would only give a syntax error.
bool HasDatabaseExtension(const std::string& path) {
  const std::string::size_type nDot = path.rfind('.');
  if (nDot == std::string::npos || path.find('/', nDot) != std::string::npos) return false;
  std::string ext = path.substr(nDot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == "db" || ext == "sqlite" || ext == "sqlite3" || ext == "db3";
}

}  // namespace

Model LoadModel(const std::string& model, const LoadOptions& options) {
  return SourceOf(model).load(model, options);
}

Model LoadModelFile(const std::string& path, const LoadOptions& options) {
  switch (SniffModelFile(path)) {
    case ModelFileKind::Sqlite:
      return LoadSqliteDatabase(path, options);
    case ModelFileKind::Json:
      return LoadJsonDocument(path, options);
    case ModelFileKind::Script:
      break;
  }
  if (HasDatabaseExtension(path)) return LoadSqliteDatabase(path, options);  // its error says what is wrong
  return LoadSqlScript(path, options);
}

}  // namespace modelhost

// Choosing a loader by the file's content.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "modelhost/loaders.h"

namespace modelhost {

namespace {

enum class Kind { Sqlite, Json, Script };

constexpr char kSqliteHeader[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                    'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};

// Reads only as far as the decision needs: the SQLite header, else up to the first non-blank
// character (after a UTF-8 byte order mark).
Kind Sniff(const std::string& path) {
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "rb"));
  if (!file) throw ModelError(path + ": cannot read the file: " + std::strerror(errno));

  char buffer[4096];
  for (bool bFirst = true;; bFirst = false) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
    if (std::ferror(file.get())) throw ModelError(path + ": cannot read the file: " + std::strerror(errno));
    std::size_t i = 0;
    if (bFirst) {
      if (n >= sizeof kSqliteHeader && std::memcmp(buffer, kSqliteHeader, sizeof kSqliteHeader) == 0)
        return Kind::Sqlite;
      if (n >= 3 && std::memcmp(buffer, "\xEF\xBB\xBF", 3) == 0) i = 3;
    }
    for (; i < n; ++i)
      if (!std::isspace(static_cast<unsigned char>(buffer[i])))
        return buffer[i] == '{' ? Kind::Json : Kind::Script;
    if (std::feof(file.get())) return Kind::Script;
  }
}

// A name that promises a database file: read as a script it would only give a syntax error.
bool HasDatabaseExtension(const std::string& path) {
  const std::string::size_type nDot = path.rfind('.');
  if (nDot == std::string::npos || path.find('/', nDot) != std::string::npos) return false;
  std::string ext = path.substr(nDot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == "db" || ext == "sqlite" || ext == "sqlite3" || ext == "db3";
}

}  // namespace

Model LoadModel(const std::string& path) {
  switch (Sniff(path)) {
    case Kind::Sqlite:
      return LoadSqliteDatabase(path);
    case Kind::Json:
      return LoadJsonDocument(path);
    case Kind::Script:
      break;
  }
  if (HasDatabaseExtension(path)) return LoadSqliteDatabase(path);  // its error says what is wrong
  return LoadSqlScript(path);
}

}  // namespace modelhost

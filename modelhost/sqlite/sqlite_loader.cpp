// A SQLite database file as a model, opened read-only without changing or creating anything.
#include <sqlite3.h>

#include <array>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "modelhost/core/loaders.h"
#include "modelhost/core/model_file.h"
#include "modelhost/sqlite/sqlite_catalogue.h"

namespace modelhost {

namespace {

// A path as the path part of an SQLite URI: every byte but plain ones percent-encoded.
std::string UriPath(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '.' || c == '_' || c == '-' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace

Model LoadSqliteDatabase(const std::string& path, const LoadOptions& options) {
  namespace fs = std::filesystem;
  CheckModelFile(path);
  CheckCancelled(options, path);

  // The header says whether this is a database at all, and its journal mode.
  std::array<unsigned char, 100> header{};
  {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ModelError(path + ": cannot be read");
    in.read(reinterpret_cast<char*>(header.data()), header.size());
    if (in.gcount() != static_cast<std::streamsize>(header.size()) ||
        std::memcmp(header.data(), "SQLite format 3", 16) != 0)
      throw ModelError(path + ": not a SQLite database");
  }
  // Read-only connections still create the -wal and -shm files of a database in WAL mode. When no
  // -wal file exists, no connection has the database open and every page is in the main file, so
  // it is read as immutable: nothing is created and nothing is locked. A -wal file may hold
  // committed pages, so then SQLite reads it the usual way.
  std::error_code ec;
  const bool walMode = header[18] == 2 || header[19] == 2;
  const bool walFile = fs::exists(path + "-wal", ec);
  const fs::path absolute = fs::absolute(path, ec);
  std::string uri = "file:" + UriPath(ec ? path : absolute.string()) + "?mode=ro";
  if (walMode && !walFile) uri += "&immutable=1";

  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(uri.c_str(), &raw,
                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
  auto connection = std::make_unique<sqlite::Connection>(raw);
  if (rc != SQLITE_OK)
    throw ModelError(path + ": cannot be opened (" + (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)) + ")");
  sqlite3_busy_timeout(raw, 2000);  // a writer holding its lock briefly
  Model model = sqlite::ReadSchema(std::move(connection), sqlite::ModelNameFromPath(path), path, {});
  CheckCancelled(options, path);
  return model;
}

}  // namespace modelhost

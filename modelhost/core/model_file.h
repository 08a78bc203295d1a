// Opening a model file. Only regular files are read: a folder, FIFO, device or socket given as a
// model is refused with what it is, without blocking on it and without reading it.
#pragma once

#include <string>

#include "modelhost/core/loaders.h"

namespace modelhost {

// Throws ModelError ("PATH: no such file", "PATH: cannot be read: REASON") unless path names a
// regular file that can be opened for reading.
void CheckModelFile(const std::string& path);

// The whole file. Throws ModelError as CheckModelFile does, and for a failed read;
// LoadCancelled when options.cancelled says so between blocks.
std::string ReadModelFile(const std::string& path, const LoadOptions& options);

// What the file holds, by its first bytes: the SQLite header, else a JSON document (first
// non-blank character '{', after a UTF-8 byte order mark), else an SQL script. Reads only as far
// as the decision needs.
enum class ModelFileKind { Sqlite, Json, Script };
ModelFileKind SniffModelFile(const std::string& path);

// Throws LoadCancelled naming where when options.cancelled says so.
void CheckCancelled(const LoadOptions& options, const std::string& where);

}  // namespace modelhost

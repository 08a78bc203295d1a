// The record a site trace keeps of a file: its size and the FNV-1a hash (64 bits) of its bytes.
// FNV-1a takes one byte after the other, each step waiting for the last, so one file cannot be
// hashed faster than that chain; several files are hashed side by side instead, each with its own
// chain, which the processor runs at once. The hashes are those of the plain byte-by-byte rule.
#pragma once

#include <cstdint>
#include <vector>

#include "quillet/win_types.h"

struct SFileRecord {
  bool bRead = false;  // the file was a regular file (not a link) and was read to its end
  long long nSize = 0;
  std::uint64_t nHash = 0;
};

// The records of the files at paths, in their order; a file that is not a regular file, is a
// symbolic link or cannot be read has bRead false.
std::vector<SFileRecord> ReadFileRecords(const std::vector<CString>& paths);

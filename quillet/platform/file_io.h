// File services: whole-file reads, atomic replacement, folder creation, wildcard deletion and the
// text-mode writer that stores each line feed as CR LF.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "quillet/win_types.h"

// The whole file; throws CFileException when it cannot be opened or read.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path);

// Reads the regular file at path from start to end in pieces of nPiece bytes (the last one
// shorter; none for an empty file), handing each to onPiece as it is read, so that a file of any
// size takes one piece of memory. A symbolic link is not followed. Throws CFileException when the
// file cannot be opened or read, or is not a regular file (EISDIR, EINVAL).
void ReadFileInPieces(const std::string& path, std::size_t nPiece,
                      const std::function<void(const std::uint8_t* pBytes, std::size_t nSize)>& onPiece);

// Writes bytes to a temporary file in path's folder, flushes it to disk and renames it over path.
// On any failure the temporary file is removed, the old file is untouched and CFileException is
// thrown (its errno says why; m_bCreating when the temporary file could not even be created).
void ReplaceFileAtomically(const std::string& path, const void* pData, std::size_t nSize);

// Makes sure folder path exists: creates every missing '/'-separated prefix and then path itself.
// When path cannot be created shows "Cannot Create Directory " + path and returns FALSE.
BOOL EnsureFolder(const CString& path);

// Deletes every regular file that matches pattern, a path whose last component may hold the
// wildcards '*' and '?'. Failures are ignored.
void DeleteFiles(const CString& pattern);

// True when a file or folder exists at path.
bool PathExists(const CString& path);

// folder and name with one '/' between them; name alone when folder is empty.
CString JoinPath(const CString& folder, std::string_view name);
// A folder as the reports folder keeps it: ending with '/' (empty stays empty).
CString WithTrailingSlash(const CString& folder);

// A file opened for writing in text mode: every "\n" written is stored as "\r\n".
class CTextFile {
 public:
  CTextFile() = default;
  ~CTextFile();
  CTextFile(const CTextFile&) = delete;
  CTextFile& operator=(const CTextFile&) = delete;

  // Creates or truncates path; false (errno set) when it cannot.
  bool Open(const CString& path);
  bool IsOpen() const { return m_pFile != nullptr; }
  // Writes text; false once any write failed.
  bool WriteString(std::string_view text);
  // Flushes and closes; false when a write or the close failed.
  bool Close();

 private:
  std::FILE* m_pFile = nullptr;
  bool m_bFailed = false;
};

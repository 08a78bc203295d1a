// The framework's exception types, as our own C++ types. Callers catch them exactly where the
// file readers and writers are wrapped; none of them crosses an exported C function.
#pragma once

#include <stdexcept>
#include <string>

#include "quillet/export.h"

// A stored file does not have the layout its reader expects: a short read, a length larger than
// what is left, a value out of range.
class QLT_EXPORT CArchiveException : public std::runtime_error {
 public:
  explicit CArchiveException(const std::string& what);
  ~CArchiveException() override;
};

// A file could not be opened, read, written or replaced. Carries the system's error number.
class QLT_EXPORT CFileException : public std::runtime_error {
 public:
  CFileException(const std::string& what, int nErrno, bool bCreating = false);
  ~CFileException() override;
  int m_nErrno;
  // True when the file could not even be created or opened (as opposed to a failed write).
  bool m_bCreating;
};

// An argument outside what an operation accepts.
class QLT_EXPORT CInvalidArgException : public std::invalid_argument {
 public:
  explicit CInvalidArgException(const std::string& what);
  ~CInvalidArgException() override;
};

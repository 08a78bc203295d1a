#include "quillet/exceptions.h"

// Destructors defined here so that the type information lives in one place, the library.
CArchiveException::CArchiveException(const std::string& what) : std::runtime_error(what) {}
CArchiveException::~CArchiveException() = default;

CFileException::CFileException(const std::string& what, int nErrno, bool bCreating)
    : std::runtime_error(what), m_nErrno(nErrno), m_bCreating(bCreating) {}
CFileException::~CFileException() = default;

CInvalidArgException::CInvalidArgException(const std::string& what) : std::invalid_argument(what) {}
CInvalidArgException::~CInvalidArgException() = default;

// Foreign reports: what a conversion library hands back when Quillet opens a report file the host
// keeps in an older form. The host names, for each such file extension, a conversion library
// (CQLTModelObjectInterface::GetForeignReportTypes); Quillet loads it by its absolute path and
// calls its entry point GetAlienReportsAsMOP.
//
// Everything here is defined in this header: a conversion library builds against the public
// headers alone and needs no symbol of Quillet's library. The destructors are virtual, so every
// object the library made is destroyed by the library's own code and allocator; Quillet unloads
// the library only after it has destroyed all of them.
#pragma once

#include <cstdint>

#include "quillet/host_interface.h"

// One converted report. Made with new by the conversion library; Quillet takes it over.
class CQLTForeignReport {
 public:
  CQLTForeignReport() = default;
  CQLTForeignReport(const CQLTForeignReport&) = delete;
  CQLTForeignReport& operator=(const CQLTForeignReport&) = delete;
  // Deletes the entry only: Quillet has released the tree and the identifier before.
  virtual ~CQLTForeignReport() = default;

  // The root of a host property tree of the report's object type with the report's properties
  // selected. Caller-owned: Quillet calls Release on it once, after it has read the selection.
  CQLTModelObjectProperty* m_pMop = nullptr;
  // The host's identifier of the report's object type. Caller-owned: Quillet keeps a Clone and
  // calls Release on this one once.
  ID_OBJECT* m_pObjectType = nullptr;
  // The report's name: the section's title.
  CString m_strName;
};

// The result of GetAlienReportsAsMOP: a pointer array. Made with new by the conversion library;
// Quillet deletes every entry it holds (after releasing their trees and identifiers) and then the
// array itself, once each.
class CQLTForeignReportArray {
 public:
  CQLTForeignReportArray() = default;
  CQLTForeignReportArray(const CQLTForeignReportArray&) = delete;
  CQLTForeignReportArray& operator=(const CQLTForeignReportArray&) = delete;
  // Frees the element storage, not the entries it points to (Quillet deletes those one by one).
  virtual ~CQLTForeignReportArray() { delete[] m_pData; }

  // Allocated with new[] by the array's maker, m_nSize entries, each non-null.
  CQLTForeignReport** m_pData = nullptr;
  std::int32_t m_nSize = 0;
};

extern "C" {

// The conversion library's entry point, exported under this name. strPath is the full path of the
// foreign report file. Returns the converted reports (caller-owned, see above), or null when the
// file cannot be converted; the library says why itself (on standard error).
typedef CQLTForeignReportArray* (*QLTGetAlienReportsAsMOPFunc)(const CString& strPath);

// An optional second export, "QLTSetConversionHost". When the library has it, Quillet calls it
// just before GetAlienReportsAsMOP with the host's model interface of the current call (host-owned;
// valid only until GetAlienReportsAsMOP returns, null when no host is connected), so the library
// can find object types and property trees by name through the ordinary interface.
typedef void (*QLTSetConversionHostFunc)(CQLTModelObjectInterface* pHost);
}

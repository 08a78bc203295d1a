// A ".kvx" file turned into the converted-report array a conversion library returns.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "kvx_resolve.h"
#include "quillet/foreign_report.h"

namespace kvx {

// Reads the file at path and resolves its reports through host (null: no model to resolve
// against). On failure writes "path:line: message" to err, holds nothing and returns false.
bool ConvertFile(const std::string& path, CQLTModelObjectInterface* pHost, std::vector<Resolved>& resolved,
                 std::FILE* err);

// Gives back what the entries of a (possibly partly filled) array hold, then deletes them and the
// array: for an array that never reached its caller.
void DestroyArray(CQLTForeignReportArray* pArray);

// The array of resolved reports, its entries made as Entry and the array as Array (both derived
// from the public types, or the types themselves). The entries take over the trees and
// identifiers; resolved is emptied. Throws only std::bad_alloc, with everything given back.
template <class Array = CQLTForeignReportArray, class Entry = CQLTForeignReport>
CQLTForeignReportArray* Pack(std::vector<Resolved>& resolved) {
  CQLTForeignReportArray* pArray = nullptr;
  try {
    pArray = new Array();
    pArray->m_pData = new CQLTForeignReport*[resolved.size()]();
    pArray->m_nSize = static_cast<std::int32_t>(resolved.size());
    for (std::size_t i = 0; i < resolved.size(); ++i) {
      auto pEntry = std::make_unique<Entry>();
      pEntry->m_strName = resolved[i].name;
      pEntry->m_pObjectType = resolved[i].pType;
      pEntry->m_pMop = resolved[i].pMop;
      resolved[i].pType = nullptr;
      resolved[i].pMop = nullptr;
      pArray->m_pData[i] = pEntry.release();
    }
  } catch (...) {
    DestroyArray(pArray);
    ReleaseAll(resolved);
    throw;
  }
  resolved.clear();
  return pArray;
}

}  // namespace kvx

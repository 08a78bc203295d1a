// The title of a table node as the PDF layouts show it, and the line height a font gives a row.
#pragma once

#include "quillet/generate/table_binding.h"
#include "quillet/pdfgen/gen_pdf_target.h"
#include "quillet/template/format.h"
#include "quillet/template/query_info.h"

namespace pdfgen {

// The width of a section title bar, a band of columns and a property row.
inline constexpr int kTextWidth = 464;

// The table's title: its format's name, else the node's.
inline CString TableName(const CQueryNode* pTable) {
  const CQLTTabFormat* pFormat = ::TableFormat(pTable);
  return pFormat ? pFormat->m_strName : pTable->m_info.m_strName;
}

// The height of a line of a font: the floor, or the font's size and 2 when it is larger.
inline int LineHeight(const LOGFONT* pFont, int nFloor) {
  const int nSize = SPdfFont::From(pFont).nSize;
  return nSize > nFloor ? nSize + 2 : nFloor;
}

}  // namespace pdfgen

// What the table and picture writers read of a template node, and the contents entry they write.
#pragma once

#include "quillet/generate/table_binding.h"
#include "quillet/rtf/rtf_text.h"
#include "quillet/template/query_info.h"

// The record of a table node; an empty one when the node has none, so that a table keeps as many
// cells in every row as its definition says.
inline const CQLTTabFormat& TableOf(const CQueryNode* pNode) {
  static const CQLTTabFormat kNoTable;
  const CQLTTabFormat* pTab = TableFormat(pNode);
  return pTab ? *pTab : kNoTable;
}

inline const CQLTColFormat& ColumnOf(const CQueryNode* pNode) {
  static const CQLTColFormat kNoColumn;
  const CQLTColFormat* pCol = ColumnFormat(pNode);
  return pCol ? *pCol : kNoColumn;
}

// The contents entry "{\tc\tclN\v text}" (text escaped already).
inline CString ContentsEntry(int nLevel, const CString& text) {
  CString entry = "{\\tc\\tcl";
  AppendRtfNumber(entry, nLevel);
  entry += "\\v " + text + "}\n";
  return entry;
}

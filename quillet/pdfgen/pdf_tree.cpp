// The hierarchical layout: every record a row of equal cells, the records of its nested record
// sets below it, indented one cell per level.
#include <fmt/printf.h>

#include <algorithm>
#include <utility>

#include "quillet/generate/record_walk.h"
#include "quillet/pdfgen/gen_pdf_target.h"
#include "quillet/pdfgen/pdf_formats.h"
#include "quillet/resources/string_ids.h"
#include "quillet/resources/string_table.h"

namespace {

using pdfgen::kTextWidth;
using pdfgen::TableName;

bool IsPlain(const SBoundColumn& col) { return col.IsPlain(); }

CGenPDFTarget::SRowCell BlankCell(int nWidth) {
  CGenPDFTarget::SRowCell cell;
  cell.nWidth = nWidth;
  cell.bBlank = true;
  return cell;
}

}  // namespace

int CGenPDFTarget::CountTreeRows(CQLTRecord* pRecord, const CQueryNode* pTable, CQLTRecordSet* pRecordSet) {
  // Walked with a list of the record sets still to count, not by recursion: every record with a
  // plain column is a row, every nested record set a header row and its records' rows.
  struct SPending {
    CQLTRecordSet* pRecordSet;
    const CQueryNode* pTable;
    int nDepth;
  };
  std::vector<SPending> pending;
  int nRows = 0;
  auto countRecord = [&](CQLTRecord* pRec, const std::vector<SBoundColumn>& bound, int nDepth) {
    if (std::any_of(bound.begin(), bound.end(), IsPlain)) ++nRows;
    if (nDepth >= kMaxNestingDepth) return;
    for (const SBoundColumn& col : bound)
      if (col.nColumnType == QLT_VALUE_NESTED)
        if (CQLTRecordSet* pNested = NestedRecordSetOf(pRec, col.nColumn))
          pending.push_back({pNested, col.pNode, nDepth + 1});
  };
  countRecord(pRecord, BindColumns(pRecordSet, pTable), 1);
  while (!pending.empty()) {
    const SPending next = pending.back();
    pending.pop_back();
    ++nRows;
    const std::vector<SBoundColumn> bound = BindColumns(next.pRecordSet, next.pTable);
    for (CQLTRecord* pRec = next.pRecordSet->GetFirstRecord(); pRec; pRec = next.pRecordSet->GetNextRecord())
      countRecord(pRec, bound, next.nDepth);
  }
  return nRows;
}

void CGenPDFTarget::WriteTreeSection(CQLTRecordSet* pRecordSet, const CQueryNode* pTable, int nLevel,
                                     int nDepth) {
  if (!pRecordSet || !pTable || nDepth <= 0) return;
  CNestingLevel level(*this);
  if (!level.Entered()) {
    m_bStopped = true;  // the failure is recorded
    return;
  }
  const int nCellWidth = kTextWidth / nDepth;
  const int nReserve = 45 + 2 * SPdfFont::From(DocFormat().m_pFooterFont.get()).nSize;
  const CString strTable = TableName(pTable);
  const STableBinding table(pRecordSet, pTable);
  const std::vector<SBoundColumn>& bound = table.columns;
  const bool bAnyPlain = std::any_of(bound.begin(), bound.end(), IsPlain);

  // Records are named in the outline by their first value, unless every column is a nested table.
  bool bAllNested = true;
  for (const CQueryNode* pChild : pTable->m_arrChildren)
    if (pChild->m_info.m_bSelected && pChild->IsLeaf()) bAllNested = false;
  if (bAllNested) AddBookmark(false, fmt::sprintf(LoadString(IDS_PDF_RECORDS_TITLE), strTable), false);

  // The header row: the table's name and each plain column's title, below a blank line.
  std::vector<SRowCell> cells;
  if (bAnyPlain) {
    int nHeight = 10;
    for (int k = 0; k < nLevel; ++k) cells.push_back(BlankCell(nCellWidth));
    for (const SBoundColumn& col : bound) {
      if (!IsPlain(col)) continue;
      const CQLTColFormat* pFormat = col.pFormat;
      SRowCell cell;
      cell.nWidth = nCellWidth;
      cell.nAlign = pFormat->m_nAlign;
      cell.font = SPdfFont::From(pFormat->m_pHeaderFont.get());
      cell.crFore = pFormat->m_crHeaderFore;
      cell.crBack = pFormat->m_crHeaderBack;
      cell.strText = strTable + " " + pFormat->m_strName;
      cell.nType = col.nColumnType;
      nHeight = std::max(nHeight, cell.font.nSize > 10 ? cell.font.nSize + 2 : 10);
      cells.push_back(std::move(cell));
    }
    while (static_cast<int>(cells.size()) < nDepth) cells.push_back(BlankCell(nCellWidth));
    NextCell(kTextWidth, nHeight, -1, true);
    WriteRow(cells, nReserve);
  }

  const CString strName = LoadString(IDS_INDEX_NAME_COLUMN), strPhrase = LoadString(IDS_INDEX_PHRASE_COLUMN);
  // Names and phrases of this layout go into the index as the tables' do, and, as there, not
  // those of a table whose title begins with "UDP(s)".
  const bool bNoIndex = strTable.starts_with(LoadString(IDS_UDP_TABLE));
  std::vector<std::pair<CQLTRecordSet*, const CQueryNode*>> nested;
  for (CQLTRecord* pRecord = pRecordSet->GetFirstRecord(); pRecord; pRecord = pRecordSet->GetNextRecord()) {
    if (nLevel == 0) {
      // A top-level record's block starts on a new page when it would not fit on this one.
      m_nHeaderRows = CountTreeRows(pRecord, pTable, pRecordSet) + 1;
      if (NeedsNewPage(pTable, table.pFormat)) NewPage(false, false, -1, false);
    }
    cells.clear();
    nested.clear();
    CString strFirst;
    bool bFirst = true;
    for (int k = 0; k < nLevel; ++k) cells.push_back(BlankCell(nCellWidth));
    for (const SBoundColumn& col : bound) {
      if (col.nColumnType == QLT_VALUE_NESTED) {
        if (CQLTRecordSet* pNested = NestedRecordSetOf(pRecord, col.nColumn))
          nested.emplace_back(pNested, col.pNode);
        continue;
      }
      const CQLTColFormat* pFormat = col.pFormat;
      if (!pFormat) continue;
      SRowCell cell;
      cell.nWidth = nCellWidth;
      if (pRecord->IsNull(col.nColumn)) {
        cell.bBlank = true;
      } else {
        cell.nAlign = pFormat->m_nAlign;
        cell.font = SPdfFont::From(pFormat->m_pCellFont.get());
        cell.crFore = pFormat->m_crCellFore;
        cell.crBack = pFormat->m_crCellBack;
        cell.nType = pRecord->GetValueType(col.nColumn);
        if (ReadCellText(pRecord, col.nColumn, cell.strText) == CellText::kValue)
          cell.bIndexTerm = !bNoIndex && cell.nType == QLT_VALUE_TEXT &&
                            (pFormat->m_strName.find(strName) != CString::npos ||
                             pFormat->m_strName.find(strPhrase) != CString::npos);
      }
      if (bFirst) strFirst = cell.strText;
      bFirst = false;
      cells.push_back(std::move(cell));
    }
    if (bAnyPlain) {
      while (static_cast<int>(cells.size()) < nDepth) cells.push_back(BlankCell(nCellWidth));
      // The bookmark leads to the page the row is written on.
      if (m_nCellBottom - m_nRowHeight - 10 <= nReserve) NewPage(false, false, -1, false);
    }
    if (!bAllNested) AddBookmark(false, strFirst + " " + strTable, true);
    if (bAnyPlain) WriteRow(cells, nReserve);
    if (m_bStopped) return;
    for (const auto& [pNested, pNode] : nested) {
      WriteTreeSection(pNested, pNode, nLevel + 1, nDepth);
      if (m_bStopped) return;
    }
  }
}

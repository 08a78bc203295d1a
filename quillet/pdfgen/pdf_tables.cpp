// The sections of the report body and the tabular layout: section headings, table titles,
// column widths in bands, header rows and the rows of records, with the tables nested in them.
#include <fmt/printf.h>

#include <algorithm>

#include "quillet/generate/record_walk.h"
#include "quillet/pdfgen/gen_pdf_target.h"
#include "quillet/pdfgen/pdf_formats.h"
#include "quillet/resources/string_ids.h"
#include "quillet/resources/string_table.h"

namespace {

using pdfgen::kTextWidth;
using pdfgen::LineHeight;

constexpr int kMinColumnWidth = 58;
// A band ends where a column would reach beyond this; later bands begin at kBandLeft.
constexpr int kBandRight = 544;
constexpr int kBandLeft = 80;

}  // namespace

BOOL CGenPDFTarget::WriteSections() {
  for (int i = 0; i < m_pData->GetCount(); ++i) {
    if (!Step(LoadString(IDS_GENERATING_SECTION) + m_pData->GetAnchor(i))) return FALSE;
    switch (m_pData->GetType(i)) {
      case QLT_DATA_PICTURES:
        WritePictureSection(m_pData->GetPictures(i), m_pData->GetTitle(i), i);
        break;
      case QLT_DATA_RECORDSET: {
        WriteSectionHeading(i);
        AddBookmark(true, m_pData->GetTitle(i), false);
        CQLTRecordSet* pRecordSet = m_pData->GetRecordSet(i);
        const CQueryNode* pRoot = SectionRoot(Template(), i);
        const CQLTRepFormat* pFormat = SectionFormat(Template(), i);
        if (pFormat && pFormat->m_nLayout == QLT_LAYOUT_HIERARCHICAL)
          WriteTreeSection(pRecordSet, pRoot, 0, std::max(1, GetLayoutWidth(pRecordSet)));
        else
          WriteTableSection(pRecordSet, pRoot, nullptr);
        m_bNoIndex = false;
        break;
      }
      default:
        break;
    }
    if (m_bStopped) return FALSE;
  }
  return TRUE;
}

void CGenPDFTarget::WriteSectionHeading(int i) {
  NewPage(false, false, -1, false);
  const CQLTRepFormat* pFormat = SectionFormat(Template(), i);
  if (!pFormat) return;
  NextCell(kTextWidth, LineHeight(pFormat->m_pFont.get(), 20), -1, false);
  DrawCell(pFormat->m_nAlign, pFormat->m_pFont.get(), pFormat->m_crFore, pFormat->m_crBack,
           pFormat->m_strName, QLT_VALUE_TEXT, false);
}

bool CGenPDFTarget::NeedsNewPage(const CQueryNode* pTable, const CQLTTabFormat* pFormat) const {
  const int nTitle = LineHeight(pFormat ? pFormat->m_pFont.get() : nullptr, 12);
  const CQLTColFormat* pFirst = nullptr;
  if (pTable)
    for (const CQueryNode* pChild : pTable->m_arrChildren)
      if ((pFirst = ColumnFormat(pChild)) != nullptr) break;
  const int nHeader = LineHeight(pFirst ? pFirst->m_pHeaderFont.get() : nullptr, 10);
  return m_nCellBottom - (nTitle + nHeader * m_nHeaderRows) - 2 <= 30;
}

void CGenPDFTarget::WriteTableTitle(const CQueryNode* pTable, const CString* pParentName) {
  const CQLTTabFormat* pFormat = TableFormat(pTable);
  const bool bNewPage = NeedsNewPage(pTable, pFormat);
  if (bNewPage) NewPage(false, false, -1, false);
  CString strTitle = pFormat ? pFormat->m_strName : pTable->m_info.m_strName;
  if (pParentName)
    strTitle += fmt::sprintf(LoadString(IDS_PDF_LINKED_TABLE), *pParentName, pTable->m_info.m_strName);
  m_bNoIndex = strTitle.starts_with(LoadString(IDS_UDP_TABLE));
  const int nHeight = LineHeight(pFormat ? pFormat->m_pFont.get() : nullptr, 12);
  if (bNewPage || NextCell(kTextWidth, nHeight, 0, true)) {
    if (!bNewPage) NewPage(false, false, -1, false);
    // Column -2, not -1: a fresh page's cursor ends at the page's right margin, and the title's
    // text must stay inside its 464-point bar (as on the same page) whatever the page's width;
    // with -1 a centred title moves left on A4 and runs past its bar on wider pages.
    NextCell(kTextWidth, nHeight, -2, false);
  }
  if (pFormat)
    DrawCell(pFormat->m_nAlign, pFormat->m_pFont.get(), pFormat->m_crFore, pFormat->m_crBack, strTitle,
             QLT_VALUE_TEXT, false);
  AddBookmark(false, pParentName ? strTitle : strTitle + " Table", false);
}

void CGenPDFTarget::ComputeColumnWidths(const std::vector<SBoundColumn>& columns, int nDefaultWidth,
                                        bool bMeasure) {
  const int nDefault = std::max(nDefaultWidth, kMinColumnWidth);
  m_arrColWidths.clear();
  m_arrBands.clear();
  const int nSavedBottom = m_nCellBottom, nSavedTop = m_nRowTop, nSavedLeft = m_nCellLeft,
            nSavedRight = m_nCellRight, nSavedWidth = m_nCellWidth, nSavedHeight = m_nRowHeight;
  int nUsed = 0;
  for (std::size_t k = 0; k < columns.size(); ++k) {
    int nWidth = nDefault;
    if (bMeasure) {
      const CQLTColFormat* pFormat = columns[k].pFormat;
      const LOGFONT* pFont = pFormat ? pFormat->m_pHeaderFont.get() : nullptr;
      const int nLine = LineHeight(pFont, 10);
      // Placed as the cells of one row (72, then each beside the last); only the widths count.
      m_nCellLeft = k == 0 ? 72 : m_nCellRight;
      m_nCellRight = m_nCellLeft + nWidth;
      m_nRowTop = nSavedTop;
      m_nRowHeight = nLine;
      m_nCellBottom = m_nRowTop - nLine;
      auto startBand = [&] {
        // A column that reaches beyond the band's right edge begins the next band, unless it
        // begins this one already.
        if (m_nCellRight <= kBandRight || nUsed == 0) return;
        m_arrColWidths.back() += kTextWidth - nUsed;
        m_nCellLeft = kBandLeft;
        m_nCellRight = kBandLeft + nWidth;
        m_arrBands.push_back(static_cast<int>(k));
        nUsed = 0;
      };
      startBand();
      // A header wider than its column widens it by 10 points at a time; a column never gets
      // wider than a band.
      while (pFormat && nWidth < kTextWidth) {
        m_nCellWidth = nWidth;
        if (DrawCell(pFormat->m_nAlign, pFont, pFormat->m_crHeaderFore, pFormat->m_crHeaderBack,
                     pFormat->m_strName, columns[k].nColumnType, true) != "_boxfull")
          break;
        nWidth += 10;
        m_nCellRight += 10;
        startBand();
      }
    }
    nUsed += nWidth;
    m_arrColWidths.push_back(nWidth);
  }
  if (!m_arrColWidths.empty()) m_arrColWidths.back() += kTextWidth - nUsed;
  m_arrBands.push_back(static_cast<int>(columns.size()));
  m_nCellBottom = nSavedBottom;
  m_nRowTop = nSavedTop;
  m_nCellLeft = nSavedLeft;
  m_nCellRight = nSavedRight;
  m_nCellWidth = nSavedWidth;
  m_nRowHeight = nSavedHeight;
}

void CGenPDFTarget::WriteHeaderRow(const std::vector<SBoundColumn>& columns, int nFirst, int nEnd,
                                   int nReserve) {
  // A title that its column cannot hold on one line (the column is as wide as a band already)
  // makes the header a row like the values': as tall as its longest title, over pages if need be.
  std::vector<SRowCell> cells;
  int nLine = 10;
  bool bOneLine = true;
  for (int j = nFirst; j < nEnd; ++j) {
    const CQLTColFormat* pFormat = columns[static_cast<std::size_t>(j)].pFormat;
    if (!pFormat) continue;
    SRowCell cell;
    cell.nWidth = m_arrColWidths[static_cast<std::size_t>(j)];
    cell.nAlign = pFormat->m_nAlign;
    cell.font = SPdfFont::From(pFormat->m_pHeaderFont.get());
    cell.crFore = pFormat->m_crHeaderFore;
    cell.crBack = pFormat->m_crHeaderBack;
    cell.strText = pFormat->m_strName;
    cell.nType = columns[static_cast<std::size_t>(j)].nColumnType;
    const int nHeight = LineHeight(pFormat->m_pHeaderFont.get(), 10);
    nLine = std::max(nLine, nHeight);
    if (bOneLine && !cell.strText.empty()) {
      CString options;
      // The alignment does not change what fits.
      MakeTextOptions(QLT_ALIGN_LEFT, cell.font, cell.crFore, options);
      const int nFlow = CreateTextflow(cell.strText, AsWritten(options));
      bOneLine = m_pdf.fit_textflow(nFlow, 5, 0, cell.nWidth - 5, nHeight, m_strBlindTrue) != "_boxfull";
      m_pdf.delete_textflow(nFlow);
    }
    cells.push_back(std::move(cell));
  }
  if (!bOneLine) {
    WriteRow(cells, nReserve, false, nLine);
    return;
  }
  for (int j = nFirst; j < nEnd; ++j) {
    const CQLTColFormat* pFormat = columns[static_cast<std::size_t>(j)].pFormat;
    if (!pFormat) continue;
    const int nWidth = m_arrColWidths[static_cast<std::size_t>(j)];
    const int nHeight = LineHeight(pFormat->m_pHeaderFont.get(), 10);
    if (NextCell(nWidth, nHeight, j - nFirst, false)) {
      NewPage(false, false, -1, false);
      NextCell(nWidth, nHeight, -2, false);
    }
    DrawCell(pFormat->m_nAlign, pFormat->m_pHeaderFont.get(), pFormat->m_crHeaderFore,
             pFormat->m_crHeaderBack, pFormat->m_strName, columns[static_cast<std::size_t>(j)].nColumnType,
             false);
  }
}

void CGenPDFTarget::WriteTableSection(CQLTRecordSet* pRecordSet, const CQueryNode* pTable,
                                      const CString* pParentName) {
  if (!pRecordSet || !pTable) return;
  CNestingLevel level(*this);
  if (!level.Entered()) {
    m_bStopped = true;  // the failure is recorded
    return;
  }
  const int nReserve = 45 + 2 * SPdfFont::From(DocFormat().m_pFooterFont.get()).nSize;
  m_nHeaderRows = GetLayoutWidth(pRecordSet) + 1;
  WriteTableTitle(pTable, pParentName);

  // Nothing but nested tables: no table of its own, the nested tables one after another.
  const STableBinding table(pRecordSet, pTable);
  if (table.LinksOnly()) {
    for (CQLTRecord* pRecord = pRecordSet->GetFirstRecord(); pRecord; pRecord = pRecordSet->GetNextRecord()) {
      for (const SBoundColumn& col : table.linksOnly) {
        if (CQLTRecordSet* pNested = NestedRecordSetOf(pRecord, col.nColumn))
          WriteTableSection(pNested, col.pNode, nullptr);
        if (m_bStopped) return;
      }
    }
    return;
  }

  std::vector<SBoundColumn> plain;
  for (const SBoundColumn& col : table.columns)
    if (col.IsPlain()) plain.push_back(col);
  ComputeColumnWidths(plain, kTextWidth / table.RecordSetPlainColumns(), true);
  const std::vector<int> widths = m_arrColWidths;
  const std::vector<int> bands = m_arrBands;

  // Which columns give index terms: texts of columns whose title holds "Name", or "Phrase".
  const CString strName = LoadString(IDS_INDEX_NAME_COLUMN), strPhrase = LoadString(IDS_INDEX_PHRASE_COLUMN);
  std::vector<bool> indexed;
  for (const SBoundColumn& col : plain) {
    const CString& title = col.pFormat->m_strName;
    indexed.push_back(title.find(strName) != CString::npos || title.find(strPhrase) != CString::npos);
  }

  int nFirst = 0;
  for (std::size_t b = 0; b < bands.size() && !plain.empty(); ++b) {
    const int nEnd = bands[b];
    if (nEnd <= nFirst) continue;
    if (b > 0) {
      // The next band below the last, its rows read again from the first record.
      const CQLTColFormat* pFormat = plain[static_cast<std::size_t>(nFirst)].pFormat;
      NextCell(kTextWidth, LineHeight(pFormat->m_pHeaderFont.get(), 10), -1, true);
    }
    m_arrColWidths = widths;
    WriteHeaderRow(plain, nFirst, nEnd, nReserve);
    std::vector<SRowCell> cells;
    for (CQLTRecord* pRecord = pRecordSet->GetFirstRecord(); pRecord; pRecord = pRecordSet->GetNextRecord()) {
      cells.clear();
      for (int j = nFirst; j < nEnd; ++j) {
        const SBoundColumn& col = plain[static_cast<std::size_t>(j)];
        const CQLTColFormat* pFormat = col.pFormat;
        SRowCell cell;
        cell.nWidth = widths[static_cast<std::size_t>(j)];
        cell.nAlign = pFormat->m_nAlign;
        cell.font = SPdfFont::From(pFormat->m_pCellFont.get());
        cell.crFore = pFormat->m_crCellFore;
        cell.crBack = pFormat->m_crCellBack;
        cell.nType = pRecord->GetValueType(col.nColumn);
        if (ReadCellText(pRecord, col.nColumn, cell.strText) == CellText::kValue)
          cell.bIndexTerm =
              !m_bNoIndex && cell.nType == QLT_VALUE_TEXT && indexed[static_cast<std::size_t>(j)];
        cells.push_back(std::move(cell));
      }
      WriteRow(cells, nReserve);
      if (m_bStopped) return;
    }
    nFirst = nEnd;
  }

  // The tables nested in the records follow, each titled with its record's name.
  const int nKey = table.nKey;
  if (nKey == -1) return;
  for (CQLTRecord* pRecord = pRecordSet->GetFirstRecord(); pRecord; pRecord = pRecordSet->GetNextRecord()) {
    for (const SBoundColumn& col : table.columns) {
      if (!col.IsLink()) continue;
      CQLTRecordSet* pNested = NestedRecordSetOf(pRecord, col.nColumn);
      if (!pNested) continue;
      CString strParent;
      if (pRecord->GetValueType(nKey) != QLT_VALUE_NESTED) ReadCellText(pRecord, nKey, strParent);
      WriteTableSection(pNested, col.pNode, &strParent);
      if (m_bStopped) return;
    }
  }
}

// Cells and rows: the layout cursor, a cell's box with its text, the height a row needs, and a
// row written whole or split across pages.
#include <fmt/printf.h>

#include <algorithm>
#include <map>

#include "quillet/pdfgen/gen_pdf_target.h"
#include "quillet/resources/string_ids.h"
#include "quillet/resources/string_table.h"

namespace {

constexpr char kBoxFull[] = "_boxfull";
constexpr COLORREF kWhite = 0xFFFFFF;
// Growing a row stops here at the latest (a text far longer than any page holds).
constexpr int kMaxRowSteps = 1 << 20;

// Alignment code 3 follows the value: texts to the left, every other value to the right.
int CellAlignment(int nAlign, int nValueType) {
  if (nAlign != QLT_ALIGN_DEFAULT) return nAlign;
  return nValueType == QLT_VALUE_TEXT ? QLT_ALIGN_LEFT : QLT_ALIGN_RIGHT;
}

}  // namespace

bool CGenPDFTarget::NextCell(int nWidth, int nHeight, int nColumn, bool bNewRow) {
  m_nCellWidth = nWidth;
  if (bNewRow) {
    m_nCellBottom -= nHeight;
    m_nRowTop -= m_nRowHeight;
  }
  if (nColumn == -2) {
    m_nCellRight = m_nCellLeft + nWidth;
  } else if (nColumn == 0) {
    m_nCellBottom -= nHeight;
    if (m_nCellBottom <= 30) return true;
    m_nRowTop -= bNewRow ? nHeight : m_nRowHeight;
    m_nCellLeft = 72;
    m_nCellRight = 72 + nWidth;
  } else if (nColumn > 0) {
    m_nCellLeft = m_nCellRight;
    m_nCellRight = m_nCellLeft + nWidth;
  }
  m_nRowHeight = nHeight;
  m_nCellBottom = m_nRowTop - nHeight;
  return false;
}

void CGenPDFTarget::FillRect(COLORREF crBack, int nLeft, int nBottom, int nWidth, int nHeight) {
  m_pdf.setcolor("fill", "rgb", static_cast<double>(crBack & 0xFF) / 255.0,
                 static_cast<double>((crBack >> 8) & 0xFF) / 255.0,
                 static_cast<double>((crBack >> 16) & 0xFF) / 255.0, 0);
  m_pdf.rect(nLeft, nBottom, nWidth, nHeight);
  m_pdf.fill_stroke();
}

CString CGenPDFTarget::DrawCell(int nAlign, const LOGFONT* pFont, COLORREF crText, COLORREF crBack,
                                const CString& text, int nValueType, bool bBlind) {
  CString options;
  MakeTextOptions(CellAlignment(nAlign, nValueType), pFont, crText, options);
  if (!bBlind) FillRect(crBack, m_nCellLeft, m_nCellBottom, m_nCellWidth, m_nRowHeight);
  // Text is taken as written: a "<" in data never starts an option list.
  if (!text.empty()) options = AsWritten(options);
  const int nFlow = CreateTextflow(text, options);
  CString result = m_pdf.fit_textflow(nFlow, m_nCellLeft + 5, m_nCellBottom, m_nCellRight - 5, m_nRowTop,
                                      bBlind ? m_strBlindTrue : m_strBlindFalse);
  m_pdf.delete_textflow(nFlow);
  return result;
}

void CGenPDFTarget::DrawBlankCell() {
  // Only the white box: a textflow of one blank would put nothing visible on the page, and the
  // text a reader extracts from the row stays free of it.
  FillRect(kWhite, m_nCellLeft, m_nCellBottom, m_nCellWidth, m_nRowHeight);
}

void CGenPDFTarget::MeasureRow(std::vector<SRowCell>& cells, int nFirstHeight) {
  int nLineStep = 10;
  int nRowHeight = nFirstHeight;
  for (SRowCell& cell : cells) {
    if (cell.bBlank || cell.nFlow < 0) continue;
    if (cell.font.nSize > nLineStep) nLineStep = cell.font.nSize + 2;
    // Only the box's width and height decide whether a text fits: a blind fit of the cell's
    // own textflow at any height tells, and leaves the flow where it was.
    auto fits = [&](int nHeight) {
      return m_pdf.fit_textflow(cell.nFlow, 5, 0, cell.nWidth - 5, nHeight, m_strBlindTrue) != kBoxFull;
    };
    if (fits(nRowHeight)) continue;
    // The smallest number of line steps that makes the text fit (the row grows a step at a
    // time): doubled until it fits, then halved back.
    int nLow = 0, nHigh = 1;
    while (nHigh < kMaxRowSteps && !fits(nRowHeight + nHigh * nLineStep)) {
      nLow = nHigh;
      nHigh *= 2;
    }
    while (nHigh - nLow > 1) {
      const int nMiddle = nLow + (nHigh - nLow) / 2;
      if (fits(nRowHeight + nMiddle * nLineStep))
        nHigh = nMiddle;
      else
        nLow = nMiddle;
    }
    nRowHeight += nHigh * nLineStep;
  }
  m_nMeasuredHeight = nRowHeight;
}

CString CGenPDFTarget::DrawRowCell(const SRowCell& cell) {
  if (cell.bBlank) {
    DrawBlankCell();
    return CString();
  }
  FillRect(cell.crBack, m_nCellLeft, m_nCellBottom, m_nCellWidth, m_nRowHeight);
  return m_pdf.fit_textflow(cell.nFlow, m_nCellLeft + 5, m_nCellBottom, m_nCellRight - 5, m_nRowTop,
                            m_strBlindFalse);
}

void CGenPDFTarget::RecordIndexTerms(const std::vector<SRowCell>& cells) {
  for (const SRowCell& cell : cells)
    if (cell.bIndexTerm) AddIndexTerm(cell.strText, m_nPageCount);
}

void CGenPDFTarget::WriteRow(std::vector<SRowCell>& cells, int nReserve, bool bKeepRow, int nFirstHeight) {
  if (m_nCellBottom - m_nRowHeight - 10 <= nReserve) NewPage(false, false, -1, false);
  CString options;
  for (SRowCell& cell : cells) {
    if (cell.bBlank) continue;
    MakeTextOptions(CellAlignment(cell.nAlign, cell.nType), cell.font, cell.crFore, options);
    if (!cell.strText.empty()) options = AsWritten(options);
    cell.nFlow = CreateTextflow(cell.strText, options);
  }
  MeasureRow(cells, nFirstHeight);

  if (nReserve < m_nCellBottom - m_nMeasuredHeight) {
    RecordIndexTerms(cells);
    for (std::size_t k = 0; k < cells.size(); ++k) {
      SRowCell& cell = cells[k];
      if (NextCell(cell.nWidth, m_nMeasuredHeight, static_cast<int>(k), false)) {
        NewPage(false, false, -1, false);
        NextCell(cell.nWidth, m_nMeasuredHeight, -2, false);
      }
      DrawRowCell(cell);
      if (cell.nFlow >= 0) m_pdf.delete_textflow(cell.nFlow);
      cell.nFlow = -1;
    }
    return;
  }
  SplitRow(cells, nReserve, bKeepRow);
}

void CGenPDFTarget::SplitRow(std::vector<SRowCell>& cells, int nReserve, bool bKeepRow) {
  RecordIndexTerms(cells);
  // The row begins where the last one ended and is cut at the reserve.
  const int nCut = m_nCellBottom - nReserve;
  std::map<int, SRowCell*> kept;  // cells whose text goes on, by position
  for (std::size_t k = 0; k < cells.size(); ++k) {
    SRowCell& cell = cells[k];
    if (NextCell(cell.nWidth, nCut, static_cast<int>(k), false)) {
      NewPage(false, false, -1, false);
      NextCell(cell.nWidth, nCut, -2, false);
    }
    if (DrawRowCell(cell) == kBoxFull) {
      kept.emplace(static_cast<int>(k), &cell);
    } else if (cell.nFlow >= 0) {
      m_pdf.delete_textflow(cell.nFlow);
      cell.nFlow = -1;
    }
  }

  // The rest of each text on the following pages, the cells side by side from x = 80. A kept
  // row draws the cells whose text is done as empty cells in their places, and is only as tall
  // as what is left of it (and a line more).
  int nRemaining = m_nMeasuredHeight - nCut;
  while (!kept.empty()) {
    NewPage(false, false, -1, false);
    const int nTop = m_nCellBottom;
    const int nRoom = nTop - nReserve;
    int nHeight = std::min(bKeepRow ? std::max(nRemaining, 0) + 10 : m_nMeasuredHeight, nRoom);
    // Lines broken at the last page's edge can need more than the height left over: a row that
    // would place nothing of a text gets the whole page.
    for (const auto& [k, pCell] : kept) {
      if (nHeight >= nRoom) break;
      m_pdf.fit_textflow(pCell->nFlow, 5, 0, pCell->nWidth - 5, nHeight, m_strBlindTrue);
      if (m_pdf.info_textflow(pCell->nFlow, "boxlinecount") == 0) nHeight = nRoom;
    }
    nRemaining -= nHeight;
    int nLeft = 80;
    bool bProgress = false;
    for (std::size_t k = 0; k < cells.size(); ++k) {
      SRowCell& cell = cells[k];
      const auto it = kept.find(static_cast<int>(k));
      if (it == kept.end()) {
        if (!bKeepRow) continue;
        FillRect(cell.bBlank ? kWhite : cell.crBack, nLeft, nTop - nHeight, cell.nWidth, nHeight);
        nLeft += cell.nWidth;
        continue;
      }
      m_nRowTop = nTop;
      m_nRowHeight = nHeight;
      m_nCellBottom = nTop - nHeight;
      m_nCellLeft = nLeft;
      m_nCellRight = nLeft + cell.nWidth;
      m_nCellWidth = cell.nWidth;
      const double nBefore = m_pdf.info_textflow(cell.nFlow, "remainingchars");
      const CString result = DrawRowCell(cell);
      if (m_pdf.info_textflow(cell.nFlow, "remainingchars") < nBefore) bProgress = true;
      nLeft += cell.nWidth;
      if (result != kBoxFull) {
        m_pdf.delete_textflow(cell.nFlow);
        cell.nFlow = -1;
        kept.erase(it);
      }
    }
    // A font too large for any page places nothing more: what is left cannot be shown, and the
    // run says so rather than leave the text out.
    if (!bProgress) {
      int nSize = 0;
      for (const auto& [k, pCell] : kept) nSize = std::max(nSize, pCell->font.nSize);
      Stop(
          fmt::sprintf("a text in a font of %d points is taller than the room on a page; the report "
                       "stops there",
                       nSize));
      break;
    }
  }
  for (auto& [k, pCell] : kept) {
    m_pdf.delete_textflow(pCell->nFlow);
    pCell->nFlow = -1;
  }
}

// Bookmarks and the table of contents: one outline entry, named destination and contents record
// per bookmark, and the contents pages inserted after the title page, each line a link to its
// bookmark's destination.
#include <fmt/printf.h>

#include <algorithm>

#include "quillet/pdfgen/gen_pdf_target.h"
#include "quillet/resources/string_ids.h"
#include "quillet/resources/string_table.h"
#include "quillet/template/template.h"

namespace {

// The contents count their pages again until the count no longer changes the numbers' widths.
constexpr int kMaxContentsCounts = 8;

}  // namespace

void CGenPDFTarget::AddBookmark(bool bTopLevel, const CString& text, bool bGroup) {
  const CString strDest = "BOOKMARK" + std::to_string(m_nBookmarkCount);
  m_pdf.add_nameddest(strDest, fmt::sprintf(LoadString(IDS_PDF_NAMED_DESTINATION), m_nRowTop));
  const CString strFormat = LoadString(IDS_PDF_BOOKMARK);
  if (bTopLevel) {
    m_arrParents.clear();
    m_nParentBookmark = m_pdf.create_bookmark(ToUtf8(text), fmt::sprintf(strFormat, 0, strDest));
    m_arrParents.push_back(m_nParentBookmark);
    m_arrToc.push_back({true, 0, text, strDest, m_nPageCount});
  } else {
    // A group entry closes the group before it and opens its own under the top entry.
    if (bGroup && m_arrParents.size() > 1) {
      m_arrParents.pop_back();
      m_nParentBookmark = m_arrParents.back();
    }
    m_arrToc.push_back({false, m_nParentBookmark, text, strDest, m_nPageCount});
    const int nHandle =
        m_pdf.create_bookmark(ToUtf8(text), fmt::sprintf(strFormat, m_nParentBookmark, strDest));
    if (bGroup) {
      m_arrParents.push_back(nHandle);
      m_nParentBookmark = nHandle;
    }
  }
  m_nBookmarkCount += 1;
}

void CGenPDFTarget::AddIndexTerm(const CString& term, int nPage) {
  if (term.empty() || nPage < 0) return;
  std::vector<int>& pages = m_mapIndex[term];
  // Pages are begun in order, so a page already listed is the last one.
  if (pages.empty() || pages.back() != nPage) pages.push_back(nPage);
}

void CGenPDFTarget::LineDown(int nStep, bool bIndexPage) {
  m_nCellBottom -= nStep;
  m_nRowTop -= nStep;
  if (m_nCellBottom <= 30) NewPage(false, false, -1, bIndexPage);
}

int CGenPDFTarget::LayOutContents(bool bDraw) {
  constexpr int kStep = 12;
  SPdfFont font;
  font.strFace = m_strFontFace.substr(0, LF_FACESIZE - 1);
  font.nSize = 10;

  int nInsertAt = 2;
  int nPages = 1;
  // Counting lays the pages out on a cursor of its own, as a fresh page has it.
  const int nSavedBottom = m_nCellBottom, nSavedTop = m_nRowTop, nSavedLeft = m_nCellLeft;
  auto freshPage = [&] {
    if (bDraw) {
      NewPage(false, false, nInsertAt, false);
    } else {
      m_nCellBottom = m_nPageHeight - 72;
      m_nRowTop = m_nCellBottom + 20;
    }
  };
  freshPage();
  const int nRight = m_nPageWidth - 72;
  CString options;
  if (bDraw) {
    font.nWeight = FW_BOLD;
    MakeTextOptions(QLT_ALIGN_CENTER, font, 0, options);
    const int nFlow = CreateTextflow(LoadString(IDS_PDF_CONTENTS_TITLE), options);
    m_pdf.fit_textflow(nFlow, 72, m_nCellBottom, nRight, m_nRowTop, "");
    m_pdf.delete_textflow(nFlow);
  }
  font.nWeight = FW_NORMAL;
  MakeTextOptions(QLT_ALIGN_DEFAULT, font, 0, options);
  options = AsWritten(options);
  m_nCellBottom -= kStep;
  m_nRowTop -= kStep;

  const CString strAction = LoadString(IDS_PDF_ACTIVATE) + " highlight=none linewidth=0";
  int nLeft = 72;
  for (std::size_t k = 0; k < m_arrToc.size(); ++k) {
    const TOC& record = m_arrToc[k];
    if (record.bTopLevel)
      nLeft = 72;
    else if (k > 0 && record.nParent > m_arrToc[k - 1].nParent)
      nLeft += 10;
    else if (k > 0 && record.nParent < m_arrToc[k - 1].nParent)
      nLeft = std::max(72, nLeft - 10);

    const bool bIndexLine = k + 1 == m_arrToc.size() && record.strText == LoadString(IDS_INDEX);
    const CString strPage = bIndexLine ? CString(" ") : fmt::sprintf(" %d", FinalPage(record.nPage));
    // The entry's text ends where its page number begins.
    const int nNumberLeft = nRight - (static_cast<int>(strPage.size()) + 25);
    const int nFlow = CreateTextflow(record.strText, options);
    m_pdf.fit_textflow(nFlow, nLeft, -1.0e6, nNumberLeft, 0, m_strBlindTrue);
    const int nLines = std::max(1, static_cast<int>(m_pdf.info_textflow(nFlow, "boxlinecount")));

    if (k > 0) {
      m_nCellBottom -= kStep;
      m_nRowTop -= kStep;
      // An entry begins a new contents page when its last line would reach the bottom margin.
      if (m_nCellBottom - kStep * (nLines - 1) < 31) {
        nInsertAt += 1;
        nPages += 1;
        freshPage();
      }
    }
    // The entry's lines are 10 points apart, its share of the page 12 points a line; its page
    // number stands on its last line, and its link covers its share and nothing of the next.
    const int nTop = m_nRowTop;
    if (bDraw) {
      m_pdf.fit_textflow(nFlow, nLeft, nTop - 20 - 10 * std::max(0, nLines - 2), nNumberLeft, nTop, "");
      const int nNumberTop = nTop - 10 * (nLines - 1);
      const int nNumber = CreateTextflow(strPage, options);
      m_pdf.fit_textflow(nNumber, nNumberLeft, nNumberTop - 20, nRight, nNumberTop, "");
      m_pdf.delete_textflow(nNumber);
      const int nAction =
          m_pdf.create_action("GoTo", fmt::sprintf(LoadString(IDS_PDF_DESTINATION_NAME), record.strDest));
      m_pdf.create_annotation(nLeft, nTop - kStep * nLines, nRight, nTop, "link",
                              fmt::sprintf(strAction, nAction));
    }
    m_pdf.delete_textflow(nFlow);
    m_nCellBottom -= kStep * (nLines - 1);
    m_nRowTop -= kStep * (nLines - 1);
  }
  if (!bDraw) {
    m_nCellBottom = nSavedBottom;
    m_nRowTop = nSavedTop;
    m_nCellLeft = nSavedLeft;
  }
  return nPages;
}

int CGenPDFTarget::CountContentsPages(int /*nLineStep: 12, as the contents are laid out*/) {
  // The page numbers printed in the contents include the count itself, and a longer number
  // leaves less room for an entry's text: count until the count stays the same.
  int nPages = std::max(1, m_nContentsPages);
  for (int n = 0; n < kMaxContentsCounts; ++n) {
    m_nContentsPages = nPages;
    const int nCounted = LayOutContents(false);
    if (nCounted == nPages) break;
    nPages = nCounted;
  }
  m_nContentsPages = nPages;
  return nPages;
}

BOOL CGenPDFTarget::WriteContents() {
  if (!Step(LoadString(IDS_GENERATING_CONTENTS))) return FALSE;
  if (!Template().HasTableOfContents()) return TRUE;
  m_nContentsPages = CountContentsPages(12);
  const int nDrawn = LayOutContents(true);
  if (nDrawn != m_nContentsPages) {
    // Cannot happen while counting and drawing share one layout; should it, the numbers would
    // not match their pages, and such a report is not put in place.
    SetFailure(
        fmt::sprintf("the table of contents took %d pages, %d were counted", nDrawn, m_nContentsPages));
    return FALSE;
  }
  return TRUE;
}

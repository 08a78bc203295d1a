// The index: every term in collation order under its letter's heading, followed by the numbers
// of the pages it occurs on, each number a link to its page.
#include <fmt/printf.h>

#include <algorithm>

#include "quillet/pdfgen/gen_pdf_target.h"
#include "quillet/pdfgen/pdf_index_order.h"
#include "quillet/resources/string_ids.h"
#include "quillet/resources/string_table.h"
#include "quillet/template/template.h"

namespace {

constexpr int kLineStep = 12;
// A text's box is this much wider than the text, so that rounding never breaks its line.
constexpr double kSlack = 1;

}  // namespace

void CGenPDFTarget::WriteIndexLetter(const CString& term, const CString& previous) {
  // A heading opens every letter of the locale's alphabet, on a line of its own after a blank
  // line.
  if (m_pCollator && m_pCollator->SameFirstLetter(term, previous)) return;
  LineDown(kLineStep, true);
  FitBoldText(m_pCollator->Heading(term), QLT_ALIGN_LEFT);
  LineDown(kLineStep, true);
}

BOOL CGenPDFTarget::WriteIndex() {
  if (!m_bIndex || !Template().HasTableOfContents()) return TRUE;
  if (!Step(LoadString(IDS_GENERATING_INDEX))) return FALSE;

  SPdfFont font;
  font.strFace = m_strFontFace.substr(0, LF_FACESIZE - 1);
  font.nSize = 10;
  font.nWeight = FW_BOLD;
  NewPage(false, false, -1, true);
  CString options;
  MakeTextOptions(QLT_ALIGN_CENTER, font, 0, options);
  int nFlow = CreateTextflow(LoadString(IDS_INDEX), options);
  m_pdf.fit_textflow(nFlow, m_nCellLeft, m_nCellBottom, m_nCellRight, m_nRowTop, "");
  m_pdf.delete_textflow(nFlow);
  AddBookmark(true, LoadString(IDS_INDEX), true);
  // Counted with the index's own line, which is the last: the numbers printed below include the
  // contents pages that will be inserted before them.
  m_nContentsPages = CountContentsPages(kLineStep);

  font.nWeight = FW_NORMAL;
  MakeTextOptions(QLT_ALIGN_DEFAULT, font, 0, options);
  options = AsWritten(options);
  const int nFont = m_nFont;
  const CString strAction = LoadString(IDS_PDF_ACTIVATE) + " highlight=none linewidth=0";
  const CString strDestination = LoadString(IDS_PDF_PAGE_DESTINATION);
  m_nCellBottom -= kLineStep;
  m_nRowTop -= kLineStep;

  std::vector<CString> terms;
  terms.reserve(m_mapIndex.size());
  for (const auto& [term, pages] : m_mapIndex) terms.push_back(term);
  m_pCollator = std::make_unique<CIndexCollator>(CIndexCollator::EnvironmentLocale());
  m_pCollator->Sort(terms);

  // Draws text at x on the current line; its width.
  auto draw = [&](const CString& text, double x) {
    const double nWidth = m_pdf.stringwidth(ToUtf8(text), nFont, font.nSize);
    const int nText = CreateTextflow(text, options);
    m_pdf.fit_textflow(nText, x, m_nCellBottom, x + nWidth + kSlack, m_nRowTop, "");
    m_pdf.delete_textflow(nText);
    return nWidth;
  };

  CString strPrevious;
  for (const CString& term : terms) {
    LineDown(kLineStep, true);
    WriteIndexLetter(term, strPrevious);
    strPrevious = term;

    const double nStart = m_nCellLeft;
    double nLeft = nStart;
    const CString strText = term + "  ";
    const double nTermWidth = m_pdf.stringwidth(ToUtf8(strText), nFont, font.nSize);
    if (nLeft + nTermWidth <= m_nCellRight) {
      nLeft += draw(strText, nLeft);
    } else {
      // A term longer than the line goes on over further lines, each indented.
      nFlow = CreateTextflow(term, options);
      double nLineLeft = nLeft;
      while (m_pdf.fit_textflow(nFlow, nLineLeft, m_nRowTop - kLineStep, m_nCellRight, m_nRowTop, "") ==
             "_boxfull") {
        LineDown(kLineStep, true);
        nLineLeft = nStart + 20;
      }
      nLeft =
          nLineLeft + m_pdf.info_textflow(nFlow, "textwidth") + m_pdf.stringwidth("  ", nFont, font.nSize);
      m_pdf.delete_textflow(nFlow);
    }

    std::vector<int> pages = m_mapIndex[term];
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    for (std::size_t i = 0; i < pages.size(); ++i) {
      const int nPage = FinalPage(pages[i]);
      const CString strLabel = std::to_string(nPage);
      const double nLabelWidth = m_pdf.stringwidth(strLabel, nFont, font.nSize);
      if (i > 0) {
        nLeft += draw(", ", nLeft);
        // A number that would reach past the right margin begins the next line.
        if (nLeft + nLabelWidth > m_nCellRight) {
          LineDown(kLineStep, true);
          nLeft = nStart + 20;
        }
      }
      draw(strLabel, nLeft);
      // The link leads to the page the number names: the page as it stands once the contents
      // pages are in. It covers the number on its line and nothing of the next line.
      const int nAction = m_pdf.create_action("GoTo", fmt::sprintf(strDestination, nPage));
      m_pdf.create_annotation(nLeft, m_nRowTop - kLineStep, nLeft + nLabelWidth, m_nRowTop, "link",
                              fmt::sprintf(strAction, nAction));
      nLeft += nLabelWidth;
    }
  }
  return TRUE;
}

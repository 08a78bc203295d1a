// Pages: beginning, inserting and finishing them, the header and footer of every page, and the
// title page.
#include <fmt/printf.h>

#include <algorithm>

#include "quillet/generate/macros.h"
#include "quillet/pdfgen/gen_pdf_target.h"
#include "quillet/resources/string_ids.h"
#include "quillet/resources/string_table.h"
#include "quillet/template/preferences.h"

namespace {

// Header and footer texts are drawn at 20 points at most, whatever their format says.
constexpr int kMaxHeaderFooterSize = 20;

}  // namespace

void CGenPDFTarget::NewPage(bool bFinish, bool bPicturePage, int nInsertAt, bool bIndexPage) {
  if (m_nPageCount > 0 && m_nPagePosition > 0) {
    m_arrPages.Leave(m_nPagePosition, m_bPicturePage);
    m_pdf.suspend_page("");
    m_nPagePosition = 0;
  }
  const CString strPageNumber = LoadString(IDS_PDF_PAGE_NUMBER);
  if (bFinish) {
    // Only a picture that stored object areas marks its page, so the picture pages and the
    // stored pictures pair up in order. A picture turned on its page gets no links.
    auto picture = m_mapPictureAreas.begin();
    for (const PAGEINF& page : m_arrPages.Pages()) {
      m_pdf.resume_page(fmt::sprintf(strPageNumber, page.nPage));
      WriteFooter(page.nPage);
      if (m_nOrientation == 1 && page.bPicture && picture != m_mapPictureAreas.end())
        WritePictureLinks((picture++)->first);
      m_pdf.end_page_ext("");
    }
    return;
  }
  const int nPosition = nInsertAt == -1 ? m_arrPages.GetCount() + 1 : nInsertAt;
  m_pdf.begin_page_ext(m_nPageWidth, m_nPageHeight,
                       nInsertAt == -1 ? CString() : fmt::sprintf(strPageNumber, nInsertAt));
  m_arrPages.Begin(nPosition);
  m_nPagePosition = nPosition;
  m_nPageCount += 1;
  ResetCursor();
  m_bPicturePage = bPicturePage;
  if (bIndexPage) m_nIndexPages += 1;
  WriteHeader();
}

void CGenPDFTarget::WriteHeader() {
  const CQLTDocFormat& doc = DocFormat();
  CString text = doc.m_strHeader;
  if (text.empty()) return;
  ExpandMacros(text, m_context);
  SPdfFont font = SPdfFont::From(doc.m_pHeaderFont.get());
  font.nSize = std::min(font.nSize, kMaxHeaderFooterSize);
  CString options;
  MakeTextOptions(doc.m_nHeaderAlign, font, doc.m_crHeader, options);
  const int nFlow = CreateTextflow(text, AsWritten(options));
  m_pdf.fit_textflow(nFlow, 72, m_nPageHeight - 10, m_nPageWidth - 72, m_nPageHeight - 30, "");
  m_pdf.delete_textflow(nFlow);
}

void CGenPDFTarget::WriteFooter(int nPage) {
  const CQLTDocFormat& doc = DocFormat();
  SPdfFont font = SPdfFont::From(doc.m_pFooterFont.get());
  font.nSize = std::min(font.nSize, kMaxHeaderFooterSize);
  CString options;
  CString text = doc.m_strFooter;
  if (!text.empty()) {
    ExpandMacros(text, m_context);
    MakeTextOptions(doc.m_nFooterAlign, font, doc.m_crFooter, options);
    const int nFlow = CreateTextflow(text, AsWritten(options));
    m_pdf.fit_textflow(nFlow, 72, 10 + font.nSize, m_nPageWidth - 72, 30 + font.nSize, "");
    m_pdf.delete_textflow(nFlow);
  }
  // The last pages are the index's, labelled on their own.
  CString strLabel;
  if (nPage > m_nPageCount - m_nIndexPages)
    strLabel = fmt::sprintf(LoadString(IDS_INDEX_PAGE_LABEL), ++m_nIndexLabel);
  else
    strLabel = fmt::sprintf(LoadString(IDS_PAGE_LABEL), nPage, m_nPageCount);
  MakeTextOptions(QLT_ALIGN_CENTER, font, doc.m_crFooter, options);
  const int nFlow = CreateTextflow(strLabel, options);
  m_pdf.fit_textflow(nFlow, 72, 10, m_nPageWidth - 72, 30, "");
  m_pdf.delete_textflow(nFlow);
}

BOOL CGenPDFTarget::WriteTitlePage() {
  if (!Step(LoadString(IDS_GENERATING_TITLE_DOCUMENT))) return FALSE;
  const CQLTDocFormat& doc = DocFormat();
  CString strTitle = doc.m_strTitle;
  ExpandMacros(strTitle, m_context);
  NewPage(false, false, -1, false);

  const CQLTPreferences& prefs = Preferences();
  if (prefs.m_bLogo) {
    // A logo that cannot be loaded is left out; the title page goes on without it.
    const int nImage = m_pdf.load_image("auto", prefs.m_strLogoFile, "");
    if (nImage > 0) {
      // The logo is not turned: "north", as every unturned picture.
      const CString options =
          fmt::sprintf(LoadString(IDS_PDF_FIT_IMAGE), m_nPageWidth - 72, m_nPageHeight / 2 - 50, 0, 100,
                       LoadString(IDS_PDF_NO_FIT), "north");
      m_pdf.fit_image(nImage, 72, m_nPageHeight / 2 - 20, options);
      m_pdf.close_image(nImage);
    }
  }

  CString options;
  MakeTextOptions(QLT_ALIGN_CENTER, doc.m_pTitleFont.get(), doc.m_crTitle, options);
  if (!strTitle.empty()) {
    const int nFlow = CreateTextflow(strTitle, AsWritten(options));
    m_pdf.fit_textflow(nFlow, 0, m_nPageHeight / 2, m_nPageWidth, 0, "");
    m_pdf.delete_textflow(nFlow);
  }
  return TRUE;
}

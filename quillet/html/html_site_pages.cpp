// The fixed pages of the site (main frame set, index, title page) and its two pictures.
#include <fmt/printf.h>

#include "quillet/html/gen_html_target.h"
#include "quillet/html/html_jpeg.h"
#include "quillet/html/html_text.h"
#include "quillet/platform/file_io.h"
#include "quillet/platform/ui_services.h"
#include "quillet/resources/html_pictures.h"
#include "quillet/resources/string_ids.h"
#include "quillet/resources/string_table.h"
#include "quillet/template/preferences.h"
#include "quillet/template/template.h"

namespace {

constexpr char kLogoPicture[] = "company.jpeg";

}  // namespace

// The link picture goes under the name held in m_strLinkPicture.
void CGenHTMLTarget::WriteLinkPicture() { WritePicture(m_strLinkPicture, HtmlLinkPicture()); }

void CGenHTMLTarget::WriteLogo() {
  const CQLTPreferences& prefs = Preferences();
  if (!prefs.m_bLogo) return;

  CString name;
  // A file name is taken after the last '/', or the whole path when there is none.
  if (!prefs.m_bInternalLogo) {
    // The user's picture is copied beside the pages under its own file name.
    const CString& source = prefs.m_strLogoFile;
    const CString::size_type nSlash = source.rfind('/');
    name = nSlash == CString::npos ? source : source.substr(nSlash + 1);
    try {
      // A read failure throws CFileException and is caught below, so the page is still written,
      // only without the logo.
      const std::vector<std::uint8_t> bytes = ReadWholeFile(source);
      CString strError;
      // A failed copy marks the pages as failed and reports the error, but the image tag is still
      // written.
      if (!Sink().WriteFile(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                            false, strError)) {
        SetFailure(strError, true);
        m_bPagesOk = false;
        AfxMessageBox(strError, MsgButtons::OK, MsgIcon::Error);
      }
    } catch (const CFileException& e) {
      // A logo that cannot be read leaves the site without it, as the user is told.
      AfxMessageBox(SystemErrorText(e.m_nErrno), MsgButtons::OK, MsgIcon::Information);
    }
  } else {
    // If the built-in logo cannot be written, no image tag is written.
    if (!WritePicture(kLogoPicture, HtmlLogoPicture())) return;
    name = kLogoPicture;
  }

  // The file name is the user's: escaped, so that no name can end the attribute early.
  CString link = prefs.m_strLogoLink;
  if (link.empty()) {
    Write("<P><IMG src=\"" + HtmlEscape(name) + "\"><P>");
    return;
  }
  if (link.find("http://") == CString::npos) link = "http://" + link;
  // REPWINDOW is the right-hand frame named by WriteFrameSetPage, so the logo's link opens there.
  Write("<P><A HREF=" + HtmlEscape(link) + " TARGET=REPWINDOW><IMG src=\"" + HtmlEscape(name) + "\"></A><P>");
}

BOOL CGenHTMLTarget::WriteFrameSetPage() {
  if (!Step(LoadString(IDS_GENERATING_MAIN_PAGE))) return FALSE;
  // The main page is named after the data's title, not a fixed name.
  if (!OpenPage(m_pData->m_strTitle)) return FALSE;
  Write("<HTML>\n");
  Write("<HEAD>\n");
  Write("<TITLE> " + HtmlEscape(PageTitle()) + " Document</TITLE>\n");
  Write("</HEAD>\n");
  // The left frame, 200 pixels wide, holds the components list, and the right frame, REPWINDOW, is
  // where every component link opens.
  Write("<FRAMESET COLS=\"200,*\">\n");
  Write("<FRAME SRC = Components.htm SCROLLING=auto FRAMEBORDER=1 MARGINHEIGHT=2 MARGINWIDTH=2>\n");
  Write("<FRAME SRC = Title.htm NAME=REPWINDOW SCROLLING=auto FRAMEBORDER=1 MARGINHEIGHT=2 MARGINWIDTH=2>\n");
  Write("</FRAMESET>\n");
  Write("</HTML>\n");
  return TRUE;
}

BOOL CGenHTMLTarget::WriteTitlePage() {
  if (!Step(LoadString(IDS_GENERATING_TITLE_PAGE))) return FALSE;
  if (!OpenPage("Title")) return FALSE;
  WritePageHead(FALSE);
  Write("<BODY BGCOLOR=#7aa9d8>\n");
  Write("<TABLE CELLPADING=1 BORDER=0 WIDTH=100% HEIGHT=100%>\n");
  Write("<TR>\n");
  Write("<TD ALIGN=CENTER VALIGN=MIDDLE BGCOLOR=#7aa9d8>\n");
  // Without a document format the title cell stays empty.
  if (const CQLTDocFormat* pDoc = Template().GetDocumentFormat()) {
    CString title = pDoc->m_strTitle;
    ExpandMacros(title, m_context);
    Write(FormatText(HtmlEscape(title), pDoc->GetTitleFont(), pDoc->GetTitleColor()));
  }
  Write("</TD>\n");
  Write("</TR>\n");
  Write("</TABLE>\n");
  WritePageTail();
  return TRUE;
}

BOOL CGenHTMLTarget::WriteComponentsPage() {
  if (!Step(LoadString(IDS_GENERATING_COMPONENTS))) return FALSE;
  if (!OpenPage("Components")) return FALSE;
  WritePageHead(FALSE);
  Write("<BODY BGCOLOR=#FFFF99 TEXT=#000000 LINK=#000000 VLINK=#000000 ALINK=#990000>\n");
  // WriteLogo writes into the currently open page, so it has to come after OpenPage("Components").
  WriteLogo();
  Write("<P>&nbsp<P><P>&nbsp<P>\n");
  Write("<P><TABLE>\n");
  Write("<B><FONT FACE=Arial SIZE=2 COLOR=#0033FF>" + LoadString(IDS_REPORT_COMPONENTS) + "</FONT></B>\n");
  Write("<P><TABLE>\n");

  // Every section is listed, a skipped one too (its link leads nowhere: it has no page). The
  // anchors stay open, as browsers have always accepted.
  for (int i = 0; i < m_pData->GetTitleCount(); ++i) {
    const CString title = m_pData->GetTitle(i);
    const CString stem = PageStem(i);
    // A picture section lists its heading and then one link per picture, named stem plus index,
    // the same names WritePictureSection gives.
    if (m_pData->GetType(i) == QLT_DATA_PICTURES) {
      Write("<TR><TD ALIGN = LEFT>\n");
      Write("<FONT FACE=Arial SIZE=2 COLOR=#0033FF>" + HtmlEscape(title) + "\n");
      Write("</FONT></TD></TR>\n");
      const QLTPictureList* pPictures = m_pData->GetPictures(i);
      const int nPictures = pPictures ? pPictures->nCount : 0;
      for (int j = 0; j < nPictures; ++j) {
        // A null entry still gets a link, with an empty name.
        const QLTPictureEntry* pEntry = pPictures->ppEntries[j];
        Write("<TR><TD ALIGN = LEFT>\n");
        Write("<A HREF = " + HtmlEscape(fmt::sprintf("%s%d", stem, j)) + ".htm TARGET=REPWINDOW>");
        Write("<FONT FACE=Arial SIZE=2>" + HtmlEscape(pEntry ? pEntry->strName : CString()) + "\n");
        Write("</FONT></TD></TR>\n");
      }
      continue;
    }
    Write("<TR><TD ALIGN = LEFT>\n");
    if (const CQLTRepFormat* pSection = SectionFormat(Template(), i)) {
      // The section's layout picks its page, TabLkd or LS; any other layout gets no anchor.
      if (pSection->m_nLayout == QLT_LAYOUT_TABULAR)
        Write("<A HREF = " + HtmlEscape(stem) + "TabLkd.htm TARGET=REPWINDOW>");
      else if (pSection->m_nLayout == QLT_LAYOUT_HIERARCHICAL)
        Write("<A HREF = " + HtmlEscape(stem) + "LS.htm TARGET=REPWINDOW>");
    }
    Write("<FONT FACE=Arial SIZE=2>" + HtmlEscape(title) + "\n");
    Write("</FONT></TD></TR>\n");
  }

  Write("</TABLE>\n");
  WritePageTail();
  return TRUE;
}

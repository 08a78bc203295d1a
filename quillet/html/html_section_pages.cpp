// The two pages of a data section (tabular and hierarchical view) and the blocks they share: the
// view bar, the document header and footer, and the section and table title bars.
#include <fmt/printf.h>

#include "quillet/generate/page_stem.h"
#include "quillet/html/gen_html_target.h"
#include "quillet/html/html_text.h"
#include "quillet/resources/string_ids.h"
#include "quillet/resources/string_table.h"
#include "quillet/template/template.h"

namespace {

enum { kTabularView = 0, kHierarchicalView = 1 };

// The opening of a header or footer cell by alignment code; nothing for an unknown code.
CString BlockCellStart(int nAlign) {
  switch (nAlign) {
    case QLT_ALIGN_LEFT:
      return "<TD ALIGN=LEFT VALIGN=TOP>\n";
    case QLT_ALIGN_RIGHT:
      return "<TD ALIGN=RIGHT VALIGN=TOP>\n";
    case QLT_ALIGN_CENTER:
      return "<TD ALIGN=CENTER VALIGN=TOP>\n";
    default:
      return CString();
  }
}

}  // namespace

CString CGenHTMLTarget::AlignedCellStart(int nAlign) {
  switch (nAlign) {
    case QLT_ALIGN_LEFT:
    case QLT_ALIGN_DEFAULT:  // a title is text: its default is left
      return "<TD ALIGN=LEFT VALIGN=TOP BGCOLOR=#";
    case QLT_ALIGN_RIGHT:
      return "<TD ALIGN=RIGHT VALIGN=TOP BGCOLOR=#";
    case QLT_ALIGN_CENTER:
      return "<TD ALIGN=CENTER VALIGN=TOP BGCOLOR=#";
    default:
      return CString();
  }
}

CString CGenHTMLTarget::PageStem(int i) const { return PageStemOf(m_pData->GetAnchor(i)); }

BOOL CGenHTMLTarget::WriteSectionPages() {
  FindObjectPictures();
  for (int i = 0; i < m_pData->GetCount(); ++i) {
    if (!Step(LoadString(IDS_GENERATING_SECTION) + m_pData->GetAnchor(i))) return FALSE;
    switch (m_pData->GetType(i)) {
      case QLT_DATA_NONE:
        break;
      case QLT_DATA_PICTURES:
        WritePictureSection(i);
        break;
      default:
        WriteTabularPage(i);
        WriteHierarchicalPage(i);
        break;
    }
  }
  return TRUE;
}

void CGenHTMLTarget::WriteTabularPage(int i) {
  const CString stem = PageStem(i);
  if (!OpenPage(stem + "TabLkd")) return;
  WritePageHead(FALSE);
  Write("<BODY LINK=#000000 VLINK=#000000 ALINK=#990000>\n");
  WriteViewBar(stem, kTabularView);
  WriteDocHeader();
  WriteSectionTitle(i);
  m_pSectionRoot = SectionRoot(Template(), i);
  WriteTabularTable(m_pData->GetRecordSet(i), m_pSectionRoot, CString(kNoCaption), "linkTab");
  m_pSectionRoot = nullptr;
  WriteDocFooter();
  WritePageTail();
}

void CGenHTMLTarget::WriteHierarchicalPage(int i) {
  const CString stem = PageStem(i);
  if (!OpenPage(stem + "LS")) return;
  WritePageHead(FALSE);
  Write("<BODY LINK=#000000 VLINK=#000000 ALINK=#990000>\n");
  WriteViewBar(stem, kHierarchicalView);
  WriteDocHeader();
  WriteSectionTitle(i);
  CQLTRecordSet* pRecordSet = m_pData->GetRecordSet(i);
  m_pSectionRoot = SectionRoot(Template(), i);
  WriteHierarchicalRows(pRecordSet, m_pSectionRoot, 0, GetLayoutWidth(pRecordSet));
  m_pSectionRoot = nullptr;
  WriteDocFooter();
  WritePageTail();
}

void CGenHTMLTarget::WriteViewBar(const CString& strStem, int nView) {
  Write("<P>\n");
  Write("<TABLE CELLPADING=1 BORDER=0 WIDTH=100%>\n");
  Write("<TR>\n");
  Write("<TD VALIGN=TOP BGCOLOR=#9E9ECF>\n");
  Write("<B><FONT SIZE=2 FACE=Arial>" + LoadString(IDS_FORMATS) + "</FONT></B>\n");
  Write("</TD>\n");
  Write("<TD VALIGN=TOP BGCOLOR=#9E9ECF>\n");

  // The current view's link is the red one.
  auto link = [&](const CString& strFile, unsigned nText, bool bCurrent) {
    const CString text = LoadString(nText);
    // The page's name comes from the section's heading: an & in it is escaped like any text.
    const CString strPage = HtmlEscape(strFile);
    if (bCurrent)
      Write("<A HREF=" + strPage + "><B><FONT SIZE=2 FACE=Arial COLOR=#990000>" + text + "</FONT></B></A>\n");
    else
      Write("<B><FONT SIZE=2 FACE=Arial><A HREF=" + strPage + ">" + text + "</A></FONT></B>\n");
  };
  link(strStem + "TabLkd.htm", IDS_TABULAR, nView == kTabularView);
  Write("</TD>\n");
  Write("<TD VALIGN=TOP BGCOLOR=#9E9ECF>\n");
  link(strStem + "LS.htm", IDS_HIERARCHICAL, nView == kHierarchicalView);
  Write("</TD>\n");
  Write("</TR>\n");
  Write("</TABLE>\n");
  Write("</P>\n");
}

void CGenHTMLTarget::WriteDocHeader() {
  const CQLTDocFormat* pDoc = Template().GetDocumentFormat();
  Write("<TABLE CELLPADING=1 BORDER=0 WIDTH=100%>\n");
  Write("<TR>\n");
  if (pDoc) {
    Write(BlockCellStart(pDoc->m_nHeaderAlign));
    CString header = pDoc->m_strHeader;
    ExpandMacros(header, m_context);
    Write(FormatText(HtmlEscape(header), pDoc->GetHeaderFont(), pDoc->GetHeaderColor()));
  }
  Write("</TD>\n");
  Write("</TR>\n");
  Write("</TABLE>\n");
}

void CGenHTMLTarget::WriteDocFooter() {
  const CQLTDocFormat* pDoc = Template().GetDocumentFormat();
  Write("<P></P><TABLE CELLPADING=1 BORDER=0 WIDTH=100%>\n");
  Write("<TR>\n");
  if (pDoc) {
    Write(BlockCellStart(pDoc->m_nFooterAlign));
    CString footer = pDoc->m_strFooter;
    ExpandMacros(footer, m_context);
    Write(FormatText(HtmlEscape(footer), pDoc->GetFooterFont(), pDoc->GetFooterColor()));
  }
  Write("</TD>\n");
  Write("</TR>\n");
  Write("</TABLE>\n");
}

void CGenHTMLTarget::WriteSectionTitle(int i) {
  const CQLTRepFormat* pSection = SectionFormat(Template(), i);
  Write("<TABLE CELLPADING=1 BORDER=2 WIDTH=100%>\n");
  Write("<TR>\n");
  if (pSection) {
    const CString start = AlignedCellStart(pSection->m_nAlign);
    if (!start.empty()) Write(start + HtmlColor(pSection->m_crBack) + ">\n");
    Write(FormatText(HtmlEscape(pSection->m_strName), pSection->GetFont(), pSection->m_crFore));
  }
  Write("</TD>\n");
  Write("</TR>\n");
  Write("</TABLE>\n");
}

void CGenHTMLTarget::WriteTableTitle(const CQueryNode* pTable, const CString& strCaption) {
  Write("<TABLE CELLPADING=1 BORDER=2 WIDTH=100%>\n");
  Write("<TR>\n");
  CQLTFormat* pFormat = pTable ? pTable->m_info.m_pFormat : nullptr;
  CString title = pFormat ? HtmlEscape(pFormat->GetName()) : CString();
  // The caption is a value of the record and the node's name a property of the model: both are
  // shown as text.
  if (strCaption != kNoCaption && pTable)
    title += "(s) of \"" + HtmlEscape(strCaption) + "\" " + HtmlEscape(pTable->m_info.m_strName);
  if (const CQLTTabFormat* pTab = TableFormat(pTable)) {
    const CString start = AlignedCellStart(pTab->m_nAlign);
    if (!start.empty()) Write(start + HtmlColor(pTab->m_crBack) + ">\n");
    Write(FormatText(title, pTab->GetFont(), pTab->m_crFore));
  } else if (const CQLTColFormat* pCol = ColumnFormat(pTable)) {
    // A link column without columns of its own carries a column record: its bar takes the
    // column's header font and colours.
    Write(AlignedCellStart(pCol->m_nAlign) + HtmlColor(pCol->m_crHeaderBack) + ">\n");
    Write(FormatText(title, pCol->GetHeaderFont(), pCol->m_crHeaderFore));
  } else {
    // A node without any record: a plain title.
    Write(AlignedCellStart(QLT_ALIGN_LEFT) + HtmlColor(RGB(0xFF, 0xFF, 0xFF)) + ">\n");
    Write(FormatText(title, nullptr, RGB(0, 0, 0)));
  }
  Write("</TD>\n");
  Write("</TR>\n");
  Write("</TABLE>");
}

// The picture reports of a diagram section: a page per picture with the image and an image map,
// and a page per diagram object with its properties, shown in a pop-up window (picture mode 0) or
// in the right-hand frame (picture mode 1).
#include <fmt/printf.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "quillet/generate/record_walk.h"
#include "quillet/html/gen_html_target.h"
#include "quillet/html/html_text.h"
#include "quillet/resources/string_ids.h"
#include "quillet/resources/string_table.h"
#include "quillet/template/template.h"

namespace {

enum { kPopUpMode = 0, kLinksMode = 1 };

constexpr char kBlankCell[] = "&nbsp";

// The name of the page (without ".htm") of object number n; its content page in pop-up mode adds
// "_2".
CString ObjectPage(int n) { return fmt::sprintf("PictureTabLkd%d", n); }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

bool CGenHTMLTarget::PopUpMode() const {
  const CQLTDocFormat* pDoc = Template().GetDocumentFormat();
  return !pDoc || pDoc->GetPictureMode() != kLinksMode;
}

void CGenHTMLTarget::WritePictureSection(int i) {
  // Object pages are numbered on across the picture sections of a run, so that a later section's
  // pages never replace an earlier one's.
  const QLTPictureList* pPictures = m_pData->GetPictures(i);
  if (!pPictures || !pPictures->ppEntries) return;
  const CString stem = PageStem(i);
  for (int j = 0; j < pPictures->nCount; ++j)
    if (const QLTPictureEntry* pEntry = pPictures->ppEntries[j])
      WritePicturePage(fmt::sprintf("%s%d", stem, j), *pEntry, i);
}

std::vector<CGenHTMLTarget::SObjectPage> CGenHTMLTarget::ObjectPages(const QLTPictureEntry& entry,
                                                                     int i) const {
  std::vector<SObjectPage> pages;
  const CQueryNode* pRoot = SectionRoot(Template(), i);
  // Every object whose type the section's tree shows gets pages; the others none (their areas
  // lead nowhere).
  if (!ShowsAnObjectType(pRoot) || !entry.pPicture) return pages;
  for (const QLTDiagramObject& object : entry.pPicture->objects) {
    SObjectPage page;
    page.pNode = PictureTypeNode(pRoot, object.pTypeID);
    page.pRecordSet = page.pNode ? PictureRecordSetOf(entry, object.pTypeID) : nullptr;
    pages.push_back(page);
  }
  return pages;
}

void CGenHTMLTarget::WritePicturePage(const CString& strPage, const QLTPictureEntry& entry, int i) {
  if (entry.nKind != 2) return;
  if (!OpenPage(strPage)) return;
  const bool bPopUp = PopUpMode();
  WritePageHead(FALSE);
  if (bPopUp) {
    // One pop-up window for the page: a second click shows the next object in it, leaving the
    // page closes it.
    Write("<BODY ONUNLOAD=\"close_winrep();\">\n");
    Write("<SCRIPT>\nvar win = null;\n");
    Write("function close_winrep()\n{\n");
    Write(" if (win && !win.closed)\n {\n");
    Write("  win.close();\n }\n}\n");
    Write("function show_rep(rep_pict)\n");
    Write("{\n");
    Write(" if (win && !win.closed)\n {\n");
    Write("  win.frames[1].location.replace(rep_pict + \"_2.htm\");\n  win.focus();\n  return;\n }\n");
    Write(
        " win = window.open(rep_pict + \".htm\", \"QLTViewReportPicture\",\"titlebar=no,scrollbars=yes,top=0,"
        "left=0,resizable=yes,height=350,width=400\");\n}\n");
    Write("</SCRIPT>\n");
  }

  // A picture the host did not draw, or gave a name that could lead out of its folder, shows no
  // image but says so; the run driver has listed it among the errors.
  const QLTPicture* pPicture = entry.pPicture;
  if (!pPicture || PicturePath(*pPicture).empty()) {
    Write("<P><B><FONT SIZE=2 FACE=Arial>" + HtmlEscape(LoadString(IDS_PICTURE_NOT_GENERATED)) +
          "</FONT></B></P>\n");
    WritePageTail();
    return;
  }
  if (!KeepPicture(*pPicture)) {
    m_bPagesOk = false;
    WritePageTail();
    return;
  }

  // An object gets a page when the section shows its type and the host gave its records; an area
  // whose object has no page leads nowhere (NOHREF) and only names the object.
  const std::vector<SObjectPage> pages = ObjectPages(entry, i);
  Write("<P><IMG src='images/" + HtmlAttributeEscape(pPicture->strFileName) + "' usemap ='#mapdiagram'>\n");
  Write("<MAP name='mapdiagram'>\n");
  const std::size_t nObjects = pPicture->objects.size();
  for (std::size_t k = 0; k < nObjects; ++k) {
    const QLTDiagramObject& object = pPicture->objects[k];
    const CString alt =
        " alt='" + HtmlAttributeEscape(object.strDisplayName) + "' shape='rect' coords='" +
        fmt::sprintf("%d,%d,%d,%d", object.nLeft, object.nTop, object.nRight, object.nBottom) + "'>\n";
    const bool bPage = k < pages.size() && pages[k].pRecordSet;
    const int n = m_nObjectBase + static_cast<int>(k);
    if (!bPage)
      Write("<AREA NOHREF" + alt);
    else if (bPopUp)
      Write("<AREA HREF=\"JAVASCRIPT:var rep='" + ObjectPage(n) + "'; show_rep(rep);\"" + alt);
    else
      Write("<AREA HREF=" + ObjectPage(n) + ".htm" + alt);
  }
  Write("</MAP>\n</IMG>\n</P>\n");
  WritePageTail();

  if (pages.empty()) return;
  for (std::size_t k = 0; k < nObjects; ++k) {
    if (!pages[k].pRecordSet) continue;
    const QLTDiagramObject& object = pPicture->objects[k];
    WriteObjectPages(pages[k].pNode, pages[k].pRecordSet,
                     m_context.bMallowHost ? object.strDisplayName : object.strName,
                     m_nObjectBase + static_cast<int>(k));
  }
  m_nObjectBase += static_cast<int>(nObjects);
}

void CGenHTMLTarget::WriteObjectPages(const CQueryNode* pNode, CQLTRecordSet* pRecordSet,
                                      const CString& strName, int n) {
  if (!pNode || !pRecordSet) return;
  const CString page = ObjectPage(n);
  if (!OpenPage(page)) return;
  if (!PopUpMode()) {
    WritePageHead(FALSE);
  } else {
    // The pop-up window: the button bar above, the object's content below.
    Write("<HTML>\n");
    Write("<HEAD>\n");
    Write("<TITLE> " + HtmlEscape(PageTitle()) + " Document</TITLE>\n");
    Write("</HEAD>\n");
    Write("<FRAMESET ROWS=\"33,*\">\n");
    Write("<FRAME SRC=PictureFrame.htm FRAMEBORDER=1 MARGINHEIGHT=2 MARGINWIDTH=2>\n");
    Write("<FRAME SRC=" + page + "_2.htm SCROLLING=auto FRAMEBORDER=1 MARGINHEIGHT=2 MARGINWIDTH=2>\n");
    Write("</FRAMESET>\n");
    Write("</HTML>\n");
    if (!m_bPictureFramePage) {
      if (!OpenPage("PictureFrame")) return;
      WritePageHead(FALSE);
      Write("<BODY BGCOLOR=#800000>\n");
      Write("<SCRIPT>\n");
      Write("function print_window()\n{\n parent.frames[1].focus();\n parent.frames[1].print();\n}\n");
      Write("function close_window()\n{\n parent.close();\n}");
      Write("</SCRIPT>\n");
      Write("<FORM>\n");
      Write("<INPUT TYPE=\"BUTTON\" Value=\"" + HtmlEscape(LoadString(IDS_PRINT_REPORT)) +
            "\" ONCLICK=\"print_window()\">\n");
      Write("<INPUT TYPE=\"BUTTON\" Value=\"" + HtmlEscape(LoadString(IDS_CLOSE_WINDOW)) +
            "\" ONCLICK=\"close_window()\">\n");
      Write("</FORM>\n");
      m_bPictureFramePage = true;
    }
    if (!OpenPage(page + "_2")) return;
  }

  // The object's record: by its key column ignoring case under the Mallow host, else by the text
  // of its first column exactly.
  CQLTRecord* pFound = nullptr;
  if (m_context.bMallowHost) {
    const int nKey = FindKeyColumn(pNode, pRecordSet);
    if (nKey == -1) {
      WriteNoInformation();
      return;
    }
    for (CQLTRecord* pRecord = pRecordSet->GetFirstRecord(); pRecord && !pFound;
         pRecord = pRecordSet->GetNextRecord())
      if (EqualsIgnoringCase(pRecord->GetValue(nKey), strName)) pFound = pRecord;
  } else if (pRecordSet->GetColumnCount() > 0) {
    for (CQLTRecord* pRecord = pRecordSet->GetFirstRecord(); pRecord && !pFound;
         pRecord = pRecordSet->GetNextRecord()) {
      const char* pText = pRecord->GetValueType(0) == kTextValue ? TextData(pRecord, 0) : nullptr;
      if (pText && strName == pText) pFound = pRecord;
    }
  }
  if (!pFound) {
    WriteNoInformation();
    return;
  }

  WritePageHead(TRUE);
  WriteDocHeader();
  Write("<P></P>\n");
  WriteTableTitle(pNode, CString(kNoCaption));
  Write("<TABLE CELLPADING=2 BORDER=2 WIDTH=100%>\n");
  // One row per ticked property: its name, and its value by the cell rule of the tables.
  const std::vector<SBoundColumn> bound = BindColumns(pRecordSet, pNode);
  for (const SBoundColumn& col : bound) {
    if (!col.pNode->IsLeaf() || !QLTIsPlainValue(pFound->GetValueType(col.nColumn))) continue;
    Write("<TR>\n");
    WriteHeaderCell(pNode, col.nChild, "33%", col.nColumnType, FALSE);
    WriteCell(CellText(pFound, col.nColumn), col.pNode->m_info.m_pFormat, pFound->GetValueType(col.nColumn));
    Write("</TR>\n");
  }
  Write("</TABLE>\n");
  Write("<P></P>\n");
  Write("<P></P>\n");

  // The nested tables, each with anchors of its own: two tables on one page never share a name.
  int nTables = 0;
  for (const SBoundColumn& col : bound) {
    if (col.pNode->IsLeaf()) continue;
    if (CQLTRecordSet* pNested = NestedRecordSetOf(pFound, col.nColumn)) {
      const CString prefix = nTables == 0 ? CString("linkTab") : fmt::sprintf("linkTab%d_", nTables);
      ++nTables;
      WriteTabularTable(pNested, col.pNode, CString(kNoCaption), prefix);
    }
  }
  WriteDocFooter();
  WritePageTail();
}

void CGenHTMLTarget::WriteNoInformation() {
  Write("<TABLE CELLPADING=1 BORDER=0 WIDTH=100% HEIGHT=100%>\n");
  Write("<TR>\n");
  Write("<TD ALIGN=CENTER VALIGN=MIDDLE>\n");
  Write("<B><FONT SIZE=4 FACE=Arial>" + HtmlEscape(LoadString(IDS_NO_INFORMATION)) + "</FONT></B>\n");
  Write("</TD>\n");
  Write("</TR>\n");
  Write("</TABLE>\n");
  WritePageTail();
}

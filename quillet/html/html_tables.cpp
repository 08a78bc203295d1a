// The tables of the section pages: header cells, data cells, link cells, the tabular table with
// its linked tables and the hierarchical rows.
#include <fmt/printf.h>

#include <vector>

#include "quillet/generate/record_walk.h"
#include "quillet/html/gen_html_target.h"
#include "quillet/html/html_text.h"
#include "quillet/template/template.h"

namespace {

// The width the tables share, and the width of a link column.
constexpr int kTableWidth = 800;
constexpr int kLinkColumnWidth = 80;

constexpr char kBlankCell[] = "&nbsp";

// The alignment word of a cell: 3 (the column default) is left for texts and right for the other
// values; so is any code the records do not know.
const char* CellAlignment(int nAlign, int nType) {
  switch (nAlign) {
    case QLT_ALIGN_LEFT:
      return "LEFT";
    case QLT_ALIGN_RIGHT:
      return "RIGHT";
    case QLT_ALIGN_CENTER:
      return "CENTER";
    default:
      return nType == CGenHTMLTarget::kTextValue ? "LEFT" : "RIGHT";
  }
}

// The anchor name of a linked table: the prefix and a four-digit counter.
CString AnchorName(const CString& strPrefix, int nCounter) {
  return fmt::sprintf("%s%04d", strPrefix, nCounter);
}

// The data cell of an indentation level or an unused position.
constexpr std::string_view kFillerCellMarkup =
    "<TD VALIGN=CENTER BGCOLOR=#FFFFFF>\n<B><FONT SIZE=2 FACE=Arial>&nbsp</FONT></B>\n</TD>\n";
// The cell of a link column whose record has no nested table.
constexpr std::string_view kEmptyLinkCellMarkup =
    "<TD ALIGN=CENTER VALIGN=CENTER>\n<FONT SIZE=1 FACE=Arial></FONT>\n&nbsp</TD>\n";

// The opening of a data cell of a column record for a value of type nType, up to its text.
CString CellOpening(const CQLTColFormat* pCol, int nType) {
  return CString("<TD ALIGN=") + CellAlignment(pCol->m_nAlign, nType) + " VALIGN=TOP BGCOLOR=#" +
         HtmlColor(pCol->m_crCellBack) + ">\n";
}

// A link cell that leads to the linked table of strAnchor.
void AppendLinkCell(CString& out, const CString& strAnchor, const CString& strLinkPicture) {
  out += "<TD ALIGN=CENTER VALIGN=CENTER>\n<A HREF=#";
  out += strAnchor;
  out += "><IMG src=";
  out += strLinkPicture;
  out += " border=0></A>\n</TD>\n";
}

}  // namespace

void CGenHTMLTarget::WriteHeaderCell(const CQueryNode* pTable, int k, int nWidth, int nType, BOOL bPrefix) {
  WriteHeaderCell(pTable, k, std::to_string(nWidth), nType, bPrefix);
}

void CGenHTMLTarget::WriteHeaderCell(const CQueryNode* pTable, int k, std::string_view widthText, int nType,
                                     BOOL bPrefix) {
  const CString width(widthText);
  if (nType == kFillerCell) {
    Write("<TD VALIGN=TOP BGCOLOR=#FFFFFF WIDTH=" + width + ">\n");
    Write("<B><FONT SIZE=2 FACE=Arial>&nbsp</FONT></B>\n");
    Write("</TD>\n");
    return;
  }
  if (!pTable || k < 0 || k >= pTable->GetChildCount()) return;
  const CQueryNode* pColumn = pTable->GetChild(k);
  CQLTFormat* pFormat = pColumn->m_info.m_pFormat;

  // A link column is headed by its property's name (the model's text); a plain column by its
  // record's name (the author's).
  CString text;
  if (nType == kNestedValue)
    text = HtmlEscape(pColumn->m_info.m_strName);
  else if (pFormat)
    text = HtmlEscape(pFormat->GetName());
  if (bPrefix) {
    if (nType == kNestedValue) {
      text = HtmlEscape(pTable->m_info.m_strName) + " " + text;
    } else {
      const auto* pTab = dynamic_cast<const CQLTTabFormat*>(pTable->m_info.m_pFormat);
      text = (pTab ? HtmlEscape(pTab->m_strName) : CString()) + " " + text;
    }
  }

  if (!pColumn->IsLeaf()) {
    Write("<TD VALIGN=TOP BGCOLOR=#64B1FF WIDTH=" + width + ">\n");
    Write("<B><FONT SIZE=2 FACE=Arial>" + text + "</FONT></B>\n");
    Write("</TD>\n");
    return;
  }
  const auto* pCol = dynamic_cast<const CQLTColFormat*>(pFormat);
  if (!pCol) return;
  Write(CString("<TD ALIGN=") + CellAlignment(pCol->m_nAlign, nType) + " VALIGN=TOP BGCOLOR=#" +
        HtmlColor(pCol->m_crHeaderBack) + " WIDTH=" + width + ">\n");
  Write(FormatText(text, pCol->GetHeaderFont(), pCol->m_crHeaderFore));
  Write("</TD>\n");
}

void CGenHTMLTarget::WriteCell(const CString& text, const CQLTFormat* pColumn, int nType) {
  if (nType == kFillerCell) {
    Write(kFillerCellMarkup);
    return;
  }
  const auto* pCol = dynamic_cast<const CQLTColFormat*>(pColumn);
  if (!pCol) return;
  CString cell = CellOpening(pCol, nType);
  AppendFormatted(cell, text, FontMarkup(pCol->GetCellFont(), pCol->m_crCellFore));
  cell += "</TD>\n";
  Write(cell);
}

void CGenHTMLTarget::WriteLinkCell(const CString& strAnchor) {
  CString cell;
  AppendLinkCell(cell, strAnchor, m_strLinkPicture);
  Write(cell);
}

void CGenHTMLTarget::WriteEmptyLinkCell() { Write(kEmptyLinkCellMarkup); }

std::vector<CGenHTMLTarget::SCellStyle> CGenHTMLTarget::CellStyles(const std::vector<SBoundColumn>& columns) {
  std::vector<SCellStyle> styles(columns.size());
  for (std::size_t k = 0; k < columns.size(); ++k) {
    const CQLTColFormat* pCol = columns[k].pFormat;
    if (!pCol) continue;
    styles[k].bCells = true;
    styles[k].openText = CellOpening(pCol, kTextValue);
    styles[k].openOther = CellOpening(pCol, 0);
    styles[k].pFont = &FontMarkup(pCol->GetCellFont(), pCol->m_crCellFore);
  }
  return styles;
}

CString CGenHTMLTarget::CellText(CQLTRecord* pRecord, int c) const {
  CString text;
  switch (ReadCellText(pRecord, c, text)) {
    case CellText::kEmpty:
      return kBlankCell;
    case CellText::kUnknown:
      return text;
    default:
      return EscapeText(text);
  }
}

void CGenHTMLTarget::AppendRecordCell(CQLTRecord* pRecord, const SBoundColumn& col, const SCellStyle& style,
                                      const CString& strPrefix, int& nCounter, bool bLinks,
                                      const CString* pPicture) {
  const int c = col.nColumn;
  const int nType = pRecord->GetValueType(c);
  if (nType >= 0 && nType < kNestedValue) {
    if (!style.bCells) return;
    // The value goes straight into the row, escaped on the way, with the markup made for the
    // column; only a text longer than a line is copied first, to be wrapped.
    std::string_view text;
    bool bEscape = false;
    switch (ReadCellView(pRecord, c, text, m_strValue)) {
      case CellText::kEmpty:
        text = kBlankCell;
        break;
      case CellText::kUnknown:
        break;
      case CellText::kValue: {
        const int nWidth = Template().GetMaxColumnWidth();
        if (nWidth >= 1 && text.size() > static_cast<std::size_t>(nWidth)) {
          m_strWrapped = WrapText(text, nWidth);
          text = m_strWrapped;
        }
        if (!pPicture) {
          bEscape = true;
          break;
        }
        // A value that leads to its picture page: the link's markup goes around the escaped
        // text, and the whole is formatted as one.
        m_strEscaped = "<A HREF=" + HtmlEscape(*pPicture) + ".htm>";
        AppendHtmlEscaped(m_strEscaped, text);
        m_strEscaped += "</A>";
        text = m_strEscaped;
        break;
      }
    }
    m_strRow += nType == kTextValue ? style.openText : style.openOther;
    AppendFormatted(m_strRow, text, *style.pFont, bEscape);
    m_strRow += "</TD>\n";
  } else if (nType == kNestedValue && bLinks) {
    if (pRecord->IsNull(c))
      m_strRow += kEmptyLinkCellMarkup;
    else
      AppendLinkCell(m_strRow, AnchorName(strPrefix, nCounter++), m_strLinkPicture);
  }
}

void CGenHTMLTarget::WriteTabularTable(CQLTRecordSet* pRecordSet, const CQueryNode* pTable,
                                       const CString& strCaption, const CString& strPrefix) {
  if (!pRecordSet || !pTable) return;
  CNestingLevel level(*this);
  if (!level.Entered()) return;
  WriteTableTitle(pTable, strCaption);

  const STableBinding table(pRecordSet, pTable, LinksOnlyRule::kEveryMatchingChild);
  // Nothing but links: no table of its own, only the nested tables one after another.
  if (table.LinksOnly()) {
    for (CQLTRecord* pRecord = pRecordSet->GetFirstRecord(); pRecord && !TooDeep();
         pRecord = pRecordSet->GetNextRecord())
      for (const SBoundColumn& col : table.linksOnly)
        if (CQLTRecordSet* pNested = NestedRecordSetOf(pRecord, col.nColumn))
          WriteTabularTable(pNested, col.pNode, CString(kNoCaption), "linkTab");
    return;
  }

  // Plain columns share what the link columns leave (the result may be negative: it is written
  // as it is).
  const int nLinks = table.RecordSetLinks();
  const int nWidth = (kTableWidth - kLinkColumnWidth * nLinks) / table.RecordSetPlainColumns();
  Write("<TABLE CELLPADING=2 BORDER=2 WIDTH=100%>\n");
  Write("<TR>\n");
  for (const SBoundColumn& col : table.columns)
    WriteHeaderCell(pTable, col.nChild, col.IsLink() ? kLinkColumnWidth : nWidth, col.nColumnType, FALSE);
  Write("</TR>\n");

  int nCounter = 0;
  const std::vector<SCellStyle> styles = CellStyles(table.columns);
  for (CQLTRecord* pRecord = pRecordSet->GetFirstRecord(); pRecord; pRecord = pRecordSet->GetNextRecord()) {
    m_strRow = "<TR>\n";
    const CString* pPicture = RecordPicture(pRecord, pTable, table.nKey);
    for (std::size_t k = 0; k < table.columns.size(); ++k)
      AppendRecordCell(pRecord, table.columns[k], styles[k], strPrefix, nCounter, true,
                       table.columns[k].nColumn == table.nKey ? pPicture : nullptr);
    m_strRow += "</TR>\n";
    Write(m_strRow);
  }
  Write("</TABLE>\n");

  // The linked tables, in the order of the link cells above, so that each link cell's anchor
  // names its own table. Each is captioned with the record's key value.
  const int nKey = table.nKey;
  if (nKey == -1) return;
  nCounter = 0;
  for (CQLTRecord* pRecord = pRecordSet->GetFirstRecord(); pRecord && !TooDeep();
       pRecord = pRecordSet->GetNextRecord()) {
    for (const SBoundColumn& col : table.columns) {
      if (col.pNode->IsLeaf()) continue;
      if (pRecord->GetValueType(col.nColumn) != kNestedValue || pRecord->IsNull(col.nColumn)) continue;
      const char* pKey = pRecord->GetValueType(nKey) == kNestedValue ? nullptr : TextData(pRecord, nKey);
      const CString anchor = AnchorName(strPrefix, nCounter++);
      Write("<A NAME = \"" + anchor + "\"></A>\n");
      WriteTabularTable(NestedRecordSet(pRecord, col.nColumn), col.pNode, pKey ? CString(pKey) : CString(),
                        anchor);
    }
  }
}

void CGenHTMLTarget::WriteHierarchicalRows(CQLTRecordSet* pRecordSet, const CQueryNode* pTable, int nDepth,
                                           int nWidth) {
  if (!pRecordSet || !pTable || nWidth <= 0) return;
  CNestingLevel level(*this);
  if (!level.Entered()) return;
  const int nCellWidth = kTableWidth / nWidth;
  if (nDepth == 0) Write("<TABLE CELLPADING=2 BORDER=0 WIDTH=100%>\n");

  const STableBinding table(pRecordSet, pTable);

  // The header row: one empty cell per level, the plain columns, then one empty cell per link
  // column (its rows come below).
  Write("<TR>\n");
  for (int d = 0; d < nDepth; ++d) WriteHeaderCell(pTable, -1, nCellWidth, kFillerCell, FALSE);
  int nLinks = 0;
  for (const SBoundColumn& col : table.columns) {
    if (col.IsLink())
      ++nLinks;
    else
      WriteHeaderCell(pTable, col.nChild, nCellWidth, col.nColumnType, TRUE);
  }
  for (int l = 0; l < nLinks; ++l) WriteHeaderCell(pTable, -1, nCellWidth, kFillerCell, FALSE);
  Write("</TR>\n");

  int nUnused = 0;
  const std::vector<SCellStyle> styles = CellStyles(table.columns);
  for (CQLTRecord* pRecord = pRecordSet->GetFirstRecord(); pRecord && !TooDeep();
       pRecord = pRecordSet->GetNextRecord()) {
    m_strRow = "<TR>\n";
    for (int d = 0; d < nDepth; ++d) m_strRow += kFillerCellMarkup;
    const CString* pPicture = RecordPicture(pRecord, pTable, table.nKey);
    for (std::size_t k = 0; k < table.columns.size(); ++k)
      AppendRecordCell(pRecord, table.columns[k], styles[k], CString(), nUnused, false,
                       table.columns[k].nColumn == table.nKey ? pPicture : nullptr);
    m_strRow += "</TR>\n";
    Write(m_strRow);
    for (const SBoundColumn& col : table.columns) {
      if (col.pNode->IsLeaf()) continue;
      if (CQLTRecordSet* pNested = NestedRecordSetOf(pRecord, col.nColumn))
        WriteHierarchicalRows(pNested, col.pNode, nDepth + 1, nWidth);
    }
  }
  if (nDepth == 0) Write("</TABLE>\n");
}

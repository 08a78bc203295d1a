// The tables of the section blocks: row and cell primitives, the title bars, the tabular table with
// its linked tables, and the hierarchical rows with their indentation.
#include <utility>
#include <vector>

#include "quillet/generate/record_walk.h"
#include "quillet/rtf/gen_rtf_target.h"
#include "quillet/rtf/rtf_nodes.h"
#include "quillet/rtf/rtf_text.h"
#include "quillet/template/template.h"

// A plain or nested column of a table, with the run format of its cells looked up once.
struct CGenRTFTarget::SColumn {
  // The column as bound to the record set: its node, its record-set column and its type.
  SBoundColumn bound;
  // Points at the record ColumnOf returns, which is either the node's own format or a static empty
  // one, so it is never null and outlives the vector.
  const CQLTColFormat* pCol;
  // The cell font and colour resolved once per table, so each record's cells reuse it instead of
  // looking the run format up again.
  SRunFormat cell;
};

namespace {

// The text of a record's key column, as the caption of its linked tables names it.
CString KeyText(CQLTRecord* pRecord, int c) {
  // An out-of-range column gives an empty caption rather than reading past the record's values.
  if (c < 0 || c >= pRecord->GetValueCount()) return CString();
  const int nType = pRecord->GetValueType(c);
  if (nType == QLT_VALUE_TEXT) {
    const char* pText = TextData(pRecord, c);
    return pText ? CString(pText) : CString();
  }
  // Nested and other non-plain values, and null values, give an empty caption.
  if (!QLTIsPlainValue(nType) || pRecord->IsNull(c)) return CString();
  return pRecord->GetValue(c);
}

bool HasChildNamed(const CQueryNode* pNode, std::string_view name) {
  for (const CQueryNode* pChild : pNode->m_arrChildren)
    if (pChild->m_info.m_strName == name) return true;
  return false;
}

// True when a selected child of pNode is a table of its own.
bool HasSelectedTable(const CQueryNode* pNode) {
  for (const CQueryNode* pChild : pNode->m_arrChildren)
    if (pChild->m_info.m_bSelected && !pChild->IsLeaf()) return true;
  return false;
}

}  // namespace

// Primitives -----------------------------------------------------------------------------------

void CGenRTFTarget::WriteRowDef(bool bHeader, int nBorder) {
  // m_strCell is a scratch buffer shared with WriteCellDef: it is cleared first so that no earlier
  // definition is written again.
  CString& out = m_strCell;
  out.clear();
  // A header row is centred; \trhdr marks it as a header row for RTF readers.
  if (bHeader) out += "\\qc";
  out += "\\trowd\\trgaph70\\trleft-70";
  if (bHeader) out += "\\trhdr";
  // Six row borders (top, inner horizontal, bottom, left, right, inner vertical), all single lines
  // nBorder twips wide; the hierarchy passes 0.
  for (const char* pSide : {"t", "h", "b", "l", "r", "v"}) {
    out += "\\trbrdr";
    out += pSide;
    out += "\\brdrs\\brdrw";
    AppendRtfNumber(out, nBorder);
    out += '\n';
  }
  Write(out);
}

void CGenRTFTarget::WriteCellDef(int nRight, int nColor, int nBorder) {
  CString& out = m_strCell;
  out.clear();
  for (const char* pSide : {"t", "b", "l", "r"}) {
    out += "\\clbrdr";
    out += pSide;
    out += "\\brdrs\\brdrw";
    AppendRtfNumber(out, nBorder);
    out += '\n';
  }
  // nColor is a colour-table index from FindColor, which counts from 1 because WriteColorTable
  // opens the table with an empty entry.
  out += "\\clcbpat";
  AppendRtfNumber(out, nColor);
  // \cellx is the cell's right edge measured from the row's start, not its width, so callers pass
  // running totals such as nWidth * k.
  out += "\\cltxlrtb\\cellx";
  AppendRtfNumber(out, nRight);
  Write(out);
}

void CGenRTFTarget::WriteCellText(int nAlign, const LOGFONT* pFont, COLORREF cr, std::string_view text,
                                  int nType) {
  // Looks the run format up on every call; the record writers pass SColumn::cell instead.
  WriteCellText(nAlign, RunFormat(pFont, cr), text, nType);
}

void CGenRTFTarget::WriteCellText(int nAlign, const SRunFormat& format, std::string_view text, int nType) {
  // A default alignment follows the value: text goes left, anything else right.
  if (nAlign == QLT_ALIGN_DEFAULT) nAlign = nType == QLT_VALUE_TEXT ? QLT_ALIGN_LEFT : QLT_ALIGN_RIGHT;
  Write("\\pard\\nowidctlpar\\intbl\\adjustright {\\cgrid0");
  WriteRun(nAlign, format, text);
  Write("\\cell }\\pard\n");
}

void CGenRTFTarget::WriteEmptyCell() {
  // An empty cell still closes a cell, so the row keeps as many cells as its definition has \cellx
  // entries.
  Write("\\pard\\nowidctlpar\\intbl\\adjustright {\\cgrid0 \\cell }\\pard\n");
}

// Closes the row; the cells written since the last WriteRowDef must match that definition in
// number.
void CGenRTFTarget::EndRow() { Write("\\widctlpar\\intbl\\adjustright {\\cgrid0 \\row }\n"); }

// Title bars -------------------------------------------------------------------------------------

void CGenRTFTarget::WriteSectionTitle(int i) {
  // A section without a format record writes nothing, not even its page break.
  const CQLTRepFormat* pSection = SectionFormat(Template(), i);
  if (!pSection) return;
  Write("\\page\\pard\\par\n");
  WriteRowDef(true, kBorderWidth);
  WriteCellDef(kTableWidth, FindColor(pSection->m_crBack), kBorderWidth);
  WriteCellText(pSection->m_nAlign, pSection->GetFont(), pSection->m_crFore, EscapeRtf(pSection->m_strName),
                QLT_VALUE_TEXT);
  EndRow();
  Write("\\pard\\par\\par\n");
}

CString CGenRTFTarget::TableTitle(const CQueryNode* pTable) { return EscapeRtf(TableOf(pTable).m_strName); }

void CGenRTFTarget::WriteTableTitle(const CQueryNode* pTable, const CString* pCaption, int nLevel) {
  const CQLTTabFormat& tab = TableOf(pTable);
  CString title = TableTitle(pTable);
  if (pCaption) {
    // With a caption the bar reads, for example, Column(s) of "Orders" Columns: the table's title,
    // the key text, then the node's name.
    title += "(s) of \"" + EscapeRtf(*pCaption) + "\" " + EscapeRtf(pTable->m_info.m_strName);
    Write(ContentsEntry(nLevel, title));
  } else {
    // Only the contents entry gets " Table"; the title bar below shows the bare title.
    Write(ContentsEntry(nLevel, title + " Table"));
  }
  WriteRowDef(true, kBorderWidth);
  WriteCellDef(kTableWidth, FindColor(tab.m_crBack), kBorderWidth);
  WriteCellText(tab.m_nAlign, tab.GetFont(), tab.m_crFore, title, QLT_VALUE_TEXT);
  EndRow();
}

// The tabular view -------------------------------------------------------------------------------

void CGenRTFTarget::WriteColumnRow(CQLTRecordSet* pRecordSet, const CQueryNode* pTable, int nWidth,
                                   int nMode) {
  WriteColumnCells(STableBinding(pRecordSet, pTable).columns, nWidth, nMode);
}

void CGenRTFTarget::WriteColumnCells(const std::vector<SBoundColumn>& columns, int nWidth, int nMode) {
  // k counts written cells, so with nWidth 2000 the right edges are 2000, 4000 and 6000; a skipped
  // link column does not advance it.
  int k = 1;
  for (const SBoundColumn& bound : columns) {
    // Link columns have no cell: their tables follow the table.
    if (bound.IsLink()) continue;
    const CQLTColFormat& col = ColumnOf(bound.pNode);
    // Mode 0 writes the header cell definitions, 1 the header texts, 2 the data cell definitions;
    // any other mode writes nothing.
    switch (nMode) {
      case 0:
        WriteCellDef(nWidth * k++, FindColor(col.m_crHeaderBack), kBorderWidth);
        break;
      case 1:
        WriteCellText(col.m_nAlign, col.GetHeaderFont(), col.m_crHeaderFore, EscapeRtf(col.m_strName),
                      bound.nColumnType);
        break;
      case 2:
        WriteCellDef(nWidth * k++, FindColor(col.m_crCellBack), kBorderWidth);
        break;
      default:
        break;
    }
  }
}

std::vector<CGenRTFTarget::SColumn> CGenRTFTarget::TableColumns(const STableBinding& table) const {
  std::vector<SColumn> columns;
  for (const SBoundColumn& bound : table.columns) {
    const CQLTColFormat& col = ColumnOf(bound.pNode);
    // Every bound column is kept, links included; the writers skip what they cannot show as a
    // cell.
    columns.push_back({bound, &col, RunFormat(col.GetCellFont(), col.m_crCellFore)});
  }
  return columns;
}

void CGenRTFTarget::WriteTabularRecord(CQLTRecord* pRecord, const std::vector<SColumn>& columns) {
  for (const SColumn& col : columns) {
    const int c = col.bound.nColumn;
    const int nType = pRecord->GetValueType(c);
    if (!QLTIsPlainValue(nType)) continue;
    // AppendEscapedRtf appends, so the shared buffer is emptied before each cell.
    m_strEscaped.clear();
    ReadCellText(pRecord, c, m_strText);
    AppendEscapedRtf(m_strEscaped, m_strText);
    // Texts keep their type; every other value is written as type 0 (right-aligned by default).
    WriteCellText(col.pCol->m_nAlign, col.cell, m_strEscaped, nType == QLT_VALUE_TEXT ? QLT_VALUE_TEXT : 0);
  }
}

void CGenRTFTarget::WriteTabularTable(CQLTRecordSet* pRecordSet, const CQueryNode* pTable,
                                      const CString* pCaption, int nLevel) {
  if (!pRecordSet || !pTable) return;
  // The level is held for the whole call, so the nested tables written below count one level
  // deeper; when it cannot be entered, nothing at all is written.
  CNestingLevel level(*this);
  if (!level.Entered()) return;
  WriteTableTitle(pTable, pCaption, nLevel);

  // Nothing but links: no table of its own, only the nested tables one after another.
  const STableBinding table(pRecordSet, pTable, LinksOnlyRule::kEveryMatchingChild);
  // In a links-only table, each record's nested tables come out in record order as separate tables
  // at contents level 2, without a caption.
  if (table.LinksOnly()) {
    for (CQLTRecord* pRecord = pRecordSet->GetFirstRecord(); pRecord; pRecord = pRecordSet->GetNextRecord()) {
      for (const SBoundColumn& col : table.linksOnly) {
        if (TooDeep()) return;
        if (CQLTRecordSet* pNested = NestedRecordSetOf(pRecord, col.nColumn))
          WriteTabularTable(pNested, col.pNode, nullptr, 2);
      }
    }
    return;
  }

  // Each plain column gets an equal share: four columns each take a quarter of kTableWidth.
  const int nWidth = kTableWidth / table.RecordSetPlainColumns();
  // The header row: its definitions, then its texts, then its end.
  WriteRowDef(true, kBorderWidth);
  WriteColumnCells(table.columns, nWidth, 0);
  WriteColumnCells(table.columns, nWidth, 1);
  EndRow();
  // One definition for every data row that follows.
  WriteRowDef(false, kBorderWidth);
  WriteColumnCells(table.columns, nWidth, 2);

  // Built once and reused for every record below.
  const std::vector<SColumn> columns = TableColumns(table);
  for (CQLTRecord* pRecord = pRecordSet->GetFirstRecord(); pRecord; pRecord = pRecordSet->GetNextRecord()) {
    WriteTabularRecord(pRecord, columns);
    EndRow();
  }

  // The linked tables, each captioned with its record's key value ("Name" when the table has
  // one, else the record's first column).
  const int nKey = table.nKey;
  // Without a key column the table writes no linked tables.
  if (nKey == -1) return;
  for (CQLTRecord* pRecord = pRecordSet->GetFirstRecord(); pRecord && !TooDeep();
       pRecord = pRecordSet->GetNextRecord()) {
    for (const SColumn& col : columns) {
      const CQueryNode* pLinked = col.bound.pNode;
      if (pLinked->IsLeaf()) continue;
      CQLTRecordSet* pNested = NestedRecordSetOf(pRecord, col.bound.nColumn);
      if (!pNested) continue;
      const CString caption = KeyText(pRecord, HasChildNamed(pLinked, "Name") ? nKey : 0);
      // An empty paragraph separates each linked table from the table before it.
      Write("\\pard\\par\n");
      WriteTabularTable(pNested, pLinked, &caption, nLevel);
    }
  }
  // Resets the paragraph so that what follows lies outside the table.
  Write("\\pard\n");
}

// The hierarchical view ---------------------------------------------------------------------------

int CGenRTFTarget::WriteHierarchyRow(CQLTRecordSet* pRecordSet, const CQueryNode* pTable, int nWidth,
                                     int nDepth, int nCellWidth, int nMode) {
  return WriteHierarchyCells(TableColumns(STableBinding(pRecordSet, pTable)), pTable, nWidth, nDepth,
                             nCellWidth, nMode);
}

int CGenRTFTarget::WriteHierarchyCells(const std::vector<SColumn>& columns, const CQueryNode* pTable,
                                       int nWidth, int nDepth, int nCellWidth, int nMode) {
  // White was added to the colour table for every table, so this finds an index.
  const int nWhite = FindColor(kWhite);
  // nDepth leading white cells indent this level, each nCellWidth wide and without borders.
  for (int d = 0; d < nDepth; ++d) {
    if (nMode == 1)
      WriteEmptyCell();
    else
      WriteCellDef((d + 1) * nCellWidth, nWhite, 0);
  }
  int j = 0;
  // Header texts are prefixed with the table's title, as in "Column Type".
  const CString title = nMode == 1 ? TableTitle(pTable) : CString();
  for (const SColumn& col : columns) {
    if (col.bound.IsLink()) continue;
    ++j;
    switch (nMode) {
      case 0:
        WriteCellDef((nDepth + j) * nCellWidth, FindColor(col.pCol->m_crHeaderBack), 0);
        break;
      case 1:
        WriteCellText(col.pCol->m_nAlign, col.pCol->GetHeaderFont(), col.pCol->m_crHeaderFore,
                      title + " " + EscapeRtf(col.pCol->m_strName), col.bound.nColumnType);
        break;
      case 2:
        WriteCellDef((nDepth + j) * nCellWidth, FindColor(col.pCol->m_crCellBack), 0);
        break;
      default:
        break;
    }
  }
  // White fillers up to the width of the widest level.
  for (int p = nDepth + j; p < nWidth; ++p) {
    if (nMode == 1)
      WriteEmptyCell();
    else
      WriteCellDef((p + 1) * nCellWidth, nWhite, 0);
  }
  // The number of non-link columns, which the data rows use to pad themselves to nWidth.
  return j;
}

void CGenRTFTarget::WriteHierarchicalRows(CQLTRecordSet* pRecordSet, const CQueryNode* pTable, int nDepth,
                                          int nWidth) {
  // The nWidth check also keeps the division below from dividing by zero.
  if (!pRecordSet || !pTable || nWidth <= 0) return;
  CNestingLevel level(*this);
  if (!level.Entered()) return;
  // nWidth is the widest level's cell count: with 5, each cell is a fifth of the table width.
  const int nCellWidth = kTableWidth / nWidth;

  const std::vector<SColumn> columns = TableColumns(STableBinding(pRecordSet, pTable));
  WriteRowDef(true, 0);
  // Mode 0's count is kept for the fillers of the data rows.
  const int j = WriteHierarchyCells(columns, pTable, nWidth, nDepth, nCellWidth, 0);
  WriteHierarchyCells(columns, pTable, nWidth, nDepth, nCellWidth, 1);
  EndRow();
  WriteRowDef(false, 0);
  WriteHierarchyCells(columns, pTable, nWidth, nDepth, nCellWidth, 2);

  // Contents entries: one per record when its rows lead to nested tables, else one for the table.
  const int nLevel = nDepth + 2;
  const CString title = TableTitle(pTable);
  // With a selected nested table, each record gets its own contents entry; otherwise the table
  // gets a single entry.
  const bool bTables = HasSelectedTable(pTable);
  if (!bTables) Write(ContentsEntry(nLevel, title + "(s)"));

  std::vector<std::pair<const CQueryNode*, CQLTRecordSet*>> nested;
  for (CQLTRecord* pRecord = pRecordSet->GetFirstRecord(); pRecord && !TooDeep();
       pRecord = pRecordSet->GetNextRecord()) {
    // The record's first value names its entry.
    if (bTables) Write(ContentsEntry(nLevel, EscapeRtf(pRecord->GetValue(0)) + " " + title));
    for (int d = 0; d < nDepth; ++d) WriteEmptyCell();
    nested.clear();
    for (const SColumn& col : columns) {
      const int c = col.bound.nColumn;
      const int nType = pRecord->GetValueType(c);
      // A nested record set is only gathered here; its rows follow after this row ends, because a
      // row cannot hold other rows.
      if (nType == QLT_VALUE_NESTED) {
        if (CQLTRecordSet* pNested = NestedRecordSetOf(pRecord, c))
          nested.emplace_back(col.bound.pNode, pNested);
        continue;
      }
      if (!QLTIsPlainValue(nType)) continue;
      const CellText kind = ReadCellText(pRecord, c, m_strText);
      // An empty value still writes a cell, so the row keeps its count.
      if (kind == CellText::kEmpty) {
        WriteEmptyCell();
        continue;
      }
      m_strEscaped.clear();
      AppendEscapedRtf(m_strEscaped, m_strText);
      WriteCellText(col.pCol->m_nAlign, col.cell, m_strEscaped, nType);
    }
    for (int p = nDepth + j; p < nWidth; ++p) WriteEmptyCell();
    EndRow();
    // Nested rows are indented one more cell than this level.
    for (const auto& [pNode, pNested] : nested) WriteHierarchicalRows(pNested, pNode, nDepth + 1, nWidth);
    // Nested rows defined their own cells: the next record's row gets this level's again.
    WriteRowDef(false, 0);
    WriteHierarchyCells(columns, pTable, nWidth, nDepth, nCellWidth, 2);
  }
}

// The tables of the section pages: pipe tables with their linked tables (tabular sections) and the
// levels of hierarchical sections.
#include "quillet/markdown/gen_markdown_target.h"
#include "quillet/template/format.h"

namespace {

// The delimiter cell of a column by its alignment code; the default leaves it to the viewer.
const char* DelimiterCell(const CQLTFormat* pFormat) {
  const auto* pCol = dynamic_cast<const CQLTColFormat*>(pFormat);
  switch (pCol ? pCol->m_nAlign : QLT_ALIGN_DEFAULT) {
    case QLT_ALIGN_LEFT:
      return ":---";
    case QLT_ALIGN_RIGHT:
      return "---:";
    case QLT_ALIGN_CENTER:
      return ":---:";
    default:
      return "---";
  }
}

// The title of a table: its record's name; a linked table's adds the record it belongs to, as the
// other formats caption it.
CString TableTitle(const CQueryNode* pTable, const CString& strCaption) {
  CQLTFormat* pFormat = pTable->m_info.m_pFormat;
  CString title = pFormat ? pFormat->GetName() : CString();
  if (!strCaption.empty()) title += "(s) of \"" + strCaption + "\" " + pTable->m_info.m_strName;
  return title;
}

// The caption of the tables linked from a record: its key value; empty without one.
CString KeyText(CQLTRecord* pRecord, int nKey) {
  if (nKey < 0 || pRecord->GetValueType(nKey) == QLT_VALUE_NESTED) return CString();
  const char* pKey = TextData(pRecord, nKey);
  return pKey ? CString(pKey) : CString();
}

}  // namespace

CString CGenMarkdownTarget::CellText(CQLTRecord* pRecord, int nColumn) {
  CString text;
  switch (ReadCellText(pRecord, nColumn, text)) {
    case CellText::kEmpty:
      return CString();
    case CellText::kUnknown:
      return text;
    default:
      return MarkdownCell(text);
  }
}

void CGenMarkdownTarget::WriteTableHead(SPage& page, const CQueryNode* /*pTable*/,
                                        const std::vector<SBoundColumn>& bound) {
  page.text += '|';
  for (const SBoundColumn& col : bound) {
    // A link column is headed by its property's name (the model's text); a plain column by its
    // record's name (the author's).
    CQLTFormat* pFormat = col.pNode->m_info.m_pFormat;
    const CString name =
        col.nColumnType == QLT_VALUE_NESTED || !pFormat ? col.pNode->m_info.m_strName : pFormat->GetName();
    page.text += ' ' + MarkdownCell(name) + " |";
  }
  page.text += "\n|";
  for (const SBoundColumn& col : bound)
    page.text +=
        CString(" ") +
        (col.nColumnType == QLT_VALUE_NESTED ? ":---:" : DelimiterCell(col.pNode->m_info.m_pFormat)) + " |";
  page.text += '\n';
}

CString CGenMarkdownTarget::WriteTabularTable(SPage& page, CQLTRecordSet* pRecordSet,
                                              const CQueryNode* pTable, const CString& strCaption,
                                              int nLevel) {
  if (!pRecordSet || !pTable) return CString();
  CNestingLevel level(*this);
  if (!level.Entered()) return CString();
  const CString strAnchor = WriteHeading(page, nLevel, TableTitle(pTable, strCaption));
  const STableBinding table(pRecordSet, pTable);
  const std::vector<SBoundColumn>& bound = table.columns;
  const bool bPlain = std::any_of(bound.begin(), bound.end(), [](const SBoundColumn& col) {
    return col.nColumnType != QLT_VALUE_NESTED;
  });

  // Nothing but links: no table of its own, only the nested tables one after another.
  if (!bPlain) {
    for (CQLTRecord* pRecord = pRecordSet->GetFirstRecord(); pRecord && !TooDeep();
         pRecord = pRecordSet->GetNextRecord())
      for (const SBoundColumn& col : bound)
        if (CQLTRecordSet* pNested = NestedRecordSetOf(pRecord, col.nColumn))
          WriteTabularTable(page, pNested, col.pNode, CString(), nLevel + 1);
    return strAnchor;
  }

  // The linked tables come below the table, but its link cells need their headings' anchors: they
  // are written first, aside, and the table is put before them.
  CString strBefore = std::move(page.text);
  page.text.clear();
  std::vector<CString> links;
  const int nKey = table.nKey;
  for (CQLTRecord* pRecord = pRecordSet->GetFirstRecord(); pRecord && !TooDeep();
       pRecord = pRecordSet->GetNextRecord()) {
    for (const SBoundColumn& col : bound) {
      if (col.nColumnType != QLT_VALUE_NESTED) continue;
      CQLTRecordSet* pNested = NestedRecordSetOf(pRecord, col.nColumn);
      if (!pNested) continue;
      links.push_back(WriteTabularTable(page, pNested, col.pNode, KeyText(pRecord, nKey), nLevel + 1));
    }
  }
  CString strLinked = std::move(page.text);
  page.text = std::move(strBefore);

  WriteTableHead(page, pTable, bound);
  size_t nLink = 0;
  for (CQLTRecord* pRecord = pRecordSet->GetFirstRecord(); pRecord; pRecord = pRecordSet->GetNextRecord()) {
    page.text += '|';
    for (const SBoundColumn& col : bound) {
      const int nType = pRecord->GetValueType(col.nColumn);
      page.text += ' ';
      if (QLTIsPlainValue(nType)) {
        page.text += CellText(pRecord, col.nColumn);
      } else if (nType == QLT_VALUE_NESTED && NestedRecordSetOf(pRecord, col.nColumn) &&
                 nLink < links.size()) {
        const CString& strTarget = links[nLink++];
        page.text +=
            "[" + MarkdownCell(col.pNode->m_info.m_strName) + "](#" + MarkdownFileLink(strTarget) + ")";
      }
      page.text += " |";
    }
    page.text += '\n';
  }
  page.text += '\n';
  page.text += strLinked;
  return strAnchor;
}

void CGenMarkdownTarget::WriteHierarchicalLevel(SPage& page, CQLTRecordSet* pRecordSet,
                                                const CQueryNode* pTable, int nLevel) {
  if (!pRecordSet || !pTable) return;
  CNestingLevel level(*this);
  if (!level.Entered()) return;
  const STableBinding table(pRecordSet, pTable);
  const std::vector<SBoundColumn>& bound = table.columns;
  std::vector<SBoundColumn> plain;
  for (const SBoundColumn& col : bound)
    if (col.nColumnType != QLT_VALUE_NESTED) plain.push_back(col);

  auto writeRow = [&](CQLTRecord* pRecord) {
    page.text += '|';
    for (const SBoundColumn& col : plain) {
      page.text += ' ';
      if (QLTIsPlainValue(pRecord->GetValueType(col.nColumn))) page.text += CellText(pRecord, col.nColumn);
      page.text += " |";
    }
    page.text += '\n';
  };

  // A leaf level: one table of all its records.
  if (plain.size() == bound.size()) {
    if (plain.empty()) return;
    WriteTableHead(page, pTable, plain);
    for (CQLTRecord* pRecord = pRecordSet->GetFirstRecord(); pRecord; pRecord = pRecordSet->GetNextRecord())
      writeRow(pRecord);
    page.text += '\n';
    return;
  }

  // A level with nested tables: a heading per record (its key value), its own values as a one-row
  // table, then each nested table under a caption heading, one level down.
  const int nKey = table.nKey;
  for (CQLTRecord* pRecord = pRecordSet->GetFirstRecord(); pRecord && !TooDeep();
       pRecord = pRecordSet->GetNextRecord()) {
    const CString strKey = KeyText(pRecord, nKey);
    WriteHeading(page, nLevel, strKey.empty() ? TableTitle(pTable, CString()) : strKey);
    if (!plain.empty()) {
      WriteTableHead(page, pTable, plain);
      writeRow(pRecord);
      page.text += '\n';
    }
    for (const SBoundColumn& col : bound) {
      if (col.nColumnType != QLT_VALUE_NESTED) continue;
      CQLTRecordSet* pNested = NestedRecordSetOf(pRecord, col.nColumn);
      if (!pNested) continue;
      WriteHeading(page, nLevel + 1, TableTitle(col.pNode, strKey));
      WriteHierarchicalLevel(page, pNested, col.pNode, nLevel + 2);
    }
  }
}

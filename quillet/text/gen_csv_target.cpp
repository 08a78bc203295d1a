#include "quillet/text/gen_csv_target.h"

#include <fmt/printf.h>

#include <algorithm>
#include <string_view>

#include "quillet/generate/record_walk.h"
#include "quillet/platform/codepage.h"
#include "quillet/platform/file_io.h"
#include "quillet/platform/ui_services.h"
#include "quillet/resources/string_ids.h"
#include "quillet/resources/string_table.h"
#include "quillet/template/template.h"

namespace {

bool IsCommaKind(const QLTTextExport& settings) { return settings.m_nDelimiter == QLT_DELIM_COMMA; }

std::string_view Qualifier(const QLTTextExport& settings) {
  switch (settings.m_nQualifier) {
    case QLT_QUALIFIER_DOUBLE:
      return "\"";
    case QLT_QUALIFIER_SINGLE:
      return "'";
    default:
      return {};
  }
}

// Appends value as one cell (see QuoteField) and the delimiter after it.
void AppendField(CString& line, std::string_view value, const QLTTextExport& settings) {
  CString shown;
  if (value.find('\0') != std::string_view::npos) value = shown = ReplaceNul(value);
  const std::string_view q = Qualifier(settings);
  const CString& delimiter = settings.m_strDelimiter;
  // An empty delimiter is in every string, so it never asks for qualifiers on its own.
  const bool bQualifierInside = !q.empty() && value.find(q) != std::string_view::npos;
  const bool bEnclose = bQualifierInside ||
                        (!delimiter.empty() && value.find(delimiter) != std::string_view::npos) ||
                        value.find_first_of("\n\t\r ") != std::string_view::npos;
  if (bEnclose) line += q;
  if (bQualifierInside) {
    // Every qualifier inside is doubled.
    for (std::size_t pos = 0;;) {
      const std::size_t found = value.find(q, pos);
      if (found == std::string_view::npos) {
        line.append(value.substr(pos));
        break;
      }
      line.append(value.substr(pos, found - pos + q.size()));
      line += q;
      pos = found + q.size();
    }
  } else {
    line.append(value);
  }
  if (bEnclose) line += q;
  line += delimiter;
}

// What the header cells of a table's plain columns start with: the table's name and a blank.
CString TablePrefix(const CQueryNode* pTable) {
  CQLTFormat* pFormat = pTable->m_info.m_pFormat;
  if (!pFormat) return CString();
  const CString& name = pFormat->GetName();
  return name.empty() ? CString() : name + " ";
}

void AppendHeaderCell(CString& line, const CString& prefix, const CQueryNode* pColumn,
                      const QLTTextExport& settings) {
  CQLTFormat* pFormat = pColumn->m_info.m_pFormat;
  AppendField(line, prefix + (pFormat ? pFormat->GetName() : pColumn->m_info.m_strName), settings);
}

// One cell of a record while its lines are built: a plain value or a nested block.
struct SCell {
  bool bNested = false;
  CString strValue;
  CSVRows block;
  const CQueryNode* pNode = nullptr;  // the template column or nested table of the cell
};

// The cells a nested table of the template spans: one per selected column, a nested table by its
// own span. It stands in for a block whose records never showed its width, so that every line
// of a section has as many cells as its header. Walked with a list of the tables still to count,
// not by recursion: the template alone may nest deeper than any record set does.
std::int32_t TemplateWidth(const CQueryNode* pNode) {
  std::int32_t n = 0;
  std::vector<const CQueryNode*> pending{pNode};
  while (!pending.empty()) {
    const CQueryNode* pTable = pending.back();
    pending.pop_back();
    for (const CQueryNode* pChild : pTable->m_arrChildren) {
      if (!pChild->m_info.m_bSelected) continue;
      if (pChild->IsLeaf())
        ++n;
      else
        pending.push_back(pChild);
    }
  }
  return n;
}

std::int32_t BlockWidth(const SCell& cell) {
  return cell.block.m_nColumns >= 0 ? cell.block.m_nColumns : TemplateWidth(cell.pNode);
}

}  // namespace

CGenCSVTarget::CGenCSVTarget(CGenData* pData, const SRunContext& context) : CGenTarget(pData, context) {
  if (const CQLTDocFormat* pDoc = Template().GetDocumentFormat()) m_TextExport = pDoc->GetTextExport();
}

CGenCSVTarget::~CGenCSVTarget() = default;

CString CGenCSVTarget::GetBaseName() const {
  return m_pData->m_strTitle + (IsCommaKind(m_TextExport) ? ".csv" : ".txt");
}

CString CGenCSVTarget::GetFileName() const { return JoinPath(OutputFolder(), GetBaseName()); }

BOOL CGenCSVTarget::Generate() {
  if (!m_context.pSink && !EnsureFolder(OutputFolder())) return FALSE;
  if (!CreateFile()) return FALSE;

  for (int i = 0; i < m_pData->GetCount() && !TooDeep(); ++i) {
    // A cancelled run leaves the earlier report as it was: the new file is never put in place.
    if (!Step(LoadString(IDS_GENERATING_SECTION) + m_pData->GetTitle(i))) return FinishFiles(FALSE);
    // Skipped sections have nothing, and pictures have no place in delimited text.
    if (m_pData->GetType(i) != QLT_DATA_RECORDSET) continue;
    WriteSection(i);
  }
  if (!m_pFile->Close()) SetFailure(m_pFile->Error());
  return FinishFiles(!m_pFile->Failed() && !TooDeep());
}

BOOL CGenCSVTarget::Open() { return OpenInViewer(IDS_CANNOT_RUN_TEXT_READER); }

bool CGenCSVTarget::CreateFile() {
  for (;;) {
    CString strError;
    // The comma kind's lines carry their own CR LF; the other kinds are written in text mode.
    m_pFile = Sink().Create(GetBaseName(), !IsCommaKind(m_TextExport), strError);
    if (m_pFile) return true;
    const CString text =
        fmt::sprintf(LoadString(IDS_CANNOT_OPEN_FOR_WRITING), GetFileName(), LoadString(IDS_TEXT_READER));
    if (AfxMessageBox(text + "\n" + strError, MsgButtons::RetryCancel, MsgIcon::Error) != IDRETRY) {
      SetFailure(strError, true);
      return false;
    }
  }
}

void CGenCSVTarget::Write(std::string_view text) { m_pFile->Write(text); }

void CGenCSVTarget::WriteSection(int i) {
  CQLTRecordSet* pRecordSet = m_pData->GetRecordSet(i);
  const CQueryNode* pRoot = SectionRoot(Template(), i);
  if (!pRecordSet || !pRoot) return;

  CString header;
  BuildHeaderLine(pRecordSet, pRoot, header, m_TextExport);
  const CSVRows rows = BuildRows(pRecordSet, pRoot, m_TextExport);
  if (TooDeep()) return;
  Write(FinishLine(header, m_TextExport));
  for (const CString& line : rows.m_arrRows) Write(FinishLine(line, m_TextExport));
  // An empty line between sections; the text-mode file turns each line feed into CR LF.
  Write(IsCommaKind(m_TextExport) ? "\r\n\r\n" : "\n\n");
}

void CGenCSVTarget::BuildHeaderLine(CQLTRecordSet* pRecordSet, const CQueryNode* pNode, CString& line,
                                    const QLTTextExport& settings) {
  if (!pRecordSet || !pNode) return;
  CNestingLevel level(*this);
  if (!level.Entered()) return;
  const CString prefix = TablePrefix(pNode);
  for (const SBoundColumn& col : BindColumns(pRecordSet, pNode)) {
    if (col.nColumnType == QLT_VALUE_NESTED) {
      // Nested tables name their columns after the first record's set: all records share one
      // layout. Without one the template names them, so the header keeps the width of the lines.
      CQLTRecord* pFirst = pRecordSet->GetFirstRecord();
      if (CQLTRecordSet* pNested = pFirst ? NestedRecordSet(pFirst, col.nColumn) : nullptr)
        BuildHeaderLine(pNested, col.pNode, line, settings);
      else
        BuildTemplateHeader(col.pNode, line, settings);
      continue;
    }
    AppendHeaderCell(line, prefix, col.pNode, settings);
  }
}

void CGenCSVTarget::BuildTemplateHeader(const CQueryNode* pNode, CString& line,
                                        const QLTTextExport& settings) {
  CNestingLevel level(*this);
  if (!level.Entered()) return;
  const CString prefix = TablePrefix(pNode);
  for (const CQueryNode* pChild : pNode->m_arrChildren) {
    if (!pChild->m_info.m_bSelected) continue;
    if (pChild->IsLeaf())
      AppendHeaderCell(line, prefix, pChild, settings);
    else
      BuildTemplateHeader(pChild, line, settings);
  }
}

CSVRows CGenCSVTarget::BuildRows(CQLTRecordSet* pRecordSet, const CQueryNode* pNode,
                                 const QLTTextExport& settings) {
  CSVRows rows;
  if (!pRecordSet || !pNode) return rows;
  CNestingLevel level(*this);
  if (!level.Entered()) return rows;
  const CString& delimiter = settings.m_strDelimiter;
  const STableBinding table(pRecordSet, pNode);

  std::vector<SCell> cells;
  for (CQLTRecord* pRecord = pRecordSet->GetFirstRecord(); pRecord && !TooDeep();
       pRecord = pRecordSet->GetNextRecord()) {
    cells.clear();
    for (const SBoundColumn& col : table.columns) {
      const int c = col.nColumn;
      const int nType = pRecord->GetValueType(c);
      if (QLTIsPlainValue(nType)) {
        cells.push_back({false, pRecord->GetValue(c), {}});
      } else if (nType == QLT_VALUE_NESTED) {
        cells.push_back(
            {true, CString(), BuildRows(NestedRecordSet(pRecord, c), col.pNode, settings), col.pNode});
      }
    }

    // A record whose nested tables are all empty still gets its line: its own values with empty
    // cells where the nested tables would be, rather than vanishing from the file.
    int nHeight = -1;
    for (const SCell& cell : cells)
      if (cell.bNested)
        nHeight = std::max(nHeight, std::max(1, static_cast<int>(cell.block.m_arrRows.size())));

    if (nHeight < 0) {
      CString line;
      for (const SCell& cell : cells) AppendField(line, cell.strValue, settings);
      rows.m_arrRows.push_back(std::move(line));
    } else {
      for (int r = 0; r < nHeight; ++r) {
        CString line;
        for (const SCell& cell : cells) {
          if (!cell.bNested) {
            if (r == 0 || settings.m_bDuplicates)
              AppendField(line, cell.strValue, settings);
            else
              line += delimiter;
            continue;
          }
          const std::vector<CString>& nested = cell.block.m_arrRows;
          if (r < static_cast<int>(nested.size()))
            line += nested[static_cast<size_t>(r)];
          else if (settings.m_bDuplicates && !nested.empty())
            line += nested.front();
          else  // empty cells as wide as the block
            for (std::int32_t n = BlockWidth(cell); n > 0; --n) line += delimiter;
        }
        rows.m_arrRows.push_back(std::move(line));
      }
    }

    if (rows.m_nColumns < 0) {
      std::int32_t nColumns = 0;
      for (const SCell& cell : cells) nColumns += cell.bNested ? BlockWidth(cell) : 1;
      rows.m_nColumns = nColumns;
    }
  }
  return rows;
}

CString CGenCSVTarget::QuoteField(const CString& value, const QLTTextExport& settings) {
  CString out;
  AppendField(out, value, settings);
  out.resize(out.size() - settings.m_strDelimiter.size());
  return out;
}

CString CGenCSVTarget::FinishLine(const CString& line, const QLTTextExport& settings) {
  // The trailing delimiter becomes the line end; an empty delimiter, or a line without cells,
  // only gets the line end added.
  std::string_view body = line;
  const CString& delimiter = settings.m_strDelimiter;
  if (!delimiter.empty() && body.ends_with(delimiter)) body.remove_suffix(delimiter.size());
  CString finished;
  finished.reserve(body.size() + 2);
  if (!IsCommaKind(settings)) {
    finished.append(body);
    finished += '\n';
    return finished;
  }
  for (char c : body)
    if (c != '\r') finished += c;
  finished += "\r\n";
  return finished;
}

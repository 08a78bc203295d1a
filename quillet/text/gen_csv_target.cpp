#include "quillet/text/gen_csv_target.h"

#include <fmt/printf.h>

#include <algorithm>
#include <string_view>

#include "quillet/platform/shell.h"
#include "quillet/platform/ui_services.h"
#include "quillet/resources/string_table.h"
#include "quillet/template/template.h"

namespace {

constexpr unsigned IDS_CANNOT_OPEN_FOR_WRITING = 32803;
constexpr unsigned IDS_TEXT_READER = 32807;
constexpr unsigned IDS_CANNOT_RUN_TEXT_READER = 32834;
constexpr unsigned IDS_GENERATING_SECTION = 32835;

constexpr int kNestedValueType = 5;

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
// of a section has as many cells as its header.
std::int32_t TemplateWidth(const CQueryNode* pNode) {
  std::int32_t n = 0;
  for (const CQueryNode* pChild : pNode->m_arrChildren)
    if (pChild->m_info.m_bSelected) n += pChild->IsLeaf() ? 1 : TemplateWidth(pChild);
  return n;
}

std::int32_t BlockWidth(const SCell& cell) {
  return cell.block.m_nColumns >= 0 ? cell.block.m_nColumns : TemplateWidth(cell.pNode);
}

}  // namespace

CGenCSVTarget::CGenCSVTarget(CGenData* pData, CQLTRunProgress* pProgress) : CGenTarget(pData, pProgress) {
  if (const CQLTDocFormat* pDoc = CQLTTemplate::Instance().GetDocumentFormat())
    m_TextExport = pDoc->GetTextExport();
}

CGenCSVTarget::~CGenCSVTarget() = default;

CString CGenCSVTarget::GetFileName() const {
  return JoinPath(CQLTTemplate::Instance().GetOutputFolder(),
                  m_pData->m_strTitle + (IsCommaKind(m_TextExport) ? ".csv" : ".txt"));
}

BOOL CGenCSVTarget::Generate() {
  if (!EnsureFolder(CQLTTemplate::Instance().GetOutputFolder())) return FALSE;
  const CString path = GetFileName();
  if (!CreateFile(path)) return FALSE;

  for (int i = 0; i < m_pData->GetCount(); ++i) {
    if (m_pProgress) {
      m_pProgress->SetText(LoadString(IDS_GENERATING_SECTION) + m_pData->GetTitle(i));
      m_pProgress->Pump();
      if (m_pProgress->GetState() == CQLTRunProgress::kCancelled) {
        // What was written stays; the run is over all the same.
        CloseFile();
        return FALSE;
      }
    }
    // Skipped sections have nothing, and pictures have no place in delimited text.
    if (m_pData->GetType(i) != QLT_DATA_RECORDSET) continue;
    WriteSection(i);
  }
  return CloseFile() ? TRUE : FALSE;
}

BOOL CGenCSVTarget::Open() {
  if (!ShellOpen(GetFileName())) {
    AfxMessageBox(LoadString(IDS_CANNOT_RUN_TEXT_READER), MsgButtons::OK, MsgIcon::Error);
    return FALSE;
  }
  return TRUE;
}

bool CGenCSVTarget::CreateFile(const CString& path) {
  m_bWriteFailed = false;
  for (;;) {
    if (IsCommaKind(m_TextExport)) {
      m_pBinaryFile.reset(std::fopen(path.c_str(), "wb"));
      if (m_pBinaryFile) return true;
    } else {
      auto pFile = std::make_unique<CTextFile>();
      if (pFile->Open(path)) {
        m_pFile = std::move(pFile);
        return true;
      }
    }
    const CString text =
        fmt::sprintf(LoadString(IDS_CANNOT_OPEN_FOR_WRITING), path, LoadString(IDS_TEXT_READER));
    if (AfxMessageBox(text, MsgButtons::RetryCancel, MsgIcon::Error) != IDRETRY) return false;
  }
}

void CGenCSVTarget::Write(std::string_view text) {
  if (m_pBinaryFile) {
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), m_pBinaryFile.get()) != text.size())
      m_bWriteFailed = true;
  } else if (m_pFile) {
    if (!m_pFile->WriteString(text)) m_bWriteFailed = true;
  }
}

bool CGenCSVTarget::CloseFile() {
  bool bOk = !m_bWriteFailed;
  // fclose flushes; a full disk often shows only here.
  if (m_pBinaryFile && std::fclose(m_pBinaryFile.release()) != 0) bOk = false;
  if (m_pFile) {
    if (!m_pFile->Close()) bOk = false;
    m_pFile.reset();
  }
  return bOk;
}

void CGenCSVTarget::WriteSection(int i) {
  CQLTRecordSet* pRecordSet = m_pData->GetRecordSet(i);
  const CQueryNode* pRoot = SectionRoot(i);
  if (!pRecordSet || !pRoot) return;

  CString header;
  BuildHeaderLine(pRecordSet, pRoot, header, m_TextExport);
  Write(FinishLine(header, m_TextExport));
  for (const CString& line : BuildRows(pRecordSet, pRoot, m_TextExport).m_arrRows)
    Write(FinishLine(line, m_TextExport));
  // An empty line between sections; the text-mode file turns each line feed into CR LF.
  Write(IsCommaKind(m_TextExport) ? "\r\n\r\n" : "\n\n");
}

void CGenCSVTarget::BuildHeaderLine(CQLTRecordSet* pRecordSet, const CQueryNode* pNode, CString& line,
                                    const QLTTextExport& settings) {
  if (!pRecordSet || !pNode) return;
  const CString prefix = TablePrefix(pNode);
  for (const CQueryNode* pChild : pNode->m_arrChildren) {
    if (!pChild->m_info.m_bSelected) continue;
    const int c = FindColumn(pRecordSet, pChild);
    if (c < 0) continue;
    if (pRecordSet->GetColumnType(c) == kNestedValueType) {
      // Nested tables name their columns after the first record's set: all records share one
      // layout. Without one the template names them, so the header keeps the width of the lines.
      CQLTRecord* pFirst = pRecordSet->GetFirstRecord();
      if (CQLTRecordSet* pNested = pFirst ? NestedRecordSet(pFirst, c) : nullptr)
        BuildHeaderLine(pNested, pChild, line, settings);
      else
        BuildTemplateHeader(pChild, line, settings);
      continue;
    }
    AppendHeaderCell(line, prefix, pChild, settings);
  }
}

void CGenCSVTarget::BuildTemplateHeader(const CQueryNode* pNode, CString& line,
                                        const QLTTextExport& settings) {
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
  const CString& delimiter = settings.m_strDelimiter;
  const std::vector<int> columns = FindColumns(pRecordSet, pNode);

  std::vector<SCell> cells;
  for (CQLTRecord* pRecord = pRecordSet->GetFirstRecord(); pRecord; pRecord = pRecordSet->GetNextRecord()) {
    cells.clear();
    for (std::size_t k = 0; k < columns.size(); ++k) {
      const CQueryNode* pChild = pNode->m_arrChildren[k];
      const int c = columns[k];
      if (!pChild->m_info.m_bSelected || c < 0) continue;
      const int nType = pRecord->GetValueType(c);
      if (nType >= 0 && nType < kNestedValueType) {
        cells.push_back({false, pRecord->GetValue(c), {}});
      } else if (nType == kNestedValueType) {
        cells.push_back({true, CString(), BuildRows(NestedRecordSet(pRecord, c), pChild, settings), pChild});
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

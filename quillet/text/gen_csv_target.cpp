#include "quillet/text/gen_csv_target.h"

#include <fmt/printf.h>

#include <algorithm>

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

CString Qualifier(const QLTTextExport& settings) {
  switch (settings.m_nQualifier) {
    case QLT_QUALIFIER_DOUBLE:
      return "\"";
    case QLT_QUALIFIER_SINGLE:
      return "'";
    default:
      return CString();
  }
}

bool EndsWith(const CString& s, const CString& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The first column of the record set whose identifier is the node's; -1 when none is.
int FindColumn(CQLTRecordSet* pRecordSet, const CQueryNode* pNode) {
  const ID_OBJECT* pID = pNode->m_info.m_pID;
  if (!pID) return -1;
  const int nCount = pRecordSet->GetColumnCount();
  for (int c = 0; c < nCount; ++c) {
    const ID_OBJECT* pColumnID = pRecordSet->GetColumnID(c);
    if (pColumnID && pID->IsEqual(*pColumnID)) return c;
  }
  return -1;
}

CQLTRecordSet* NestedSet(CQLTRecord* pRecord, int nCol) {
  void* pData = nullptr;
  pRecord->GetData(pData, nCol);
  return static_cast<CQLTRecordSet*>(pData);
}

CString Repeat(const CString& s, int nTimes) {
  CString out;
  for (int i = 0; i < nTimes; ++i) out += s;
  return out;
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
  const CQLTTemplate& tmpl = CQLTTemplate::Instance();
  if (tmpl.GetCount() > 0)
    if (const auto* pDoc = dynamic_cast<const CQLTDocFormat*>(tmpl.GetItem(0)->GetFormat()))
      m_TextExport = pDoc->GetTextExport();
}

CGenCSVTarget::~CGenCSVTarget() = default;

CString CGenCSVTarget::GetFileName() const {
  return CQLTTemplate::Instance().GetOutputFolder() + "/" + m_pData->m_strTitle +
         (IsCommaKind(m_TextExport) ? ".csv" : ".txt");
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
  // Section i of the run is template item i + 1 (item 0 is the document).
  const CQLTTemplateItem* pItem = CQLTTemplate::Instance().GetItem(i + 1);
  const CQueryNode* pRoot = pItem && pItem->GetTree() ? pItem->GetTree()->GetRoot() : nullptr;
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
  CString prefix;
  if (CQLTFormat* pTable = pNode->m_info.m_pFormat; pTable && !pTable->GetName().empty())
    prefix = pTable->GetName() + " ";

  for (const CQueryNode* pChild : pNode->m_arrChildren) {
    if (!pChild->m_info.m_bSelected) continue;
    const int c = FindColumn(pRecordSet, pChild);
    if (c < 0) continue;
    if (pRecordSet->GetColumnType(c) == kNestedValueType) {
      // Nested tables name their columns after the first record's set: all records share one
      // layout. Without one the template names them, so the header keeps the width of the lines.
      CQLTRecord* pFirst = pRecordSet->GetFirstRecord();
      if (CQLTRecordSet* pNested = pFirst ? NestedSet(pFirst, c) : nullptr)
        BuildHeaderLine(pNested, pChild, line, settings);
      else
        BuildTemplateHeader(pChild, line, settings);
      continue;
    }
    CQLTFormat* pColumn = pChild->m_info.m_pFormat;
    const CString& name = pColumn ? pColumn->GetName() : pChild->m_info.m_strName;
    line += QuoteField(prefix + name, settings) + settings.m_strDelimiter;
  }
}

void CGenCSVTarget::BuildTemplateHeader(const CQueryNode* pNode, CString& line,
                                        const QLTTextExport& settings) {
  CString prefix;
  if (CQLTFormat* pTable = pNode->m_info.m_pFormat; pTable && !pTable->GetName().empty())
    prefix = pTable->GetName() + " ";
  for (const CQueryNode* pChild : pNode->m_arrChildren) {
    if (!pChild->m_info.m_bSelected) continue;
    if (!pChild->IsLeaf()) {
      BuildTemplateHeader(pChild, line, settings);
      continue;
    }
    CQLTFormat* pColumn = pChild->m_info.m_pFormat;
    const CString& name = pColumn ? pColumn->GetName() : pChild->m_info.m_strName;
    line += QuoteField(prefix + name, settings) + settings.m_strDelimiter;
  }
}

CSVRows CGenCSVTarget::BuildRows(CQLTRecordSet* pRecordSet, const CQueryNode* pNode,
                                 const QLTTextExport& settings) {
  CSVRows rows;
  if (!pRecordSet || !pNode) return rows;
  const CString& delimiter = settings.m_strDelimiter;

  for (CQLTRecord* pRecord = pRecordSet->GetFirstRecord(); pRecord; pRecord = pRecordSet->GetNextRecord()) {
    std::vector<SCell> cells;
    for (const CQueryNode* pChild : pNode->m_arrChildren) {
      if (!pChild->m_info.m_bSelected) continue;
      const int c = FindColumn(pRecordSet, pChild);
      if (c < 0) continue;
      const int nType = pRecord->GetValueType(c);
      if (nType >= 0 && nType < kNestedValueType) {
        cells.push_back({false, pRecord->GetValue(c), {}});
      } else if (nType == kNestedValueType) {
        cells.push_back({true, CString(), BuildRows(NestedSet(pRecord, c), pChild, settings), pChild});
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
      for (const SCell& cell : cells) line += QuoteField(cell.strValue, settings) + delimiter;
      rows.m_arrRows.push_back(std::move(line));
    } else {
      for (int r = 0; r < nHeight; ++r) {
        CString line;
        for (const SCell& cell : cells) {
          if (!cell.bNested) {
            if (r == 0 || settings.m_bDuplicates) line += QuoteField(cell.strValue, settings);
            line += delimiter;
            continue;
          }
          const std::vector<CString>& nested = cell.block.m_arrRows;
          if (r < static_cast<int>(nested.size()))
            line += nested[static_cast<size_t>(r)];
          else if (settings.m_bDuplicates && !nested.empty())
            line += nested.front();
          else  // empty cells as wide as the block
            line += Repeat(delimiter, BlockWidth(cell));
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
  const CString q = Qualifier(settings);
  CString out;
  bool bDoubled = false;
  if (q.empty()) {
    out = value;
  } else {
    out.reserve(value.size());
    for (CString::size_type i = 0; i < value.size();) {
      if (value.compare(i, q.size(), q) == 0) {
        out += q + q;
        bDoubled = true;
        i += q.size();
      } else {
        out += value[i++];
      }
    }
  }
  // An empty delimiter is in every string, so it never asks for qualifiers on its own.
  const CString& delimiter = settings.m_strDelimiter;
  const bool bEnclose = bDoubled || (!delimiter.empty() && value.find(delimiter) != CString::npos) ||
                        value.find_first_of("\n\t\r ") != CString::npos;
  return bEnclose ? q + out + q : out;
}

CString CGenCSVTarget::FinishLine(const CString& line, const QLTTextExport& settings) {
  const CString& delimiter = settings.m_strDelimiter;
  CString finished = line;
  if (!delimiter.empty() && EndsWith(line, delimiter)) {
    finished.resize(line.size() - delimiter.size());
    finished += '\n';
  } else {
    // An empty delimiter, or a line without cells: the line end is added.
    finished += '\n';
  }
  if (!IsCommaKind(settings)) return finished;

  CString rebuilt;
  rebuilt.reserve(finished.size() + 1);
  for (CString::size_type i = 0; i + 1 < finished.size(); ++i)
    if (finished[i] != '\r') rebuilt += finished[i];
  rebuilt += "\r\n";
  return rebuilt;
}

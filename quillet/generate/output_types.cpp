#include "quillet/generate/output_types.h"

#include <algorithm>
#include <map>
#include <string_view>

namespace {

struct SOutputTypeTable {
  std::map<int, SOutputType> rows;
};

// Not a process singleton: the rows describe the build, not the state of a session, and stay
// when the process state is torn down.
SOutputTypeTable& Table() {
  static SOutputTypeTable table;
  return table;
}

}  // namespace

void RegisterOutputType(const SOutputType& row) { Table().rows.insert_or_assign(row.nType, row); }

const SOutputType* FindOutputType(int nType) {
  const auto& rows = Table().rows;
  const auto it = rows.find(nType);
  return it == rows.end() ? nullptr : &it->second;
}

namespace {

bool IsOneOfWords(const CString& strWord, const char* pszWords) {
  if (!pszWords || strWord.empty()) return false;
  const std::string_view words(pszWords);
  for (size_t nStart = 0; nStart < words.size();) {
    const size_t nEnd = std::min(words.find(' ', nStart), words.size());
    if (words.substr(nStart, nEnd - nStart) == strWord) return true;
    nStart = nEnd + 1;
  }
  return false;
}

}  // namespace

const SOutputType* FindOutputTypeByWord(const CString& strWord) {
  for (const auto& [nType, row] : Table().rows)
    if (strWord == row.pszWord || IsOneOfWords(strWord, row.pszOtherWords)) return &row;
  return nullptr;
}

std::vector<SOutputType> OutputTypes() {
  std::vector<SOutputType> rows;
  for (const auto& [nType, row] : Table().rows) rows.push_back(row);
  return rows;
}

int ProgressSteps(int nOutputType, int nItemCount) {
  const SOutputType* pRow = FindOutputType(nOutputType);
  return pRow ? 2 * nItemCount + pRow->nExtraSteps : -1;
}

int PictureFormatFor(int nOutputType) {
  const SOutputType* pRow = FindOutputType(nOutputType);
  return pRow ? pRow->nPictureFormat : 0;
}

std::unique_ptr<CGenTarget> MakeGenerator(int nOutputType, CGenData* pData, const SRunContext& context) {
  const SOutputType* pRow = FindOutputType(nOutputType);
  if (!pRow || !pRow->pfnMake) return nullptr;
  return pRow->pfnMake(pData, context);
}

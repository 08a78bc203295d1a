/*
 * Looks up rows of the shared output-type table by number or by command-line word, and builds the
 * lists of words and names that messages quote, all joined by JoinedList.
 */
#include "quillet/template/output_type.h"

#include <algorithm>
#include <vector>

#include "quillet/template/template.h"

const SOutputType* FindOutputType(int nType) {
  const auto rows = OutputTypes();
  const auto it = std::ranges::find(rows, nType, &SOutputType::nType);
  // The span views the static row array, so the returned pointer stays valid for the whole run.
  return it == rows.end() ? nullptr : &*it;
}

const SOutputType* FindOutputTypeByWord(const CString& strWord) {
  if (strWord.empty()) return nullptr;
  for (const SOutputType& row : OutputTypes()) {
    if (strWord == row.pszWord) return &row;
    // Unused slots of apszOtherWords are null and are skipped, so only the words a row names can
    // match.
    for (const char* pszOther : row.apszOtherWords)
      if (pszOther && strWord == pszOther) return &row;
  }
  return nullptr;
}

namespace {

std::string JoinedList(const std::vector<const char*>& items, const char* pszLast) {
  std::string strList;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Only the separator before the last item is pszLast: {"a","b","c"} with " or " gives "a, b or
    // c", and two items give "a or b".
    if (i > 0) strList += i + 1 == items.size() ? pszLast : ", ";
    strList += items[i];
  }
  return strList;
}

}  // namespace

std::string OutputTypeWordList() {
  std::vector<const char*> words;
  for (const SOutputType& row : OutputTypes()) {
    // Each row's other words follow its own word, so "text" is followed by "csv" and "txt".
    words.push_back(row.pszWord);
    for (const char* pszOther : row.apszOtherWords)
      if (pszOther) words.push_back(pszOther);
  }
  return JoinedList(words, " or ");
}

std::string OutputTypeNameList() {
  std::vector<const char*> names;
  for (const SOutputType& row : OutputTypes()) names.push_back(row.pszName);
  return JoinedList(names, " and ");
}

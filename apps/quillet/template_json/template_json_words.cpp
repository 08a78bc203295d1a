/*
 * Holds the tables that pair numbered settings with the words of the JSON form, and looks values
 * up in them both ways: WordOf for writing, and ValueOfWord for reading in any letter case. Both
 * take the first match in table order. So where a value has several words, the first is written
 * and all of them are read.
 */
#include "apps/quillet/template_json/template_json_words.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "quillet/template/format.h"
#include "quillet/template/output_type.h"
#include "quillet/template/template_file.h"

namespace template_json {

namespace {

constexpr SWord kAlignWords[] = {{QLT_ALIGN_LEFT, "left"},
                                 {QLT_ALIGN_RIGHT, "right"},
                                 {QLT_ALIGN_CENTER, "center"},
                                 {QLT_ALIGN_DEFAULT, "default"}};
constexpr SWord kLayoutWords[] = {{QLT_LAYOUT_TABULAR, "tabular"}, {QLT_LAYOUT_HIERARCHICAL, "hierarchical"}};
constexpr SWord kDelimiterWords[] = {{QLT_DELIM_COMMA, "comma"},
                                     {QLT_DELIM_TAB, "tab"},
                                     {QLT_DELIM_SPACE, "space"},
                                     {QLT_DELIM_OTHER, "other"}};
constexpr SWord kQualifierWords[] = {
    {QLT_QUALIFIER_DOUBLE, "double"}, {QLT_QUALIFIER_SINGLE, "single"}, {QLT_QUALIFIER_NONE, "none"}};
constexpr SWord kPictureModeWords[] = {{0, "popup"}, {1, "link"}};
constexpr SWord kOrientationWords[] = {{QLT_ORIENT_ROTATED, "rotated"}, {QLT_ORIENT_DEFAULT, "default"}};
constexpr SWord kPageSizeWords[] = {{0, "A0"},    {1, "A1"},     {2, "A2"},    {3, "A3"},
                                    {4, "A4"},    {5, "A5"},     {6, "A6"},    {7, "Letter"},
                                    {8, "Legal"}, {9, "Ledger"}, {10, "11x17"}};
// Each type's word, then its other words ("csv" and "txt" name TEXT too): the writer takes the
// first word of a value, so a template is written with "text".
const std::vector<SWord> kOutputTypeWords = [] {
  std::vector<SWord> words;
  for (const SOutputType& type : OutputTypes()) {
    words.push_back({type.nType, type.pszWord});
    // Null entries among the other words are skipped, so only real words enter the table.
    for (const char* pszOther : type.apszOtherWords)
      if (pszOther) words.push_back({type.nType, pszOther});
  }
  return words;
}();
constexpr SWord kTreeLayoutWords[] = {{static_cast<int>(QLTTreeLayout::Level), "level"},
                                      {static_cast<int>(QLTTreeLayout::Path), "path"}};
constexpr SWord kFormatTypeWords[] = {{QLT_FORMAT_TABLE, "table"}, {QLT_FORMAT_COLUMN, "column"}};

bool SameWord(const std::string& a, const char* b) {
  const std::size_t n = std::strlen(b);
  // Lengths are compared first. Each byte is cast to unsigned char before tolower, so bytes above
  // 127 never reach it as negative values; "LEFT" matches "left".
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

const std::span<const SWord> kAligns = kAlignWords;
const std::span<const SWord> kLayouts = kLayoutWords;
const std::span<const SWord> kDelimiters = kDelimiterWords;
const std::span<const SWord> kQualifiers = kQualifierWords;
const std::span<const SWord> kPictureModes = kPictureModeWords;
const std::span<const SWord> kOrientations = kOrientationWords;
const std::span<const SWord> kPageSizes = kPageSizeWords;
// This span refers to the vector built above at start-up. Within one file, objects are initialized
// in the order they are defined, so the vector must stay above this line.
const std::span<const SWord> kOutputTypes = kOutputTypeWords;
const std::span<const SWord> kTreeLayouts = kTreeLayoutWords;
const std::span<const SWord> kFormatTypes = kFormatTypeWords;

Json WordOf(int nValue, std::span<const SWord> words) {
  for (const SWord& w : words)
    if (w.nValue == nValue) return w.pWord;
  // A value with no word comes back as the number itself, and ReadSetting accepts numbers, so such
  // values still read back.
  return nValue;
}

std::optional<int> ValueOfWord(const std::string& word, std::span<const SWord> words) {
  for (const SWord& w : words)
    if (SameWord(word, w.pWord)) return w.nValue;
  return std::nullopt;
}

std::string WordList(std::span<const SWord> words) {
  std::string list;
  for (const SWord& w : words) list += (list.empty() ? "" : ", ") + std::string(w.pWord);
  return list;
}

std::optional<std::int32_t> IdValue(const ID_OBJECT* pID) {
  // dynamic_cast gives null both for a null pID and for an identifier of another class, so both
  // give nothing.
  if (const auto* pLong = dynamic_cast<const ID_OBJECTLong*>(pID)) return pLong->m_lValue;
  return std::nullopt;
}

}  // namespace template_json

// The words the JSON form of a template uses for numbered settings (alignments, layouts, output
// types ...), shared by the reader and the writer so that both directions agree.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "apps/quillet/template_json/template_json.h"

namespace template_json {

struct SWord {
  int nValue;
  const char* pWord;
};

extern const std::span<const SWord> kAligns;
extern const std::span<const SWord> kLayouts;
extern const std::span<const SWord> kDelimiters;
extern const std::span<const SWord> kQualifiers;
extern const std::span<const SWord> kPictureModes;
extern const std::span<const SWord> kOrientations;
extern const std::span<const SWord> kPageSizes;
extern const std::span<const SWord> kOutputTypes;
extern const std::span<const SWord> kTreeLayouts;
extern const std::span<const SWord> kFormatTypes;

// A value as its word, or as the number when it has none.
Json WordOf(int nValue, std::span<const SWord> words);

// The value of a word of the table, in any letter case.
std::optional<int> ValueOfWord(const std::string& word, std::span<const SWord> words);

// "a, b, c": the words of a table, for messages.
std::string WordList(std::span<const SWord> words);

// The value of one of our own identifiers; nothing for an identifier of another kind.
std::optional<std::int32_t> IdValue(const ID_OBJECT* pID);

}  // namespace template_json

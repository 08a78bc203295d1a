// The option-list grammar of the PDFlib binding, parsed in one place.
//
//   list   := blank* (option (blank+ option)*)? blank*
//   option := key blank* '=' blank* value
//   value  := word | '{' items '}'
//   items  := blank* ((word | '{' items '}') (blank+ ...)*)? blank*
//
// A key is letters, digits and '_' (compared without regard to case); a word is a run of
// characters other than blanks and braces. A braced value keeps its inner text as written, so a
// string option ("fontname={Times New Roman}") reads that text, a list option ("fillcolor={rgb 1
// 0 0}") reads the items, and an option list option ("destination={type=fitwidth page=3}") parses
// the inner text as an option list of its own. Anything else is malformed and throws
// OptionListError with the position and the reason.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pdfbinding {

class OptionListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One value: the text of a word, or the inner text of a braced list with its items.
struct OptionValue {
  std::string text;
  bool braced = false;
  std::vector<OptionValue> items;  // a braced value's items; empty for a word
};

struct Option {
  std::string key;  // lower case
  OptionValue value;
};

class OptionList {
 public:
  // Parses text; throws OptionListError when it is malformed. A key given twice keeps its last
  // value.
  static OptionList Parse(std::string_view text);

  const std::vector<Option>& Options() const { return m_options; }
  const Option* Find(std::string_view key) const;
  bool Has(std::string_view key) const { return Find(key) != nullptr; }

  // Typed reads of one option; each throws OptionListError naming the key when the value has the
  // wrong form. The key must be lower case.
  static bool AsBool(const Option& option);
  static double AsNumber(const Option& option);
  static int AsInt(const Option& option);
  // A word or the inner text of a braced value, as written.
  static const std::string& AsString(const Option& option) { return option.value.text; }
  // One of the keywords (compared without regard to case); returns its index.
  static std::size_t AsKeyword(const Option& option, const std::vector<std::string_view>& keywords);
  // The items of a braced value, or the word itself as a list of one.
  static std::vector<std::string> AsWords(const Option& option);
  // The value parsed as an option list of its own.
  static OptionList AsOptionList(const Option& option);

 private:
  std::vector<Option> m_options;
};

// Number parsing that does not depend on the process locale.
bool ParseNumber(std::string_view text, double& value);
bool ParseInt(std::string_view text, int& value);
bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace pdfbinding

/*
 * Parses option-list strings into keyed values and converts single options to typed values. Parse
 * scans keys and '=' itself and passes each value to ReadValue, which returns either a word or a
 * braced list with its inner text and nested items. The typed readers check the value's form and
 * throw OptionListError naming the option. Because braced values keep their raw inner text,
 * AsOptionList can parse one again as a list of its own.
 */
#include "quillet/pdf/option_list.h"

#include <cctype>
#include <charconv>

namespace pdfbinding {

namespace {

// Lists nest no deeper than this: option lists are written by programs, and a bound keeps the
// parser's stack and the values' destruction shallow whatever the input.
constexpr std::size_t kMaxDepth = 16;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
bool IsKeyChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// Positions are reported 1-based, with the whole option list quoted.
[[noreturn]] void Fail(std::string_view text, std::size_t pos, const std::string& reason) {
  throw OptionListError(reason + " at position " + std::to_string(pos + 1) + " of option list '" +
                        std::string(text) + "'");
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Reads one value starting at pos (a word or a braced list, nested lists kept on an explicit
// stack) and leaves pos after it.
OptionValue ReadValue(std::string_view text, std::size_t& pos) {
  // A word runs to the next blank or brace, so in "a=x{y}" the word ends at '{' and Parse then
  // fails looking for an option name.
  if (text[pos] == '}') Fail(text, pos, "unexpected '}'");
  if (text[pos] != '{') {
    std::size_t start = pos;
    while (pos < text.size() && !IsBlank(text[pos]) && text[pos] != '{' && text[pos] != '}') ++pos;
    OptionValue word;
    word.text = std::string(text.substr(start, pos - start));
    return word;
  }
  // open and starts are parallel stacks: open holds the lists being built, starts the index just
  // after each '{', so that on '}' the list's text is the raw slice between its braces. Example:
  // "{rgb 1 {0 0}}" gives text "rgb 1 {0 0}" with items rgb, 1 and a braced value whose text is "0
  // 0".
  std::vector<OptionValue> open;
  std::vector<std::size_t> starts;
  open.emplace_back();
  open.back().braced = true;
  starts.push_back(++pos);
  while (true) {
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    if (pos >= text.size()) Fail(text, starts.back() - 1, "unbalanced '{'");
    char c = text[pos];
    if (c == '{') {
      // open.size() counts the outermost list too, so at most 16 braces can be open at once.
      if (open.size() >= kMaxDepth) Fail(text, pos, "lists nested too deeply");
      open.emplace_back();
      open.back().braced = true;
      starts.push_back(++pos);
    } else if (c == '}') {
      OptionValue done = std::move(open.back());
      done.text = std::string(text.substr(starts.back(), pos - starts.back()));
      open.pop_back();
      starts.pop_back();
      ++pos;
      if (open.empty()) {
        // The outermost list must be followed by a blank or the end, so "a={x}b=1" is rejected
        // where "a={x} b=1" is not.
        if (pos < text.size() && !IsBlank(text[pos])) Fail(text, pos, "blank expected after '}'");
        return done;
      }
      open.back().items.push_back(std::move(done));
    } else {
      std::size_t start = pos;
      while (pos < text.size() && !IsBlank(text[pos]) && text[pos] != '{' && text[pos] != '}') ++pos;
      OptionValue word;
      word.text = std::string(text.substr(start, pos - start));
      open.back().items.push_back(std::move(word));
    }
  }
}

}  // namespace

bool ParseNumber(std::string_view text, double& value) {
  // from_chars takes no leading '+', so one is stripped first and a lone "+" is rejected. The
  // whole text must be consumed, so "12pt" fails, and out-of-range input fails instead of
  // wrapping.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

bool ParseInt(std::string_view text, int& value) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

OptionList OptionList::Parse(std::string_view text) {
  OptionList list;
  std::size_t pos = 0;
  while (true) {
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    if (pos >= text.size()) break;
    std::size_t keyStart = pos;
    while (pos < text.size() && IsKeyChar(text[pos])) ++pos;
    if (pos == keyStart) {
      std::string reason = "option name expected, found '";
      reason.append(1, text[pos]).append("'");
      Fail(text, pos, reason);
    }
    // Keys are lowered here so that lookups by a lower-case key find them whatever case was
    // written.
    std::string key = Lower(text.substr(keyStart, pos - keyStart));
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    if (pos >= text.size() || text[pos] != '=') Fail(text, pos, "'=' expected after option '" + key + "'");
    ++pos;
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    if (pos >= text.size()) Fail(text, pos, "value expected for option '" + key + "'");
    OptionValue value = ReadValue(text, pos);
    if (!value.braced && value.text.empty()) Fail(text, pos, "value expected for option '" + key + "'");
    // A repeated key replaces the earlier value in its original slot, so Options() keeps
    // first-seen order with last-written values.
    bool replaced = false;
    for (Option& existing : list.m_options)
      if (existing.key == key) {
        existing.value = std::move(value);
        replaced = true;
        break;
      }
    if (!replaced) list.m_options.push_back(Option{std::move(key), std::move(value)});
  }
  return list;
}

const Option* OptionList::Find(std::string_view key) const {
  for (const Option& option : m_options)
    if (option.key == key) return &option;
  return nullptr;
}

namespace {
[[noreturn]] void BadValue(const Option& option, const std::string& expected) {
  throw OptionListError("option '" + option.key + "' needs " + expected + ", not '" + option.value.text +
                        "'");
}
}  // namespace

bool OptionList::AsBool(const Option& option) {
  // Braced values are never accepted, even "{true}".
  if (!option.value.braced) {
    if (EqualsNoCase(option.value.text, "true")) return true;
    if (EqualsNoCase(option.value.text, "false")) return false;
  }
  BadValue(option, "true or false");
}

double OptionList::AsNumber(const Option& option) {
  double value = 0;
  if (option.value.braced || !ParseNumber(option.value.text, value)) BadValue(option, "a number");
  return value;
}

int OptionList::AsInt(const Option& option) {
  int value = 0;
  if (option.value.braced || !ParseInt(option.value.text, value)) BadValue(option, "a whole number");
  return value;
}

// Returns the index of the first keyword that matches without regard to case; on no match the
// error lists every keyword in order.
std::size_t OptionList::AsKeyword(const Option& option, const std::vector<std::string_view>& keywords) {
  if (!option.value.braced)
    for (std::size_t i = 0; i < keywords.size(); ++i)
      if (EqualsNoCase(option.value.text, keywords[i])) return i;
  std::string expected = "one of";
  for (std::string_view keyword : keywords) expected.append(" ").append(keyword);
  BadValue(option, expected);
}

std::vector<std::string> OptionList::AsWords(const Option& option) {
  std::vector<std::string> words;
  if (!option.value.braced) {
    words.push_back(option.value.text);
    return words;
  }
  // Only one level is accepted: a nested braced item, as in "{a {b}}", is rejected.
  for (const OptionValue& item : option.value.items) {
    if (item.braced) BadValue(option, "a list of words");
    words.push_back(item.text);
  }
  return words;
}

OptionList OptionList::AsOptionList(const Option& option) {
  if (!option.value.braced) BadValue(option, "a braced option list");
  // The inner text is parsed afresh, so errors give positions within the braces and quote only
  // that inner text.
  return Parse(option.value.text);
}

}  // namespace pdfbinding

/*
 * Splits SQL text into word, quoted-name, string, punctuation and comment tokens that carry byte
 * offsets and line numbers, and reads names and comment text from those tokens. TokenizeSql is the
 * entry point and never fails: unterminated tokens run to the end of the text. Unquote, SameName
 * and FoldName apply SQLite's ASCII case-insensitive reading of names to a token's text.
 * AppendCommentText takes token pointers together with the text, because tokens hold only offsets,
 * so that text must be the one that was tokenized.
 */
#include "modelhost/sqlite/sqlite_tokens.h"

#include <algorithm>
#include <cstring>

namespace modelhost::sqlite {

namespace {

// Letters, digits, '_', '$' and every byte of a multi-byte UTF-8 character, looked up in a table:
// the tokenizer reads every byte of a schema's statements.
struct WordChars {
  bool table[256] = {};
  // The constructor is constexpr, so kWordChars is filled at compile time and costs nothing at
  // start-up.
  constexpr WordChars() {
    for (int c = 0; c < 256; ++c)
      table[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                 c == '$' || c >= 0x80;
  }
};
constexpr WordChars kWordChars;

// Cast to unsigned char first, because a plain char may be negative for bytes of 0x80 and above
// and would then index before the table.
bool IsWordChar(char c) { return kWordChars.table[static_cast<unsigned char>(c)]; }

// ASCII only; bytes outside A to Z, including those of multi-byte UTF-8 characters, come back
// unchanged.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSqlSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSqlSpace(s.back())) s.remove_suffix(1);
  return s;
}

// A line of a comment that is only decoration: rules of dashes, equals signs, stars.
bool IsDecoration(std::string_view line) {
  if (line.empty()) return false;
  // The c != '\0' test is needed because strchr also finds the terminating NUL of its set, so a
  // NUL byte would otherwise count as decoration.
  return std::all_of(line.begin(), line.end(),
                     [](char c) { return c != '\0' && std::strchr("-=*#~_+/", c) != nullptr; });
}

}  // namespace

bool IsSqlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Only `word` is folded, and only a to z; `keyword` must already be upper case.
bool EqualsKeyword(std::string_view word, std::string_view keyword) {
  if (word.size() != keyword.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = word[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != keyword[i]) return false;
  }
  return true;
}

void TokenizeSql(std::string_view s, std::vector<SqlToken>& tokens, std::size_t limit) {
  tokens.clear();
  // Offsets are stored as uint32_t, so the text is cut to UINT32_MAX bytes before any offset is
  // taken.
  if (s.size() > UINT32_MAX) s = s.substr(0, UINT32_MAX);
  const std::size_t n = s.size();
  // Index of the closing quote q of a quoted token opened at `open`; a doubled quote is part of it.
  auto closing = [&](std::size_t open, char q) {
    std::size_t j = open + 1;
    for (;;) {
      const std::size_t k = s.find(q, j);
      if (k == std::string_view::npos) return n;
      if (k + 1 < n && s[k + 1] == q) {
        j = k + 2;
        continue;
      }
      return k + 1;
    }
  };
  std::int32_t line = 1;
  std::size_t i = 0;
  std::size_t significant = 0;
  // Whitespace makes no token. Only non-comment tokens count toward limit, and the loop ends as
  // soon as limit is reached, so comments after the last counted token are not read.
  while (i < n && significant < limit) {
    const char c = s[i];
    if (IsSqlSpace(c)) {
      if (c == '\n') ++line;
      ++i;
      continue;
    }
    SqlToken t;
    t.begin = static_cast<std::uint32_t>(i);
    t.line = line;
    std::size_t j;
    // A line comment ends before its '\n'; the next pass sees that newline as whitespace and
    // counts the line there.
    if (c == '-' && i + 1 < n && s[i + 1] == '-') {
      j = s.find('\n', i);
      if (j == std::string_view::npos) j = n;
      t.kind = SqlToken::Comment;
    } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      j = s.find("*/", i + 2);
      j = j == std::string_view::npos ? n : j + 2;
      t.kind = SqlToken::Comment;
    } else if (c == '\'') {
      j = closing(i, c);
      t.kind = SqlToken::String;
    } else if (c == '"' || c == '`') {
      j = closing(i, c);
      t.kind = SqlToken::Quoted;
    } else if (c == '[') {
      // A bracketed name has no escape: its first ']' closes it.
      j = s.find(']', i + 1);
      j = j == std::string_view::npos ? n : j + 1;
      t.kind = SqlToken::Quoted;
    } else if (IsWordChar(c)) {
      j = i + 1;
      while (j < n && IsWordChar(s[j])) ++j;
      t.kind = SqlToken::Word;
    } else {
      // Any other byte is a one-byte punctuation token, so an operator such as '<=' becomes two
      // tokens.
      j = i + 1;
      t.kind = SqlToken::Punct;
    }
    if (j - i > 1) line += static_cast<std::int32_t>(std::count(s.begin() + i, s.begin() + (j - 1), '\n'));
    t.end = static_cast<std::uint32_t>(j);
    t.endLine = line;
    // A token can end in '\n' only when it runs unterminated to the end of the text; that newline
    // is counted after endLine is set.
    if (s[j - 1] == '\n') ++line;
    tokens.push_back(t);
    if (t.kind != SqlToken::Comment) ++significant;
    i = j;
  }
}

std::vector<SqlToken> TokenizeSql(std::string_view text, std::size_t limit) {
  std::vector<SqlToken> tokens;
  TokenizeSql(text, tokens, limit);
  return tokens;
}

// Text that does not start with a quote is returned as it is. A missing closing quote is
// tolerated. Doubled quotes collapse to one, so "a""b" gives a"b, while [a]]b] keeps everything up
// to its last ']'.
std::string Unquote(std::string_view token) {
  if (token.empty()) return {};
  const char open = token.front();
  const char close = open == '[' ? ']' : open;
  if (open != '"' && open != '`' && open != '\'' && open != '[') return std::string(token);
  std::string_view body = token.substr(1);
  if (!body.empty() && body.back() == close) body.remove_suffix(1);
  if (open == '[') return std::string(body);
  std::string out;
  out.reserve(body.size());
  for (std::size_t i = 0; i < body.size(); ++i) {
    out += body[i];
    if (body[i] == close && i + 1 < body.size() && body[i + 1] == close) ++i;
  }
  return out;
}

// Compares as it reads, with no string built. For a quoted token, i walks the body and skips the
// second of each doubled quote, while k walks name; the names match only when both run out
// together.
bool SameName(std::string_view token, std::string_view name) {
  // An empty token equals only an empty name.
  if (token.empty()) return name.empty();
  const char open = token.front();
  if (open != '"' && open != '`' && open != '\'' && open != '[') {
    if (token.size() != name.size()) return false;
    for (std::size_t i = 0; i < token.size(); ++i)
      if (Lower(token[i]) != Lower(name[i])) return false;
    return true;
  }
  // The same reading as Unquote, compared as it goes.
  const char close = open == '[' ? ']' : open;
  std::string_view body = token.substr(1);
  if (!body.empty() && body.back() == close) body.remove_suffix(1);
  std::size_t k = 0;
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (k >= name.size() || Lower(body[i]) != Lower(name[k])) return false;
    ++k;
    if (open != '[' && body[i] == close && i + 1 < body.size() && body[i + 1] == close) ++i;
  }
  return k == name.size();
}

std::string FoldName(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = Lower(c);
  return out;
}

void AppendCommentText(std::string_view text, const SqlToken* const* comments, std::size_t count,
                       std::string& out) {
  // Without this flag, the first line written would be preceded by a break whenever `out` already
  // held text.
  bool any = false;  // a line written by this call
  for (std::size_t k = 0; k < count; ++k) {
    const SqlToken* t = comments[k];
    const std::string_view raw = text.substr(t->begin, t->end - t->begin);
    const bool block = raw.starts_with("/*");
    std::string_view body = raw.substr(2);
    if (block && body.ends_with("*/")) body.remove_suffix(2);
    // Blank lines at the start and end of a comment are dropped; inside it they separate
    // paragraphs.
    bool lineSeen = false, blank = false;
    while (true) {
      const std::size_t nl = body.find('\n');
      std::string_view line = Trim(body.substr(0, nl));
      // A block comment's continuation lines often begin with a star.
      if (block)
        while (!line.empty() && line.front() == '*') line = Trim(line.substr(1));
      if (line.empty()) {
        // blank is set only after a line of this comment has been written, so blank lines before
        // it are dropped. A trailing blank is dropped as well, because it only takes effect when
        // another line follows. Both flags restart for each comment, so lines of consecutive
        // comments join with a single break.
        blank = lineSeen;
      } else if (!IsDecoration(line)) {
        if (any) out += blank ? "\n\n" : "\n";
        out += line;
        any = lineSeen = true;
        blank = false;
      }
      if (nl == std::string_view::npos) break;
      body = body.substr(nl + 1);
    }
  }
}

// Collects into a fresh string, so the result is empty when every comment is only decoration or
// blank.
std::string CommentText(std::string_view text, const std::vector<const SqlToken*>& comments) {
  std::string out;
  AppendCommentText(text, comments.data(), comments.size(), out);
  return out;
}

}  // namespace modelhost::sqlite

// A small SQL tokenizer that keeps comments, and the name and comment helpers built on its tokens.
// It knows only what the comment and structure rules of the CREATE statements need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace modelhost::sqlite {

// One token of SQL text. Numbers and keywords are words; operators are single punctuation
// characters, which is all the comment and structure rules need.
struct SqlToken {
  enum Kind : std::uint8_t { Word, Quoted, String, Punct, Comment };
  Kind kind = Word;
  std::uint32_t begin = 0;  // byte offsets into the text
  std::uint32_t end = 0;
  std::int32_t line = 1;     // line of the first byte, from 1
  std::int32_t endLine = 1;  // line of the last byte
};

// Tokens of SQL text in order, comments included, into `tokens` (cleared first, its capacity kept
// for the next statement). Never fails: an unterminated string, quoted name or comment runs to the
// end of the text, as SQLite reads it. Stops after `limit` tokens that are not comments. Texts of
// 4 GiB and more are read up to that size.
void TokenizeSql(std::string_view text, std::vector<SqlToken>& tokens, std::size_t limit = SIZE_MAX);
std::vector<SqlToken> TokenizeSql(std::string_view text, std::size_t limit = SIZE_MAX);

bool IsSqlSpace(char c);

// Whether a word equals an upper-case keyword, without regard to ASCII case.
bool EqualsKeyword(std::string_view word, std::string_view keyword);

// A name as written (bare, "quoted", `quoted`, [quoted] or 'quoted') without its quotes.
std::string Unquote(std::string_view token);

// Whether the name a token writes equals `name` without regard to ASCII case, as SQLite compares
// names (no copy is made of either).
bool SameName(std::string_view token, std::string_view name);

// ASCII lower case: SQLite compares names without regard to ASCII case.
std::string FoldName(std::string_view name);

// The text of one or more comments, without their markers and decoration lines, joined by line
// breaks, appended to `out`. Nothing is appended when nothing but decoration remains.
void AppendCommentText(std::string_view text, const SqlToken* const* comments, std::size_t count,
                       std::string& out);
std::string CommentText(std::string_view text, const std::vector<const SqlToken*>& comments);

}  // namespace modelhost::sqlite

// Conversions between the library's UTF-8 text and the encodings stored files use:
// Windows-1252 for single-byte text and UTF-16LE for wide text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Every Windows-1252 byte maps to one code point; the five bytes the code page leaves undefined
// map to the C1 control with the same value, so any byte string survives a round trip.
std::string Cp1252ToUtf8(std::string_view bytes);

// The Windows-1252 bytes of a UTF-8 text, or nothing when a character has no single-byte form
// (malformed UTF-8 counts as such a character).
std::optional<std::string> Utf8ToCp1252(std::string_view utf8);

// UTF-16 code units (host order) to UTF-8. An unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view units);

// UTF-8 to UTF-16 code units. Malformed sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);

// Decodes one code point at pos, advancing pos; malformed input yields U+FFFD and advances one byte.
char32_t DecodeUtf8(std::string_view utf8, size_t& pos);
void AppendUtf8(std::string& out, char32_t cp);

// The text with every NUL character as U+FFFD: a value may hold NULs, but every report shows them
// alike, as the replacement character, and none writes a NUL byte.
std::string ReplaceNul(std::string_view text);

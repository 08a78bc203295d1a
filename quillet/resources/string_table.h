// The string table: every user-visible and formatting text of the library, by numeric id.
// Internal to the library; nothing here is exported.
#pragma once

#include <span>
#include <string_view>

#include "quillet/win_types.h"  // CString = std::string (UTF-8)

// One entry of the table: the id and its UTF-8 text.
struct StringTableEntry {
  unsigned int id;
  std::string_view text;
};

// Returns the text with the given id, or an empty string when the table has no such id.
CString LoadString(unsigned int id);

// True when the table has an entry for id (an entry's text may itself be empty).
bool HasString(unsigned int id);

// The whole table, sorted by ascending id, each id once.
std::span<const StringTableEntry> StringTableEntries();

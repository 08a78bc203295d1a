#include "quillet/resources/string_table.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

struct Expected {
  unsigned int id;
  const char* text;
};

// Texts whose exact bytes matter to their callers: trailing and leading blanks that callers
// concatenate onto, printf and message-style placeholders, a line feed, a backslash, a
// non-ASCII character, and a spelling that must not be "corrected".
constexpr Expected kExpected[] = {
    {1069, "Object Type"},
    {32803, "Cannot open file %s for writing! It might be already loaded in the %s reader!"},
    {32811, "Directory: "},
    {32835, "Generating section: "},
    {32867, "Document "},
    {32886, "Current locale\xE2\x80\x99s A.M./P.M."},
    {32889, "Not a vaild image format!"},
    {32892,
     "Picture not generated! It's very likely that the intended diagram is too big. Solutions: break it into "
     "smaller Subject Areas or use a lower zoom level.  "},
    {32919, "1"},
    {32924, "Times New Roman"},
    {32925, "Jpeg (*.jpeg;*.jpg)|*.jpeg; *.jpg|Bitmap (*.bmp)|*.bmp|Gif (*.gif)|*.gif|All Files (*.*)|*.*||"},
    {32929, "%1 Ostrand's Quillet"},
    {32938, "\\pdflib_trace.trace"},
    {32947,
     "The report/s you are trying to generate is too large. Please reduce the size/number of reports "
     "generated.\n"},
    {32948, " The last sub report that could have been generated successfully was: "},
    {32949, "boxsize={%d %d} position={%d %d} fitmethod=%s orientate=%s"},
    {32961, "Page %d of %d"},
    {32973,
     "This Version of Gantry Tarn Quillet File is not supported for your Current Gantry Tarn Data Modeler."},
};

TEST(StringTableTest, LoadsExactTexts) {
  for (const Expected& e : kExpected) {
    EXPECT_EQ(LoadString(e.id), std::string(e.text)) << "id " << e.id;
    EXPECT_TRUE(HasString(e.id)) << "id " << e.id;
  }
}

TEST(StringTableTest, UnknownIdsGiveEmptyText) {
  // Below the first id, gaps between ids, past the last id, and the extremes.
  for (unsigned int id : {0u, 1068u, 1070u, 32792u, 32804u, 32934u, 32974u, UINT_MAX}) {
    EXPECT_EQ(LoadString(id), "") << "id " << id;
    EXPECT_FALSE(HasString(id)) << "id " << id;
  }
}

TEST(StringTableTest, EntriesAreSortedUniqueAndNonEmpty) {
  const auto entries = StringTableEntries();
  ASSERT_FALSE(entries.empty());
  for (std::size_t i = 1; i < entries.size(); ++i) {
    EXPECT_LT(entries[i - 1].id, entries[i].id) << "at index " << i;
  }
  // An empty text could not be told apart from a missing id by LoadString's callers.
  for (const StringTableEntry& e : entries) {
    EXPECT_FALSE(e.text.empty()) << "id " << e.id;
  }
}

TEST(StringTableTest, EveryEntryIsFoundByLookup) {
  // Walks the whole table, so the search is exercised at both ends and every boundary.
  for (const StringTableEntry& e : StringTableEntries()) {
    EXPECT_EQ(LoadString(e.id), std::string(e.text)) << "id " << e.id;
  }
}

}  // namespace

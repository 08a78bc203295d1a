// The editor's layout list: the entries of every kind of item, how entries are classified, what
// Delete does to each kind, and every rule of dragging an entry.
#include <gtest/gtest.h>

#include "quillet/editor/layout_list.h"
#include "tests/unit/editor_fixture.h"

namespace {

using Lines = std::vector<std::string>;

class EditorLayoutTest : public EditorFixture {
 protected:
  // A document; section A with Name, Comment and Columns (Column Name, Data Type); section B with
  // Name and Comment; section C with Name.
  void BuildThreeSections() {
    Tmpl().SetFileName("Report", "qlt");
    Tmpl().AddDocument();
    AddTableSection({{{101, "Name"}},
                     {{102, "Comment"}},
                     {{111, "Column Name"}, {110, "Columns"}},
                     {{112, "Data Type"}, {110, "Columns"}}});
    AddTableSection({{{101, "Name"}}, {{102, "Comment"}}});
    AddTableSection({{{101, "Name"}}});
    // Sections and their tables named A, B and C.
    for (int i = 1; i <= 3; ++i) {
      const CString strName(1, static_cast<char>('A' + i - 1));
      Tmpl().GetItem(i)->GetFormat()->GetName() = strName;
      Tmpl().GetItem(i)->GetTree()->GetRoot()->m_info.m_pFormat->GetName() = strName;
    }
    list.Rebuild();
  }
  // The lines as "text" only, for the drag cases.
  Lines Texts() const {
    Lines texts;
    for (const SLayoutEntry& e : list.Entries()) texts.push_back(e.strText);
    return texts;
  }
  // The sections' lines (after the document's five).
  Lines SectionTexts() const {
    const Lines texts = Texts();
    return Lines(texts.begin() + 5, texts.end());
  }

  CQLTSelectionList list{CQLTTemplate::Instance()};
};

TEST_F(EditorLayoutTest, DocumentEntriesShowTheChoicesByName) {
  Tmpl().SetFileName("Report", "qlt");
  Tmpl().AddDocument();
  EXPECT_EQ(Outline(BuildLayoutEntries(Tmpl(), 0)),
            (Lines{"1 1 Document Report", "2 2 Document Properties", "3 3 Table of Contents / Index for PDF",
                   "2 3 Export As", "3 5 HTML"}));
}

TEST_F(EditorLayoutTest, SectionEntriesShowDescriptionsAndNestLevels) {
  // An inner node's children are two levels below the level it was entered with.
  AddTableSection(
      {{{101, "Name"}}, {{111, "Column Name"}, {110, "Columns"}}, {{121, "Owner"}, {120, "Physical"}}});
  EXPECT_EQ(Outline(BuildLayoutEntries(Tmpl(), 0)),
            (Lines{"4 1 'Table' section", "5 2 'Table' table", "6 3 'Name' column", "5 3 'Columns' table",
                   "6 5 'Column Name' column", "5 3 'Physical' table", "6 5 'Owner' column"}));
}

TEST_F(EditorLayoutTest, SectionWithoutTicksHasOnlyItsLine) {
  Tmpl().AddSection(Id(100), "Table");
  EXPECT_EQ(Outline(BuildLayoutEntries(Tmpl(), 0)), (Lines{"4 1 'Table' section"}));
}

TEST_F(EditorLayoutTest, PictureEntriesShowNamesAndClassifyAsPictures) {
  const int nItem = Tmpl().AddSection(Id(200), "Diagram");
  Tmpl().GetItem(nItem)->AddPath(Path({201, 200}), {{"Name", 1}, {"Diagram", 1}});
  const std::vector<SLayoutEntry> entries = BuildLayoutEntries(Tmpl(), nItem);
  EXPECT_EQ(Outline(entries), (Lines{"4 1 'Diagram' section", "5 2 Diagram", "6 3 Name"}));
  EXPECT_TRUE(entries[1].bPicture);
  EXPECT_TRUE(entries[2].bPicture);
  for (const SLayoutEntry& e : entries) EXPECT_EQ(ClassifyEntry(Tmpl(), e.nItem, e.path), QLT_ENTRY_PICTURE);
}

TEST_F(EditorLayoutTest, ClassifyEntryByPlace) {
  BuildThreeSections();
  struct SCase {
    int nLine;
    int nKind;
  };
  // Lines: 0 document, 1 its root, 2 contents, 3 Export As, 4 HTML, 5 A, 6 A's root, 7 Name,
  // 9 Columns, 10 Column Name.
  for (const SCase& c :
       {SCase{0, 1}, {1, 2}, {2, 3}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {7, 6}, {9, 5}, {10, 6}}) {
    const SLayoutEntry& e = list.GetEntry(c.nLine);
    EXPECT_EQ(ClassifyEntry(Tmpl(), e.nItem, e.path), c.nKind) << "line " << c.nLine << " " << e.strText;
    EXPECT_EQ(e.nKind, c.nKind) << "line " << c.nLine;
  }
}

TEST_F(EditorLayoutTest, LinesAreDrawnByKind) {
  struct SCase {
    int nKind;
    bool bBold;
    COLORREF cr;
  };
  for (const SCase& c : {SCase{1, true, 0x0000FF},
                         {2, true, 0},
                         {3, false, 0},
                         {4, true, 0xFF0000},
                         {5, true, 0},
                         {6, false, 0}}) {
    EXPECT_EQ(LayoutStyle(c.nKind).bBold, c.bBold) << c.nKind;
    EXPECT_EQ(LayoutStyle(c.nKind).crText, c.cr) << c.nKind;
  }
  EXPECT_EQ(LayoutLeftOffset(3), 66);
  EXPECT_EQ(LayoutLineHeight(4, 17, 13), 21);
  EXPECT_EQ(LayoutLineHeight(6, 17, 13), 17);
}

TEST_F(EditorLayoutTest, DeleteByKind) {
  BuildThreeSections();
  const Lines before = Texts();
  // The document and its choices stay.
  for (int nLine : {0, 1, 2, 3, 4}) {
    EXPECT_FALSE(list.DeleteEntry(nLine)) << nLine;
    EXPECT_EQ(Texts(), before);
  }
  // A column goes; the last column of a nested table takes the table with it.
  ASSERT_EQ(list.GetEntry(10).strText, "'Column Name' column");
  EXPECT_TRUE(list.DeleteEntry(10));
  EXPECT_EQ(list.GetEntry(10).strText, "'Data Type' column");
  EXPECT_TRUE(list.DeleteEntry(10));
  EXPECT_EQ(list.GetEntry(9).strText, "'B' section");
  // A table goes with its columns.
  EXPECT_TRUE(list.DeleteEntry(6));
  EXPECT_EQ(list.GetEntry(6).strText, "'B' section");
  // A section goes with its lines; the items after it move up.
  EXPECT_TRUE(list.DeleteEntry(6));
  EXPECT_EQ(Tmpl().GetCount(), 3);
  EXPECT_EQ(list.GetEntry(6).strText, "'C' section");
  EXPECT_EQ(list.GetEntry(6).nItem, 2);
  EXPECT_FALSE(Tmpl().IsSaved());
}

TEST_F(EditorLayoutTest, DeleteLeavesPictureNodes) {
  const int nItem = Tmpl().AddSection(Id(200), "Diagram");
  Tmpl().GetItem(nItem)->AddPath(Path({201, 200}), {{"Name", 1}, {"Diagram", 1}});
  list.Rebuild();
  EXPECT_FALSE(list.DeleteEntry(2));
  EXPECT_FALSE(list.DeleteEntry(1));
  EXPECT_EQ(list.GetCount(), 3);
  // The section itself can still be removed.
  EXPECT_TRUE(list.DeleteEntry(0));
  EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(EditorLayoutTest, DragRules) {
  // Lines: 0 doc, 1 doc root, 2 contents, 3 Export As, 4 HTML, 5 A, 6 A root, 7 A Name, 8 A Comment,
  // 9 A Columns, 10 Column Name, 11 Data Type, 12 B, 13 B root, 14 B Name, 15 B Comment, 16 C,
  // 17 C root, 18 C Name; 19 is below the last line.
  struct SCase {
    const char* pszRule;
    int nFrom, nBefore;
    int nMovedTo;  // the moved entry's line afterwards, -1 when nothing moves
    Lines texts;   // lines 5 onwards afterwards (empty: unchanged)
  };
  const Lines kStart = {
      "'A' section",          "'A' table",          "'Name' column", "'Comment' column", "'Columns' table",
      "'Column Name' column", "'Data Type' column", "'B' section",   "'B' table",        "'Name' column",
      "'Comment' column",     "'C' section",        "'C' table",     "'Name' column"};
  const SCase cases[] = {
      {"the document cannot be dragged", 0, 16, -1, {}},
      {"a document choice cannot be dragged", 2, 16, -1, {}},
      {"onto its own line", 8, 8, -1, {}},
      {"onto the line after it", 8, 9, -1, {}},
      {"a section before another section",
       5,
       16,
       9,
       {"'B' section", "'B' table", "'Name' column", "'Comment' column", "'A' section", "'A' table",
        "'Name' column", "'Comment' column", "'Columns' table", "'Column Name' column", "'Data Type' column",
        "'C' section", "'C' table", "'Name' column"}},
      {"a section upwards",
       16,
       5,
       5,
       {"'C' section", "'C' table", "'Name' column", "'A' section", "'A' table", "'Name' column",
        "'Comment' column", "'Columns' table", "'Column Name' column", "'Data Type' column", "'B' section",
        "'B' table", "'Name' column", "'Comment' column"}},
      {"a section before a table", 5, 13, -1, {}},
      {"a section below the last line", 5, 19, -1, {}},
      {"a column before its own section's line",
       8,
       5,
       11,
       {"'A' section", "'A' table", "'Name' column", "'Columns' table", "'Column Name' column",
        "'Data Type' column", "'Comment' column", "'B' section", "'B' table", "'Name' column",
        "'Comment' column", "'C' section", "'C' table", "'Name' column"}},
      {"a column before the next section's line",
       7,
       12,
       11,
       {"'A' section", "'A' table", "'Comment' column", "'Columns' table", "'Column Name' column",
        "'Data Type' column", "'Name' column", "'B' section", "'B' table", "'Name' column",
        "'Comment' column", "'C' section", "'C' table", "'Name' column"}},
      {"a column before a later section's line", 8, 16, -1, {}},
      {"a column before a sibling",
       8,
       7,
       7,
       {"'A' section", "'A' table", "'Comment' column", "'Name' column", "'Columns' table",
        "'Column Name' column", "'Data Type' column", "'B' section", "'B' table", "'Name' column",
        "'Comment' column", "'C' section", "'C' table", "'Name' column"}},
      {"a nested column before its sibling",
       11,
       10,
       10,
       {"'A' section", "'A' table", "'Name' column", "'Comment' column", "'Columns' table",
        "'Data Type' column", "'Column Name' column", "'B' section", "'B' table", "'Name' column",
        "'Comment' column", "'C' section", "'C' table", "'Name' column"}},
      {"a table before a sibling column",
       9,
       7,
       7,
       {"'A' section", "'A' table", "'Columns' table", "'Column Name' column", "'Data Type' column",
        "'Name' column", "'Comment' column", "'B' section", "'B' table", "'Name' column", "'Comment' column",
        "'C' section", "'C' table", "'Name' column"}},
      {"a nested column before a column of another node", 10, 8, -1, {}},
      {"a column onto a column of another section", 7, 14, -1, {}},
      {"a section's root has no siblings", 6, 5, -1, {}},
      {"a column of the last section below the last line", 18, 19, -1, {}},
      {"a column of another section below the last line", 14, 19, -1, {}},
  };
  for (const SCase& c : cases) {
    Tmpl().Clear();
    BuildThreeSections();
    Tmpl().SetSaved(TRUE);
    ASSERT_EQ(SectionTexts(), kStart);
    const bool bExpected = c.nMovedTo >= 0;
    EXPECT_EQ(list.CanDrop(c.nFrom, c.nBefore), bExpected) << c.pszRule;
    EXPECT_EQ(list.Drop(c.nFrom, c.nBefore), c.nMovedTo) << c.pszRule;
    EXPECT_EQ(SectionTexts(), bExpected ? c.texts : kStart) << c.pszRule;
    EXPECT_EQ(Tmpl().IsSaved(), !bExpected) << c.pszRule;
  }
}

TEST_F(EditorLayoutTest, ColumnOfTheLastSectionMovesToItsEndBelowTheLastLine) {
  BuildThreeSections();
  Tmpl().GetItem(3)->AddPath(Path({102, 100}), {{"Comment", 1}, {"Table", 1}});
  list.Rebuild();
  ASSERT_EQ(list.GetEntry(18).strText, "'Name' column");
  EXPECT_EQ(list.Drop(18, list.GetCount()), 19);
  EXPECT_EQ(list.GetEntry(18).strText, "'Comment' column");
}

}  // namespace

// Format records: what named records take from the preferences, which fields each preference
// group touches, clones, output folders, descriptions and the bytes of every record block.
#include "quillet/template/format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "quillet/host/model_host.h"
#include "quillet/archive.h"
#include "quillet/exceptions.h"
#include "quillet/template/preferences.h"

namespace {

// A font whose every member differs from the fonts of other seeds.
LOGFONT SeedFont(int nSeed) {
  // Each member gets its own offset from the seed, so two seeds give fonts that differ in every
  // member. Seeds 21 and 22, for example, differ in every height, width and flag byte.
  LOGFONT lf;
  lf.lfHeight = nSeed;
  lf.lfWidth = nSeed + 1;
  lf.lfEscapement = nSeed + 2;
  lf.lfOrientation = nSeed + 3;
  lf.lfWeight = 100 + nSeed;
  // The byte members keep the seed modulo 256; every seed these tests use stays below 249, so the
  // eight bytes never wrap.
  lf.lfItalic = static_cast<BYTE>(nSeed);
  lf.lfUnderline = static_cast<BYTE>(nSeed + 1);
  lf.lfStrikeOut = static_cast<BYTE>(nSeed + 2);
  lf.lfCharSet = static_cast<BYTE>(nSeed + 3);
  lf.lfOutPrecision = static_cast<BYTE>(nSeed + 4);
  lf.lfClipPrecision = static_cast<BYTE>(nSeed + 5);
  lf.lfQuality = static_cast<BYTE>(nSeed + 6);
  lf.lfPitchAndFamily = static_cast<BYTE>(nSeed + 7);
  const std::string face = "Face " + std::to_string(nSeed);
  // The face text is copied with its terminating zero. "Face 77" takes 8 bytes.
  std::memcpy(lf.lfFaceName, face.c_str(), face.size() + 1);
  return lf;
}

// Preferences whose every visual field holds a value of its own, different for each base: records
// built or refreshed from them show which preference each field came from.
void FillPreferences(CQLTPreferences& p, int nBase) {
  // Fonts use seeds nBase+1 to nBase+7. Base 20 gives seeds 21 to 27 and base 41 gives 42 to 48,
  // so no font is shared between the two bases.
  p.m_lfTitle = SeedFont(nBase + 1);
  // Colours are nBase in the third byte plus a field number from 1 to 11 in the first. Base 20
  // gives 0x140001 for the title, and base 41 gives 0x290001.
  p.m_crTitle = 0x010000u * nBase + 1;
  p.m_lfHeader = SeedFont(nBase + 2);
  p.m_crHeader = 0x010000u * nBase + 2;
  // The alignments are spread modulo 4. Base 20 gives header 0, footer 1, section 2, table 3 and
  // column 0; base 41 gives 1, 2, 3, 0 and 1.
  p.m_nHeaderAlign = nBase % 4;
  p.m_lfFooter = SeedFont(nBase + 3);
  p.m_crFooter = 0x010000u * nBase + 3;
  p.m_nFooterAlign = (nBase + 1) % 4;
  // Base 20 passes (true, 0, 2, "d20") and base 41 passes (false, 1, 2, "d41"). The third argument
  // agrees, but the text still tells the two exports apart.
  p.m_TextExport = QLTTextExport(nBase % 2 == 0, nBase % 4, nBase % 3, "d" + std::to_string(nBase));
  // No record field list below compares this value.
  p.m_nOutputType = 1 + nBase % 4;
  p.m_nPictureMode = nBase + 4;
  p.m_nOrientation = nBase + 5;
  p.m_nPageSize = nBase + 6;
  p.m_lfSection = SeedFont(nBase + 4);
  p.m_crSectionFore = 0x010000u * nBase + 4;
  p.m_crSectionBack = 0x010000u * nBase + 5;
  p.m_nSectionAlign = (nBase + 2) % 4;
  // Base 20 gives layout 0 and base 41 gives layout 1.
  p.m_nSectionLayout = nBase % 2;
  p.m_lfTable = SeedFont(nBase + 5);
  p.m_crTableFore = 0x010000u * nBase + 6;
  p.m_crTableBack = 0x010000u * nBase + 7;
  p.m_nTableAlign = (nBase + 3) % 4;
  p.m_lfColHeader = SeedFont(nBase + 6);
  p.m_crColHeaderFore = 0x010000u * nBase + 8;
  p.m_crColHeaderBack = 0x010000u * nBase + 9;
  p.m_nColAlign = nBase % 4;
  p.m_lfColCell = SeedFont(nBase + 7);
  p.m_crColCellFore = 0x010000u * nBase + 10;
  p.m_crColCellBack = 0x010000u * nBase + 11;
}
// SetUp fills the preferences with this base, so records built in a test body see its values.
constexpr int kFirstBase = 20;
constexpr int kSecondBase = 41;  // every field differs from kFirstBase's

// Field values by name, as text, so that records of every class compare the same way.
using Fields = std::map<std::string, std::string>;

// A font compares as the raw bytes of the whole struct, so every member and all of the face array
// must match. A missing block gets a marker of its own.
std::string Text(const LOGFONT* p) {
  return p ? std::string(reinterpret_cast<const char*>(p), sizeof *p) : std::string("<no font>");
}
// Colours, alignments, counts and booleans all widen to long long, so one overload prints them
// all.
std::string Text(long long n) { return std::to_string(n); }
// The four export members are joined with '/', so a change in any one of them changes the text.
std::string Text(const QLTTextExport& t) {
  return Text(t.m_bDuplicates) + "/" + Text(t.m_nDelimiter) + "/" + Text(t.m_nQualifier) + "/" +
         t.m_strDelimiter;
}

// The list includes the texts and folder that no preference supplies, so group checks can see that
// those fields stay.
Fields DocFields(const CQLTDocFormat& r) {
  return {{"title", r.m_strTitle},
          {"titleFont", Text(r.m_pTitleFont.get())},
          {"crTitle", Text(r.m_crTitle)},
          {"header", r.m_strHeader},
          {"headerFont", Text(r.m_pHeaderFont.get())},
          {"crHeader", Text(r.m_crHeader)},
          {"headerAlign", Text(r.m_nHeaderAlign)},
          {"footer", r.m_strFooter},
          {"footerFont", Text(r.m_pFooterFont.get())},
          {"crFooter", Text(r.m_crFooter)},
          {"footerAlign", Text(r.m_nFooterAlign)},
          {"definition", r.m_strDefinition},
          {"textExport", Text(r.m_TextExport)},
          {"outputFolder", r.m_strOutputFolder},
          {"defaultOutputFolder", Text(r.m_bDefaultOutputFolder)},
          {"pictureMode", Text(r.m_nPictureMode)},
          {"maxColumnWidth", Text(r.m_nMaxColumnWidth)},
          {"orientation", Text(r.m_nOrientation)},
          {"pageSize", Text(r.m_nPageSize)}};
}
// Every key here is also a DocFields key; the at() lookups in expectFrom and CheckGroups throw for
// any key that is missing.
Fields DocFromPreferences(const CQLTPreferences& p) {
  return {{"titleFont", Text(&p.m_lfTitle)},       {"crTitle", Text(p.m_crTitle)},
          {"headerFont", Text(&p.m_lfHeader)},     {"crHeader", Text(p.m_crHeader)},
          {"headerAlign", Text(p.m_nHeaderAlign)}, {"footerFont", Text(&p.m_lfFooter)},
          {"crFooter", Text(p.m_crFooter)},        {"footerAlign", Text(p.m_nFooterAlign)},
          {"textExport", Text(p.m_TextExport)},    {"pictureMode", Text(p.m_nPictureMode)},
          {"orientation", Text(p.m_nOrientation)}, {"pageSize", Text(p.m_nPageSize)}};
}

// The section has a name, one font, two colours, an alignment and a layout.
Fields SectionFields(const CQLTRepFormat& r) {
  return {{"name", r.m_strName},      {"font", Text(r.m_pFont.get())}, {"fore", Text(r.m_crFore)},
          {"back", Text(r.m_crBack)}, {"align", Text(r.m_nAlign)},     {"layout", Text(r.m_nLayout)}};
}
Fields SectionFromPreferences(const CQLTPreferences& p) {
  return {{"font", Text(&p.m_lfSection)},
          {"fore", Text(p.m_crSectionFore)},
          {"back", Text(p.m_crSectionBack)},
          {"align", Text(p.m_nSectionAlign)},
          {"layout", Text(p.m_nSectionLayout)}};
}

// A table has the section's fields without the layout.
Fields TableFields(const CQLTTabFormat& r) {
  return {{"name", r.m_strName},
          {"font", Text(r.m_pFont.get())},
          {"fore", Text(r.m_crFore)},
          {"back", Text(r.m_crBack)},
          {"align", Text(r.m_nAlign)}};
}
Fields TableFromPreferences(const CQLTPreferences& p) {
  return {{"font", Text(&p.m_lfTable)},
          {"fore", Text(p.m_crTableFore)},
          {"back", Text(p.m_crTableBack)},
          {"align", Text(p.m_nTableAlign)}};
}

// A column keeps separate header and cell fonts and colours but only one alignment.
Fields ColumnFields(const CQLTColFormat& r) {
  return {{"name", r.m_strName},
          {"headerFont", Text(r.m_pHeaderFont.get())},
          {"headerFore", Text(r.m_crHeaderFore)},
          {"headerBack", Text(r.m_crHeaderBack)},
          {"align", Text(r.m_nAlign)},
          {"cellFont", Text(r.m_pCellFont.get())},
          {"cellFore", Text(r.m_crCellFore)},
          {"cellBack", Text(r.m_crCellBack)}};
}
// Header and cell take different preference fonts, so a record that used one block for both would
// fail here.
Fields ColumnFromPreferences(const CQLTPreferences& p) {
  return {{"headerFont", Text(&p.m_lfColHeader)},    {"headerFore", Text(p.m_crColHeaderFore)},
          {"headerBack", Text(p.m_crColHeaderBack)}, {"align", Text(p.m_nColAlign)},
          {"cellFont", Text(&p.m_lfColCell)},        {"cellFore", Text(p.m_crColCellFore)},
          {"cellBack", Text(p.m_crColCellBack)}};
}

// Hand-written block bytes, little-endian, in the file's encodings.
class Bytes {
 public:
  // The length is written as one byte with no terminator. "Title" becomes 05 followed by its five
  // characters.
  Bytes& Str(std::string_view s) {  // short single-byte strings only
    m_bytes.push_back(static_cast<std::uint8_t>(s.size()));
    m_bytes.insert(m_bytes.end(), s.begin(), s.end());
    return *this;
  }
  // The lowest byte comes first: 0x0A0B0C becomes 0C 0B 0A 00.
  Bytes& DW(std::uint32_t d) {
    for (int i = 0; i < 4; ++i) m_bytes.push_back(static_cast<std::uint8_t>(d >> (8 * i)));
    return *this;
  }
  // A font image is five DWORDs, then the eight byte members, then the whole face array (bytes
  // after the terminator included), so every font image has the same length.
  Bytes& Font(const LOGFONT& lf) {
    DW(lf.lfHeight).DW(lf.lfWidth).DW(lf.lfEscapement).DW(lf.lfOrientation).DW(lf.lfWeight);
    for (BYTE b : {lf.lfItalic, lf.lfUnderline, lf.lfStrikeOut, lf.lfCharSet, lf.lfOutPrecision,
                   lf.lfClipPrecision, lf.lfQuality, lf.lfPitchAndFamily})
      m_bytes.push_back(b);
    m_bytes.insert(m_bytes.end(), lf.lfFaceName, lf.lfFaceName + LF_FACESIZE);
    return *this;
  }
  const std::vector<std::uint8_t>& bytes() const { return m_bytes; }

 private:
  std::vector<std::uint8_t> m_bytes;
};

// A default-built archive collects the written bytes here, while an archive built over bytes is
// read from.
std::vector<std::uint8_t> Store(CQLTFormat& record) {
  CArchive ar;
  record.Serialize(ar);
  return ar.Bytes();
}

// Preferences, reports folder, template title and reading version as each test found them.
class FormatTest : public ::testing::Test {
 protected:
  // The globals are saved before the test changes them. The preferences start from the first base,
  // not the factory values, so a field that ignores them shows up.
  void SetUp() override {
    m_savedReportDirectory = g_strReportDirectory;
    m_savedTitle = CurrentTemplateTitle();
    FillPreferences(CQLTPreferences::Instance(), kFirstBase);
  }
  // The shared preferences, reports folder, title and reading version are put back, so later tests
  // do not inherit them. Version 6 is the highest one DocumentBlockByFileVersion sets.
  void TearDown() override {
    CQLTPreferences::Instance().SetDefaults();
    CQLTPreferences::Instance().m_TextExport = QLTTextExport();
    g_strReportDirectory = m_savedReportDirectory;
    SetCurrentTemplateTitle(m_savedTitle);
    SetReadingFileVersion(6);
  }

 private:
  CString m_savedReportDirectory;
  CString m_savedTitle;
};

// Named records --------------------------------------------------------------------------------

TEST_F(FormatTest, NamedSectionWithFactoryPreferences) {
  // Factory values replace the base-20 values from SetUp for this test only.
  CQLTPreferences::Instance().SetDefaults();
  CQLTRepFormat section("Entities");
  EXPECT_EQ(section.m_strName, "Entities");
  EXPECT_EQ(section.GetForeColor(), 0x000000u);
  EXPECT_EQ(section.GetBackColor(), 0xAAFFFFu);
  EXPECT_EQ(section.GetAlign(), QLT_ALIGN_LEFT);
  EXPECT_EQ(section.GetLayout(), QLT_LAYOUT_TABULAR);
  ASSERT_NE(section.GetFont(), nullptr);
  EXPECT_EQ(section.GetFont()->lfHeight, 13);
  EXPECT_EQ(section.GetFont()->lfWeight, FW_BOLD);
  EXPECT_STREQ(section.GetFont()->lfFaceName, "Times New Roman");
}

// Every visual field of a named record comes from its own preference; the rest start empty.
TEST_F(FormatTest, NamedRecordsTakeEachFieldFromItsPreference) {
  const CQLTPreferences& prefs = CQLTPreferences::Instance();
  // Only the keys that come from the preferences are checked; name, title and the other texts are
  // checked one by one below.
  auto expectFrom = [](const Fields& actual, const Fields& fromPrefs) {
    for (const auto& [name, value] : fromPrefs) EXPECT_EQ(actual.at(name), value) << name;
  };

  // The name fills both the title and the definition, while header, footer and folder stay empty.
  CQLTDocFormat doc("Annual Model");
  expectFrom(DocFields(doc), DocFromPreferences(prefs));
  EXPECT_EQ(doc.m_strTitle, "Annual Model");
  EXPECT_EQ(doc.m_strDefinition, "Annual Model");
  EXPECT_EQ(doc.m_strHeader, "");
  EXPECT_EQ(doc.m_strFooter, "");
  EXPECT_EQ(doc.m_strOutputFolder, "");
  EXPECT_TRUE(doc.m_bDefaultOutputFolder);
  EXPECT_EQ(doc.m_nMaxColumnWidth, 0);

  CQLTRepFormat section("S");
  expectFrom(SectionFields(section), SectionFromPreferences(prefs));
  CQLTTabFormat table("T");
  expectFrom(TableFields(table), TableFromPreferences(prefs));
  CQLTColFormat column("C");
  expectFrom(ColumnFields(column), ColumnFromPreferences(prefs));

  // Each record owns its blocks: they are not the preferences' own fonts, nor shared.
  EXPECT_NE(doc.GetTitleFont(), &prefs.m_lfTitle);
  // Header and cell are separate blocks, so setting one cannot change the other.
  EXPECT_NE(column.GetHeaderFont(), column.GetCellFont());
}

TEST_F(FormatTest, EmptyRecordsHaveNoFontsAndDocumentDefaults) {
  // A record built without a name has no font blocks at all, unlike a named one.
  CQLTDocFormat doc;
  EXPECT_EQ(doc.GetTitleFont(), nullptr);
  EXPECT_EQ(doc.GetHeaderFont(), nullptr);
  EXPECT_EQ(doc.GetFooterFont(), nullptr);
  EXPECT_TRUE(doc.IsDefaultOutputFolder());
  EXPECT_EQ(doc.GetMaxColumnWidth(), 0);
  // The exports are compared through Text, member by member, against a default export.
  EXPECT_EQ(Text(doc.GetTextExport()), Text(QLTTextExport()));
  EXPECT_EQ(CQLTColFormat().GetCellFont(), nullptr);
}

// Font setters copy into the block the record owns; a record without one gets one.
TEST_F(FormatTest, FontSettersCopyIntoTheOwnedBlock) {
  CQLTColFormat column("C");
  // The block is taken before the set, to show that the set writes into it and does not replace
  // it.
  LOGFONT* pBlock = column.GetHeaderFont();
  LOGFONT lf = SeedFont(77);
  column.SetHeaderFont(lf);
  EXPECT_EQ(column.GetHeaderFont(), pBlock);
  EXPECT_EQ(Text(column.GetHeaderFont()), Text(&lf));
  lf.lfHeight = 5;  // the record keeps its copy
  EXPECT_EQ(column.GetHeaderFont()->lfHeight, 77);

  // An unnamed record has no footer block, so the setter must create one.
  CQLTDocFormat empty;
  empty.SetFooterFont(lf);
  ASSERT_NE(empty.GetFooterFont(), nullptr);
  EXPECT_EQ(Text(empty.GetFooterFont()), Text(&lf));
}

// Preference groups ----------------------------------------------------------------------------

// Builds a record from the first preferences, fills its texts, switches to the second
// preferences and applies each group from -1 to 9: the fields the group names must now hold the
// second preferences' values, every other field what it held before.
template <class Record>
void CheckGroups(const char* what, const std::map<int, std::set<std::string>>& changedByGroup,
                 const std::function<std::unique_ptr<Record>()>& make, Fields (*fields)(const Record&),
                 Fields (*fromPrefs)(const CQLTPreferences&)) {
  // Every record reads the one shared preference instance, so switching bases between make() and
  // ApplyPreferences is what tells old values from new.
  CQLTPreferences& prefs = CQLTPreferences::Instance();
  // Groups -1 and 9 and every group missing from the map must change nothing, so out-of-range
  // numbers are covered too.
  for (int nGroup = -1; nGroup <= 9; ++nGroup) {
    SCOPED_TRACE(std::string(what) + " group " + std::to_string(nGroup));
    // The previous round left base 41 in place, so the first base is restored before each record
    // is made.
    FillPreferences(prefs, kFirstBase);
    std::unique_ptr<Record> record = make();
    const Fields before = fields(*record);
    FillPreferences(prefs, kSecondBase);
    const Fields expectedChanged = fromPrefs(prefs);
    record->ApplyPreferences(nGroup);
    const Fields after = fields(*record);

    auto it = changedByGroup.find(nGroup);
    // A group with no entry expects an empty set, which means every field must keep its value.
    const std::set<std::string> changed = it == changedByGroup.end() ? std::set<std::string>() : it->second;
    // The loop walks the record's full field list, so names and texts that no group touches are
    // checked as well.
    for (const auto& [name, value] : after) {
      if (changed.count(name))
        EXPECT_EQ(value, expectedChanged.at(name)) << name << " should follow the preferences";
      else
        EXPECT_EQ(value, before.at(name)) << name << " should stay";
    }
  }
}

TEST_F(FormatTest, DocumentPreferenceGroups) {
  // Group 0 applies all four sets at once; groups 1 to 4 apply one each.
  const std::set<std::string> title = {"titleFont", "crTitle"};
  const std::set<std::string> header = {"headerFont", "crHeader", "headerAlign"};
  const std::set<std::string> footer = {"footerFont", "crFooter", "footerAlign"};
  const std::set<std::string> exportFields = {"textExport", "pictureMode", "orientation", "pageSize"};
  std::set<std::string> all;
  for (const auto* group : {&title, &header, &footer, &exportFields})
    all.insert(group->begin(), group->end());

  CheckGroups<CQLTDocFormat>(
      "document", {{0, all}, {1, title}, {2, header}, {3, footer}, {4, exportFields}},
      [] {
        // The texts get values the preferences lack, so a group that rewrote them would fail the
        // check that they stay.
        auto doc = std::make_unique<CQLTDocFormat>("Doc");
        doc->SetHeader("Head");
        doc->SetFooter("Foot");
        doc->SetDefinition("Defined");
        doc->SetOutputFolder("/out");
        doc->SetMaxColumnWidth(80);
        return doc;
      },
      DocFields, DocFromPreferences);
}

TEST_F(FormatTest, SectionTableAndColumnPreferenceGroups) {
  const std::set<std::string> section = {"font", "fore", "back", "align", "layout"};
  // Section fields follow groups 0 and 5 only; table fields follow 0 and 6 below; columns follow
  // 0, 7 and 8.
  CheckGroups<CQLTRepFormat>(
      "section", {{0, section}, {5, section}}, [] { return std::make_unique<CQLTRepFormat>("S"); },
      SectionFields, SectionFromPreferences);

  const std::set<std::string> table = {"font", "fore", "back", "align"};
  CheckGroups<CQLTTabFormat>(
      "table", {{0, table}, {6, table}}, [] { return std::make_unique<CQLTTabFormat>("T"); }, TableFields,
      TableFromPreferences);

  // The column header group carries the column's alignment.
  const std::set<std::string> header = {"headerFont", "headerFore", "headerBack", "align"};
  // Group 7 carries the header fields plus the alignment, group 8 the cell fields, and group 0
  // both.
  const std::set<std::string> cell = {"cellFont", "cellFore", "cellBack"};
  std::set<std::string> column = header;
  column.insert(cell.begin(), cell.end());
  CheckGroups<CQLTColFormat>(
      "column", {{0, column}, {7, header}, {8, cell}}, [] { return std::make_unique<CQLTColFormat>("C"); },
      ColumnFields, ColumnFromPreferences);
}

// Clones, descriptions, output folder ----------------------------------------------------------

TEST_F(FormatTest, TableAndColumnClonesCopyEveryFieldAndAreIndependent) {
  CQLTTabFormat table("Keys");
  // The values come from setters and not from the preferences, so a clone that rebuilt them from
  // the preferences would differ.
  table.SetFont(SeedFont(90));
  table.SetForeColor(0x123456);
  table.SetBackColor(0x654321);
  table.SetAlign(QLT_ALIGN_CENTER);
  CQLTColFormat column("Name");
  column.SetHeaderFont(SeedFont(91));
  column.SetCellFont(SeedFont(92));
  column.SetHeaderForeColor(1);
  column.SetHeaderBackColor(2);
  column.SetCellForeColor(3);
  column.SetCellBackColor(4);
  column.SetAlign(QLT_ALIGN_RIGHT);
  // Other preferences now, so that a field the clone failed to copy shows.
  FillPreferences(CQLTPreferences::Instance(), kSecondBase);

  // Clone returns an owned pointer of the base type; the cast checks that the concrete class is
  // kept.
  std::unique_ptr<CQLTFormat> tableClone(table.Clone());
  auto* pTableClone = dynamic_cast<CQLTTabFormat*>(tableClone.get());
  ASSERT_NE(pTableClone, nullptr);
  EXPECT_EQ(TableFields(*pTableClone), TableFields(table));
  // The clone has its own font block, so changing its font or name below leaves the source at
  // height 90 and name "Keys".
  EXPECT_NE(pTableClone->GetFont(), table.GetFont());
  pTableClone->SetFont(SeedFont(5));
  pTableClone->SetName("Other");
  EXPECT_EQ(table.GetFont()->lfHeight, 90);
  EXPECT_EQ(table.m_strName, "Keys");

  std::unique_ptr<CQLTFormat> columnClone(column.Clone());
  auto* pColumnClone = dynamic_cast<CQLTColFormat*>(columnClone.get());
  ASSERT_NE(pColumnClone, nullptr);
  EXPECT_EQ(ColumnFields(*pColumnClone), ColumnFields(column));
  pColumnClone->SetCellFont(SeedFont(6));
  EXPECT_EQ(column.GetCellFont()->lfHeight, 92);

  // Documents and sections give no clone.
  EXPECT_EQ(CQLTDocFormat("D").Clone(), nullptr);
  EXPECT_EQ(CQLTRepFormat("S").Clone(), nullptr);
}

TEST_F(FormatTest, DescriptionsNamesAndTypes) {
  struct Case {
    std::shared_ptr<CQLTFormat> record;
    const char* description;
    int nType;
  };
  // A document describes itself by its plain name. Other records quote the name and add the kind,
  // and an empty name still gets its quotes.
  const Case cases[] = {
      {std::make_shared<CQLTDocFormat>("Model Report"), "Model Report", QLT_FORMAT_DOCUMENT},
      {std::make_shared<CQLTRepFormat>("Entities"), "'Entities' section", QLT_FORMAT_SECTION},
      {std::make_shared<CQLTTabFormat>("Keys"), "'Keys' table", QLT_FORMAT_TABLE},
      {std::make_shared<CQLTColFormat>("Name"), "'Name' column", QLT_FORMAT_COLUMN},
      {std::make_shared<CQLTColFormat>(""), "'' column", QLT_FORMAT_COLUMN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    EXPECT_EQ(c.record->GetDescription(), c.description);
    EXPECT_EQ(c.record->GetType(), c.nType);
  }
  // GetName reaches the record's own text.
  CQLTRepFormat section("Entities");
  // GetName returns the stored text itself, so assigning through it renames the record.
  section.GetName() = "Attributes";
  EXPECT_EQ(section.GetDescription(), "'Attributes' section");
}

TEST_F(FormatTest, OutputFolderDefaultAndExplicit) {
  // The default folder joins the reports folder and the current template title each time it is
  // asked, so a later title change shows: "/reports/" plus "Sales" gives "/reports/Sales".
  g_strReportDirectory = "/reports/";
  SetCurrentTemplateTitle("Sales");
  CQLTDocFormat doc("Sales");
  EXPECT_EQ(doc.GetOutputFolder(), "/reports/Sales");
  SetCurrentTemplateTitle("Renamed");
  EXPECT_EQ(doc.GetOutputFolder(), "/reports/Renamed");

  // An explicit folder clears the default flag and ignores later changes to the reports folder.
  doc.SetOutputFolder("/srv/out");
  EXPECT_FALSE(doc.IsDefaultOutputFolder());
  g_strReportDirectory = "/elsewhere/";
  EXPECT_EQ(doc.GetOutputFolder(), "/srv/out");

  // Going back to the default keeps "/srv/out" as the stored setting, while the answered folder
  // follows the reports folder and title again.
  doc.SetDefaultOutputFolder(true);
  EXPECT_EQ(doc.GetOutputFolder(), "/elsewhere/Renamed");
  EXPECT_EQ(doc.GetOutputFolderSetting(), "/srv/out");

  // A reports folder set without its final '/' still gets the title below it, not beside it.
  g_strReportDirectory = "/elsewhere";
  EXPECT_EQ(doc.GetOutputFolder(), "/elsewhere/Renamed");
}

// Record blocks --------------------------------------------------------------------------------

// Each record writes exactly its block, and an empty record reading that block writes it back
// unchanged, having read all of it.
TEST_F(FormatTest, RecordBlocksAsLaidOut) {
  // Three seeds give three fonts, so each font in a block shows which setter it came from.
  const LOGFONT a = SeedFont(11), b = SeedFont(12), c = SeedFont(13);
  struct Case {
    const char* name;
    std::function<std::unique_ptr<CQLTFormat>()> filled;
    std::function<std::unique_ptr<CQLTFormat>()> empty;
    std::vector<std::uint8_t> expected;
  };
  // clang-format off
  const Case cases[] = {
      {"document",
       [&] {
         // The document block is written as title, header and footer (each text, font, colour, and
         // alignment for header and footer), then definition, export, folder and flag, picture
         // mode, width, orientation and page size.
         auto r = std::make_unique<CQLTDocFormat>("Title");
         r->SetTitleFont(a);
         r->SetTitleColor(0x0A0B0C);
         r->SetHeader("Head");
         r->SetHeaderFont(b);
         r->SetHeaderColor(0x0D0E0F);
         // The expected bytes show this alignment as 1, center as 2 and the column's default as 3.
         r->SetHeaderAlign(QLT_ALIGN_RIGHT);
         r->SetFooter("Foot");
         r->SetFooterFont(c);
         r->SetFooterColor(0x101112);
         r->SetFooterAlign(QLT_ALIGN_CENTER);
         r->SetDefinition("Defn");
         // In the block this export becomes DW(0) for false, DW(3) and DW(2) for the two
         // constants, then ";" as a short string.
         r->SetTextExport(QLTTextExport(false, QLT_DELIM_OTHER, QLT_QUALIFIER_NONE, ";"));
         // Setting a folder clears the default flag, which is written as a zero DWORD right after
         // "/o".
         r->SetOutputFolder("/o");
         r->SetPictureMode(1);
         r->SetMaxColumnWidth(40);
         r->SetOrientation(0);
         r->SetPageSize(7);
         return std::unique_ptr<CQLTFormat>(std::move(r));
       },
       [] { return std::make_unique<CQLTDocFormat>(); },
       Bytes()
           .Str("Title").Font(a).DW(0x0A0B0C)
           .Str("Head").Font(b).DW(0x0D0E0F).DW(1)
           .Str("Foot").Font(c).DW(0x101112).DW(2)
           .Str("Defn")
           .DW(0).DW(3).DW(2).Str(";")
           .Str("/o").DW(0).DW(1)
           .DW(40).DW(0).DW(7)
           .bytes()},
      {"section",
       [&] {
         // The section block holds the name, font, fore, back, center as 2, and the hierarchical
         // layout as 1.
         auto r = std::make_unique<CQLTRepFormat>("Entities");
         r->SetFont(a);
         r->SetForeColor(0x010203);
         r->SetBackColor(0x040506);
         r->SetAlign(QLT_ALIGN_CENTER);
         r->SetLayout(QLT_LAYOUT_HIERARCHICAL);
         return std::unique_ptr<CQLTFormat>(std::move(r));
       },
       [] { return std::make_unique<CQLTRepFormat>(); },
       Bytes().Str("Entities").Font(a).DW(0x010203).DW(0x040506).DW(2).DW(1).bytes()},
      {"table",
       [&] {
         auto r = std::make_unique<CQLTTabFormat>("Keys");
         r->SetFont(b);
         r->SetForeColor(0x070809);
         r->SetBackColor(0x0A0B0C);
         r->SetAlign(QLT_ALIGN_RIGHT);
         return std::unique_ptr<CQLTFormat>(std::move(r));
       },
       [] { return std::make_unique<CQLTTabFormat>(); },
       Bytes().Str("Keys").Font(b).DW(0x070809).DW(0x0A0B0C).DW(1).bytes()},
      {"column: header group, cell group, then the alignment",
       [&] {
         // The alignment is set between the two groups, yet the block writes it after the cell
         // colours.
         auto r = std::make_unique<CQLTColFormat>("Name");
         r->SetHeaderFont(a);
         r->SetHeaderForeColor(0x11);
         r->SetHeaderBackColor(0x22);
         r->SetAlign(QLT_ALIGN_DEFAULT);
         r->SetCellFont(c);
         r->SetCellForeColor(0x33);
         r->SetCellBackColor(0x44);
         return std::unique_ptr<CQLTFormat>(std::move(r));
       },
       [] { return std::make_unique<CQLTColFormat>(); },
       Bytes().Str("Name").Font(a).DW(0x11).DW(0x22).Font(c).DW(0x33).DW(0x44).DW(3).bytes()},
      {"column never filled: zero fonts",
       [] { return std::unique_ptr<CQLTFormat>(std::make_unique<CQLTColFormat>()); },
       [] { return std::make_unique<CQLTColFormat>(); },
       Bytes().Str("").Font(LOGFONT{}).DW(0).DW(0).Font(LOGFONT{}).DW(0).DW(0).DW(0).bytes()},
  };
  // clang-format on

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CQLTFormat> filled = c.filled();
    // A filled record must write exactly the hand-built bytes.
    EXPECT_EQ(Store(*filled), c.expected);

    // Reading into an empty record must use up the block exactly and write it back unchanged, so
    // each field goes back to the slot it came from. The never-filled column reads and writes its
    // two all-zero font images.
    std::unique_ptr<CQLTFormat> loaded = c.empty();
    CArchive in(c.expected.data(), c.expected.size());
    loaded->Serialize(in);
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(Store(*loaded), c.expected);
  }
}

// Fields 20 to 22 of the document block are read only from files new enough to hold them.
TEST_F(FormatTest, DocumentBlockByFileVersion) {
  const LOGFONT lf = SeedFont(30);
  struct Case {
    WORD nVersion;
    bool bMaxColumnWidth, bPageSetup;
    int nMaxColumnWidth, nOrientation, nPageSize;
  };
  // Version 3 turns the 99 set before reading into 0. Versions below 6 give orientation 1 and page
  // size 4, not the base-20 values 25 and 26 the record held, so a field the file lacks gets a
  // fixed value, not a leftover.
  const Case cases[] = {
      {3, false, false, 0, 1, 4},
      {4, true, false, 72, 1, 4},
      {5, true, false, 72, 1, 4},
      {6, true, true, 72, 0, 9},
  };
  // The word after the block shows whether the reader took too few or too many bytes.
  constexpr std::uint32_t kAfterBlock = 0xFEEDC0DE;
  for (const Case& c : cases) {
    SCOPED_TRACE("version " + std::to_string(c.nVersion));
    Bytes bytes;
    // The block holds title "T" with colour 1, an empty header with colour 2 and alignment 0, an
    // empty footer with colour 3 and alignment 0, and definition "D".
    bytes.Str("T").Font(lf).DW(1).Str("").Font(lf).DW(2).DW(0).Str("").Font(lf).DW(3).DW(0).Str("D");
    // The export fields are duplicates 2, delimiter 1, qualifier 1 and a tab as the delimiter
    // text.
    bytes.DW(2).DW(1).DW(1).Str("\t");  // a boolean is true when it is not zero
    // The folder is empty, the default flag 5 reads as true, and the picture mode is 1.
    bytes.Str("").DW(5).DW(1);
    // The width is present from version 4 on, and orientation with page size only at version 6.
    if (c.bMaxColumnWidth) bytes.DW(72);
    if (c.bPageSetup) bytes.DW(0).DW(9);
    bytes.DW(kAfterBlock);

    // The reading version is global, and the document block consults it while reading; TearDown
    // sets it back.
    SetReadingFileVersion(c.nVersion);
    EXPECT_EQ(GetReadingFileVersion(), c.nVersion);
    CQLTDocFormat doc("Before");
    doc.SetMaxColumnWidth(99);
    CArchive in(bytes.bytes().data(), bytes.bytes().size());
    doc.Serialize(in);
    // ReadDWord takes the next four bytes, which equal the marker only if the block used exactly
    // its own bytes.
    EXPECT_EQ(in.ReadDWord(), kAfterBlock) << "the block read a wrong number of bytes";
    EXPECT_EQ(doc.GetMaxColumnWidth(), c.nMaxColumnWidth);
    EXPECT_EQ(doc.GetOrientation(), c.nOrientation);
    EXPECT_EQ(doc.GetPageSize(), c.nPageSize);
    EXPECT_TRUE(doc.GetTextExport().m_bDuplicates);
    EXPECT_TRUE(doc.IsDefaultOutputFolder());
    EXPECT_EQ(doc.GetTextExport().m_strDelimiter, "\t");
    EXPECT_EQ(doc.GetDefinition(), "D");
    EXPECT_EQ(doc.GetPictureMode(), 1);
  }
}

TEST_F(FormatTest, ShortBlocksThrowFormatErrors) {
  CQLTColFormat column("Name");
  // A named column gives a full block with both fonts present.
  const std::vector<std::uint8_t> block = Store(column);
  // Every cut shorter than the whole block is tried, from zero bytes up to one byte short, and
  // each must throw rather than leave a half-read record.
  for (std::size_t n = 0; n < block.size(); ++n) {
    CQLTColFormat loaded;
    CArchive in(block.data(), n);
    EXPECT_THROW(loaded.Serialize(in), CArchiveException) << "cut after " << n << " bytes";
  }
}

}  // namespace

// The RTF document's skeleton: the header group with the font and colour tables, page header and
// footer, title page, contents field and picture sections (golden files per part); the formatted
// run; the collection order of fonts and colours; the whole run with its progress texts, its
// Retry/Cancel loop, a cancel, and opening the result.
#include <unistd.h>

#include <optional>

#include "quillet/platform/file_io.h"
#include "quillet/platform/shell.h"
#include "quillet/rtf/rtf_text.h"
#include "tests/unit/rtf_fixture.h"

namespace fs = std::filesystem;

namespace rtf_test {
namespace {

// Golden files of the document's parts -----------------------------------------------------------

// The header group: the information group with the title as typed (escaped, macros left), the font
// table in collection order (title, header, section, table, column fonts; repeats left out) and
// the colour table likewise.
TEST_F(RtfTest, BeginDocument) {
  AddTablesSection();
  const std::string bytes = Part([](CGenRTFTarget& t) { EXPECT_TRUE(t.BeginDocument()); });
  ExpectGolden(bytes, "begin_document.rtf");
}

// Header and footer: macros expanded (and their values escaped), tabs and both line breaks, the
// page-number field under the footer.
TEST_F(RtfTest, HeaderAndFooter) {
  Document().SetHeader("%Author\tHeader\r\nsecond line\nthird {line}");
  AddTablesSection();
  ExpectGolden(Part([](CGenRTFTarget& t) { EXPECT_TRUE(t.WriteHeaderFooter()); }), "header_footer.rtf");
}

TEST_F(RtfTest, TitlePage) {
  AddTablesSection();
  ExpectGolden(Part([](CGenRTFTarget& t) { EXPECT_TRUE(t.WriteTitle()); }), "title_page.rtf");
}

TEST_F(RtfTest, TableOfContents) {
  AddTablesSection();
  ExpectGolden(Part([](CGenRTFTarget& t) { EXPECT_TRUE(t.WriteTableOfContents()); }),
               "table_of_contents.rtf");
}

// Without the contents entry in the document's tree there is no field, but the sections still
// write their hidden entries.
TEST_F(RtfTest, NoContentsFieldWithoutTheEntry) {
  CQueryTree* pTree = CQLTTemplate::Instance().GetItem(0)->GetTree();
  for (CQueryNode* pChild : pTree->GetRoot()->m_arrChildren)
    if (IsFixedID(pChild->m_info.m_pID, QLT_ID_TOC)) {
      pTree->RemoveNode(pChild);
      break;
    }
  ASSERT_FALSE(CQLTTemplate::Instance().HasTableOfContents());
  AddSection(kEmptyType, {kEmptyName}, "Empty");
  const std::string bytes = Part([](CGenRTFTarget& t) {
    EXPECT_TRUE(t.WriteTableOfContents());
    EXPECT_TRUE(t.WriteSections());
  });
  EXPECT_EQ(bytes.find("TOC"), std::string::npos);
  EXPECT_NE(bytes.find("{\\tc\\tcl1\\v 1. 'Empty' section}\r\n"), std::string::npos);
}

// A picture section: a page per picture and one level-1 entry before the first, each picture
// with its level-2 entry (rtf_picture_test.cpp has the picture block itself).
TEST_F(RtfTest, PictureSection) {
  AddSection(kDiagram, {201}, "Diagrams");
  ASSERT_EQ(m_pData->GetType(0), QLT_DATA_PICTURES);
  const std::string bytes = Part([](CGenRTFTarget& t) { EXPECT_TRUE(t.WriteSections()); });
  EXPECT_TRUE(bytes.starts_with(
      ToCrLf("\\page\\pard\\par\n{\\tc\\tcl1\\v 1. 'Diagrams' section}\n{\\tc\\tcl2\\v Main}\n")));
  const std::size_t nSecond = bytes.find(ToCrLf("}\n\\page\\pard\\par\n{\\tc\\tcl2\\v Detail}\n"));
  EXPECT_NE(nSecond, std::string::npos);
  EXPECT_EQ(bytes.find("\\tcl1", nSecond), std::string::npos);
}

// The formatted run ------------------------------------------------------------------------------

// The paragraph prefix by alignment and style, the size in half-points, and tabs and line feeds
// in the text. Font and colour numbers come from the tables (-1 when not collected).
TEST_F(RtfTest, WriteRun) {
  struct Case {
    const char* label;
    int nAlign;
    LOGFONT font;
    COLORREF cr;
    std::string text, expected;
  } const cases[] = {
      {"left", 0, Font("Arial", 10, 400, 0x22), 0, "x", "\\ql\\f0\\fs20\\cf1 {x}"},
      {"right", 1, Font("Arial", 10, 400, 0x22), 0, "x", "\\qr\\f0\\fs20\\cf1 {x}"},
      {"center", 2, Font("Arial", 10, 400, 0x22), 0, "x", "\\qc\\f0\\fs20\\cf1 {x}"},
      {"default", 3, Font("Arial", 10, 400, 0x22), 0, "x", "\\ql\\f0\\fs20\\cf1 {x}"},
      {"unknown alignment", 7, Font("Arial", 10, 400, 0x22), 0, "x", "\\f0\\fs20\\cf1 {x}"},
      {"bold italic 12 points", 0, Font("Arial", 12, 700, 0x22, true), 0, "x",
       "\\ql \\b\\i\\f0\\fs24\\cf1 {x}"},
      {"heavier than bold", 0, Font("Arial", 12, 800, 0x22), 0, "x", "\\ql\\f0\\fs24\\cf1 {x}"},
      {"tab and line feeds", 0, Font("Times New Roman", 8, 400, 0x12), 0x000080, "a\tb\nc\n",
       "\\ql\\f1\\fs16\\cf2 {a\\tab b\n\\par c\n\\par }"},
      {"font and colour not collected", 1, Font("Nowhere", 9, 400, 0), 0x123456, "y",
       "\\qr\\f-1\\fs18\\cf-1 {y}"},
  };
  LOGFONT styled = Font("Arial", 10, 700, 0x22);
  styled.lfUnderline = 1;
  styled.lfStrikeOut = 1;
  for (const Case& c : cases) {
    const std::string bytes = Part([&](CGenRTFTarget& t) { t.WriteRun(c.nAlign, &c.font, c.cr, c.text); });
    EXPECT_EQ(bytes, ToCrLf(c.expected)) << c.label;
  }
  const std::string bytes = Part([&](CGenRTFTarget& t) { t.WriteRun(0, &styled, 0, "s"); });
  EXPECT_EQ(bytes, "\\ql \\b\\ul\\strike\\f0\\fs20\\cf1 {s}") << "underline and strike-out";
}

// Fonts and colours --------------------------------------------------------------------------------

// The collection order decides the numbers: the document's three fonts and colours, then each
// section's, then its tables' (white first) and columns'. A font is its face, character set and
// pitch-and-family; size and weight do not count.
TEST_F(RtfTest, CollectionOrder) {
  AddTablesSection();
  AddSection(kEmptyType, {kEmptyName}, "Empty");
  auto target = Target();
  target->CollectFontsAndColors();
  std::vector<std::string> faces;
  for (const SFonts& f : target->m_arrFonts) faces.push_back(f.strFaceName);
  EXPECT_EQ(faces, (std::vector<std::string>{"Arial", "Times New Roman", "Georgia", "Courier New"}));
  EXPECT_EQ(target->m_arrColors,
            (std::vector<COLORREF>{0x000000, 0x000080, 0xAAFFFF, 0xFFFFFF, 0x9D9DFF, 0xFFB164}));
  EXPECT_EQ(target->FindColor(0x000000), 1);
  EXPECT_EQ(target->FindColor(0xFFB164), 6);
  EXPECT_EQ(target->FindColor(0x010203), -1);
  const LOGFONT bigArial = Font("Arial", 40, 400, 0x22);
  const LOGFONT otherCharSet = [] {
    LOGFONT lf = Font("Arial", 10, 400, 0x22);
    lf.lfCharSet = 161;
    return lf;
  }();
  const LOGFONT lowerCase = Font("arial", 10, 400, 0x22);
  EXPECT_EQ(target->FindFont(&bigArial), 0);
  EXPECT_EQ(target->FindFont(&otherCharSet), -1);
  EXPECT_EQ(target->FindFont(&lowerCase), -1);
  EXPECT_EQ(target->FindFont(nullptr), -1);
}

// Title, header and footer in one font make a one-entry table: the contents heading's \f1 is then
// the first section font.
TEST_F(RtfTest, OneFontForTheWholeDocument) {
  CQLTDocFormat& doc = Document();
  doc.SetHeaderFont(*doc.GetTitleFont());
  doc.SetFooterFont(*doc.GetTitleFont());
  AddSection(kEmptyType, {kEmptyName}, "Empty");
  auto target = Target();
  target->CollectFontsAndColors();
  ASSERT_GE(target->m_arrFonts.size(), 2u);
  EXPECT_EQ(target->m_arrFonts[0].strFaceName, "Arial");
  EXPECT_EQ(target->m_arrFonts[1].strFaceName, "Georgia");  // the Empty table's font
}

// A picture section whose tree shows no object type adds nothing of its own; the section
// defaults of the preferences are added once a picture section is in the run (after everything
// else), so that a picture's title bar never gets font or colour -1.
TEST_F(RtfTest, PictureSectionsAndTheSectionDefaults) {
  CQLTPreferences& prefs = CQLTPreferences::Instance();
  AddSection(kEmptyType, {kEmptyName}, "Empty");
  // The diagram section's own record: Verdana in blue on green.
  prefs.m_lfSection = Font("Verdana", 14, FW_BOLD, 0x22);
  prefs.m_crSectionFore = 0xFF0000;
  prefs.m_crSectionBack = 0x00FF00;
  AddSection(kDiagram, {201}, "Diagrams");
  // The defaults by the time the document is written: Tahoma in red on grey.
  prefs.m_lfSection = Font("Tahoma", 14, FW_BOLD, 0x22);
  prefs.m_crSectionFore = 0x0000FF;
  prefs.m_crSectionBack = 0x808080;
  auto target = Target();
  target->CollectFontsAndColors();
  std::vector<std::string> faces;
  for (const SFonts& f : target->m_arrFonts) faces.push_back(f.strFaceName);
  EXPECT_EQ(faces,
            (std::vector<std::string>{"Arial", "Times New Roman", "Georgia", "Courier New", "Tahoma"}));
  EXPECT_EQ(target->m_arrColors, (std::vector<COLORREF>{0x000000, 0x000080, 0xAAFFFF, 0xFFFFFF, 0x9D9DFF,
                                                        0xFFB164, 0x0000FF, 0x808080}));
}

// Without a picture section the defaults are not added.
TEST_F(RtfTest, NoSectionDefaultsWithoutPictures) {
  CQLTPreferences& prefs = CQLTPreferences::Instance();
  AddSection(kEmptyType, {kEmptyName}, "Empty");
  prefs.m_lfSection = Font("Tahoma", 14, FW_BOLD, 0x22);
  auto target = Target();
  target->CollectFontsAndColors();
  EXPECT_EQ(target->m_arrFonts.size(), 4u);
  EXPECT_EQ(target->FindFont(&prefs.m_lfSection), -1);
}

// The whole run ------------------------------------------------------------------------------------

// Generate writes the parts in order, each after its progress text, and the file is the parts'
// bytes one after the other with the closing brace.
TEST_F(RtfTest, GenerateWritesThePartsInOrder) {
  AddTablesSection();
  AddSection(kEmptyType, {kEmptyName}, "Empty", QLT_LAYOUT_HIERARCHICAL);
  AddSection(kDiagram, {201}, "Diagrams");
  auto target = Target(true);
  ASSERT_EQ(target->Generate(), TRUE);
  const std::string whole = Written();

  // The same parts written one by one by a second generator over the same template.
  std::string parts;
  {
    m_pData = new CGenData("Doc");
    CQLTTemplate& tmpl = CQLTTemplate::Instance();
    while (tmpl.GetCount() > 1) tmpl.RemoveItem(1);
    AddTablesSection();
    AddSection(kEmptyType, {kEmptyName}, "Empty", QLT_LAYOUT_HIERARCHICAL);
    AddSection(kDiagram, {201}, "Diagrams");
    auto second = Target();
    ASSERT_TRUE(second->CreateFile());
    EXPECT_TRUE(second->BeginDocument() && second->WriteHeaderFooter() && second->WriteTitle() &&
                second->WriteTableOfContents() && second->WriteSections() && second->EndDocument());
    ASSERT_TRUE(second->CloseFile());
    parts = Written();
  }
  EXPECT_EQ(whole, parts);
  EXPECT_TRUE(whole.starts_with("{\\rtf1\\ansi\\deff0\r\n"));
  EXPECT_NE(whole.find("{\\tc\\tcl2\\v Empty(s)}\r\n\\page\\pard\\par\r\n{\\tc\\tcl1\\v 3. 'Diagrams' "
                       "section}\r\n{\\tc\\tcl2\\v Main}\r\n"),
            std::string::npos);
  // The last picture's PNG ends with its IEND chunk, then the document's closing brace.
  EXPECT_TRUE(whole.ends_with("49454e44ae426082}\r\n}\r\n"));
  for (char c : whole) ASSERT_EQ(static_cast<unsigned char>(c) & 0x80, 0) << "the file is 7-bit";

  EXPECT_EQ(
      m_pUI->statusTexts,
      (std::vector<CString>{"Generating Begin Document", "Generating Header and Footer",
                            "Generating Title Document", "Generating Table Of Content",
                            "Generating section: 1Tables{main}section", "Generating section: 2Emptysection",
                            "Generating section: 3Diagramssection", "Generating End Document"}));
}

// A cancel noticed at any progress text stops the run there: nothing replaces the earlier report.
TEST_F(RtfTest, CancelLeavesTheEarlierReport) {
  const std::string earlier = "{\\rtf1 an earlier report}";
  for (int nCancelAfter : {1, 2, 3, 4, 5, 6}) {
    SCOPED_TRACE("cancel after status " + std::to_string(nCancelAfter));
    const std::string folder = m_temp / ("cancel" + std::to_string(nCancelAfter));
    fs::create_directories(folder);
    std::ofstream(folder + "/Doc.rtf", std::ios::binary) << earlier;
    CQLTTemplate::Instance().SetOutputFolder(folder);
    delete m_pData;
    m_pData = new CGenData("Doc");
    CQLTTemplate& tmpl = CQLTTemplate::Instance();
    while (tmpl.GetCount() > 1) tmpl.RemoveItem(1);
    AddTablesSection();
    m_pUI->statusTexts.clear();
    m_pUI->nCancelAfterStatus = nCancelAfter;
    CQLTRunProgress progress;
    progress.Create();
    CGenData* pData = m_pData;
    m_pData = nullptr;
    CGenRTFTarget target(pData, SRunContext::Current(&progress));
    EXPECT_EQ(target.Generate(), FALSE);
    EXPECT_EQ(m_pUI->statusTexts.size(), static_cast<std::size_t>(nCancelAfter));
    std::vector<std::uint8_t> bytes = ReadWholeFile(folder + "/Doc.rtf");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), earlier);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
        << "no temporary file";
  }
}

// A folder where the document should be: Retry asks again, Cancel gives up, nothing is written.
TEST_F(RtfTest, FileThatCannotBeCreatedAsksRetryOrCancel) {
  const std::string path = m_temp / "Doc.rtf";
  fs::create_directory(path);
  AddTablesSection();
  m_pUI->answers = {IDRETRY, IDRETRY, IDCANCEL};
  CGenData* pData = m_pData;
  m_pData = nullptr;
  CGenRTFTarget target(pData, SRunContext::Current(nullptr));
  EXPECT_EQ(target.Generate(), FALSE);
  ASSERT_EQ(m_pUI->messages.size(), 3u);
  for (const SRecordedMessage& m : m_pUI->messages) {
    EXPECT_EQ(m.strText, "Cannot open file " + path +
                             " for writing! It might be already loaded in the RTF reader!\n" + path + ": " +
                             SystemErrorText(EISDIR));
    EXPECT_EQ(m.buttons, MsgButtons::RetryCancel);
    EXPECT_EQ(m.icon, MsgIcon::Error);
  }
  EXPECT_TRUE(fs::is_directory(path));
  EXPECT_EQ(target.FailureReason(), path + ": " + SystemErrorText(EISDIR));
}

// The document is written into the output folder under the template's title, replacing the
// earlier one.
TEST_F(RtfTest, GenerateReplacesTheEarlierReport) {
  std::ofstream(m_temp / "Doc.rtf", std::ios::binary) << "old";
  AddTablesSection();
  CGenData* pData = m_pData;
  m_pData = nullptr;
  CGenRTFTarget target(pData, SRunContext::Current(nullptr));
  EXPECT_EQ(target.ReportPath(), m_temp / "Doc.rtf");
  ASSERT_EQ(target.Generate(), TRUE);
  std::vector<std::uint8_t> bytes = ReadWholeFile(m_temp / "Doc.rtf");
  EXPECT_TRUE(
      std::string(bytes.begin(), bytes.end()).starts_with("{\\rtf1\\ansi\\deff0\r\n{\\info {\\title "));
  EXPECT_EQ(std::distance(fs::directory_iterator(m_temp.path()), fs::directory_iterator()), 1);
}

// Opening: message 32840 when no viewer can be started; nothing is started with opening off.
TEST_F(RtfTest, OpenReportsAViewerThatCannotStart) {
  const char* pPath = std::getenv("PATH");
  const char* pOpen = std::getenv("QUILLET_OPEN");
  const std::optional<std::string> savedPath = pPath ? std::optional<std::string>(pPath) : std::nullopt;
  const std::optional<std::string> savedOpen = pOpen ? std::optional<std::string>(pOpen) : std::nullopt;
  const std::string emptyFolder = m_temp / "bin";
  fs::create_directory(emptyFolder);
  ::setenv("PATH", emptyFolder.c_str(), 1);
  ::unsetenv("QUILLET_OPEN");
  SetShellOpenEnabled(true);

  CGenData* pData = m_pData;
  m_pData = nullptr;
  CGenRTFTarget target(pData, SRunContext::Current(nullptr));
  const BOOL bFailed = target.Open();
  SetShellOpenEnabled(false);
  const BOOL bOff = target.Open();

  SetShellOpenEnabled(true);
  if (savedPath) ::setenv("PATH", savedPath->c_str(), 1);
  if (savedOpen) ::setenv("QUILLET_OPEN", savedOpen->c_str(), 1);
  EXPECT_EQ(bFailed, FALSE);
  EXPECT_EQ(bOff, TRUE);
  ASSERT_EQ(m_pUI->messages.size(), 1u);
  EXPECT_EQ(m_pUI->messages[0].strText, "Cannot run the RTF reader (MS Word, WordPerfect, etc)!");
}

}  // namespace
}  // namespace rtf_test

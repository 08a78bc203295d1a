// Preferences: factory values, the file's bytes and its older layout, damaged files, failed
// saves, and how the settings folder's file is found or seeded.
#include "quillet/template/preferences.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "quillet/host/model_host.h"
#include "quillet/platform/app_state.h"
#include "quillet/platform/file_io.h"
#include "quillet/resources/string_ids.h"
#include "quillet/resources/string_table.h"
#include "tests/fake_ui/scripted_ui.h"
#include "tests/unit/file_size_limit.h"
#include "tests/unit/temp_folder.h"

namespace fs = std::filesystem;

namespace {
// Name of the environment variable that Prepare reads to find the machine-wide folder it seeds
// from. The fixture saves it in SetUp and restores or unsets it in TearDown, so a test's setenv
// does not leak into the next test.
constexpr const char kSystemFolderVariable[] = "QUILLET_SYSTEM_DIR";

using ByteVector = std::vector<std::uint8_t>;

// The stream opens with out and binary, so any existing file at the path is truncated. Cut files
// can therefore reuse one path. The temporary stream closes at the end of this statement, so the
// bytes are on disk before the next line reads them.
void WriteBytes(const std::string& path, const ByteVector& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Hand-written file bytes, little-endian.
class Bytes {
 public:
  Bytes& Raw(std::string_view s) {
    m_bytes.insert(m_bytes.end(), s.begin(), s.end());
    return *this;
  }
  // The length goes in a single byte before the text. For example, Str(";") appends 01 3B.
  Bytes& Str(std::string_view s) {  // short single-byte strings only
    m_bytes.push_back(static_cast<std::uint8_t>(s.size()));
    return Raw(s);
  }
  // Lowest byte first, so DW(0xF1) appends F1 00 00 00. A negative int such as -12 converts to its
  // 32-bit two's-complement form, F4 FF FF FF.
  Bytes& DW(std::uint32_t d) {
    for (int i = 0; i < 4; ++i) m_bytes.push_back(static_cast<std::uint8_t>(d >> (8 * i)));
    return *this;
  }
  // Each of the five LONG members is written as four bytes, then the eight BYTE members in
  // declaration order.
  Bytes& Font(const LOGFONT& lf) {
    DW(lf.lfHeight).DW(lf.lfWidth).DW(lf.lfEscapement).DW(lf.lfOrientation).DW(lf.lfWeight);
    for (BYTE b : {lf.lfItalic, lf.lfUnderline, lf.lfStrikeOut, lf.lfCharSet, lf.lfOutPrecision,
                   lf.lfClipPrecision, lf.lfQuality, lf.lfPitchAndFamily})
      m_bytes.push_back(b);
    // The whole face buffer is written, including every byte after the terminating nul.
    m_bytes.insert(m_bytes.end(), lf.lfFaceName, lf.lfFaceName + LF_FACESIZE);
    return *this;
  }
  const ByteVector& bytes() const { return m_bytes; }

 private:
  ByteVector m_bytes;
};

// Every member is derived from nSeed so that the seven fonts differ from each other. For example,
// SeedFont(2) gives height 2, width 3, weight 102 and face "Face 2". Heights 1 to 7 and weights
// 101 to 107 fall inside the ranges Load checks, so these fonts load.
LOGFONT SeedFont(int nSeed) {
  LOGFONT lf;
  lf.lfHeight = nSeed;
  lf.lfWidth = nSeed + 1;
  lf.lfEscapement = nSeed + 2;
  lf.lfOrientation = nSeed + 3;
  lf.lfWeight = 100 + nSeed;
  lf.lfItalic = 1;
  lf.lfUnderline = static_cast<BYTE>(nSeed);
  lf.lfStrikeOut = 1;
  lf.lfCharSet = static_cast<BYTE>(nSeed + 4);
  lf.lfOutPrecision = static_cast<BYTE>(nSeed + 5);
  lf.lfClipPrecision = static_cast<BYTE>(nSeed + 6);
  lf.lfQuality = static_cast<BYTE>(nSeed + 7);
  lf.lfPitchAndFamily = static_cast<BYTE>(nSeed + 8);
  const std::string face = "Face " + std::to_string(nSeed);
  // The copy includes the terminating nul (size + 1).
  std::memcpy(lf.lfFaceName, face.c_str(), face.size() + 1);
  return lf;
}

// Every stored field with a value of its own.
void FillStoredFields(CQLTPreferences& p) {
  // Each value differs from the factory value set by SetDefaults, and every alignment or mode is
  // inside its checked range. A field that Load, Save or SetDefaults skips therefore shows up as a
  // mismatch.
  p.m_lfTitle = SeedFont(1);
  p.m_crTitle = 0x0000F1;
  p.m_lfHeader = SeedFont(2);
  p.m_crHeader = 0x0000F2;
  p.m_nHeaderAlign = 2;
  p.m_lfFooter = SeedFont(3);
  p.m_crFooter = 0x0000F3;
  p.m_nFooterAlign = 1;
  p.m_TextExport = QLTTextExport(false, 3, 2, ";");
  p.m_nOutputType = 4;
  p.m_nPictureMode = 1;
  p.m_strAuthor = "Zoë Writer";
  p.m_strOrganization = "Acme Modelling";
  p.m_strLogoLink = "https://example.org/";
  p.m_strLogoFile = "/srv/logo.jpg";
  p.m_bLogo = 0;
  p.m_bInternalLogo = 2;
  p.m_lfSection = SeedFont(4);
  p.m_crSectionFore = 0x0000F4;
  p.m_crSectionBack = 0x0000F5;
  p.m_nSectionAlign = 2;
  p.m_nSectionLayout = 1;
  p.m_lfTable = SeedFont(5);
  p.m_crTableFore = 0x0000F6;
  p.m_crTableBack = 0x0000F7;
  p.m_nTableAlign = 1;
  p.m_lfColHeader = SeedFont(6);
  p.m_crColHeaderFore = 0x0000F8;
  p.m_crColHeaderBack = 0x0000F9;
  p.m_nColAlign = 2;
  p.m_lfColCell = SeedFont(7);
  p.m_crColCellFore = 0x0000FA;
  p.m_crColCellBack = 0x0000FB;
}

// The raw bytes of the whole struct are compared, so any differing member, face-buffer bytes
// included, makes the field's line differ.
std::string FontText(const LOGFONT& lf) { return std::string(reinterpret_cast<const char*>(&lf), sizeof lf); }

// The stored fields, one line each, so that a mismatch names its field.
std::string StoredFields(const CQLTPreferences& p) {
  std::string s;
  // Each field becomes a "name=value" line, so an EXPECT_EQ failure on two of these strings shows
  // which field differs.
  auto add = [&](const char* name, const std::string& value) { s += std::string(name) + "=" + value + "\n"; };
  auto n = [](long long v) { return std::to_string(v); };
  add("lfTitle", FontText(p.m_lfTitle));
  add("crTitle", n(p.m_crTitle));
  add("lfHeader", FontText(p.m_lfHeader));
  add("crHeader", n(p.m_crHeader));
  add("nHeaderAlign", n(p.m_nHeaderAlign));
  add("lfFooter", FontText(p.m_lfFooter));
  add("crFooter", n(p.m_crFooter));
  add("nFooterAlign", n(p.m_nFooterAlign));
  add("bDuplicates", n(p.m_TextExport.m_bDuplicates));
  add("nDelimiter", n(p.m_TextExport.m_nDelimiter));
  add("nQualifier", n(p.m_TextExport.m_nQualifier));
  add("strDelimiter", p.m_TextExport.m_strDelimiter);
  add("nOutputType", n(p.m_nOutputType));
  add("nPictureMode", n(p.m_nPictureMode));
  add("strAuthor", p.m_strAuthor);
  add("strOrganization", p.m_strOrganization);
  add("strLogoLink", p.m_strLogoLink);
  add("strLogoFile", p.m_strLogoFile);
  add("bLogo", n(p.m_bLogo));
  add("bInternalLogo", n(p.m_bInternalLogo));
  add("lfSection", FontText(p.m_lfSection));
  add("crSectionFore", n(p.m_crSectionFore));
  add("crSectionBack", n(p.m_crSectionBack));
  add("nSectionAlign", n(p.m_nSectionAlign));
  add("nSectionLayout", n(p.m_nSectionLayout));
  add("lfTable", FontText(p.m_lfTable));
  add("crTableFore", n(p.m_crTableFore));
  add("crTableBack", n(p.m_crTableBack));
  add("nTableAlign", n(p.m_nTableAlign));
  add("lfColHeader", FontText(p.m_lfColHeader));
  add("crColHeaderFore", n(p.m_crColHeaderFore));
  add("crColHeaderBack", n(p.m_crColHeaderBack));
  add("nColAlign", n(p.m_nColAlign));
  add("lfColCell", FontText(p.m_lfColCell));
  add("crColCellFore", n(p.m_crColCellFore));
  add("crColCellBack", n(p.m_crColCellBack));
  return s;
}

// Constructor values followed by SetDefaults. Because SetDefaults leaves m_TextExport alone, the
// export settings are the constructor's (duplicates on, delimiter ",").
CQLTPreferences Factory() {
  CQLTPreferences p;
  p.SetDefaults();
  return p;
}

// The file's fields laid out by hand, one line per group of fields.
// clang-format off
// Fields 3 to 18 of the file, from FillStoredFields's values.
Bytes& FirstFields(Bytes& b) {
  // Field order in the file differs from FillStoredFields: each colour comes before its font, and
  // header and footer put the alignment between them. The author is added with Raw because its
  // length byte, 0x0A, counts the ten bytes of the file's single-byte encoding, not the bytes of
  // the literal used in FillStoredFields.
  return b.DW(0xF1).Font(SeedFont(1))
      .DW(0xF2).DW(2).Font(SeedFont(2))
      .DW(0xF3).DW(1).Font(SeedFont(3))
      .DW(0).DW(3).DW(2).Str(";")
      .DW(4).DW(1)
      .Raw("\x0AZo\xEB Writer")  // Windows-1252 in the file
      .Str("Acme Modelling");
}
// Fields 23 to 38.
Bytes& LastFields(Bytes& b) {
  // Colours and alignment come first in each group. The column header and column cell groups store
  // all four colours and the alignment ahead of both fonts.
  return b.DW(0xF4).DW(0xF5).DW(2).DW(1).Font(SeedFont(4))
      .DW(0xF6).DW(0xF7).DW(1).Font(SeedFont(5))
      .DW(0xF8).DW(0xF9).DW(0xFA).DW(0xFB).DW(2)
      .Font(SeedFont(6)).Font(SeedFont(7));
}
// clang-format on

ByteVector CurrentFile() {
  Bytes b;
  // Fields 1 and 2 are seven magic bytes with no terminator, then version 1 as four bytes.
  b.Raw("QLTPREF").DW(1);
  // Fields 19 to 22 are the logo link, logo file, bLogo 0 and bInternalLogo 2. These are exactly
  // the fields the older layout lacks.
  FirstFields(b).Str("https://example.org/").Str("/srv/logo.jpg").DW(0).DW(2);
  return LastFields(b).bytes();
}

// Scripted services, the preferences singleton, the settings folder and the machine-wide folder
// variable as each test found them; a temporary folder for files.
class PreferencesTest : public ::testing::Test {
 protected:
  // The scripted services replace the real ones for the whole test. The raw pointer stays valid
  // because SetUIServices takes ownership of the same object, and it is kept until TearDown hands
  // the previous services back.
  void SetUp() override {
    auto services = std::make_unique<CScriptedUIServices>();
    ui = services.get();
    m_previousServices = SetUIServices(std::move(services));
    m_savedSettingsFolder = g_strSettingsFolder;
    if (const char* p = std::getenv(kSystemFolderVariable)) m_savedSystemFolder = p;
  }
  void TearDown() override {
    SetUIServices(std::move(m_previousServices));
    g_strSettingsFolder = m_savedSettingsFolder;
    if (m_savedSystemFolder)
      ::setenv(kSystemFolderVariable, m_savedSystemFolder->c_str(), 1);
    else
      ::unsetenv(kSystemFolderVariable);
    // Prepare tests change the process-wide singleton. SetDefaults does not reset m_TextExport, so
    // it is restored separately to a freshly constructed value.
    CQLTPreferences::Instance().SetDefaults();
    CQLTPreferences::Instance().m_TextExport = QLTTextExport();
  }

  CString MessageText(std::size_t i) const {
    return i < ui->messages.size() ? ui->messages[i].strText : "<none>";
  }

  CScriptedUIServices* ui = nullptr;
  TempFolder temp;

 private:
  std::unique_ptr<CUIServices> m_previousServices;
  CString m_savedSettingsFolder;
  std::optional<std::string> m_savedSystemFolder;
};

// Values ---------------------------------------------------------------------------------------

TEST_F(PreferencesTest, ConstructorAndFactoryValues) {
  // A constructed record has empty author and logo file, orientation 1, page size 4 and default
  // export settings. The factory texts only arrive with SetDefaults.
  CQLTPreferences p;
  EXPECT_EQ(p.m_strAuthor, "");
  EXPECT_EQ(p.m_strLogoFile, "");
  EXPECT_EQ(p.m_nOrientation, 1);
  EXPECT_EQ(p.m_nPageSize, 4);
  EXPECT_TRUE(p.m_TextExport.m_bDuplicates);
  EXPECT_EQ(p.m_TextExport.m_strDelimiter, ",");

  p.m_TextExport.m_strDelimiter = "|";  // SetDefaults leaves the export settings alone
  p.SetDefaults();
  EXPECT_EQ(p.m_TextExport.m_strDelimiter, "|");

  struct FontCase {
    const char* name;
    // A reference into p, so each case reads the fonts as they stand after SetDefaults.
    const LOGFONT& lf;
    int nHeight, nWeight;
  };
  const FontCase fonts[] = {{"title", p.m_lfTitle, 36, 700},       {"header", p.m_lfHeader, 8, 400},
                            {"footer", p.m_lfFooter, 8, 400},      {"section", p.m_lfSection, 13, 700},
                            {"table", p.m_lfTable, 10, 700},       {"column header", p.m_lfColHeader, 8, 700},
                            {"column cell", p.m_lfColCell, 8, 400}};
  for (const FontCase& f : fonts) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(f.lf.lfHeight, f.nHeight);
    EXPECT_EQ(f.lf.lfWeight, f.nWeight);
    // The rest from the string table's shipped texts.
    EXPECT_EQ(f.lf.lfWidth, 0);
    EXPECT_EQ(f.lf.lfEscapement, 0);
    EXPECT_EQ(f.lf.lfOrientation, 0);
    EXPECT_EQ(f.lf.lfItalic, 0);
    EXPECT_EQ(f.lf.lfUnderline, 0);
    EXPECT_EQ(f.lf.lfStrikeOut, 0);
    EXPECT_EQ(f.lf.lfCharSet, 1);
    EXPECT_EQ(f.lf.lfOutPrecision, 2);
    EXPECT_EQ(f.lf.lfClipPrecision, 0);
    EXPECT_EQ(f.lf.lfQuality, 0);
    EXPECT_EQ(f.lf.lfPitchAndFamily, 0);
    // Compares the whole face buffer: the 15 characters of the face name followed by zeros up to
    // LF_FACESIZE, so stray bytes after the nul also fail.
    EXPECT_EQ(std::string(f.lf.lfFaceName, sizeof f.lf.lfFaceName),
              std::string("Times New Roman") + std::string(LF_FACESIZE - 15, '\0'));
  }

  EXPECT_EQ(p.m_crTitle, 0x000000u);
  EXPECT_EQ(p.m_crHeader, 0x000080u);
  EXPECT_EQ(p.m_nHeaderAlign, 0);
  EXPECT_EQ(p.m_crFooter, 0x000080u);
  EXPECT_EQ(p.m_nFooterAlign, 0);
  EXPECT_EQ(p.m_nOutputType, 1);
  EXPECT_EQ(p.m_nPictureMode, 0);
  EXPECT_EQ(p.m_nOrientation, 1);
  EXPECT_EQ(p.m_nPageSize, 4);
  EXPECT_EQ(p.m_strAuthor, "Your Name");
  EXPECT_EQ(p.m_strOrganization, "Your Organization");
  EXPECT_EQ(p.m_strLogoLink, "");
  EXPECT_EQ(p.m_strLogoFile, "Internal");
  EXPECT_EQ(p.m_bLogo, 1);
  EXPECT_EQ(p.m_bInternalLogo, 1);
  EXPECT_EQ(p.m_crSectionFore, 0x000000u);
  EXPECT_EQ(p.m_crSectionBack, 0xAAFFFFu);
  EXPECT_EQ(p.m_nSectionAlign, 0);
  EXPECT_EQ(p.m_nSectionLayout, 0);
  EXPECT_EQ(p.m_crTableFore, 0x000000u);
  EXPECT_EQ(p.m_crTableBack, 0x9D9DFFu);
  EXPECT_EQ(p.m_nTableAlign, 0);
  EXPECT_EQ(p.m_crColHeaderFore, 0x000000u);
  EXPECT_EQ(p.m_crColHeaderBack, 0xFFB164u);
  EXPECT_EQ(p.m_nColAlign, 3);
  EXPECT_EQ(p.m_crColCellFore, 0x000000u);
  EXPECT_EQ(p.m_crColCellBack, 0xFFFFFFu);
  // The company-name text follows the organization.
  EXPECT_EQ(PSX::CompanyName(), "Your Organization");
}

TEST_F(PreferencesTest, PreferencesPathInTheSettingsFolder) {
  // An empty settings folder gives an empty path. A trailing slash is not doubled when the file
  // name is appended.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"/home/u/.config/quillet", "/home/u/.config/quillet/QLTPreferences.pref"},
      {"/home/u/.config/quillet/", "/home/u/.config/quillet/QLTPreferences.pref"},
  };
  for (const auto& [folder, path] : cases) {
    g_strSettingsFolder = folder;
    EXPECT_EQ(CQLTPreferences::GetPreferencesPath(), path) << "folder '" << folder << "'";
  }
}

// The file --------------------------------------------------------------------------------------

TEST_F(PreferencesTest, SavedFileBytesAsLaidOut) {
  // Orientation and page size are set to non-factory values to show they are absent from the file.
  // The bytes still match CurrentFile, which has no place for them.
  CQLTPreferences p;
  FillStoredFields(p);
  p.m_nOrientation = 0;  // neither is stored
  p.m_nPageSize = 9;
  ASSERT_TRUE(p.Save(temp / "QLTPreferences.pref"));
  EXPECT_EQ(ReadWholeFile(temp / "QLTPreferences.pref"), CurrentFile());
  EXPECT_TRUE(ui->messages.empty());
}

TEST_F(PreferencesTest, SaveThenLoadKeepsEveryStoredField) {
  CQLTPreferences saved;
  FillStoredFields(saved);
  ASSERT_TRUE(saved.Save(temp / "p.pref"));

  // Orientation 0 and page size 8 are set before loading. Seeing them unchanged afterwards shows
  // Load only writes the stored fields.
  CQLTPreferences loaded = Factory();
  loaded.m_nOrientation = 0;
  loaded.m_nPageSize = 8;
  // After the load, the company name comes from the loaded organization, not the factory text.
  ASSERT_TRUE(loaded.Load(temp / "p.pref"));
  EXPECT_EQ(StoredFields(loaded), StoredFields(saved));
  EXPECT_EQ(loaded.m_nOrientation, 0);
  EXPECT_EQ(loaded.m_nPageSize, 8);
  EXPECT_EQ(PSX::CompanyName(), "Acme Modelling");
  EXPECT_TRUE(ui->messages.empty());
}

// A file without the magic starts with the title colour, counts as version 0 and holds no logo
// fields.
TEST_F(PreferencesTest, OlderFileWithoutMagicDefaultsTheLogo) {
  // With no magic or version, and no fields 19 to 22, the file starts directly with the title
  // colour.
  Bytes b;
  FirstFields(b);
  WriteBytes(temp / "old.pref", LastFields(b).bytes());

  CQLTPreferences expected;
  FillStoredFields(expected);
  expected.m_strLogoLink = "";
  expected.m_strLogoFile = "Internal";
  expected.m_bLogo = 1;
  expected.m_bInternalLogo = 1;

  // The record starts with non-factory logo fields, so equality with the expected values shows the
  // older layout resets them to factory values rather than keeping them.
  CQLTPreferences p;
  FillStoredFields(p);  // logo fields that must give way
  ASSERT_TRUE(p.Load(temp / "old.pref"));
  EXPECT_EQ(StoredFields(p), StoredFields(expected));
}

TEST_F(PreferencesTest, CheckMagic) {
  WriteBytes(temp / "current", CurrentFile());
  Bytes old;
  WriteBytes(temp / "old", FirstFields(old).bytes());
  WriteBytes(temp / "short", Bytes().Raw("QLTPRE").bytes());
  WriteBytes(temp / "empty", {});
  fs::create_directory(temp / "folder");
  // -1 is returned when the path cannot be read as a file (missing or a folder), 0 when the magic
  // is present, and 1 otherwise. This includes an empty file, six of the seven magic bytes, and
  // the older layout starting F1 00 00 00.
  const std::pair<const char*, int> cases[] = {
      {"missing", -1}, {"folder", -1}, {"current", 0}, {"old", 1}, {"short", 1}, {"empty", 1},
  };
  for (const auto& [name, nExpected] : cases)
    EXPECT_EQ(CQLTPreferences::CheckMagic(temp / name), nExpected) << name;
}

// Every cut of a valid file fails with the load message and leaves the record as it was.
TEST_F(PreferencesTest, TruncatedFilesFailToLoad) {
  const ByteVector file = CurrentFile();
  const CQLTPreferences before = Factory();
  // n runs from 0 to size - 1: the empty file and every proper prefix, but never the whole file.
  // Unlike a missing file, an empty one must produce a message.
  for (std::size_t n = 0; n < file.size(); ++n) {
    WriteBytes(temp / "cut.pref", ByteVector(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n)));
    ui->messages.clear();
    // A fresh copy of the factory record for each cut, so a partial load from an earlier cut
    // cannot hide one here.
    CQLTPreferences p = before;
    EXPECT_FALSE(p.Load(temp / "cut.pref")) << "cut after " << n;
    ASSERT_EQ(ui->messages.size(), 1u) << "cut after " << n;
    // The file and the reason (the file ends inside a field or a string) on the second line.
    const CString head = LoadString(IDS_PREFERENCES_NOT_LOADED) + "\n" + temp / "cut.pref" + ": ";
    EXPECT_TRUE(MessageText(0).starts_with(head) &&
                MessageText(0).find('\n', head.size()) == std::string::npos)
        << MessageText(0);
    EXPECT_EQ(ui->messages[0].icon, MsgIcon::Error);
    EXPECT_EQ(StoredFields(p), StoredFields(before)) << "cut after " << n;
  }
}

// 5,000 bytes of noise, the same on every run.
ByteVector NoiseBytes() {
  // A fixed seed makes the noise identical on every run, so any failure can be reproduced.
  ByteVector bytes(5000);
  std::uint32_t state = 2463534242u;
  for (std::uint8_t& b : bytes) {
    // One 32-bit xorshift step with shifts 13, 17 and 5. The comma operator applies the three
    // updates in order.
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    // Keeps the low eight bits of the state.
    b = static_cast<std::uint8_t>(state);
  }
  return bytes;
}

// A valid file with one thing wrong: a field out of the range a run relies on (set in the record,
// then saved as it is), or bytes that are not a preferences file. Each fails like a cut file, names
// what is wrong, and changes nothing.
TEST_F(PreferencesTest, FilesWithAFieldOutOfRangeFailToLoad) {
  struct Case {
    const char* name;
    std::function<void(CQLTPreferences&)> corrupt;  // or null
    std::function<ByteVector()> bytes;              // when corrupt is null
    const char* reason;                             // what the message's second line ends with
  };
  // Builds a generator that overwrites the first head.size() bytes of a valid file with head and
  // then appends tail. For example, file("", "x") is the whole valid file plus one 'x'.
  const auto file = [](std::string_view head, std::string_view tail) {
    return [head, tail] {
      ByteVector b(head.begin(), head.end());
      const ByteVector valid = CurrentFile();
      b.insert(b.end(), valid.begin() + static_cast<std::ptrdiff_t>(head.size()), valid.end());
      b.insert(b.end(), tail.begin(), tail.end());
      return b;
    };
  };
  // Each corrupt case sets one field out of range and lets ToBytes write it unchanged, so the
  // check must come from Load. 0x01FFFFFF prints as 33554431. In "newer version" the string_view
  // takes an explicit length of 11 because the head contains NUL bytes and would otherwise stop
  // after eight. In "wrong magic" the bytes "QLTP" read little-endian give 0x50544C51 =
  // 1347701841. "random bytes" gives an empty reason, which every message ends with, so only the
  // head and the single line are checked.
  const Case cases[] = {
      {"title font height", [](auto& p) { p.m_lfTitle.lfHeight = 2087103905; }, nullptr,
       "the title font's height 2087103905 is not between 1 and 1638"},
      {"zero font height", [](auto& p) { p.m_lfColCell.lfHeight = 0; }, nullptr,
       "the column cell font's height 0 is not between 1 and 1638"},
      {"negative font height", [](auto& p) { p.m_lfHeader.lfHeight = -12; }, nullptr,
       "the header font's height -12 is not between 1 and 1638"},
      {"font weight", [](auto& p) { p.m_lfSection.lfWeight = 1001; }, nullptr,
       "the section font's weight 1001 is not between 0 and 1000"},
      {"colour", [](auto& p) { p.m_crTableBack = 0x01FFFFFF; }, nullptr,
       "the table background colour 33554431 is not a colour (0 to 16777215)"},
      {"alignment", [](auto& p) { p.m_nColAlign = 4; }, nullptr,
       "the column alignment 4 is not between 0 and 3"},
      {"delimiter", [](auto& p) { p.m_TextExport.m_nDelimiter = -1; }, nullptr,
       "the export delimiter -1 is not between 0 and 3"},
      {"qualifier", [](auto& p) { p.m_TextExport.m_nQualifier = 3; }, nullptr,
       "the export text qualifier 3 is not between 0 and 2"},
      {"output type", [](auto& p) { p.m_nOutputType = 0; }, nullptr,
       "the output type 0 is not between 1 and 5"},
      {"picture mode", [](auto& p) { p.m_nPictureMode = 2; }, nullptr,
       "the picture mode 2 is not between 0 and 1"},
      {"section layout", [](auto& p) { p.m_nSectionLayout = 7; }, nullptr,
       "the section layout 7 is not between 0 and 1"},
      {"trailing bytes", nullptr, file("", "x"), "1 byte follows the last field"},
      {"newer version", nullptr, file(std::string_view("QLTPREF\x02\0\0\0", 11), ""),
       "file version 2 is newer than this program reads (1)"},
      // Without the magic a file is read as the older layout: its first bytes are the title colour.
      {"wrong magic", nullptr, file("QLTPREX", ""),
       "the title colour 1347701841 is not a colour (0 to 16777215)"},
      {"random bytes", nullptr, NoiseBytes, ""},
  };
  const CQLTPreferences before = Factory();
  const std::string path = temp / "bad.pref";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ByteVector bytes;
    // The lambdas take auto&, and std::function instantiates them with CQLTPreferences&.
    if (c.corrupt) {
      CQLTPreferences bad;
      FillStoredFields(bad);
      c.corrupt(bad);
      bytes = bad.ToBytes();
    } else {
      bytes = c.bytes();
    }
    WriteBytes(path, bytes);
    ui->messages.clear();
    CQLTPreferences p = before;
    EXPECT_FALSE(p.Load(path));
    ASSERT_EQ(ui->messages.size(), 1u);
    const CString head = LoadString(IDS_PREFERENCES_NOT_LOADED) + "\n" + path + ": ";
    EXPECT_TRUE(MessageText(0).starts_with(head)) << MessageText(0);
    EXPECT_TRUE(MessageText(0).ends_with(c.reason)) << MessageText(0);
    // The reason must fit on the second line, so nothing after the head may contain a newline.
    EXPECT_EQ(MessageText(0).find('\n', head.size()), std::string::npos) << "the reason is one line";
    EXPECT_EQ(StoredFields(p), StoredFields(before));
  }
}

// A missing file is the normal first-run case. It returns false with no message, unlike an empty
// or cut file.
TEST_F(PreferencesTest, LoadingAMissingFileFailsSilently) {
  CQLTPreferences p;
  EXPECT_FALSE(p.Load(temp / "missing.pref"));
  EXPECT_TRUE(ui->messages.empty());
}

// A save that cannot create the file says so and leaves what is there.
TEST_F(PreferencesTest, SaveWhereNoFileCanBeCreated) {
  // A regular file used as a parent folder, so creating anything beneath it fails.
  WriteBytes(temp / "plain", Bytes().Raw("not a folder").bytes());
  // "taken" is a non-empty folder. The target path is that folder itself, and the later check
  // shows it survives the failed save.
  fs::create_directories(temp / "taken/inside");
  struct Case {
    const char* name;
    std::string path;
  };
  const Case cases[] = {
      {"parent is a regular file", temp / "plain/QLTPreferences.pref"},
      {"parent does not exist", temp / "absent/QLTPreferences.pref"},
      {"target is a folder", temp / "taken"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui->messages.clear();
    EXPECT_FALSE(Factory().Save(c.path));
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].strText, LoadString(IDS_CANNOT_OPEN_PREFERENCES));
    EXPECT_EQ(ui->messages[0].icon, MsgIcon::Error);
  }
  EXPECT_EQ(ReadWholeFile(temp / "plain"), Bytes().Raw("not a folder").bytes());
  EXPECT_TRUE(fs::is_directory(temp / "taken/inside"));
  // Only "plain" and "taken" may remain. This shows that no temporary file was left behind and
  // that "absent" was not created.
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 2)
      << "no temporary file is left";
}

TEST_F(PreferencesTest, FailedWriteKeepsTheOldFile) {
  const std::string path = temp / "QLTPreferences.pref";
  // A valid factory file is written first, so there is an old file for the failed save to
  // preserve.
  ASSERT_TRUE(Factory().Save(path));
  const ByteVector old = ReadWholeFile(path);

  CQLTPreferences p;
  FillStoredFields(p);
  BOOL bSaved = TRUE;
  {
    // The limit exists only in this scope, so it is lifted before the file is read back. 64 bytes
    // is less than one font's bytes plus the header, so the full save cannot fit.
    FileSizeLimit limit(64);
    if (!limit.active()) GTEST_SKIP() << "cannot lower the file-size limit";
    bSaved = p.Save(path);
  }
  EXPECT_FALSE(bSaved);
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_EQ(ui->messages[0].strText, LoadString(IDS_PREFERENCES_NOT_SAVED));
  // The failed save leaves the old file byte for byte. The single folder entry checked next shows
  // no temporary file remains beside it.
  EXPECT_EQ(ReadWholeFile(path), old);
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 1)
      << "no temporary file is left";
}

// LoadOrDefault and Prepare ---------------------------------------------------------------------

TEST_F(PreferencesTest, LoadOrDefaultWritesFactoryValuesWhenNothingLoads) {
  struct Case {
    const char* name;
    std::optional<ByteVector> file;
    std::size_t nMessages;
  };
  const ByteVector file = CurrentFile();
  // The first 40 bytes hold the magic, the version, the title colour and part of the title font,
  // so the file ends inside a field.
  const ByteVector damaged(file.begin(), file.begin() + 40);
  CQLTPreferences tall = Factory();
  tall.m_lfTitle.lfHeight = 2087103905;
  // A damaged file is not loaded (one message) and is kept aside, named as a second message says.
  const Case cases[] = {{"missing file", std::nullopt, 0},
                        {"damaged file", damaged, 2},
                        {"random bytes", NoiseBytes(), 2},
                        {"font out of range", tall.ToBytes(), 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own file, named after the case, so a damaged copy or factory file from
    // one case cannot affect another.
    const std::string path = temp / (std::string(c.name) + ".pref");
    if (c.file) WriteBytes(path, *c.file);
    ui->messages.clear();
    CQLTPreferences p;
    FillStoredFields(p);
    // The factory values leave the export settings as they are.
    CQLTPreferences expected = Factory();
    expected.m_TextExport = p.m_TextExport;
    // Returns TRUE in every case. When nothing loads, the record takes factory values and a
    // factory file is written at the path, which the reread then loads.
    EXPECT_TRUE(p.LoadOrDefault(path));
    EXPECT_EQ(StoredFields(p), StoredFields(expected));
    EXPECT_EQ(ui->messages.size(), c.nMessages);
    CQLTPreferences reread;
    ASSERT_TRUE(reread.Load(path));
    EXPECT_EQ(StoredFields(reread), StoredFields(expected));
    // The damaged file was moved aside unchanged to path + ".damaged", and the second message
    // names that path.
    if (c.file && c.nMessages == 2) {
      EXPECT_EQ(ReadWholeFile(path + ".damaged"), *c.file);
      EXPECT_NE(ui->messages[1].strText.find(path + ".damaged"), std::string::npos);
    }
  }
}

TEST_F(PreferencesTest, LoadOrDefaultLoadsAnExistingFile) {
  WriteBytes(temp / "p.pref", CurrentFile());
  CQLTPreferences p = Factory();
  EXPECT_TRUE(p.LoadOrDefault(temp / "p.pref"));
  EXPECT_EQ(p.m_strOrganization, "Acme Modelling");
  EXPECT_EQ(ReadWholeFile(temp / "p.pref"), CurrentFile());
}

// A preferences file holding only a different author, for telling files apart.
ByteVector FileWithAuthor(const CString& author) {
  // Factory values except the author, so the seeded and own files can be told apart by author
  // alone.
  CQLTPreferences p = Factory();
  p.m_strAuthor = author;
  // A separate temporary folder keeps these bytes out of the fixture's folder, whose contents the
  // tests check.
  TempFolder scratch;
  EXPECT_TRUE(p.Save(scratch / "p.pref"));
  return ReadWholeFile(scratch / "p.pref");
}

TEST_F(PreferencesTest, PrepareSeedsFromTheSystemFolderIntoANewSettingsFolder) {
  fs::create_directory(temp / "system");
  const ByteVector seed = FileWithAuthor("Seeded Author");
  // The seed file that Prepare is expected to copy.
  WriteBytes(temp / "system/QLTPreferences.pref", seed);
  ::setenv(kSystemFolderVariable, (temp / "system").c_str(), 1);
  g_strSettingsFolder = temp / "config/quillet";  // neither level exists yet

  // Creates both missing folder levels, copies the seed byte for byte, and loads it into the
  // singleton.
  EXPECT_TRUE(CQLTPreferences::Instance().Prepare());
  EXPECT_EQ(ReadWholeFile(temp / "config/quillet/QLTPreferences.pref"), seed);
  EXPECT_EQ(CQLTPreferences::Instance().m_strAuthor, "Seeded Author");
  EXPECT_TRUE(ui->messages.empty());
}

TEST_F(PreferencesTest, PrepareNeverOverwritesAnExistingFile) {
  fs::create_directories(temp / "system");
  fs::create_directories(temp / "settings");
  WriteBytes(temp / "system/QLTPreferences.pref", FileWithAuthor("Seeded Author"));
  // With a file already in the settings folder, Prepare must load it and ignore the seed. The
  // settings folder is given with a trailing slash here.
  const ByteVector mine = FileWithAuthor("My Own");
  WriteBytes(temp / "settings/QLTPreferences.pref", mine);
  ::setenv(kSystemFolderVariable, (temp / "system").c_str(), 1);
  g_strSettingsFolder = temp / "settings/";

  EXPECT_TRUE(CQLTPreferences::Instance().Prepare());
  EXPECT_EQ(ReadWholeFile(temp / "settings/QLTPreferences.pref"), mine);
  EXPECT_EQ(CQLTPreferences::Instance().m_strAuthor, "My Own");
}

TEST_F(PreferencesTest, PrepareWithoutAnySeedWritesTheFactoryFile) {
  fs::create_directories(temp / "system");  // holds no preferences file
  ::setenv(kSystemFolderVariable, (temp / "system").c_str(), 1);
  g_strSettingsFolder = temp / "settings";
  FillStoredFields(CQLTPreferences::Instance());
  // Factory() keeps the constructor's export settings, so the singleton's export settings must
  // match them for the whole-record comparison to hold.
  CQLTPreferences::Instance().m_TextExport = QLTTextExport();  // as the process starts

  EXPECT_TRUE(CQLTPreferences::Instance().Prepare());
  EXPECT_EQ(StoredFields(CQLTPreferences::Instance()), StoredFields(Factory()));
  CQLTPreferences reread;
  ASSERT_TRUE(reread.Load(temp / "settings/QLTPreferences.pref"));
  EXPECT_EQ(StoredFields(reread), StoredFields(Factory()));
  EXPECT_TRUE(ui->messages.empty());
}

TEST_F(PreferencesTest, PrepareFailsWithoutSettingsFolderOrWhenTheSeedCannotBeCopied) {
  // No settings folder means no file path, so Prepare fails and shows one message.
  g_strSettingsFolder = "";
  EXPECT_FALSE(CQLTPreferences::Instance().Prepare());
  EXPECT_EQ(ui->messages.size(), 1u);

  // A seed that exists but cannot be read: the system's text for the error, and no start.
  ui->messages.clear();
  // The seed path is a folder: it exists but cannot be read as a file.
  fs::create_directories(temp / "system/QLTPreferences.pref");
  ::setenv(kSystemFolderVariable, (temp / "system").c_str(), 1);
  g_strSettingsFolder = temp / "settings";
  EXPECT_FALSE(CQLTPreferences::Instance().Prepare());
  // The message is the system's text for EISDIR, and no file was written into the settings folder.
  EXPECT_EQ(MessageText(0), SystemErrorText(EISDIR));
  EXPECT_FALSE(PathExists(temp / "settings/QLTPreferences.pref"));
}

}  // namespace

#include "quillet/template/preferences.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "quillet/archive.h"
#include "quillet/exceptions.h"
#include "quillet/host/model_host.h"
#include "quillet/platform/app_state.h"
#include "quillet/platform/file_io.h"
#include "quillet/platform/singletons.h"
#include "quillet/platform/ui_services.h"
#include "quillet/resources/string_ids.h"
#include "quillet/resources/string_table.h"
#include "quillet/template/font_heights.h"
#include "quillet/template/format.h"
#include "quillet/template/output_type.h"
#include "quillet/template/template.h"

namespace {
// The factory font's members other than height and weight, as decimal texts.

constexpr std::string_view kMagic = "QLTPREF";
constexpr DWORD kFileVersion = 1;
// The file version from which the logo fields are stored.
constexpr DWORD kLogoSince = 1;
constexpr const char kFileName[] = "QLTPreferences.pref";
// The machine-wide folder a missing preferences file is seeded from, unless the environment names
// another.
constexpr const char kSystemFolderVariable[] = "QUILLET_SYSTEM_DIR";
constexpr const char kDefaultSystemFolder[] = "/etc/quillet";
// The logo links nowhere until the user sets an address.
constexpr const char kDefaultLogoLink[] = "";

long DecimalString(unsigned nId) {
  const CString text = LoadString(nId);
  long n = 0;
  const char* pBegin = text.data();
  while (pBegin != text.data() + text.size() && *pBegin == ' ') ++pBegin;
  std::from_chars(pBegin, text.data() + text.size(), n);
  return n;
}

BYTE DecimalByte(unsigned nId) { return static_cast<BYTE>(DecimalString(nId)); }

LOGFONT FactoryFont(int nHeight, int nWeight) {
  LOGFONT lf;
  lf.lfHeight = nHeight;
  lf.lfWidth = static_cast<std::int32_t>(DecimalString(IDS_FONT_WIDTH));
  lf.lfEscapement = static_cast<std::int32_t>(DecimalString(IDS_FONT_ESCAPEMENT));
  lf.lfOrientation = static_cast<std::int32_t>(DecimalString(IDS_FONT_ORIENTATION));
  lf.lfWeight = nWeight;
  lf.lfItalic = DecimalByte(IDS_FONT_ITALIC);
  lf.lfUnderline = DecimalByte(IDS_FONT_UNDERLINE);
  lf.lfStrikeOut = DecimalByte(IDS_FONT_STRIKEOUT);
  lf.lfCharSet = DecimalByte(IDS_FONT_CHARSET);
  lf.lfOutPrecision = DecimalByte(IDS_FONT_OUT_PRECISION);
  lf.lfClipPrecision = DecimalByte(IDS_FONT_CLIP_PRECISION);
  lf.lfQuality = DecimalByte(IDS_FONT_QUALITY);
  lf.lfPitchAndFamily = DecimalByte(IDS_FONT_PITCH_AND_FAMILY);
  const CString face = LoadString(IDS_FONT_FACE_NAME).substr(0, LF_FACESIZE - 1);
  std::memcpy(lf.lfFaceName, face.data(), face.size());  // the rest stays NUL
  return lf;
}

void ShowError(const CString& text) { AfxMessageBox(text, MsgButtons::OK, MsgIcon::Error); }

// A save that could not create the file at all, as against one that failed while writing it: the
// temporary file could not be made (the folder is missing, is not a folder, or is read-only), or
// the name belongs to a folder, which the finished file cannot replace.
bool IsCreateError(const CFileException& e) { return e.m_bCreating || e.m_nErrno == EISDIR; }

CString SystemFolder() {
  const char* pFolder = std::getenv(kSystemFolderVariable);
  return pFolder != nullptr && *pFolder != '\0' ? CString(pFolder) : CString(kDefaultSystemFolder);
}

void WriteInt(CArchive& ar, int n) { ar.WriteDWord(static_cast<DWORD>(n)); }
int ReadInt(CArchive& ar) { return static_cast<int>(ar.ReadDWord()); }

// The ranges of the fields a run uses. The program writes nothing outside them, so a field beyond
// them means a damaged file, or bytes of something else read as the older layout (which has no
// magic to tell it by): refused, it cannot make a title two billion points tall.
constexpr int kLargestFontWeight = 1000;  // the heaviest weight a font can have

[[noreturn]] void Refuse(const std::string& strField, long long nValue, const std::string& strRange) {
  throw CArchiveException(strField + " " + std::to_string(nValue) + " is not " + strRange);
}

void CheckRange(const char* pField, int nValue, int nLow, int nHigh) {
  if (nValue < nLow || nValue > nHigh)
    Refuse(pField, nValue, "between " + std::to_string(nLow) + " and " + std::to_string(nHigh));
}

void CheckFont(const char* pName, const LOGFONT& lf) {
  const std::string strFont = std::string("the ") + pName + " font's";
  CheckRange((strFont + " height").c_str(), lf.lfHeight, kSmallestFontHeight, kLargestFontHeight);
  CheckRange((strFont + " weight").c_str(), lf.lfWeight, 0, kLargestFontWeight);
}

// A COLORREF holds red, green and blue in its low three bytes; the high byte stays zero.
void CheckColour(const char* pName, COLORREF cr) {
  if ((cr >> 24) != 0) Refuse(std::string("the ") + pName + " colour", cr, "a colour (0 to 16777215)");
}

void CheckAlign(const char* pName, int nAlign) {
  CheckRange((std::string("the ") + pName + " alignment").c_str(), nAlign, QLT_ALIGN_LEFT, QLT_ALIGN_DEFAULT);
}

// In the order of the file, so that the first field that is wrong is named.
void CheckRanges(const CQLTPreferences& p) {
  CheckColour("title", p.m_crTitle);
  CheckFont("title", p.m_lfTitle);
  CheckColour("header", p.m_crHeader);
  CheckAlign("header", p.m_nHeaderAlign);
  CheckFont("header", p.m_lfHeader);
  CheckColour("footer", p.m_crFooter);
  CheckAlign("footer", p.m_nFooterAlign);
  CheckFont("footer", p.m_lfFooter);
  CheckRange("the export delimiter", p.m_TextExport.m_nDelimiter, QLT_DELIM_COMMA, QLT_DELIM_OTHER);
  CheckRange("the export text qualifier", p.m_TextExport.m_nQualifier, QLT_QUALIFIER_DOUBLE,
             QLT_QUALIFIER_NONE);
  CheckRange("the output type", p.m_nOutputType, OutputTypes().front().nType, OutputTypes().back().nType);
  CheckRange("the picture mode", p.m_nPictureMode, 0, 1);
  CheckColour("section text", p.m_crSectionFore);
  CheckColour("section background", p.m_crSectionBack);
  CheckAlign("section", p.m_nSectionAlign);
  CheckRange("the section layout", p.m_nSectionLayout, QLT_LAYOUT_TABULAR, QLT_LAYOUT_HIERARCHICAL);
  CheckFont("section", p.m_lfSection);
  CheckColour("table text", p.m_crTableFore);
  CheckColour("table background", p.m_crTableBack);
  CheckAlign("table", p.m_nTableAlign);
  CheckFont("table", p.m_lfTable);
  CheckColour("column header text", p.m_crColHeaderFore);
  CheckColour("column header background", p.m_crColHeaderBack);
  CheckColour("column cell text", p.m_crColCellFore);
  CheckColour("column cell background", p.m_crColCellBack);
  CheckAlign("column", p.m_nColAlign);
  CheckFont("column header", p.m_lfColHeader);
  CheckFont("column cell", p.m_lfColCell);
}

}  // namespace

CQLTPreferences& CQLTPreferences::Instance() { return ProcessSingleton<CQLTPreferences>(); }

CQLTPreferences::CQLTPreferences() = default;

void CQLTPreferences::SetDefaults() {
  m_lfTitle = FactoryFont(36, FW_BOLD);
  m_crTitle = RGB(0, 0, 0);
  m_lfHeader = FactoryFont(8, FW_NORMAL);
  m_crHeader = RGB(128, 0, 0);
  m_nHeaderAlign = 0;
  m_lfFooter = FactoryFont(8, FW_NORMAL);
  m_crFooter = RGB(128, 0, 0);
  m_nFooterAlign = 0;
  // The TEXT export settings keep what they hold: the constructor gave them their factory values.
  m_nOutputType = 1;
  m_nPictureMode = 0;
  m_nOrientation = 1;
  m_nPageSize = 4;
  m_strAuthor = LoadString(IDS_YOUR_NAME);
  m_strOrganization = LoadString(IDS_YOUR_ORGANIZATION);
  m_strLogoLink = kDefaultLogoLink;
  m_strLogoFile = LoadString(IDS_INTERNAL_LOGO);
  m_bLogo = 1;
  m_bInternalLogo = 1;
  m_lfSection = FactoryFont(13, FW_BOLD);
  m_crSectionFore = 0x000000;
  m_crSectionBack = 0xAAFFFF;
  m_nSectionAlign = 0;
  m_nSectionLayout = 0;
  m_lfTable = FactoryFont(10, FW_BOLD);
  m_crTableFore = 0x000000;
  m_crTableBack = 0x9D9DFF;
  m_nTableAlign = 0;
  m_lfColHeader = FactoryFont(8, FW_BOLD);
  m_crColHeaderFore = 0x000000;
  m_crColHeaderBack = 0xFFB164;
  m_nColAlign = 3;
  m_lfColCell = FactoryFont(8, FW_NORMAL);
  m_crColCellFore = 0x000000;
  m_crColCellBack = 0xFFFFFF;
  SetPreferencesOrganization(m_strOrganization);
}

int CQLTPreferences::CheckMagic(const CString& strPath) {
  const int fd = ::open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char head[kMagic.size()] = {};
  std::size_t nHave = 0;
  while (nHave < sizeof head) {
    const ssize_t nRead = ::read(fd, head + nHave, sizeof head - nHave);
    if (nRead < 0 && errno == EINTR) continue;
    if (nRead < 0) {  // a folder, or a file that cannot be read
      ::close(fd);
      return -1;
    }
    if (nRead == 0) break;
    nHave += static_cast<std::size_t>(nRead);
  }
  ::close(fd);
  return nHave == sizeof head && std::string_view(head, sizeof head) == kMagic ? 0 : 1;
}

namespace {
BOOL ReadRecord(CQLTPreferences& record, const std::uint8_t* pData, std::size_t nSize,
                const CString& strPath);
}  // namespace

BOOL CQLTPreferences::Load(const CString& strPath) {
  if (CheckMagic(strPath) < 0) return FALSE;

  std::vector<std::uint8_t> bytes;
  try {
    bytes = ReadWholeFile(strPath);
  } catch (const CFileException&) {
    ShowError(LoadString(IDS_CANNOT_OPEN_PREFERENCES));
    return FALSE;
  }
  return ReadRecord(*this, bytes.data(), bytes.size(), strPath);
}

BOOL CQLTPreferences::LoadBytes(const std::uint8_t* pData, std::size_t nSize) {
  return ReadRecord(*this, pData, nSize, CString());
}

namespace {

// The reader behind Load and LoadBytes; strPath names the file in the message, when known.
BOOL ReadRecord(CQLTPreferences& record, const std::uint8_t* pData, std::size_t nSize,
                const CString& strPath) {
  const bool bMagic = nSize >= kMagic.size() &&
                      std::string_view(reinterpret_cast<const char*>(pData), kMagic.size()) == kMagic;
  // Read into a copy so that a damaged file changes nothing.
  CQLTPreferences loaded = record;
  try {
    CArchive ar(pData, nSize);
    DWORD nVersion = 0;
    if (bMagic) {
      char magic[kMagic.size()];
      ar.Read(magic, sizeof magic);
      nVersion = ar.ReadDWord();
      if (nVersion > kFileVersion)
        throw CArchiveException("file version " + std::to_string(nVersion) +
                                " is newer than this program reads (" + std::to_string(kFileVersion) + ")");
    }
    loaded.m_crTitle = ar.ReadDWord();
    loaded.m_lfTitle = ar.ReadFont();
    loaded.m_crHeader = ar.ReadDWord();
    loaded.m_nHeaderAlign = ReadInt(ar);
    loaded.m_lfHeader = ar.ReadFont();
    loaded.m_crFooter = ar.ReadDWord();
    loaded.m_nFooterAlign = ReadInt(ar);
    loaded.m_lfFooter = ar.ReadFont();
    loaded.m_TextExport.m_bDuplicates = ar.ReadDWord() != 0;
    loaded.m_TextExport.m_nDelimiter = ReadInt(ar);
    loaded.m_TextExport.m_nQualifier = ReadInt(ar);
    loaded.m_TextExport.m_strDelimiter = ar.ReadString();
    loaded.m_nOutputType = ReadInt(ar);
    loaded.m_nPictureMode = ReadInt(ar);
    loaded.m_strAuthor = ar.ReadString();
    loaded.m_strOrganization = ar.ReadString();
    if (nVersion >= kLogoSince) {
      loaded.m_strLogoLink = ar.ReadString();
      loaded.m_strLogoFile = ar.ReadString();
      loaded.m_bLogo = ReadInt(ar);
      loaded.m_bInternalLogo = ReadInt(ar);
    } else {
      loaded.m_strLogoLink = kDefaultLogoLink;
      loaded.m_strLogoFile = LoadString(IDS_INTERNAL_LOGO);
      loaded.m_bLogo = 1;
      loaded.m_bInternalLogo = 1;
    }
    loaded.m_crSectionFore = ar.ReadDWord();
    loaded.m_crSectionBack = ar.ReadDWord();
    loaded.m_nSectionAlign = ReadInt(ar);
    loaded.m_nSectionLayout = ReadInt(ar);
    loaded.m_lfSection = ar.ReadFont();
    loaded.m_crTableFore = ar.ReadDWord();
    loaded.m_crTableBack = ar.ReadDWord();
    loaded.m_nTableAlign = ReadInt(ar);
    loaded.m_lfTable = ar.ReadFont();
    loaded.m_crColHeaderFore = ar.ReadDWord();
    loaded.m_crColHeaderBack = ar.ReadDWord();
    loaded.m_crColCellFore = ar.ReadDWord();
    loaded.m_crColCellBack = ar.ReadDWord();
    loaded.m_nColAlign = ReadInt(ar);
    loaded.m_lfColHeader = ar.ReadFont();
    loaded.m_lfColCell = ar.ReadFont();
    CheckRanges(loaded);
    if (ar.Remaining() != 0)
      throw CArchiveException(std::to_string(ar.Remaining()) +
                              (ar.Remaining() == 1 ? " byte follows" : " bytes follow") + " the last field");
  } catch (const CArchiveException& e) {
    // The specified message, then which file and what is wrong with it.
    ShowError(LoadString(IDS_PREFERENCES_NOT_LOADED) + "\n" + (strPath.empty() ? CString() : strPath + ": ") +
              e.what());
    return FALSE;
  }

  record = loaded;
  SetPreferencesOrganization(record.m_strOrganization);
  return TRUE;
}

}  // namespace

std::vector<std::uint8_t> CQLTPreferences::ToBytes() const {
  CArchive ar;
  ar.Write(kMagic.data(), kMagic.size());
  ar.WriteDWord(kFileVersion);
  ar.WriteDWord(m_crTitle);
  ar.WriteFont(m_lfTitle);
  ar.WriteDWord(m_crHeader);
  WriteInt(ar, m_nHeaderAlign);
  ar.WriteFont(m_lfHeader);
  ar.WriteDWord(m_crFooter);
  WriteInt(ar, m_nFooterAlign);
  ar.WriteFont(m_lfFooter);
  ar.WriteDWord(m_TextExport.m_bDuplicates ? 1 : 0);
  WriteInt(ar, m_TextExport.m_nDelimiter);
  WriteInt(ar, m_TextExport.m_nQualifier);
  ar.WriteString(m_TextExport.m_strDelimiter);
  WriteInt(ar, m_nOutputType);
  WriteInt(ar, m_nPictureMode);
  ar.WriteString(m_strAuthor);
  ar.WriteString(m_strOrganization);
  ar.WriteString(m_strLogoLink);
  ar.WriteString(m_strLogoFile);
  WriteInt(ar, m_bLogo);
  WriteInt(ar, m_bInternalLogo);
  ar.WriteDWord(m_crSectionFore);
  ar.WriteDWord(m_crSectionBack);
  WriteInt(ar, m_nSectionAlign);
  WriteInt(ar, m_nSectionLayout);
  ar.WriteFont(m_lfSection);
  ar.WriteDWord(m_crTableFore);
  ar.WriteDWord(m_crTableBack);
  WriteInt(ar, m_nTableAlign);
  ar.WriteFont(m_lfTable);
  ar.WriteDWord(m_crColHeaderFore);
  ar.WriteDWord(m_crColHeaderBack);
  ar.WriteDWord(m_crColCellFore);
  ar.WriteDWord(m_crColCellBack);
  WriteInt(ar, m_nColAlign);
  ar.WriteFont(m_lfColHeader);
  ar.WriteFont(m_lfColCell);
  return ar.Bytes();
}

BOOL CQLTPreferences::Save(const CString& strPath) {
  const std::vector<std::uint8_t> bytes = ToBytes();
  try {
    ReplaceFileAtomically(strPath, bytes.data(), bytes.size());
  } catch (const CFileException& e) {
    ShowError(LoadString(IsCreateError(e) ? IDS_CANNOT_OPEN_PREFERENCES : IDS_PREFERENCES_NOT_SAVED));
    return FALSE;
  }
  return TRUE;
}

BOOL CQLTPreferences::LoadOrDefault(const CString& strPath) {
  if (Load(strPath)) return TRUE;
  SetDefaults();
  if (strPath.empty()) {
    ShowError(SystemErrorText(ENOENT));
    return FALSE;
  }
  // A file that is there but cannot be read is kept beside the new one rather than overwritten
  // with the factory values: the user's settings may still be recovered from it.
  struct stat st {};
  if (::lstat(strPath.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    const CString strKept = strPath + ".damaged";
    if (::rename(strPath.c_str(), strKept.c_str()) == 0)
      ShowError("The preferences file could not be read; it was kept as " + strKept +
                " and the factory preferences are used.");
    else
      ShowError("The preferences file could not be read, nor kept aside (" + strKept + ": " +
                SystemErrorText(errno) + "); it is left as it is and the factory preferences are used.");
    if (PathExists(strPath)) return FALSE;
  }
  return Save(strPath);
}

CString CQLTPreferences::GetPreferencesPath() {
  return g_strSettingsFolder.empty() ? CString() : JoinPath(g_strSettingsFolder, kFileName);
}

BOOL CQLTPreferences::Prepare() {
  const CString path = GetPreferencesPath();
  if (path.empty()) {
    ShowError(SystemErrorText(ENOENT));
    return FALSE;
  }
  if (!EnsureFolder(g_strSettingsFolder)) return FALSE;  // EnsureFolder showed why

  if (!PathExists(path)) {
    const CString seed = JoinPath(SystemFolder(), kFileName);
    if (PathExists(seed)) {
      try {
        const std::vector<std::uint8_t> bytes = ReadWholeFile(seed);
        // Someone may have written the file while the seed was read: never replace it.
        if (!PathExists(path)) ReplaceFileAtomically(path, bytes.data(), bytes.size());
      } catch (const CFileException& e) {
        ShowError(SystemErrorText(e.m_nErrno));
        return FALSE;
      }
    }
  }

  // A file that cannot be loaded or written leaves the factory values in use, and the user was
  // told; the browser can still start.
  LoadOrDefault(path);
  return TRUE;
}

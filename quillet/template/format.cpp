#include "quillet/template/format.h"

#include "quillet/host/model_host.h"
#include "quillet/resources/string_table.h"
#include "quillet/template/preferences.h"

namespace {

constexpr unsigned IDS_SECTION = 32831;
constexpr unsigned IDS_TABLE = 32832;
constexpr unsigned IDS_COLUMN = 32833;

constexpr WORD kCurrentFileVersion = 6;
// Fields of the document block that only later file versions hold.
constexpr WORD kMaxColumnWidthSince = 4;
constexpr WORD kPageSetupSince = 6;
// What the document block assumes when a file is too old to hold them.
constexpr int kOldMaxColumnWidth = 0;
constexpr int kOldOrientation = 1;
constexpr int kOldPageSize = 4;

struct SFormatState {
  WORD nReadingFileVersion = kCurrentFileVersion;
  CString strTemplateTitle;
};

SFormatState& State() {
  static SFormatState s_state;
  return s_state;
}

QLTFontBlock NewFont(const LOGFONT& lf) { return std::make_unique<LOGFONT>(lf); }

// Copies lf into the block the record owns, allocating one only when it has none yet.
void CopyFont(QLTFontBlock& block, const LOGFONT& lf) {
  if (block)
    *block = lf;
  else
    block = NewFont(lf);
}

// A clone's block takes the source's bytes; a source without a block leaves the clone without one.
void CloneFont(QLTFontBlock& target, const QLTFontBlock& source) {
  if (source)
    CopyFont(target, *source);
  else
    target.reset();
}

// A record that was never filled writes an all-zero font image rather than nothing, so the block
// keeps its length.
void WriteFont(CArchive& ar, const QLTFontBlock& block) { ar.WriteFont(block ? *block : LOGFONT{}); }

QLTFontBlock ReadFont(CArchive& ar) { return NewFont(ar.ReadFont()); }

void WriteInt(CArchive& ar, int n) { ar.WriteDWord(static_cast<DWORD>(n)); }
int ReadInt(CArchive& ar) { return static_cast<int>(ar.ReadDWord()); }
void WriteBool(CArchive& ar, bool b) { ar.WriteDWord(b ? 1 : 0); }
bool ReadBool(CArchive& ar) { return ar.ReadDWord() != 0; }

CString Quoted(const CString& strName, unsigned nKindId) {
  return "'" + strName + "' " + LoadString(nKindId);
}

}  // namespace

void SetReadingFileVersion(WORD nVersion) { State().nReadingFileVersion = nVersion; }
WORD GetReadingFileVersion() { return State().nReadingFileVersion; }

const CString& CurrentTemplateTitle() { return State().strTemplateTitle; }
void SetCurrentTemplateTitle(const CString& strTitle) { State().strTemplateTitle = strTitle; }

// CQLTFormat ------------------------------------------------------------------------------------

CQLTFormat::~CQLTFormat() = default;

void CQLTFormat::Serialize(CArchive&) {}

// CQLTDocFormat ---------------------------------------------------------------------------------

CQLTDocFormat::CQLTDocFormat() = default;

CQLTDocFormat::CQLTDocFormat(const CString& strTitle) : m_strTitle(strTitle), m_strDefinition(strTitle) {
  const CQLTPreferences& prefs = CQLTPreferences::Instance();
  m_pTitleFont = NewFont(prefs.m_lfTitle);
  m_crTitle = prefs.m_crTitle;
  m_pHeaderFont = NewFont(prefs.m_lfHeader);
  m_crHeader = prefs.m_crHeader;
  m_nHeaderAlign = prefs.m_nHeaderAlign;
  m_pFooterFont = NewFont(prefs.m_lfFooter);
  m_crFooter = prefs.m_crFooter;
  m_nFooterAlign = prefs.m_nFooterAlign;
  m_TextExport = prefs.m_TextExport;
  m_nPictureMode = prefs.m_nPictureMode;
  m_nOrientation = prefs.m_nOrientation;
  m_nPageSize = prefs.m_nPageSize;
}

void CQLTDocFormat::SetTitleFont(const LOGFONT& lf) { CopyFont(m_pTitleFont, lf); }
void CQLTDocFormat::SetHeaderFont(const LOGFONT& lf) { CopyFont(m_pHeaderFont, lf); }
void CQLTDocFormat::SetFooterFont(const LOGFONT& lf) { CopyFont(m_pFooterFont, lf); }

CString CQLTDocFormat::GetDescription() const { return m_strTitle; }

CString CQLTDocFormat::GetOutputFolder() const {
  if (m_bDefaultOutputFolder) return g_strReportDirectory + CurrentTemplateTitle();
  return m_strOutputFolder;
}

void CQLTDocFormat::ApplyPreferences(int nGroup) {
  const CQLTPreferences& prefs = CQLTPreferences::Instance();
  const bool bAll = nGroup == QLT_PREF_ALL;
  if (bAll || nGroup == QLT_PREF_TITLE) {
    CopyFont(m_pTitleFont, prefs.m_lfTitle);
    m_crTitle = prefs.m_crTitle;
  }
  if (bAll || nGroup == QLT_PREF_HEADER) {
    CopyFont(m_pHeaderFont, prefs.m_lfHeader);
    m_crHeader = prefs.m_crHeader;
    m_nHeaderAlign = prefs.m_nHeaderAlign;
  }
  if (bAll || nGroup == QLT_PREF_FOOTER) {
    CopyFont(m_pFooterFont, prefs.m_lfFooter);
    m_crFooter = prefs.m_crFooter;
    m_nFooterAlign = prefs.m_nFooterAlign;
  }
  if (bAll || nGroup == QLT_PREF_EXPORT) {
    m_TextExport = prefs.m_TextExport;
    m_nPictureMode = prefs.m_nPictureMode;
    m_nOrientation = prefs.m_nOrientation;
    m_nPageSize = prefs.m_nPageSize;
  }
}

void CQLTDocFormat::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteString(m_strTitle);
    WriteFont(ar, m_pTitleFont);
    ar.WriteDWord(m_crTitle);
    ar.WriteString(m_strHeader);
    WriteFont(ar, m_pHeaderFont);
    ar.WriteDWord(m_crHeader);
    WriteInt(ar, m_nHeaderAlign);
    ar.WriteString(m_strFooter);
    WriteFont(ar, m_pFooterFont);
    ar.WriteDWord(m_crFooter);
    WriteInt(ar, m_nFooterAlign);
    ar.WriteString(m_strDefinition);
    WriteBool(ar, m_TextExport.m_bDuplicates);
    WriteInt(ar, m_TextExport.m_nDelimiter);
    WriteInt(ar, m_TextExport.m_nQualifier);
    ar.WriteString(m_TextExport.m_strDelimiter);
    ar.WriteString(m_strOutputFolder);
    WriteBool(ar, m_bDefaultOutputFolder);
    WriteInt(ar, m_nPictureMode);
    WriteInt(ar, m_nMaxColumnWidth);
    WriteInt(ar, m_nOrientation);
    WriteInt(ar, m_nPageSize);
    return;
  }

  m_strTitle = ar.ReadString();
  m_pTitleFont = ReadFont(ar);
  m_crTitle = ar.ReadDWord();
  m_strHeader = ar.ReadString();
  m_pHeaderFont = ReadFont(ar);
  m_crHeader = ar.ReadDWord();
  m_nHeaderAlign = ReadInt(ar);
  m_strFooter = ar.ReadString();
  m_pFooterFont = ReadFont(ar);
  m_crFooter = ar.ReadDWord();
  m_nFooterAlign = ReadInt(ar);
  m_strDefinition = ar.ReadString();
  m_TextExport.m_bDuplicates = ReadBool(ar);
  m_TextExport.m_nDelimiter = ReadInt(ar);
  m_TextExport.m_nQualifier = ReadInt(ar);
  m_TextExport.m_strDelimiter = ar.ReadString();
  m_strOutputFolder = ar.ReadString();
  m_bDefaultOutputFolder = ReadBool(ar);
  m_nPictureMode = ReadInt(ar);
  const WORD nVersion = GetReadingFileVersion();
  m_nMaxColumnWidth = nVersion >= kMaxColumnWidthSince ? ReadInt(ar) : kOldMaxColumnWidth;
  if (nVersion >= kPageSetupSince) {
    m_nOrientation = ReadInt(ar);
    m_nPageSize = ReadInt(ar);
  } else {
    m_nOrientation = kOldOrientation;
    m_nPageSize = kOldPageSize;
  }
}

// CQLTRepFormat ---------------------------------------------------------------------------------

CQLTRepFormat::CQLTRepFormat() = default;

CQLTRepFormat::CQLTRepFormat(const CString& strName) : m_strName(strName) {
  const CQLTPreferences& prefs = CQLTPreferences::Instance();
  m_pFont = NewFont(prefs.m_lfSection);
  m_crFore = prefs.m_crSectionFore;
  m_crBack = prefs.m_crSectionBack;
  m_nAlign = prefs.m_nSectionAlign;
  m_nLayout = prefs.m_nSectionLayout;
}

void CQLTRepFormat::SetFont(const LOGFONT& lf) { CopyFont(m_pFont, lf); }

CString CQLTRepFormat::GetDescription() const { return Quoted(m_strName, IDS_SECTION); }

void CQLTRepFormat::ApplyPreferences(int nGroup) {
  if (nGroup != QLT_PREF_ALL && nGroup != QLT_PREF_SECTION) return;
  const CQLTPreferences& prefs = CQLTPreferences::Instance();
  CopyFont(m_pFont, prefs.m_lfSection);
  m_crFore = prefs.m_crSectionFore;
  m_crBack = prefs.m_crSectionBack;
  m_nAlign = prefs.m_nSectionAlign;
  m_nLayout = prefs.m_nSectionLayout;
}

void CQLTRepFormat::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteString(m_strName);
    WriteFont(ar, m_pFont);
    ar.WriteDWord(m_crFore);
    ar.WriteDWord(m_crBack);
    WriteInt(ar, m_nAlign);
    WriteInt(ar, m_nLayout);
    return;
  }
  m_strName = ar.ReadString();
  m_pFont = ReadFont(ar);
  m_crFore = ar.ReadDWord();
  m_crBack = ar.ReadDWord();
  m_nAlign = ReadInt(ar);
  m_nLayout = ReadInt(ar);
}

// CQLTTabFormat ---------------------------------------------------------------------------------

CQLTTabFormat::CQLTTabFormat() = default;

CQLTTabFormat::CQLTTabFormat(const CString& strName) : m_strName(strName) {
  const CQLTPreferences& prefs = CQLTPreferences::Instance();
  m_pFont = NewFont(prefs.m_lfTable);
  m_crFore = prefs.m_crTableFore;
  m_crBack = prefs.m_crTableBack;
  m_nAlign = prefs.m_nTableAlign;
}

void CQLTTabFormat::SetFont(const LOGFONT& lf) { CopyFont(m_pFont, lf); }

CString CQLTTabFormat::GetDescription() const { return Quoted(m_strName, IDS_TABLE); }

CQLTFormat* CQLTTabFormat::Clone() const {
  auto pClone = std::make_unique<CQLTTabFormat>(m_strName);
  CloneFont(pClone->m_pFont, m_pFont);
  pClone->m_crFore = m_crFore;
  pClone->m_crBack = m_crBack;
  pClone->m_nAlign = m_nAlign;
  return pClone.release();
}

void CQLTTabFormat::ApplyPreferences(int nGroup) {
  if (nGroup != QLT_PREF_ALL && nGroup != QLT_PREF_TABLE) return;
  const CQLTPreferences& prefs = CQLTPreferences::Instance();
  CopyFont(m_pFont, prefs.m_lfTable);
  m_crFore = prefs.m_crTableFore;
  m_crBack = prefs.m_crTableBack;
  m_nAlign = prefs.m_nTableAlign;
}

void CQLTTabFormat::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteString(m_strName);
    WriteFont(ar, m_pFont);
    ar.WriteDWord(m_crFore);
    ar.WriteDWord(m_crBack);
    WriteInt(ar, m_nAlign);
    return;
  }
  m_strName = ar.ReadString();
  m_pFont = ReadFont(ar);
  m_crFore = ar.ReadDWord();
  m_crBack = ar.ReadDWord();
  m_nAlign = ReadInt(ar);
}

// CQLTColFormat ---------------------------------------------------------------------------------

CQLTColFormat::CQLTColFormat() = default;

CQLTColFormat::CQLTColFormat(const CString& strName) : m_strName(strName) {
  const CQLTPreferences& prefs = CQLTPreferences::Instance();
  m_pHeaderFont = NewFont(prefs.m_lfColHeader);
  m_crHeaderFore = prefs.m_crColHeaderFore;
  m_crHeaderBack = prefs.m_crColHeaderBack;
  m_nAlign = prefs.m_nColAlign;
  m_pCellFont = NewFont(prefs.m_lfColCell);
  m_crCellFore = prefs.m_crColCellFore;
  m_crCellBack = prefs.m_crColCellBack;
}

void CQLTColFormat::SetHeaderFont(const LOGFONT& lf) { CopyFont(m_pHeaderFont, lf); }
void CQLTColFormat::SetCellFont(const LOGFONT& lf) { CopyFont(m_pCellFont, lf); }

CString CQLTColFormat::GetDescription() const { return Quoted(m_strName, IDS_COLUMN); }

CQLTFormat* CQLTColFormat::Clone() const {
  auto pClone = std::make_unique<CQLTColFormat>(m_strName);
  CloneFont(pClone->m_pHeaderFont, m_pHeaderFont);
  pClone->m_crHeaderFore = m_crHeaderFore;
  pClone->m_crHeaderBack = m_crHeaderBack;
  pClone->m_nAlign = m_nAlign;
  CloneFont(pClone->m_pCellFont, m_pCellFont);
  pClone->m_crCellFore = m_crCellFore;
  pClone->m_crCellBack = m_crCellBack;
  return pClone.release();
}

void CQLTColFormat::ApplyPreferences(int nGroup) {
  const CQLTPreferences& prefs = CQLTPreferences::Instance();
  const bool bAll = nGroup == QLT_PREF_ALL;
  if (bAll || nGroup == QLT_PREF_COLUMN_HEADER) {
    CopyFont(m_pHeaderFont, prefs.m_lfColHeader);
    m_crHeaderFore = prefs.m_crColHeaderFore;
    m_crHeaderBack = prefs.m_crColHeaderBack;
    m_nAlign = prefs.m_nColAlign;
  }
  if (bAll || nGroup == QLT_PREF_COLUMN_CELL) {
    CopyFont(m_pCellFont, prefs.m_lfColCell);
    m_crCellFore = prefs.m_crColCellFore;
    m_crCellBack = prefs.m_crColCellBack;
  }
}

// The column block keeps the header and cell groups together and the alignment last, unlike the
// record's field order.
void CQLTColFormat::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteString(m_strName);
    WriteFont(ar, m_pHeaderFont);
    ar.WriteDWord(m_crHeaderFore);
    ar.WriteDWord(m_crHeaderBack);
    WriteFont(ar, m_pCellFont);
    ar.WriteDWord(m_crCellFore);
    ar.WriteDWord(m_crCellBack);
    WriteInt(ar, m_nAlign);
    return;
  }
  m_strName = ar.ReadString();
  m_pHeaderFont = ReadFont(ar);
  m_crHeaderFore = ar.ReadDWord();
  m_crHeaderBack = ar.ReadDWord();
  m_pCellFont = ReadFont(ar);
  m_crCellFore = ar.ReadDWord();
  m_crCellBack = ar.ReadDWord();
  m_nAlign = ReadInt(ar);
}

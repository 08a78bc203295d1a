/*
 * Holds the four kinds of format record and the process-wide reading state they consult. Named
 * constructors and ApplyPreferences copy groups of fields from the preference singleton, and the
 * font setters copy into the record's own block. Each Serialize runs one list of Exchange calls,
 * each writing or reading according to the archive's direction, so the argument order is the file
 * layout. The document block reads its last fields only when the version given to
 * SetReadingFileVersion is new enough, so that version must be set before a file's blocks are
 * read.
 */
#include "quillet/template/format.h"

#include "quillet/host/model_host.h"
#include "quillet/platform/file_io.h"
#include "quillet/resources/string_ids.h"
#include "quillet/resources/string_table.h"
#include "quillet/template/preferences.h"

namespace {

// Fields of the document block that only later file versions hold.
constexpr WORD kMaxColumnWidthSince = 4;
// Orientation and page size arrive together, and since this equals kTemplateFileVersion, files
// written now always hold them.
constexpr WORD kPageSetupSince = 6;
// What the document block assumes when a file is too old to hold them.
constexpr int kOldMaxColumnWidth = 0;
constexpr int kOldOrientation = 1;
constexpr int kOldPageSize = 4;

// State behind the free functions below; State() makes the one instance on first use.
struct SFormatState {
  // Starts at the current version, so a Serialize that runs outside a load behaves as it would for
  // a current file.
  WORD nReadingFileVersion = kTemplateFileVersion;
  CString strTemplateTitle;
};

SFormatState& State() {
  static SFormatState s_state;
  return s_state;
}

// Each record owns its fonts through a unique_ptr, so a block is freed with its record and never
// shared between records.
QLTFontBlock NewFont(const LOGFONT& lf) { return std::make_unique<LOGFONT>(lf); }

// Copies lf into the block the record owns, allocating one only when it has none yet.
void CopyFont(QLTFontBlock& block, const LOGFONT& lf) {
  // Writing into the existing block keeps any LOGFONT* already handed out by a getter pointing at
  // the new value.
  if (block)
    *block = lf;
  else
    block = NewFont(lf);
}

// A clone's block takes the source's bytes; a source without a block leaves the clone without one.
void CloneFont(QLTFontBlock& target, const QLTFontBlock& source) {
  // The clone was built by the named constructor, which already allocated a block from the
  // preferences; reset frees it so the clone has no block, as its source had none.
  if (source)
    CopyFont(target, *source);
  else
    target.reset();
}

// Each block is one list of fields, read or written in that order by the archive's direction, so
// reading and writing can never disagree on the layout.
void Exchange(CArchive& ar, CString& s) {
  if (ar.IsStoring())
    ar.WriteString(s);
  else
    s = ar.ReadString();
}
// A record that was never filled writes an all-zero font image rather than nothing, so the block
// keeps its length; loading always gives a fresh block.
void Exchange(CArchive& ar, QLTFontBlock& block) {
  // Loading replaces the block, which deletes the old one, so a LOGFONT* taken from a getter
  // before loading no longer points at the record's font.
  if (ar.IsStoring())
    ar.WriteFont(block ? *block : LOGFONT{});
  else
    block = NewFont(ar.ReadFont());
}
void Exchange(CArchive& ar, COLORREF& cr) {
  if (ar.IsStoring())
    ar.WriteDWord(cr);
  else
    cr = ar.ReadDWord();
}
void Exchange(CArchive& ar, int& n) {
  // The value goes through DWORD in both directions, so a negative int comes back with the same
  // bits.
  if (ar.IsStoring())
    ar.WriteDWord(static_cast<DWORD>(n));
  else
    n = static_cast<int>(ar.ReadDWord());
}
// Booleans are stored as 0 or 1 and read as true when not zero.
void Exchange(CArchive& ar, bool& b) {
  if (ar.IsStoring())
    ar.WriteDWord(b ? 1 : 0);
  else
    b = ar.ReadDWord() != 0;
}
// A fold over the comma operator calls Exchange once per field, strictly left to right, so
// reordering the arguments at any call changes the file layout.
template <class... Fields>
void ExchangeAll(CArchive& ar, Fields&... fields) {
  (Exchange(ar, fields), ...);
}

// For example, a table named Orders gives 'Orders', a space, and then the loaded IDS_TABLE string.
CString Quoted(const CString& strName, unsigned nKindId) {
  return "'" + strName + "' " + LoadString(nKindId);
}

}  // namespace

void SetReadingFileVersion(WORD nVersion) { State().nReadingFileVersion = nVersion; }
WORD GetReadingFileVersion() { return State().nReadingFileVersion; }

// GetOutputFolder reads this on every call, so a change of title moves every default output folder
// at once.
const CString& CurrentTemplateTitle() { return State().strTemplateTitle; }
void SetCurrentTemplateTitle(const CString& strTitle) { State().strTemplateTitle = strTitle; }

// CQLTFormat ------------------------------------------------------------------------------------

CQLTFormat::~CQLTFormat() = default;

// A plain base record has no block, so it reads and writes nothing.
void CQLTFormat::Serialize(CArchive&) {}

// CQLTDocFormat ---------------------------------------------------------------------------------

CQLTDocFormat::CQLTDocFormat() = default;

// The definition starts equal to the title. The output folder keeps its in-class default, so the
// default folder is in use, and the maximum column width stays 0.
CQLTDocFormat::CQLTDocFormat(const CString& strTitle) : m_strTitle(strTitle), m_strDefinition(strTitle) {
  const CQLTPreferences& prefs = CQLTPreferences::Instance();
  // Fonts are copied by value into new blocks, so later changes to the preferences reach this
  // record only through ApplyPreferences.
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

// In default mode the stored m_strOutputFolder is ignored but kept, so
// SetDefaultOutputFolder(false) brings it back.
CString CQLTDocFormat::GetOutputFolder() const {
  if (m_bDefaultOutputFolder) return JoinPath(g_strReportDirectory, CurrentTemplateTitle());
  return m_strOutputFolder;
}

// QLT_PREF_ALL takes all four groups below. A section, table or column group number changes
// nothing here.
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
  // The export group also covers picture mode and page setup, but no group here copies the maximum
  // column width.
  if (bAll || nGroup == QLT_PREF_EXPORT) {
    m_TextExport = prefs.m_TextExport;
    m_nPictureMode = prefs.m_nPictureMode;
    m_nOrientation = prefs.m_nOrientation;
    m_nPageSize = prefs.m_nPageSize;
  }
}

void CQLTDocFormat::Serialize(CArchive& ar) {
  ExchangeAll(ar, m_strTitle, m_pTitleFont, m_crTitle, m_strHeader, m_pHeaderFont, m_crHeader, m_nHeaderAlign,
              m_strFooter, m_pFooterFont, m_crFooter, m_nFooterAlign, m_strDefinition,
              m_TextExport.m_bDuplicates, m_TextExport.m_nDelimiter, m_TextExport.m_nQualifier,
              m_TextExport.m_strDelimiter, m_strOutputFolder, m_bDefaultOutputFolder, m_nPictureMode);
  // Older files end the block earlier: their missing fields take the values of their time.
  const WORD nVersion = ar.IsStoring() ? kTemplateFileVersion : GetReadingFileVersion();
  // For example, a version 5 file reads the width (5 >= 4) but takes orientation 1 and page size 4
  // (5 < 6). A version 3 file also takes width 0. When storing, the version is always the current
  // one, so every field is written.
  if (nVersion >= kMaxColumnWidthSince)
    Exchange(ar, m_nMaxColumnWidth);
  else
    m_nMaxColumnWidth = kOldMaxColumnWidth;
  if (nVersion >= kPageSetupSince) {
    ExchangeAll(ar, m_nOrientation, m_nPageSize);
  } else {
    m_nOrientation = kOldOrientation;
    m_nPageSize = kOldPageSize;
  }
}

// CQLTRepFormat ---------------------------------------------------------------------------------

CQLTRepFormat::CQLTRepFormat() = default;

// Copies the same five fields that ApplyPreferences(QLT_PREF_SECTION) copies.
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

// Any group other than all or section leaves the record as it is.
void CQLTRepFormat::ApplyPreferences(int nGroup) {
  if (nGroup != QLT_PREF_ALL && nGroup != QLT_PREF_SECTION) return;
  const CQLTPreferences& prefs = CQLTPreferences::Instance();
  CopyFont(m_pFont, prefs.m_lfSection);
  m_crFore = prefs.m_crSectionFore;
  m_crBack = prefs.m_crSectionBack;
  m_nAlign = prefs.m_nSectionAlign;
  m_nLayout = prefs.m_nSectionLayout;
}

// No version check: every file holds all six fields of a section block.
void CQLTRepFormat::Serialize(CArchive& ar) {
  ExchangeAll(ar, m_strName, m_pFont, m_crFore, m_crBack, m_nAlign, m_nLayout);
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
  // Every field copied from the preferences is overwritten below, so no preference value survives
  // into the clone. The unique_ptr frees it if a step throws.
  auto pClone = std::make_unique<CQLTTabFormat>(m_strName);
  CloneFont(pClone->m_pFont, m_pFont);
  pClone->m_crFore = m_crFore;
  pClone->m_crBack = m_crBack;
  pClone->m_nAlign = m_nAlign;
  return pClone.release();
}

void CQLTTabFormat::ApplyPreferences(int nGroup) {
  // Any group other than all or table leaves the record as it is.
  if (nGroup != QLT_PREF_ALL && nGroup != QLT_PREF_TABLE) return;
  const CQLTPreferences& prefs = CQLTPreferences::Instance();
  CopyFont(m_pFont, prefs.m_lfTable);
  m_crFore = prefs.m_crTableFore;
  m_crBack = prefs.m_crTableBack;
  m_nAlign = prefs.m_nTableAlign;
}

void CQLTTabFormat::Serialize(CArchive& ar) {
  ExchangeAll(ar, m_strName, m_pFont, m_crFore, m_crBack, m_nAlign);
}

// CQLTColFormat ---------------------------------------------------------------------------------

CQLTColFormat::CQLTColFormat() = default;

// The alignment belongs to the header group, matching what
// ApplyPreferences(QLT_PREF_COLUMN_HEADER) copies.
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

// The header group includes the alignment, while the cell group holds only the cell font and
// colours.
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
  // The file keeps the alignment last, after the cell colours.
  ExchangeAll(ar, m_strName, m_pHeaderFont, m_crHeaderFore, m_crHeaderBack, m_pCellFont, m_crCellFore,
              m_crCellBack, m_nAlign);
}

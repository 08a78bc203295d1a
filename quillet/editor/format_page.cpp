/*
 * Moves each page kind's fields between SPageValues and a format record, the template or the
 * preferences, and drives CQLTFormatPage's edits through them. On an item page, every control
 * change runs Sync, then the change on m_v or the font group, then Commit. Commit copies the
 * working font into m_v and writes all the page's fields into the record. A preference page reads
 * the preferences once, at its first Activate, keeps edits in m_v, and writes them only through
 * SaveToPreferences. Which record fields a page touches depends on the record's dynamic type and
 * the page kind together.
 */
#include "quillet/editor/format_page.h"

#include "quillet/generate/macros.h"
#include "quillet/platform/codepage.h"
#include "quillet/resources/html_pictures.h"

namespace {

// A null font pointer gives a value-initialised LOGFONT, so the page then shows size 0.
LOGFONT FontOf(const LOGFONT* p) { return p ? *p : LOGFONT{}; }

// The code-point position nChars of UTF-8 text as a byte offset (the end when beyond it).
size_t ByteOffset(const CString& s, int nChars) {
  // Steps one code point at a time from the start; a position past the text stops at its size, so
  // InsertMacro's replacement never starts beyond the end.
  size_t pos = 0;
  for (int i = 0; i < nChars && pos < s.size(); ++i) DecodeUtf8(s, pos);
  return pos;
}
// The inverse: how many code points start before byte nBytes. For "héllo" and 4 bytes it is 3 (h,
// é, l).
int CharCount(const CString& s, size_t nBytes) {
  int n = 0;
  for (size_t pos = 0; pos < nBytes && pos < s.size(); ++n) DecodeUtf8(s, pos);
  return n;
}

}  // namespace

// The record is tried as document, section, table and column, in that order. A page kind that does
// not belong to the record's type, such as Title on a table record, returns default values.
SPageValues ReadPageValues(EPage page, CQLTFormat& format, const CQLTTemplate& tmpl) {
  SPageValues v;
  if (auto* pDoc = dynamic_cast<CQLTDocFormat*>(&format)) {
    switch (page) {
      case EPage::Title:
        v.strText = pDoc->m_strTitle, v.lf = FontOf(pDoc->GetTitleFont()), v.crFore = pDoc->m_crTitle;
        break;
      case EPage::Header:
        v.strText = pDoc->m_strHeader, v.lf = FontOf(pDoc->GetHeaderFont()), v.crFore = pDoc->m_crHeader;
        v.nAlign = pDoc->m_nHeaderAlign;
        break;
      case EPage::Footer:
        v.strText = pDoc->m_strFooter, v.lf = FontOf(pDoc->GetFooterFont()), v.crFore = pDoc->m_crFooter;
        v.nAlign = pDoc->m_nFooterAlign;
        break;
      case EPage::Definition:
        v.strText = pDoc->m_strDefinition;
        break;
      case EPage::Export:
        // A template with no items shows HTML, and WritePageValues then leaves the output type
        // unwritten.
        v.nOutputType = tmpl.GetCount() ? tmpl.GetOutputType() : QLT_OUTPUT_HTML;
        v.textExport = pDoc->m_TextExport;
        v.nPictureMode = pDoc->m_nPictureMode, v.nMaxColumnWidth = pDoc->m_nMaxColumnWidth;
        v.nOrientation = pDoc->m_nOrientation, v.nPageSize = pDoc->m_nPageSize;
        v.strOutputFolder = pDoc->GetOutputFolder();
        break;
      default:
        break;
    }
  } else if (auto* pRep = dynamic_cast<CQLTRepFormat*>(&format); pRep && page == EPage::Section) {
    v.strText = pRep->m_strName, v.lf = FontOf(pRep->GetFont());
    v.crFore = pRep->m_crFore, v.crBack = pRep->m_crBack, v.nAlign = pRep->m_nAlign,
    v.nLayout = pRep->m_nLayout;
  } else if (auto* pTab = dynamic_cast<CQLTTabFormat*>(&format); pTab && page == EPage::Table) {
    v.strText = pTab->m_strName, v.lf = FontOf(pTab->GetFont());
    v.crFore = pTab->m_crFore, v.crBack = pTab->m_crBack, v.nAlign = pTab->m_nAlign;
  } else if (auto* pCol = dynamic_cast<CQLTColFormat*>(&format)) {
    if (page == EPage::ColumnHeader) {
      v.strText = pCol->m_strName, v.lf = FontOf(pCol->GetHeaderFont());
      v.crFore = pCol->m_crHeaderFore, v.crBack = pCol->m_crHeaderBack, v.nAlign = pCol->m_nAlign;
    } else if (page == EPage::ColumnCell) {
      // The cell page has no text of its own in the record, so it shows the sample; the write for
      // this page stores no text.
      v.strText = PageInfo(page).pszSample, v.lf = FontOf(pCol->GetCellFont());
      v.crFore = pCol->m_crCellFore, v.crBack = pCol->m_crCellBack;
    }
  }
  return v;
}

// Mirrors ReadPageValues field for field, so a page's read and write cover the same fields.
// Writing a page kind that the record's type lacks changes nothing.
void WritePageValues(EPage page, const SPageValues& v, CQLTFormat& format, CQLTTemplate& tmpl) {
  if (auto* pDoc = dynamic_cast<CQLTDocFormat*>(&format)) {
    switch (page) {
      case EPage::Title:
        pDoc->m_strTitle = v.strText, pDoc->SetTitleFont(v.lf), pDoc->m_crTitle = v.crFore;
        break;
      case EPage::Header:
        pDoc->m_strHeader = v.strText, pDoc->SetHeaderFont(v.lf), pDoc->m_crHeader = v.crFore;
        pDoc->m_nHeaderAlign = v.nAlign;
        break;
      case EPage::Footer:
        pDoc->m_strFooter = v.strText, pDoc->SetFooterFont(v.lf), pDoc->m_crFooter = v.crFore;
        pDoc->m_nFooterAlign = v.nAlign;
        break;
      case EPage::Definition:
        pDoc->m_strDefinition = v.strText;
        break;
      case EPage::Export:
        // The output type lives in the document's tree, the folder in the record; each is written
        // only when it changed (setting a folder turns the default folder off).
        if (tmpl.GetCount() && tmpl.GetOutputType() != v.nOutputType) tmpl.SetOutputType(v.nOutputType);
        pDoc->m_TextExport = v.textExport;
        pDoc->m_nPictureMode = v.nPictureMode, pDoc->m_nMaxColumnWidth = v.nMaxColumnWidth;
        pDoc->m_nOrientation = v.nOrientation, pDoc->m_nPageSize = v.nPageSize;
        if (v.strOutputFolder != pDoc->GetOutputFolder()) pDoc->SetOutputFolder(v.strOutputFolder);
        break;
      default:
        break;
    }
  } else if (auto* pRep = dynamic_cast<CQLTRepFormat*>(&format); pRep && page == EPage::Section) {
    pRep->m_strName = v.strText, pRep->SetFont(v.lf);
    pRep->m_crFore = v.crFore, pRep->m_crBack = v.crBack, pRep->m_nAlign = v.nAlign,
    pRep->m_nLayout = v.nLayout;
  } else if (auto* pTab = dynamic_cast<CQLTTabFormat*>(&format); pTab && page == EPage::Table) {
    pTab->m_strName = v.strText, pTab->SetFont(v.lf);
    pTab->m_crFore = v.crFore, pTab->m_crBack = v.crBack, pTab->m_nAlign = v.nAlign;
  } else if (auto* pCol = dynamic_cast<CQLTColFormat*>(&format)) {
    if (page == EPage::ColumnHeader) {
      pCol->m_strName = v.strText, pCol->SetHeaderFont(v.lf);
      pCol->m_crHeaderFore = v.crFore, pCol->m_crHeaderBack = v.crBack, pCol->m_nAlign = v.nAlign;
    } else if (page == EPage::ColumnCell) {
      pCol->SetCellFont(v.lf), pCol->m_crCellFore = v.crFore, pCol->m_crCellBack = v.crBack;
    }
  }
}

// Every preference page shows its kind's sample text, which is never written back; Definition has
// no preference fields.
SPageValues ReadPageValues(EPage page, const CQLTPreferences& p) {
  SPageValues v;
  v.strText = PageInfo(page).pszSample;
  switch (page) {
    case EPage::Title:
      v.lf = p.m_lfTitle, v.crFore = p.m_crTitle;
      break;
    case EPage::Header:
      v.lf = p.m_lfHeader, v.crFore = p.m_crHeader, v.nAlign = p.m_nHeaderAlign;
      break;
    case EPage::Footer:
      v.lf = p.m_lfFooter, v.crFore = p.m_crFooter, v.nAlign = p.m_nFooterAlign;
      break;
    case EPage::Section:
      v.lf = p.m_lfSection, v.crFore = p.m_crSectionFore, v.crBack = p.m_crSectionBack;
      v.nAlign = p.m_nSectionAlign, v.nLayout = p.m_nSectionLayout;
      break;
    case EPage::Table:
      v.lf = p.m_lfTable, v.crFore = p.m_crTableFore, v.crBack = p.m_crTableBack, v.nAlign = p.m_nTableAlign;
      break;
    case EPage::ColumnHeader:
      v.lf = p.m_lfColHeader, v.crFore = p.m_crColHeaderFore, v.crBack = p.m_crColHeaderBack;
      v.nAlign = p.m_nColAlign;
      break;
    case EPage::ColumnCell:
      v.lf = p.m_lfColCell, v.crFore = p.m_crColCellFore, v.crBack = p.m_crColCellBack;
      break;
    case EPage::Export:
      v.nOutputType = p.m_nOutputType, v.textExport = p.m_TextExport, v.nPictureMode = p.m_nPictureMode;
      v.nOrientation = p.m_nOrientation, v.nPageSize = p.m_nPageSize;
      break;
    case EPage::General:
      v.strAuthor = p.m_strAuthor, v.strOrganization = p.m_strOrganization;
      v.strLogoFile = p.m_strLogoFile, v.strLogoLink = p.m_strLogoLink;
      // The preferences keep whether a logo is shown; the page keeps the opposite, and the write
      // turns it back.
      v.bNoLogo = !p.m_bLogo, v.bInternalLogo = p.m_bInternalLogo != 0;
      break;
    case EPage::Definition:
      break;
  }
  return v;
}

void WritePageValues(EPage page, const SPageValues& v, CQLTPreferences& p) {
  switch (page) {
    case EPage::Title:
      p.m_lfTitle = v.lf, p.m_crTitle = v.crFore;
      break;
    case EPage::Header:
      p.m_lfHeader = v.lf, p.m_crHeader = v.crFore, p.m_nHeaderAlign = v.nAlign;
      break;
    case EPage::Footer:
      p.m_lfFooter = v.lf, p.m_crFooter = v.crFore, p.m_nFooterAlign = v.nAlign;
      break;
    case EPage::Section:
      p.m_lfSection = v.lf, p.m_crSectionFore = v.crFore, p.m_crSectionBack = v.crBack;
      p.m_nSectionAlign = v.nAlign, p.m_nSectionLayout = v.nLayout;
      break;
    case EPage::Table:
      p.m_lfTable = v.lf, p.m_crTableFore = v.crFore, p.m_crTableBack = v.crBack, p.m_nTableAlign = v.nAlign;
      break;
    case EPage::ColumnHeader:
      p.m_lfColHeader = v.lf, p.m_crColHeaderFore = v.crFore, p.m_crColHeaderBack = v.crBack;
      p.m_nColAlign = v.nAlign;
      break;
    case EPage::ColumnCell:
      p.m_lfColCell = v.lf, p.m_crColCellFore = v.crFore, p.m_crColCellBack = v.crBack;
      break;
    case EPage::Export:
      p.m_nOutputType = v.nOutputType, p.m_TextExport = v.textExport, p.m_nPictureMode = v.nPictureMode;
      p.m_nOrientation = v.nOrientation, p.m_nPageSize = v.nPageSize;
      break;
    case EPage::General:
      p.m_strAuthor = v.strAuthor, p.m_strOrganization = v.strOrganization;
      p.m_strLogoFile = v.strLogoFile, p.m_strLogoLink = v.strLogoLink;
      p.m_bLogo = v.bNoLogo ? 0 : 1, p.m_bInternalLogo = v.bInternalLogo ? 1 : 0;
      break;
    case EPage::Definition:
      break;
  }
}

// For "héllo" with positions 3 and 1, the positions are swapped and bytes 1 to 4 ("él") become "%K
// " for keyword K, giving "h%K lo". The caret returned is CharCount over 1 + 3 bytes, which is 4,
// just after the space. An unknown code returns -1 with the text unchanged.
int InsertMacro(CString& strText, int nCode, int nStart, int nEnd) {
  const CString strKeyword = GetKeywordByCode(nCode);
  if (strKeyword.empty()) return -1;
  if (nEnd < nStart) std::swap(nStart, nEnd);
  const size_t nFrom = ByteOffset(strText, nStart);
  const size_t nTo = ByteOffset(strText, nEnd);
  const CString strInsert = "%" + strKeyword + " ";
  strText.replace(nFrom, nTo - nFrom, strInsert);
  return CharCount(strText, nFrom + strInsert.size());
}

// The two factories set exactly one of pTmpl and pPrefs; IsPreference and the item paths test
// which one.
CQLTFormatPage::CQLTFormatPage(EPage page, CQLTTemplate* pTmpl, CQLTPreferences* pPrefs,
                               IFontCatalogue* pFonts)
    : m_page(page), m_pTmpl(pTmpl), m_pPrefs(pPrefs), m_font(pFonts) {}

CQLTFormatPage CQLTFormatPage::ForItem(EPage page, CQLTTemplate& tmpl, IFontCatalogue* pFonts) {
  return CQLTFormatPage(page, &tmpl, nullptr, pFonts);
}

CQLTFormatPage CQLTFormatPage::ForPreferences(EPage page, CQLTPreferences& prefs, IFontCatalogue* pFonts) {
  return CQLTFormatPage(page, nullptr, &prefs, pFonts);
}

void CQLTFormatPage::Load(const SPageValues& v) {
  m_v = v;
  m_font.SetFont(v.lf);
  m_font.SetSizeText(SizeText(v.lf.lfHeight));
}

// A null record, or a page without a template, loads default values, so the controls keep nothing
// of an earlier record.
void CQLTFormatPage::SetFormat(CQLTFormat* pFormat) {
  m_pFormat = pFormat;
  Load(pFormat && m_pTmpl ? ReadPageValues(m_page, *pFormat, *m_pTmpl) : SPageValues{});
}

void CQLTFormatPage::Activate() {
  // Only the first activation reads the preferences, so edits made on the page survive switching
  // away and back.
  if (!m_pPrefs || m_bInitialised) return;
  Load(ReadPageValues(m_page, *m_pPrefs));
  m_bInitialised = true;
}

void CQLTFormatPage::SaveToPreferences() {
  // Nothing is written before the first activation, while m_v still holds defaults rather than the
  // preferences.
  if (m_pPrefs && m_bInitialised) WritePageValues(m_page, m_v, *m_pPrefs);
}

void CQLTFormatPage::Sync() {
  // An item page writes all its fields with every change, so it first takes them from the record
  // again: another window (the preferences' "Apply") may have changed the record meanwhile, and
  // that change must not be overwritten by what this page showed before.
  if (m_pTmpl && m_pFormat) Load(ReadPageValues(m_page, *m_pFormat, *m_pTmpl));
}

void CQLTFormatPage::Commit() {
  // This is done before the early return, so a preference page's working copy also gets the font
  // edits.
  m_v.lf = m_font.GetFont();
  if (!m_pTmpl || !m_pFormat) return;  // preference pages keep their working copy
  WritePageValues(m_page, m_v, *m_pFormat, *m_pTmpl);
  // Marks the template unsaved; the callback runs only for item pages, and only when one was set.
  m_pTmpl->m_bSaved = 0;
  if (m_fnChanged) m_fnChanged();
}

void CQLTFormatPage::SetText(const CString& s) {
  // Each setter follows Sync, change, Commit, so the change lands on top of the record's current
  // values.
  Sync();
  m_v.strText = s;
  Commit();
}
void CQLTFormatPage::SetBold(bool b) {
  Sync();
  m_font.SetBold(b);
  Commit();
}
void CQLTFormatPage::SetItalic(bool b) {
  Sync();
  m_font.SetItalic(b);
  Commit();
}
void CQLTFormatPage::SetUnderline(bool b) {
  Sync();
  m_font.SetUnderline(b);
  Commit();
}
void CQLTFormatPage::SetStrikeOut(bool b) {
  Sync();
  m_font.SetStrikeOut(b);
  Commit();
}
void CQLTFormatPage::ChooseFace(const CString& strFace) {
  Sync();
  // A face name that the face block cannot hold is dropped without a write, and the font group
  // keeps its face.
  if (m_font.ChooseFace(strFace)) Commit();
}
void CQLTFormatPage::ChooseSize(int nSize) {
  Sync();
  m_font.ChooseSize(nSize);
  Commit();
}
void CQLTFormatPage::TypeSize(const CString& strText) {
  // Sync has just reset the font from the record, so the record's size is the previous size the
  // typed text falls back to.
  Sync();
  m_font.TypeSize(strText);
  Commit();
}
void CQLTFormatPage::SetForeColour(COLORREF cr) {
  Sync();
  m_v.crFore = cr;
  Commit();
}
void CQLTFormatPage::SetBackColour(COLORREF cr) {
  Sync();
  m_v.crBack = cr;
  Commit();
}
void CQLTFormatPage::SetAlign(int n) {
  Sync();
  m_v.nAlign = n;
  Commit();
}
void CQLTFormatPage::SetLayout(int n) {
  Sync();
  m_v.nLayout = n;
  Commit();
}

int CQLTFormatPage::AddMacro(int nCode, int nSelStart, int nSelEnd) {
  Sync();
  const int nCaret = InsertMacro(m_v.strText, nCode, nSelStart, nSelEnd);
  // An unknown macro code leaves both the text and the record untouched.
  if (nCaret >= 0) Commit();
  return nCaret;
}

void CQLTFormatPage::ChooseDelimiter(int nKind) {
  Sync();
  m_v.textExport.ChooseDelimiter(nKind);
  Commit();
}

// fnChange sees the record's current values, and whatever it changes among the page's fields is
// written by Commit.
void CQLTFormatPage::Edit(const std::function<void(SPageValues&)>& fnChange) {
  Sync();
  fnChange(m_v);
  Commit();
}

// The general page's preview comes from the HTML picture resources, not from the preferences' logo
// file.
const QLTImage& CQLTFormatPage::InternalLogo() const { return HtmlLogoPicture(); }

CString CQLTFormatPage::GetFaceName() const { return FaceName(m_font.GetFont()); }

// Asks the macro table for each entry by index; a code that GetMacroInfo does not set stays -1.
std::vector<std::pair<CString, int>> CQLTFormatPage::GetMacros() const {
  std::vector<std::pair<CString, int>> macros;
  for (int i = 0; i < GetMacroCount(); ++i) {
    CString strDescription;
    int nCode = -1;
    GetMacroInfo(i, strDescription, nCode);
    macros.emplace_back(strDescription, nCode);
  }
  return macros;
}

// The pages of the property and preference sheets. Every page edits a few fields of one format
// record (item pages, written through at once) or of the preferences (preference pages, working
// copies until saved). One class serves them all: a page kind says which fields it has.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "quillet/editor/font_colour_group.h"
#include "quillet/template/format.h"
#include "quillet/template/preferences.h"
#include "quillet/template/template.h"

enum class EPage {
  Title,
  Header,
  Footer,
  Definition,
  Export,
  Section,
  Table,
  ColumnHeader,
  ColumnCell,
  General
};

struct SPageInfo {
  EPage page;
  const char* pszTitle;
  int nItemDialog;  // 0: no item page of this kind
  int nPrefDialog;  // 0: no preference page of this kind
  int nPrefGroup;   // the preference group the page's "Apply" copies into the template
  bool bText, bFont, bBack, bAlign, bDefaultAlign, bLayout, bMacros;
  const char* pszSample;  // the preference page's sample text
  // Control ids of the text box, face and size combos and colour buttons.
  int nTextId, nFaceId, nSizeId, nForeId, nBackId, nAlignId;
};
// The pages' table, in the order of EPage.
inline constexpr SPageInfo kPageTable[] = {
    //  page, title, item dialog, preference dialog, group, text font back align default layout macros,
    //  sample, ids: text face size fore back align
    {EPage::Title, "Title", 165, 204, QLT_PREF_TITLE, true, true, false, false, false, false, true,
     "Sample Document Title", 1020, 3410, 3426, 1102, 0, 0},
    {EPage::Header, "Header", 166, 203, QLT_PREF_HEADER, true, true, false, true, false, false, true,
     "Sample Header Text", 1047, 3410, 3426, 1102, 0, 1023},
    {EPage::Footer, "Footer", 167, 202, QLT_PREF_FOOTER, true, true, false, true, false, false, true,
     "Sample Footer Text", 1047, 3410, 3426, 1102, 0, 1023},
    {EPage::Definition, "Definition", 196, 0, 0, true, false, false, false, false, false, false, "", 1074, 0,
     0, 0, 0, 0},
    {EPage::Export, "Export", 212, 213, QLT_PREF_EXPORT, false, false, false, false, false, false, false, "",
     0, 0, 0, 0, 0, 0},
    {EPage::Section, "Section", 172, 205, QLT_PREF_SECTION, true, true, true, true, false, true, false,
     "Sample Section Title", 1054, 3410, 3426, 1102, 1103, 1055},
    {EPage::Table, "Table", 173, 206, QLT_PREF_TABLE, true, true, true, true, false, false, false,
     "Sample Table Title", 1059, 3410, 3426, 1102, 1103, 1060},
    {EPage::ColumnHeader, "Column Header", 207, 208, QLT_PREF_COLUMN_HEADER, true, true, true, true, true,
     false, false, "Sample Text", 1064, 1082, 1083, 1094, 1095, 1068},
    {EPage::ColumnCell, "Column Cell", 174, 201, QLT_PREF_COLUMN_CELL, false, true, true, false, false, false,
     false, "Sample Text", 1072, 1088, 1089, 1070, 1069, 0},
    {EPage::General, "General", 0, 219, QLT_PREF_ALL, false, false, false, false, false, false, false, "", 0,
     0, 0, 0, 0, 0},
};
inline const SPageInfo& PageInfo(EPage page) { return kPageTable[static_cast<int>(page)]; }

// Everything a page may edit; each page uses its own subset.
struct SPageValues {
  CString strText;
  LOGFONT lf{};
  COLORREF crFore = 0, crBack = 0;
  int nAlign = 0, nLayout = 0;
  // Export.
  int nOutputType = QLT_OUTPUT_HTML;
  QLTTextExport textExport;
  int nPictureMode = 0, nMaxColumnWidth = 0, nOrientation = 0, nPageSize = 0;
  CString strOutputFolder;
  // General.
  CString strAuthor, strOrganization, strLogoFile, strLogoLink;
  bool bNoLogo = false, bInternalLogo = false;
};

// Moving a page's fields between its values and a record or the preferences.
SPageValues ReadPageValues(EPage page, CQLTFormat& format, const CQLTTemplate& tmpl);
void WritePageValues(EPage page, const SPageValues& v, CQLTFormat& format, CQLTTemplate& tmpl);
SPageValues ReadPageValues(EPage page, const CQLTPreferences& prefs);
void WritePageValues(EPage page, const SPageValues& v, CQLTPreferences& prefs);

// Inserts "%Keyword " for a macro code in place of the characters nStart .. nEnd (code-point
// positions) of strText; returns the caret position after it, or -1 for an unknown code.
int InsertMacro(CString& strText, int nCode, int nStart, int nEnd);

class CQLTFormatPage {
 public:
  // An item page over pTemplate's records, or a preference page over pPrefs.
  static CQLTFormatPage ForItem(EPage page, CQLTTemplate& tmpl, IFontCatalogue* pFonts);
  static CQLTFormatPage ForPreferences(EPage page, CQLTPreferences& prefs, IFontCatalogue* pFonts);

  EPage GetPage() const { return m_page; }
  const SPageInfo& Info() const { return PageInfo(m_page); }
  bool IsPreference() const { return m_pPrefs != nullptr; }
  // Called after an item page wrote into its record (the editor refreshes the item's lines).
  void SetOnChange(std::function<void()> fn) { m_fnChanged = std::move(fn); }

  // Item pages: the record to edit (not owned; null shows nothing and edits nothing).
  virtual void SetFormat(CQLTFormat* pFormat);
  CQLTFormat* GetFormat() const { return m_pFormat; }
  // Preference pages: filled from the preferences at the first activation only.
  virtual void Activate();
  bool IsInitialised() const { return m_bInitialised; }
  virtual void SaveToPreferences();

  virtual ~CQLTFormatPage() = default;
  CQLTFormatPage(const CQLTFormatPage&) = default;
  CQLTFormatPage& operator=(const CQLTFormatPage&) = default;

  const SPageValues& Values() const { return m_v; }
  CFontColourGroup& Font() { return m_font; }
  // The working font's face as UTF-8, and the size box's text.
  virtual CString GetFaceName() const;
  const CString& GetSizeText() const { return m_font.GetSizeText(); }
  // The macro combo's entries: description and code, in table order.
  virtual std::vector<std::pair<CString, int>> GetMacros() const;

  // The controls' reactions. Item pages write the change into the record and mark the template
  // modified; preference pages keep it in their working copy.
  virtual void SetText(const CString& s);
  virtual void SetBold(bool b);
  virtual void SetItalic(bool b);
  virtual void SetUnderline(bool b);
  virtual void SetStrikeOut(bool b);
  virtual void ChooseFace(const CString& strFace);
  virtual void ChooseSize(int nSize);
  virtual void TypeSize(const CString& strText);
  virtual void SetForeColour(COLORREF cr);
  virtual void SetBackColour(COLORREF cr);
  virtual void SetAlign(int n);
  virtual void SetLayout(int n);
  // "Add Macro": returns the caret position after the inserted keyword (-1: nothing inserted).
  virtual int AddMacro(int nCode, int nSelStart, int nSelEnd);
  // The export page's delimiter buttons: the kind and the text written between fields.
  virtual void ChooseDelimiter(int nKind);
  // Export and general fields.
  virtual void Edit(const std::function<void(SPageValues&)>& fnChange);
  // The built-in logo that "Use Internal" puts on the reports (what the general page previews).
  virtual const QLTImage& InternalLogo() const;

 private:
  CQLTFormatPage(EPage page, CQLTTemplate* pTmpl, CQLTPreferences* pPrefs, IFontCatalogue* pFonts);
  void Load(const SPageValues& v);
  // Item pages: the record's values again, before a change is made to them.
  void Sync();
  void Commit();

  EPage m_page;
  CQLTTemplate* m_pTmpl;
  CQLTPreferences* m_pPrefs;
  CQLTFormat* m_pFormat = nullptr;
  bool m_bInitialised = false;
  SPageValues m_v;
  CFontColourGroup m_font;
  std::function<void()> m_fnChanged;
};

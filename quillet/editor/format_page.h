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
  EPage page = EPage::Title;
  const char* pszTitle = "";
  int nItemDialog = 0;  // 0: no item page of this kind
  int nPrefDialog = 0;  // 0: no preference page of this kind
  int nPrefGroup = 0;   // the preference group the page's "Apply" copies into the template
  bool bText = false, bFont = false, bBack = false, bAlign = false, bDefaultAlign = false, bLayout = false,
       bMacros = false;
  const char* pszSample = "";  // the preference page's sample text
  // Control ids of the text box, face and size combos and colour buttons.
  int nTextId = 0, nFaceId = 0, nSizeId = 0, nForeId = 0, nBackId = 0, nAlignId = 0;
};
// The pages' table, in the order of EPage (checked below); a field left out is false or 0.
inline constexpr SPageInfo kPageTable[] = {
    {.page = EPage::Title,
     .pszTitle = "Title",
     .nItemDialog = 165,
     .nPrefDialog = 204,
     .nPrefGroup = QLT_PREF_TITLE,
     .bText = true,
     .bFont = true,
     .bMacros = true,
     .pszSample = "Sample Document Title",
     .nTextId = 1020,
     .nFaceId = 3410,
     .nSizeId = 3426,
     .nForeId = 1102},
    {.page = EPage::Header,
     .pszTitle = "Header",
     .nItemDialog = 166,
     .nPrefDialog = 203,
     .nPrefGroup = QLT_PREF_HEADER,
     .bText = true,
     .bFont = true,
     .bAlign = true,
     .bMacros = true,
     .pszSample = "Sample Header Text",
     .nTextId = 1047,
     .nFaceId = 3410,
     .nSizeId = 3426,
     .nForeId = 1102,
     .nAlignId = 1023},
    {.page = EPage::Footer,
     .pszTitle = "Footer",
     .nItemDialog = 167,
     .nPrefDialog = 202,
     .nPrefGroup = QLT_PREF_FOOTER,
     .bText = true,
     .bFont = true,
     .bAlign = true,
     .bMacros = true,
     .pszSample = "Sample Footer Text",
     .nTextId = 1047,
     .nFaceId = 3410,
     .nSizeId = 3426,
     .nForeId = 1102,
     .nAlignId = 1023},
    {.page = EPage::Definition,
     .pszTitle = "Definition",
     .nItemDialog = 196,
     .nPrefDialog = 0,
     .bText = true,
     .pszSample = "",
     .nTextId = 1074},
    {.page = EPage::Export,
     .pszTitle = "Export",
     .nItemDialog = 212,
     .nPrefDialog = 213,
     .nPrefGroup = QLT_PREF_EXPORT,
     .pszSample = ""},
    {.page = EPage::Section,
     .pszTitle = "Section",
     .nItemDialog = 172,
     .nPrefDialog = 205,
     .nPrefGroup = QLT_PREF_SECTION,
     .bText = true,
     .bFont = true,
     .bBack = true,
     .bAlign = true,
     .bLayout = true,
     .pszSample = "Sample Section Title",
     .nTextId = 1054,
     .nFaceId = 3410,
     .nSizeId = 3426,
     .nForeId = 1102,
     .nBackId = 1103,
     .nAlignId = 1055},
    {.page = EPage::Table,
     .pszTitle = "Table",
     .nItemDialog = 173,
     .nPrefDialog = 206,
     .nPrefGroup = QLT_PREF_TABLE,
     .bText = true,
     .bFont = true,
     .bBack = true,
     .bAlign = true,
     .pszSample = "Sample Table Title",
     .nTextId = 1059,
     .nFaceId = 3410,
     .nSizeId = 3426,
     .nForeId = 1102,
     .nBackId = 1103,
     .nAlignId = 1060},
    {.page = EPage::ColumnHeader,
     .pszTitle = "Column Header",
     .nItemDialog = 207,
     .nPrefDialog = 208,
     .nPrefGroup = QLT_PREF_COLUMN_HEADER,
     .bText = true,
     .bFont = true,
     .bBack = true,
     .bAlign = true,
     .bDefaultAlign = true,
     .pszSample = "Sample Text",
     .nTextId = 1064,
     .nFaceId = 1082,
     .nSizeId = 1083,
     .nForeId = 1094,
     .nBackId = 1095,
     .nAlignId = 1068},
    {.page = EPage::ColumnCell,
     .pszTitle = "Column Cell",
     .nItemDialog = 174,
     .nPrefDialog = 201,
     .nPrefGroup = QLT_PREF_COLUMN_CELL,
     .bFont = true,
     .bBack = true,
     .pszSample = "Sample Text",
     .nTextId = 1072,
     .nFaceId = 1088,
     .nSizeId = 1089,
     .nForeId = 1070,
     .nBackId = 1069},
    {.page = EPage::General,
     .pszTitle = "General",
     .nItemDialog = 0,
     .nPrefDialog = 219,
     .nPrefGroup = QLT_PREF_ALL,
     .pszSample = ""},
};
// Row i describes page kind i, and every kind has its row.
constexpr bool PageTableInOrder() {
  int i = 0;
  for (const SPageInfo& info : kPageTable)
    if (static_cast<int>(info.page) != i++) return false;
  return i == static_cast<int>(EPage::General) + 1;
}
static_assert(PageTableInOrder(), "the rows of kPageTable follow the order of EPage");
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

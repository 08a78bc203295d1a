/*
 * Copies fields from the JSON form onto format records that were already made with preference
 * values. Each Read*Into helper changes its field only when its key is present, so an absent key
 * leaves the preference in place. The key lists are passed to CObject with the object they
 * describe. ReadNodeFormat picks a table or a column record from the node's position or its
 * "type", then fills it with the matching field reader.
 */
#include "apps/quillet/template_json/template_json_read_formats.h"

namespace template_json {

// ReadDocument reads "id", "output", "tableOfContents", "tree" and "title"; ReadDocumentFields
// reads the rest.
const std::initializer_list<const char*> kDocumentKeys = {"id",
                                                          "output",
                                                          "tableOfContents",
                                                          "tree",
                                                          "title",
                                                          "titleFont",
                                                          "titleColor",
                                                          "header",
                                                          "headerFont",
                                                          "headerColor",
                                                          "headerAlign",
                                                          "footer",
                                                          "footerFont",
                                                          "footerColor",
                                                          "footerAlign",
                                                          "definition",
                                                          "textExport",
                                                          "outputFolder",
                                                          "defaultOutputFolder",
                                                          "pictureMode",
                                                          "maxColumnWidth",
                                                          "orientation",
                                                          "pageSize"};
// These lists serve ReadPropertyList, where a node's record already fixes the kind, so "type" is
// not among them.
const std::initializer_list<const char*> kTableKeys = {"name", "font", "foreground", "background", "align"};
const std::initializer_list<const char*> kColumnKeys = {
    "name",  "headerFont", "headerForeground", "headerBackground",
    "align", "cellFont",   "cellForeground",   "cellBackground"};

void ReadDocumentFields(const CObject& o, CQLTDocFormat& f) {
  // Fonts are passed as pointers into the record, so a font in the form changes the record's own
  // font object.
  ReadFontInto(o, "titleFont", f.m_pTitleFont.get());
  ReadColorInto(o, "titleColor", f.m_crTitle);
  ReadStringInto(o, "header", f.m_strHeader);
  ReadFontInto(o, "headerFont", f.m_pHeaderFont.get());
  ReadColorInto(o, "headerColor", f.m_crHeader);
  ReadSettingInto(o, "headerAlign", kAligns, f.m_nHeaderAlign);
  ReadStringInto(o, "footer", f.m_strFooter);
  ReadFontInto(o, "footerFont", f.m_pFooterFont.get());
  ReadColorInto(o, "footerColor", f.m_crFooter);
  ReadSettingInto(o, "footerAlign", kAligns, f.m_nFooterAlign);
  ReadStringInto(o, "definition", f.m_strDefinition);
  // The delimiter's kind is read before its text. An explicit "delimiterText" is then used as
  // given whatever the kind; a kind alone takes its text from ChooseDelimiter, except "other",
  // which has no text of its own and fails. With neither key, both keep the preferences.
  IfPresent(o, "textExport", [&](const Json& v, const CPlace& p) {
    const CObject t(v, p, {"duplicates", "delimiter", "qualifier", "delimiterText"});
    QLTTextExport& text = f.m_TextExport;
    IfPresent(t, "duplicates",
              [&](const Json& d, const CPlace& dp) { text.m_bDuplicates = ReadBool(d, dp); });
    ReadSettingInto(t, "delimiter", kDelimiters, text.m_nDelimiter);
    ReadSettingInto(t, "qualifier", kQualifiers, text.m_nQualifier);
    if (const Json* d = t.Find("delimiterText")) {
      text.m_strDelimiter = ReadString(*d, t.At("delimiterText"));
    } else if (t.Find("delimiter")) {
      // The export page stores the delimiter's text together with its kind.
      if (text.m_nDelimiter == QLT_DELIM_OTHER)
        Fail(t.At("delimiter"), "the delimiter \"other\" needs its \"delimiterText\"");
      text.ChooseDelimiter(text.m_nDelimiter);
    }
  });
  // An explicit "defaultOutputFolder" wins. Otherwise a given folder decides it: "outputFolder":
  // "" sets the flag to true, a non-empty folder to false. With neither key the flag keeps its
  // preference.
  const Json* pFolder = o.Find("outputFolder");
  if (pFolder) f.m_strOutputFolder = ReadString(*pFolder, o.At("outputFolder"));
  if (const Json* d = o.Find("defaultOutputFolder"))
    f.m_bDefaultOutputFolder = ReadBool(*d, o.At("defaultOutputFolder"));
  else if (pFolder)
    f.m_bDefaultOutputFolder = f.m_strOutputFolder.empty();
  ReadSettingInto(o, "pictureMode", kPictureModes, f.m_nPictureMode);
  // Any 32-bit integer is accepted; no range is checked here.
  IfPresent(o, "maxColumnWidth",
            [&](const Json& v, const CPlace& p) { f.m_nMaxColumnWidth = ReadInt32(v, p); });
  ReadSettingInto(o, "orientation", kOrientations, f.m_nOrientation);
  ReadSettingInto(o, "pageSize", kPageSizes, f.m_nPageSize);
}

// A section's record: font, colours, alignment and layout.
void ReadSectionFields(const CObject& o, CQLTRepFormat& f) {
  ReadFontInto(o, "font", f.m_pFont.get());
  ReadColorInto(o, "foreground", f.m_crFore);
  ReadColorInto(o, "background", f.m_crBack);
  ReadSettingInto(o, "align", kAligns, f.m_nAlign);
  ReadSettingInto(o, "layout", kLayouts, f.m_nLayout);
}

void ReadTableFields(const CObject& o, CQLTTabFormat& f) {
  ReadStringInto(o, "name", f.m_strName);
  ReadFontInto(o, "font", f.m_pFont.get());
  ReadColorInto(o, "foreground", f.m_crFore);
  ReadColorInto(o, "background", f.m_crBack);
  ReadSettingInto(o, "align", kAligns, f.m_nAlign);
}

void ReadColumnFields(const CObject& o, CQLTColFormat& f) {
  ReadStringInto(o, "name", f.m_strName);
  ReadFontInto(o, "headerFont", f.m_pHeaderFont.get());
  ReadColorInto(o, "headerForeground", f.m_crHeaderFore);
  ReadColorInto(o, "headerBackground", f.m_crHeaderBack);
  ReadSettingInto(o, "align", kAligns, f.m_nAlign);
  ReadFontInto(o, "cellFont", f.m_pCellFont.get());
  ReadColorInto(o, "cellForeground", f.m_crCellFore);
  ReadColorInto(o, "cellBackground", f.m_crCellBack);
}

// A null format never gets here; the caller skips it and leaves the node without a format.
std::unique_ptr<CQLTFormat> ReadNodeFormat(const Json& j, const CPlace& place, const CString& strName,
                                           bool bTable) {
  if (!j.is_object()) Fail(place, "expected a format object or null");
  // When "type" is present it decides alone: the table value gives a table record and any other
  // value a column record.
  if (auto it = j.find("type"); it != j.end())
    bTable = ReadSetting(*it, CPlace(place, "type"), kFormatTypes) == QLT_FORMAT_TABLE;
  if (bTable) {
    // The key list follows the chosen kind, so the table and column field names are not mixed.
    const CObject o(j, place, {"type", "name", "font", "foreground", "background", "align"});
    // The record is made with strName and the preferences, and a "name" key in the object then
    // replaces the name.
    auto pFormat = std::make_unique<CQLTTabFormat>(strName);
    ReadTableFields(o, *pFormat);
    return pFormat;
  }
  const CObject o(j, place,
                  {"type", "name", "headerFont", "headerForeground", "headerBackground", "align", "cellFont",
                   "cellForeground", "cellBackground"});
  auto pFormat = std::make_unique<CQLTColFormat>(strName);
  ReadColumnFields(o, *pFormat);
  return pFormat;
}

}  // namespace template_json

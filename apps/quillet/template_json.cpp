/*
 * Translates a report template to and from a JSON form and prints that form. ToJson reads the
 * template's first item as the document and the rest as sections, writing every format field and
 * each node tree, but shrinks a document tree that matches the editor's standard one to its output
 * type and table-of-contents choice. FromJson goes the other way: CObject checks each object
 * against its allowed keys, fields left out keep the values a newly made record starts with, and
 * object types and properties may be named through the model. Every mistake throws FormError with
 * a location such as "sections[1].tree.children[0].format". The tree layout is process-wide:
 * FromJson sets it and ToJson reads it.
 */
#include "apps/quillet/template_json.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "quillet/platform/codepage.h"
#include "quillet/resources/string_table.h"
#include "quillet/template/format.h"
#include "quillet/template/template_file.h"

namespace template_json {

namespace {

// Its text, loaded at run time, goes before the template's title to make the document's default
// title in BuildDocument.
constexpr unsigned IDS_DOCUMENT_PREFIX = 32867;  // "Document "

// --- numbered settings and their words --------------------------------------------------------

struct SWord {
  int nValue;
  const char* pWord;
};
// No table repeats a number or a word, so a value written as a word reads back to the same number.
constexpr SWord kAligns[] = {{QLT_ALIGN_LEFT, "left"},
                             {QLT_ALIGN_RIGHT, "right"},
                             {QLT_ALIGN_CENTER, "center"},
                             {QLT_ALIGN_DEFAULT, "default"}};
constexpr SWord kLayouts[] = {{QLT_LAYOUT_TABULAR, "tabular"}, {QLT_LAYOUT_HIERARCHICAL, "hierarchical"}};
constexpr SWord kDelimiters[] = {{QLT_DELIM_COMMA, "comma"},
                                 {QLT_DELIM_TAB, "tab"},
                                 {QLT_DELIM_SPACE, "space"},
                                 {QLT_DELIM_OTHER, "other"}};
constexpr SWord kQualifiers[] = {
    {QLT_QUALIFIER_DOUBLE, "double"}, {QLT_QUALIFIER_SINGLE, "single"}, {QLT_QUALIFIER_NONE, "none"}};
constexpr SWord kPictureModes[] = {{0, "popup"}, {1, "link"}};
constexpr SWord kOrientations[] = {{0, "rotated"}, {1, "default"}};
// The numbers run 0 to 10 by position; a page size outside them is written and read as a plain
// number.
constexpr SWord kPageSizes[] = {{0, "A0"},    {1, "A1"},     {2, "A2"},    {3, "A3"},
                                {4, "A4"},    {5, "A5"},     {6, "A6"},    {7, "Letter"},
                                {8, "Legal"}, {9, "Ledger"}, {10, "11x17"}};
constexpr SWord kOutputTypes[] = {
    {QLT_OUTPUT_HTML, "html"}, {QLT_OUTPUT_RTF, "rtf"}, {QLT_OUTPUT_TEXT, "text"}, {QLT_OUTPUT_PDF, "pdf"}};
constexpr SWord kTreeLayouts[] = {{static_cast<int>(QLTTreeLayout::Level), "level"},
                                  {static_cast<int>(QLTTreeLayout::Path), "path"}};
constexpr SWord kFormatTypes[] = {{QLT_FORMAT_TABLE, "table"}, {QLT_FORMAT_COLUMN, "column"}};

// A value as its word, or as the number when it has none.
Json WordOf(int nValue, std::span<const SWord> words) {
  // A number with no word is written as a JSON number, and ReadSetting takes numbers back, so such
  // values survive a dump and build: an alignment of 7 prints as 7 and reads as 7.
  for (const SWord& w : words)
    if (w.nValue == nValue) return w.pWord;
  return nValue;
}

bool SameWord(const std::string& a, const char* b) {
  // An ASCII case-insensitive match with the length checked first, so "LEFT" and "Left" match
  // "left" but "lef" does not.
  const std::size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// --- where a mistake is ------------------------------------------------------------------------

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  // Every form error goes through here as "where: what"; an empty where is the top level, reported
  // as "the template".
  throw FormError((where.empty() ? std::string("the template") : where) + ": " + what);
}
std::string Key(const std::string& where, const std::string& key) {
  // Builds the dotted location that errors show: Key("", "document") is "document" and
  // Key("document", "titleFont") is "document.titleFont"; with Index this gives locations like
  // "sections[2].tree".
  return where.empty() ? key : where + "." + key;
}
std::string Index(const std::string& where, std::size_t i) { return where + "[" + std::to_string(i) + "]"; }
std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// One object of the form, with the keys allowed there ("comment" is allowed everywhere).
class CObject {
 public:
  // All checking happens in the constructor: a non-object, or any key outside allowed and
  // "comment", throws at once, naming the first such key and listing the allowed ones. Only a
  // reference to j is kept, so the Json must outlive the CObject.
  CObject(const Json& j, std::string where, std::initializer_list<const char*> allowed)
      : m_j(j), m_where(std::move(where)) {
    if (!j.is_object()) Fail(m_where, "expected an object");
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& key = it.key();
      if (key == "comment") continue;
      if (std::none_of(allowed.begin(), allowed.end(), [&](const char* a) { return key == a; })) {
        std::string known;
        for (const char* a : allowed) known += (known.empty() ? "" : ", ") + std::string(a);
        Fail(Key(m_where, key), "unknown key (allowed here: " + known + ")");
      }
    }
  }
  // m_j is known to be an object here; a left-out key gives nullptr rather than an error, which
  // lets callers tell absent keys from bad ones.
  const Json* Find(const char* key) const {
    auto it = m_j.find(key);
    return it == m_j.end() ? nullptr : &*it;
  }
  std::string Where(const char* key) const { return Key(m_where, key); }
  const std::string& Where() const { return m_where; }

 private:
  const Json& m_j;
  std::string m_where;
};

// Non-negative integers are stored by nlohmann as unsigned, so they are compared with nMax before
// the cast, where a value above INT64_MAX would otherwise turn negative. Floating-point values
// such as 3.0 fail as not whole, and the bounds are inclusive: 300 against 0 to 255 gives "out of
// range (0 to 255)".
std::int64_t ReadInteger(const Json& j, const std::string& where, std::int64_t nMin, std::int64_t nMax) {
  std::int64_t n = 0;
  if (j.is_number_unsigned()) {
    const std::uint64_t u = j.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(nMax))
      Fail(where, "out of range (" + std::to_string(nMin) + " to " + std::to_string(nMax) + ")");
    n = static_cast<std::int64_t>(u);
  } else if (j.is_number_integer()) {
    n = j.get<std::int64_t>();
  } else {
    Fail(where, "expected a whole number");
  }
  if (n < nMin || n > nMax)
    Fail(where, "out of range (" + std::to_string(nMin) + " to " + std::to_string(nMax) + ")");
  return n;
}

std::int32_t ReadInt32(const Json& j, const std::string& where) {
  // The range check to the 32-bit signed range comes before the narrowing, so the cast never
  // truncates.
  return static_cast<std::int32_t>(ReadInteger(j, where, INT32_MIN, INT32_MAX));
}

bool ReadBool(const Json& j, const std::string& where) {
  if (!j.is_boolean()) Fail(where, "expected true or false");
  return j.get<bool>();
}

CString ReadString(const Json& j, const std::string& where) {
  if (!j.is_string()) Fail(where, "expected a string");
  return j.get<std::string>();
}

// A word of the table (any letter case) or a number.
int ReadSetting(const Json& j, const std::string& where, std::span<const SWord> words) {
  // A string must match a word of the table; a number is taken as any 32-bit value, even one the
  // table has no word for, leaving narrower ranges to callers such as the output and tree layout
  // checks. Booleans, floats and other types fail, the first two listing the table's words.
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    for (const SWord& w : words)
      if (SameWord(s, w.pWord)) return w.nValue;
  } else if (j.is_number()) {
    return ReadInt32(j, where);
  }
  std::string known;
  for (const SWord& w : words) known += (known.empty() ? "" : ", ") + std::string(w.pWord);
  Fail(where, "expected one of " + known + " (or a number)");
}

template <class F>
void IfPresent(const CObject& o, const char* key, F&& f) {
  // Calls f with the value and its dotted location only when key is present, so a left-out key
  // leaves the target exactly as it was; every Read...Into helper keeps existing values this way.
  if (const Json* j = o.Find(key)) f(*j, o.Where(key));
}

// --- colours and fonts -------------------------------------------------------------------------

// "#RRGGBB"; a value with bits above the colour (never written by the editor) as the number.
Json ColorJson(COLORREF cr) {
  // The colour sits in the low 24 bits with red in the lowest byte, so RGB(255, 128, 0) prints as
  // "#FF8000"; any higher bit set gives the whole value as a number, which ReadColor accepts back
  // unchanged.
  if (cr >> 24) return cr;
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(cr), GetGValue(cr), GetBValue(cr));
  return text;
}

COLORREF ReadColor(const Json& j, const std::string& where) {
  // Numbers take the full 32-bit range, so a colour ColorJson printed as a number reads back to
  // the same bits.
  if (j.is_number()) return static_cast<COLORREF>(ReadInteger(j, where, 0, 0xFFFFFFFF));
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    // Exactly "#" and six hex digits in either case; shorthand such as "#F80" fails. "#ff8000"
    // gives 0xFF8000, which is repacked with red in the low byte to match ColorJson.
    if (s.size() == 7 && s[0] == '#' && std::all_of(s.begin() + 1, s.end(), [](char c) {
          return std::isxdigit(static_cast<unsigned char>(c));
        })) {
      const unsigned long rgb = std::stoul(s.substr(1), nullptr, 16);
      return RGB(static_cast<BYTE>(rgb >> 16), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb));
    }
  }
  Fail(where, "expected a colour \"#RRGGBB\"");
}

Json FontJson(const LOGFONT* pFont) {
  // A record without a font prints as an all-zero font with an empty face; the face is read up to
  // the first zero byte or LF_FACESIZE bytes and converted from Windows-1252 to UTF-8.
  const LOGFONT lf = pFont ? *pFont : LOGFONT{};
  Json j = Json::object();
  j["height"] = lf.lfHeight;
  j["width"] = lf.lfWidth;
  j["escapement"] = lf.lfEscapement;
  j["orientation"] = lf.lfOrientation;
  j["weight"] = lf.lfWeight;
  j["italic"] = lf.lfItalic;
  j["underline"] = lf.lfUnderline;
  j["strikeOut"] = lf.lfStrikeOut;
  j["charSet"] = lf.lfCharSet;
  j["outPrecision"] = lf.lfOutPrecision;
  j["clipPrecision"] = lf.lfClipPrecision;
  j["quality"] = lf.lfQuality;
  j["pitchAndFamily"] = lf.lfPitchAndFamily;
  j["face"] = Cp1252ToUtf8(std::string_view(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE)));
  return j;
}

// Reads the fields a font object gives over lf; the others stay.
void ReadFont(const Json& j, const std::string& where, LOGFONT& lf) {
  const CObject o(
      j, where,
      {"height", "width", "escapement", "orientation", "weight", "italic", "underline", "strikeOut",
       "charSet", "outPrecision", "clipPrecision", "quality", "pitchAndFamily", "face"});
  // Each field changes only when its key is present, so {"weight": 700} changes the weight alone.
  auto int32 = [&](const char* key, std::int32_t& field) {
    IfPresent(o, key, [&](const Json& v, const std::string& w) { field = ReadInt32(v, w); });
  };
  auto byte = [&](const char* key, BYTE& field) {
    IfPresent(o, key, [&](const Json& v, const std::string& w) {
      // The one-byte fields take true and false as 1 and 0, fitting italic, underline and
      // strike-out, or any number from 0 to 255.
      field = v.is_boolean() ? (v.get<bool>() ? 1 : 0) : static_cast<BYTE>(ReadInteger(v, w, 0, 255));
    });
  };
  int32("height", lf.lfHeight);
  int32("width", lf.lfWidth);
  int32("escapement", lf.lfEscapement);
  int32("orientation", lf.lfOrientation);
  int32("weight", lf.lfWeight);
  byte("italic", lf.lfItalic);
  byte("underline", lf.lfUnderline);
  byte("strikeOut", lf.lfStrikeOut);
  byte("charSet", lf.lfCharSet);
  byte("outPrecision", lf.lfOutPrecision);
  byte("clipPrecision", lf.lfClipPrecision);
  byte("quality", lf.lfQuality);
  byte("pitchAndFamily", lf.lfPitchAndFamily);
  IfPresent(o, "face", [&](const Json& v, const std::string& w) {
    // The face must be expressible in Windows-1252 and leave room for the terminating zero; the
    // array is cleared first so no bytes of a longer old name remain after the new one.
    const std::optional<std::string> face = Utf8ToCp1252(ReadString(v, w));
    if (!face) Fail(w, "a font face name must be Windows-1252 text");
    if (face->size() >= LF_FACESIZE) Fail(w, "a font face name has at most 31 characters");
    std::memset(lf.lfFaceName, 0, LF_FACESIZE);
    std::memcpy(lf.lfFaceName, face->data(), face->size());
  });
}

// pFont is dereferenced without a check, so it must be non-null whenever the key is present;
// callers pass the format records' own font pointers.
void ReadFontInto(const CObject& o, const char* key, LOGFONT* pFont) {
  IfPresent(o, key, [&](const Json& v, const std::string& w) { ReadFont(v, w, *pFont); });
}

void ReadColorInto(const CObject& o, const char* key, COLORREF& cr) {
  IfPresent(o, key, [&](const Json& v, const std::string& w) { cr = ReadColor(v, w); });
}

void ReadSettingInto(const CObject& o, const char* key, std::span<const SWord> words, int& n) {
  IfPresent(o, key, [&](const Json& v, const std::string& w) { n = ReadSetting(v, w, words); });
}

void ReadStringInto(const CObject& o, const char* key, CString& s) {
  IfPresent(o, key, [&](const Json& v, const std::string& w) { s = ReadString(v, w); });
}

// --- format records ----------------------------------------------------------------------------

void DocumentFieldsJson(const CQLTDocFormat& f, Json& j) {
  // Every field is written, even those at their starting values, so a dump shows the whole record;
  // settings go through WordOf, so numbers without a word still appear.
  j["title"] = f.m_strTitle;
  j["titleFont"] = FontJson(f.m_pTitleFont.get());
  j["titleColor"] = ColorJson(f.m_crTitle);
  j["header"] = f.m_strHeader;
  j["headerFont"] = FontJson(f.m_pHeaderFont.get());
  j["headerColor"] = ColorJson(f.m_crHeader);
  j["headerAlign"] = WordOf(f.m_nHeaderAlign, kAligns);
  j["footer"] = f.m_strFooter;
  j["footerFont"] = FontJson(f.m_pFooterFont.get());
  j["footerColor"] = ColorJson(f.m_crFooter);
  j["footerAlign"] = WordOf(f.m_nFooterAlign, kAligns);
  j["definition"] = f.m_strDefinition;
  Json text = Json::object();
  text["duplicates"] = f.m_TextExport.m_bDuplicates;
  text["delimiter"] = WordOf(f.m_TextExport.m_nDelimiter, kDelimiters);
  text["qualifier"] = WordOf(f.m_TextExport.m_nQualifier, kQualifiers);
  text["delimiterText"] = f.m_TextExport.m_strDelimiter;
  j["textExport"] = std::move(text);
  j["outputFolder"] = f.m_strOutputFolder;
  j["defaultOutputFolder"] = f.m_bDefaultOutputFolder;
  j["pictureMode"] = WordOf(f.m_nPictureMode, kPictureModes);
  j["maxColumnWidth"] = f.m_nMaxColumnWidth;
  j["orientation"] = WordOf(f.m_nOrientation, kOrientations);
  j["pageSize"] = WordOf(f.m_nPageSize, kPageSizes);
}

// BuildDocument handles id, output, tableOfContents, tree and title itself; ReadDocumentFields
// reads the rest.
constexpr std::initializer_list<const char*> kDocumentKeys = {"id",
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

// Title and definition are set by the caller (the named record copies its title into both).
void ReadDocumentFields(const CObject& o, CQLTDocFormat& f) {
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
  // textExport is its own object with its own keys, so an unknown key there is reported as
  // "document.textExport.key".
  IfPresent(o, "textExport", [&](const Json& v, const std::string& w) {
    const CObject t(v, w, {"duplicates", "delimiter", "qualifier", "delimiterText"});
    QLTTextExport& text = f.m_TextExport;
    IfPresent(t, "duplicates",
              [&](const Json& d, const std::string& dw) { text.m_bDuplicates = ReadBool(d, dw); });
    ReadSettingInto(t, "delimiter", kDelimiters, text.m_nDelimiter);
    ReadSettingInto(t, "qualifier", kQualifiers, text.m_nQualifier);
    // delimiterText wins when given; otherwise naming a delimiter kind stores its text, so
    // {"delimiter": "tab"} alone stores a tab, while "other" must come with delimiterText. With
    // neither key both fields keep their values.
    if (const Json* d = t.Find("delimiterText")) {
      text.m_strDelimiter = ReadString(*d, t.Where("delimiterText"));
    } else if (t.Find("delimiter")) {
      // The export page stores the delimiter's text together with its kind.
      if (text.m_nDelimiter == QLT_DELIM_COMMA) text.m_strDelimiter = ",";
      if (text.m_nDelimiter == QLT_DELIM_TAB) text.m_strDelimiter = "\t";
      if (text.m_nDelimiter == QLT_DELIM_SPACE) text.m_strDelimiter = " ";
      if (text.m_nDelimiter == QLT_DELIM_OTHER)
        Fail(t.Where("delimiter"), "the delimiter \"other\" needs its \"delimiterText\"");
    }
  });
  const Json* pFolder = o.Find("outputFolder");
  if (pFolder) f.m_strOutputFolder = ReadString(*pFolder, o.Where("outputFolder"));
  // An explicit defaultOutputFolder wins; otherwise outputFolder alone decides it:
  // {"outputFolder": ""} turns the default folder on and any non-empty folder turns it off. With
  // neither key both stay as they were.
  if (const Json* d = o.Find("defaultOutputFolder"))
    f.m_bDefaultOutputFolder = ReadBool(*d, o.Where("defaultOutputFolder"));
  else if (pFolder)
    f.m_bDefaultOutputFolder = f.m_strOutputFolder.empty();
  ReadSettingInto(o, "pictureMode", kPictureModes, f.m_nPictureMode);
  IfPresent(o, "maxColumnWidth",
            [&](const Json& v, const std::string& w) { f.m_nMaxColumnWidth = ReadInt32(v, w); });
  ReadSettingInto(o, "orientation", kOrientations, f.m_nOrientation);
  ReadSettingInto(o, "pageSize", kPageSizes, f.m_nPageSize);
}

void SectionFieldsJson(const CQLTRepFormat& f, Json& j) {
  j["name"] = f.m_strName;
  j["font"] = FontJson(f.m_pFont.get());
  j["foreground"] = ColorJson(f.m_crFore);
  j["background"] = ColorJson(f.m_crBack);
  j["align"] = WordOf(f.m_nAlign, kAligns);
  j["layout"] = WordOf(f.m_nLayout, kLayouts);
}

// The section's name is not read here: BuildSection passes it to the record's constructor, from
// "name" or from the object type.
void ReadSectionFields(const CObject& o, CQLTRepFormat& f) {
  ReadFontInto(o, "font", f.m_pFont.get());
  ReadColorInto(o, "foreground", f.m_crFore);
  ReadColorInto(o, "background", f.m_crBack);
  ReadSettingInto(o, "align", kAligns, f.m_nAlign);
  ReadSettingInto(o, "layout", kLayouts, f.m_nLayout);
}

Json TableJson(const CQLTTabFormat& f) {
  Json j = Json::object();
  j["name"] = f.m_strName;
  j["font"] = FontJson(f.m_pFont.get());
  j["foreground"] = ColorJson(f.m_crFore);
  j["background"] = ColorJson(f.m_crBack);
  j["align"] = WordOf(f.m_nAlign, kAligns);
  return j;
}

Json ColumnJson(const CQLTColFormat& f) {
  Json j = Json::object();
  j["name"] = f.m_strName;
  j["headerFont"] = FontJson(f.m_pHeaderFont.get());
  j["headerForeground"] = ColorJson(f.m_crHeaderFore);
  j["headerBackground"] = ColorJson(f.m_crHeaderBack);
  j["align"] = WordOf(f.m_nAlign, kAligns);
  j["cellFont"] = FontJson(f.m_pCellFont.get());
  j["cellForeground"] = ColorJson(f.m_crCellFore);
  j["cellBackground"] = ColorJson(f.m_crCellBack);
  return j;
}

void ReadTableFields(const CObject& o, CQLTTabFormat& f) {
  // Table and column records, unlike sections, take "name" from the form, overriding the name they
  // were made with.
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

// A node's format: a table or column record named strName from the preferences, with the fields
// the object gives. bTable is the kind the node's position calls for; "type" overrides it.
std::unique_ptr<CQLTFormat> ReadNodeFormat(const Json& j, const std::string& where, const CString& strName,
                                           bool bTable) {
  // An explicit null is handled by BuildNode, so only objects are valid here. "type" is read
  // before the keys are checked because the kind decides which keys are allowed: a column key such
  // as "cellFont" in a table's format fails as unknown.
  if (!j.is_object()) Fail(where, "expected a format object or null");
  if (auto it = j.find("type"); it != j.end())
    bTable = ReadSetting(*it, Key(where, "type"), kFormatTypes) == QLT_FORMAT_TABLE;
  if (bTable) {
    const CObject o(j, where, {"type", "name", "font", "foreground", "background", "align"});
    auto pFormat = std::make_unique<CQLTTabFormat>(strName);
    ReadTableFields(o, *pFormat);
    return pFormat;
  }
  const CObject o(j, where,
                  {"type", "name", "headerFont", "headerForeground", "headerBackground", "align", "cellFont",
                   "cellForeground", "cellBackground"});
  auto pFormat = std::make_unique<CQLTColFormat>(strName);
  ReadColumnFields(o, *pFormat);
  return pFormat;
}

// --- identifiers and query trees ---------------------------------------------------------------

Json IdJson(const ID_OBJECT* pID) {
  // Only long ids have a JSON form; any other id is written as null, which does not read back, as
  // BuildNode requires a whole number there.
  if (const auto* pLong = dynamic_cast<const ID_OBJECTLong*>(pID)) return pLong->m_lValue;
  return nullptr;
}

Json NodeJson(const CQueryNode& node, bool bRoot) {
  const CQueryInfo& info = node.GetInfo();
  Json j = Json::object();
  j["id"] = IdJson(info.m_pID);
  j["name"] = info.m_strName;
  j["selected"] = info.m_bSelected != 0;
  if (!info.m_pFormat) {
    j["format"] = nullptr;
  } else {
    const int nType = info.m_pFormat->GetType();
    // The root and any node with children are tables by position, leaves are columns. "type" is
    // written only when the record differs, mirroring BuildNode's rule, so a plain dump builds
    // back without it.
    const int nPositionType = bRoot || !node.IsLeaf() ? QLT_FORMAT_TABLE : QLT_FORMAT_COLUMN;
    Json format = Json::object();
    if (nType != nPositionType) format["type"] = WordOf(nType, kFormatTypes);
    const Json fields = nType == QLT_FORMAT_TABLE
                            ? TableJson(*static_cast<const CQLTTabFormat*>(info.m_pFormat))
                            : ColumnJson(*static_cast<const CQLTColFormat*>(info.m_pFormat));
    // The record's fields are merged into the same object as "type", giving one flat format
    // object.
    for (auto it = fields.begin(); it != fields.end(); ++it) format[it.key()] = it.value();
    j["format"] = std::move(format);
  }
  // children is written only for inner nodes; a leaf has no such key, which BuildNode reads as no
  // children.
  if (!node.IsLeaf()) {
    Json children = Json::array();
    for (const CQueryNode* pChild : node.m_arrChildren) children.push_back(NodeJson(*pChild, false));
    j["children"] = std::move(children);
  }
  return j;
}

std::optional<std::int32_t> IdValue(const ID_OBJECT* pID) {
  if (const auto* pLong = dynamic_cast<const ID_OBJECTLong*>(pID)) return pLong->m_lValue;
  return std::nullopt;
}

// Structural equality for recognising the editor's document tree: both ids must be long and equal,
// names and selection must agree, neither node may carry a format, and children must match
// pairwise in order. A node whose id is not long never matches, even against itself.
bool SameTree(const CQueryNode& a, const CQueryNode& b) {
  const CQueryInfo& x = a.GetInfo();
  const CQueryInfo& y = b.GetInfo();
  if (!IdValue(x.m_pID) || IdValue(x.m_pID) != IdValue(y.m_pID)) return false;
  if (x.m_strName != y.m_strName || (x.m_bSelected != 0) != (y.m_bSelected != 0)) return false;
  if (x.m_pFormat || y.m_pFormat) return false;
  if (a.GetChildCount() != b.GetChildCount()) return false;
  for (int i = 0; i < a.GetChildCount(); ++i)
    if (!SameTree(*a.GetChild(i), *b.GetChild(i))) return false;
  return true;
}

// The document tree a new template gets, with the given output type and with or without the
// table of contents.
std::unique_ptr<CQueryTree> StandardDocumentTree(int nOutputType, bool bTableOfContents) {
  std::unique_ptr<CQueryTree> pTree(BuildDocumentTree());
  SetOutputType(pTree.get(), nOutputType);
  // Only the root's direct children are searched, and only the first table-of-contents node is
  // removed.
  if (!bTableOfContents) {
    CQueryNode* pRoot = pTree->GetRoot();
    for (CQueryNode* pChild : pRoot->m_arrChildren)
      if (IdValue(pChild->GetInfo().m_pID) == QLT_ID_TOC) {
        pTree->RemoveNode(pChild);
        break;
      }
  }
  return pTree;
}

// The output type and the table-of-contents choice of a document tree that is exactly what the
// editor makes; nothing for any other tree.
std::optional<std::pair<int, bool>> DocumentChoices(const CQueryTree* pTree) {
  if (!pTree || !pTree->GetRoot()) return std::nullopt;
  int nType = 0;
  try {
    // A tree whose output type cannot be read throws here; nothing is returned then and ToJson
    // writes the tree in full.
    nType = GetOutputType(pTree);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  bool bToc = false;
  for (const CQueryNode* pChild : pTree->GetRoot()->m_arrChildren)
    if (IdValue(pChild->GetInfo().m_pID) == QLT_ID_TOC) bToc = true;
  // The standard tree for the found output type and table-of-contents choice is rebuilt and
  // compared, so any edit, reordering or format on the tree makes ToJson write it in full.
  const std::unique_ptr<CQueryTree> pStandard = StandardDocumentTree(nType, bToc);
  if (!SameTree(*pTree->GetRoot(), *pStandard->GetRoot())) return std::nullopt;
  return std::make_pair(nType, bToc);
}

// Returns the first child with that id, or null; ids are not checked for uniqueness.
const modelhost::Property* FindChild(const modelhost::Property& parent, std::int32_t id) {
  for (const modelhost::Property& child : parent.children)
    if (child.id == id) return &child;
  return nullptr;
}

const modelhost::Property& FindChildNamed(const modelhost::Property& parent, const std::string& name,
                                          const std::string& where) {
  const modelhost::Property* pFound = nullptr;
  // Names match exactly, case included. A second match fails at once, since a name cannot say
  // which is meant; no match lists the parent's children, or says it has none.
  for (const modelhost::Property& child : parent.children) {
    if (child.name != name) continue;
    if (pFound)
      Fail(where, "several properties under " + Quoted(parent.name) + " are named " + Quoted(name) +
                      ": give the \"id\"");
    pFound = &child;
  }
  if (!pFound) {
    std::string known;
    for (const modelhost::Property& child : parent.children)
      known += (known.empty() ? "" : ", ") + child.name;
    Fail(where, "no property " + Quoted(name) + " under " + Quoted(parent.name) +
                    (known.empty() ? " (it has none)" : " (it has: " + known + ")"));
  }
  return *pFound;
}

bool AnyChildSelected(const CQueryNode& node) {
  return std::any_of(node.m_arrChildren.begin(), node.m_arrChildren.end(),
                     [](const CQueryNode* p) { return p->GetInfo().m_bSelected != 0; });
}

// The selection a node gets when the form does not say: as the editor ticks properties, columns
// are selected and a nested property or group counts through a selected child.
BOOL DefaultSelected(const CQueryNode& node, const modelhost::Property* pProp) {
  // The root is always selected. The children's selection is read, so callers set selection bottom
  // up: BuildNode after building the subtree, BuildFromProperties by walking children before
  // parents.
  if (!node.GetParent()) return TRUE;
  // Nested tables and groups take part when a column below them does, as the editor marks them
  // when it adds a ticked column under them; the host gives both as nested record sets.
  if (pProp) return pProp->kind == modelhost::Property::Leaf ? TRUE : AnyChildSelected(node);
  // Without a model property the node's shape stands in: a leaf is selected like a column, an
  // inner node follows its children.
  return node.IsLeaf() || AnyChildSelected(node);
}

// One node of the tree form, with its subtree, under pParent (the root when pParent is null).
// pProp is the model's property of the parent (of the node itself for the root), null when the
// model does not know it or there is no model.
void BuildNode(const Json& j, const std::string& where, const modelhost::Property* pProp, CQueryTree& tree,
               CQueryNode* pParent, bool bDocument) {
  // The order matters: id and property are settled first, then the name, the format and the
  // children, with the selection last because its default reads the children.
  const CObject o(j, where, {"id", "property", "name", "selected", "format", "children"});
  const modelhost::Property* pSelf = nullptr;
  std::optional<std::int32_t> id;
  IfPresent(o, "id", [&](const Json& v, const std::string& w) { id = ReadInt32(v, w); });
  if (!pParent) {
    if (o.Find("property"))
      Fail(o.Where("property"),
           "the root of a tree is the object type itself: give its \"id\" or leave it out");
    // At the root pProp is the object type's root property itself, so its id serves when the form
    // gives none.
    pSelf = pProp;
    if (!id && pSelf) id = pSelf->id;
  } else if (const Json* pName = o.Find("property")) {
    const std::string name = ReadString(*pName, o.Where("property"));
    if (!pProp)
      Fail(o.Where("property"),
           bDocument
               ? "nodes of the document tree are named by \"id\""
               : "its parent is not a property of the model, so names cannot be looked up: give the \"id\"");
    // An id given next to a name must agree: {"property": "title", "id": 5} fails at ".id" when
    // title's id is 3.
    pSelf = &FindChildNamed(*pProp, name, o.Where("property"));
    if (id && *id != pSelf->id)
      Fail(o.Where("id"), "property " + Quoted(name) + " has the id " + std::to_string(pSelf->id));
    id = pSelf->id;
  } else if (id && pProp) {
    // With only an id the property is looked up by it; it may be null, and then names must be
    // given below and "property" cannot be used there.
    pSelf = FindChild(*pProp, *id);
  }
  if (!id)
    Fail(where, pParent ? "give the node's \"property\" (its name) or its \"id\"" : "give the root's \"id\"");

  CString strName;
  if (const Json* pName = o.Find("name"))
    strName = ReadString(*pName, o.Where("name"));
  else if (pSelf)
    strName = pSelf->name;
  else
    Fail(where, "give the node's \"name\" (the model does not know id " + std::to_string(*id) + ")");

  const Json* pChildren = o.Find("children");
  if (pChildren && !pChildren->is_array()) Fail(o.Where("children"), "expected an array");
  // An empty children array counts as none, so such a node takes the column position.
  const bool bHasChildren = pChildren && !pChildren->empty();

  std::unique_ptr<CQLTFormat> pFormat;
  // An explicit null gives the node no format record; a left-out format gives document nodes none
  // and other nodes a default record named like the node, table or column by position.
  const bool bTable = !pParent || bHasChildren;
  if (const Json* pF = o.Find("format")) {
    if (!pF->is_null()) pFormat = ReadNodeFormat(*pF, o.Where("format"), strName, bTable);
  } else if (!bDocument) {
    if (bTable)
      pFormat = std::make_unique<CQLTTabFormat>(strName);
    else
      pFormat = std::make_unique<CQLTColFormat>(strName);
  }

  const ID_OBJECTLong nodeId(*id);
  // Made with selection TRUE and corrected after the children exist, since the default depends on
  // them.
  CQueryInfo info(strName, &nodeId, pFormat.release(), TRUE);
  CQueryNode* pNode = pParent ? tree.AddChild(std::move(info), pParent) : tree.SetRoot(std::move(info));
  if (bHasChildren)
    for (std::size_t i = 0; i < pChildren->size(); ++i)
      BuildNode((*pChildren)[i], Index(o.Where("children"), i), pSelf, tree, pNode, bDocument);

  if (const Json* pSel = o.Find("selected"))
    pNode->m_info.m_bSelected = ReadBool(*pSel, o.Where("selected")) ? TRUE : FALSE;
  else
    pNode->m_info.m_bSelected = bDocument ? TRUE : DefaultSelected(*pNode, pSelf);
}

std::unique_ptr<CQueryTree> BuildTree(const Json& j, const std::string& where,
                                      const modelhost::Property* pRoot, bool bDocument) {
  auto pTree = std::make_unique<CQueryTree>();
  BuildNode(j, where, pRoot, *pTree, nullptr, bDocument);
  return pTree;
}

// The short form of a section's tree: a list of property paths from the object type.
std::unique_ptr<CQueryTree> BuildFromProperties(const CObject& section, const modelhost::ObjectType& type) {
  const modelhost::Property& rootProp = type.root;
  // The root is a table record named after the object type, adjusted by the section's "table"
  // object. BuildSection calls this only when "properties" is present, so the list pointer below
  // is non-null.
  auto pRootFormat = std::make_unique<CQLTTabFormat>(rootProp.name);
  IfPresent(section, "table", [&](const Json& v, const std::string& w) {
    const CObject o(v, w, {"name", "font", "foreground", "background", "align"});
    ReadTableFields(o, *pRootFormat);
  });
  auto pTree = std::make_unique<CQueryTree>();
  const ID_OBJECTLong rootId(rootProp.id);
  CQueryNode* pRoot = pTree->SetRoot(CQueryInfo(rootProp.name, &rootId, pRootFormat.release(), TRUE));

  // props maps each node to its model property for walking paths and for the final checks; madeBy
  // keeps the location of the entry that created a node so a later error points at it.
  std::map<const CQueryNode*, const modelhost::Property*> props{{pRoot, &rootProp}};
  std::map<const CQueryNode*, std::string> madeBy;  // where the entry that made a node is
  std::set<const CQueryNode*> configured;
  std::set<const CQueryNode*> explicitSelection;

  const Json* pList = section.Find("properties");
  const std::string listWhere = section.Where("properties");
  if (!pList->is_array() || pList->empty()) Fail(listWhere, "expected a list of property paths");
  for (std::size_t k = 0; k < pList->size(); ++k) {
    const Json& entry = (*pList)[k];
    const std::string where = Index(listWhere, k);
    std::optional<CObject> options;
    const Json* pPath = &entry;
    std::string pathWhere = where;
    // An entry is a name, a list of names from the object type, or an object whose "path" is one
    // of those and which may add name, selected and format.
    if (entry.is_object()) {
      options.emplace(entry, where, std::initializer_list<const char*>{"path", "name", "selected", "format"});
      pPath = options->Find("path");
      pathWhere = options->Where("path");
      if (!pPath) Fail(where, "give the property's \"path\"");
    }
    std::vector<std::string> path;
    if (pPath->is_string()) {
      path.push_back(pPath->get<std::string>());
    } else if (pPath->is_array() && !pPath->empty()) {
      for (std::size_t m = 0; m < pPath->size(); ++m)
        path.push_back(ReadString((*pPath)[m], Index(pathWhere, m)));
    } else {
      Fail(pathWhere, "expected a property name or a list of names from the object type");
    }

    CQueryNode* pNode = pRoot;
    // Walking a path reuses a node already made for the same property id, so ["orders", "id"] and
    // ["orders", "total"] share one "orders" node; new nodes get a column record for a leaf
    // property and a table record otherwise.
    for (const std::string& name : path) {
      const modelhost::Property& parentProp = *props[pNode];
      const modelhost::Property& prop = FindChildNamed(parentProp, name, pathWhere);
      CQueryNode* pNext = nullptr;
      for (CQueryNode* pChild : pNode->m_arrChildren)
        if (IdValue(pChild->GetInfo().m_pID) == prop.id) pNext = pChild;
      if (!pNext) {
        CQLTFormat* pFormat = prop.kind == modelhost::Property::Leaf
                                  ? static_cast<CQLTFormat*>(new CQLTColFormat(prop.name))
                                  : new CQLTTabFormat(prop.name);
        const ID_OBJECTLong id(prop.id);
        pNext = pTree->AddChild(CQueryInfo(prop.name, &id, pFormat, TRUE), pNode);
        props[pNext] = &prop;
        madeBy[pNext] = where;
      }
      pNode = pNext;
    }

    if (!options) continue;
    // Only the node at the path's end takes the settings, and only once: a second object entry for
    // the same path fails, though plain names may repeat a path.
    if (!configured.insert(pNode).second) Fail(where, "this property was given its settings before");
    CQueryInfo& info = pNode->m_info;
    IfPresent(*options, "name", [&](const Json& v, const std::string& w) {
      // A new name renames both the node and its format record.
      info.m_strName = ReadString(v, w);
      info.m_pFormat->GetName() = info.m_strName;
    });
    IfPresent(*options, "selected", [&](const Json& v, const std::string& w) {
      info.m_bSelected = ReadBool(v, w) ? TRUE : FALSE;
      explicitSelection.insert(pNode);
    });
    IfPresent(*options, "format", [&](const Json& v, const std::string& w) {
      // The format object is read by the kind the node already has, so a leaf property accepts
      // only column keys.
      if (info.m_pFormat->GetType() == QLT_FORMAT_TABLE) {
        const CObject o(v, w, {"name", "font", "foreground", "background", "align"});
        ReadTableFields(o, *static_cast<CQLTTabFormat*>(info.m_pFormat));
      } else {
        const CObject o(v, w,
                        {"name", "headerFont", "headerForeground", "headerBackground", "align", "cellFont",
                         "cellForeground", "cellBackground"});
        ReadColumnFields(o, *static_cast<CQLTColFormat*>(info.m_pFormat));
      }
    });
  }

  // Children before parents, so that a nested property sees its children's selection.
  std::vector<CQueryNode*> order;
  // The stack walk puts every node after its parent; reading the list backwards then visits each
  // node after all its descendants.
  std::vector<CQueryNode*> stack{pRoot};
  while (!stack.empty()) {
    CQueryNode* p = stack.back();
    stack.pop_back();
    order.push_back(p);
    stack.insert(stack.end(), p->m_arrChildren.begin(), p->m_arrChildren.end());
  }
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    CQueryNode* p = *it;
    const modelhost::Property& prop = *props[p];
    // A nested property or group listed alone would be an empty table, so it fails at the entry
    // that made it with a suggested path: ["orders"] whose first child is "id" suggests ["orders",
    // "id"].
    if (p != pRoot && p->IsLeaf() && prop.kind != modelhost::Property::Leaf) {
      const std::string first = prop.children.empty() ? std::string("...") : prop.children.front().name;
      Fail(madeBy[p], Quoted(prop.name) + " is " +
                          (prop.kind == modelhost::Property::Group ? "a group" : "a nested property") +
                          ": list the properties below it that the report shows, e.g. [\"" + prop.name +
                          "\", \"" + first + "\"]");
    }
    if (!explicitSelection.count(p))
      p->m_info.m_bSelected = DefaultSelected(*p, p == pRoot ? nullptr : &prop);
  }
  return pTree;
}

const modelhost::ObjectType& FindTypeNamed(const modelhost::Model& model, const std::string& name,
                                           const std::string& where) {
  const modelhost::ObjectType* pFound = nullptr;
  // ids collects the ids of matches so far, so the error at the second match names both: two
  // "Table" types with ids 4 and 9 give "(ids 4, 9)".
  std::string ids;
  for (const modelhost::ObjectType& type : model.types) {
    if (type.name != name) continue;
    ids += (ids.empty() ? "" : ", ") + std::to_string(type.id);
    if (pFound)
      Fail(where, "several object types are named " + Quoted(name) + " (ids " + ids + "): give the \"id\"");
    pFound = &type;
  }
  if (!pFound) {
    std::string known;
    for (const modelhost::ObjectType& type : model.types) known += (known.empty() ? "" : ", ") + type.name;
    Fail(where, "the model has no object type named " + Quoted(name) + " (it has: " + known + ")");
  }
  return *pFound;
}

void BuildDocument(const Json& j, const std::string& where, CQLTTemplate& tmpl) {
  const CObject o(j, where, kDocumentKeys);
  // The default title is the resource text put before the template's own title; "title" replaces
  // it whole.
  CString strTitle = LoadString(IDS_DOCUMENT_PREFIX) + tmpl.GetTitle();
  ReadStringInto(o, "title", strTitle);
  auto pFormat = std::make_unique<CQLTDocFormat>(strTitle);
  ReadDocumentFields(o, *pFormat);

  std::unique_ptr<CQueryTree> pTree;
  if (const Json* pJsonTree = o.Find("tree")) {
    // A full tree and the short choices describe the same thing, so giving both is an error.
    if (o.Find("output") || o.Find("tableOfContents"))
      Fail(where, "give either the \"tree\" or \"output\" and \"tableOfContents\", not both");
    pTree = BuildTree(*pJsonTree, o.Where("tree"), nullptr, true);
  } else {
    std::optional<int> nType;
    IfPresent(o, "output", [&](const Json& v, const std::string& w) {
      nType = ReadSetting(v, w, kOutputTypes);
      // ReadSetting accepts any number, so numbers outside the range from QLT_OUTPUT_HTML to
      // QLT_OUTPUT_PDF are refused here.
      if (*nType < QLT_OUTPUT_HTML || *nType > QLT_OUTPUT_PDF)
        Fail(w, "expected one of html, rtf, text, pdf");
    });
    // The table of contents is on unless the form turns it off.
    bool bToc = true;
    IfPresent(o, "tableOfContents", [&](const Json& v, const std::string& w) { bToc = ReadBool(v, w); });
    // Without an output type the preferred one of the preferences serves, as in the editor.
    std::unique_ptr<CQueryTree> pPreferred(BuildDocumentTree());
    pTree = StandardDocumentTree(nType.value_or(GetOutputType(pPreferred.get())), bToc);
  }

  // The default id is the one ToJson leaves out, so a standard document reads back without "id".
  std::int32_t nId = QLT_ID_DOCUMENT;
  IfPresent(o, "id", [&](const Json& v, const std::string& w) { nId = ReadInt32(v, w); });
  const ID_OBJECTLong id(nId);
  // Items are appended, so the document is item 0 only because FromJson builds it before any
  // section; ToJson reads item 0 as the document.
  tmpl.AppendItem(new CQLTTemplateItem(&id, pTree.release(), pFormat.release()));
}

void BuildSection(const Json& j, const std::string& where, CQLTTemplate& tmpl,
                  const modelhost::Model* pModel) {
  const CObject o(j, where,
                  {"id", "objectType", "name", "font", "foreground", "background", "align", "layout", "tree",
                   "table", "properties"});
  const modelhost::ObjectType* pType = nullptr;
  std::optional<std::int32_t> id;
  IfPresent(o, "id", [&](const Json& v, const std::string& w) { id = ReadInt32(v, w); });
  // A type named by "objectType" needs the model; an id alone works without one, and when the
  // model has that id its type still gives the default name and property lookups.
  if (const Json* pName = o.Find("objectType")) {
    const std::string name = ReadString(*pName, o.Where("objectType"));
    if (!pModel)
      Fail(o.Where("objectType"),
           "naming object types needs a model (--model, or \"model\" in the template)");
    pType = &FindTypeNamed(*pModel, name, o.Where("objectType"));
    if (id && *id != pType->id)
      Fail(o.Where("id"), Quoted(name) + " has the id " + std::to_string(pType->id));
    id = pType->id;
  } else if (id) {
    if (pModel) pType = pModel->FindType(*id);
  } else {
    Fail(where, "name the section's object type: \"objectType\" (its name) or \"id\"");
  }

  CString strName;
  if (const Json* pName = o.Find("name"))
    strName = ReadString(*pName, o.Where("name"));
  else if (pType)
    strName = pType->name;
  else
    Fail(where, "give the section a \"name\" (no model names object type " + std::to_string(*id) + ")");
  // The name goes to the record's constructor; ReadSectionFields reads the other fields over it.
  auto pFormat = std::make_unique<CQLTRepFormat>(strName);
  ReadSectionFields(o, *pFormat);

  std::unique_ptr<CQueryTree> pTree;
  const Json* pJsonTree = o.Find("tree");
  if (pJsonTree && o.Find("properties"))
    Fail(where, "give either the \"tree\" or the \"properties\", not both");
  if (pJsonTree) {
    // With a tree, the root node's own format is the table's record, so a separate "table" object
    // is refused.
    if (o.Find("table")) Fail(o.Where("table"), "with a \"tree\", the root's \"format\" is the table's");
    pTree = BuildTree(*pJsonTree, o.Where("tree"), pType ? &pType->root : nullptr, false);
  } else if (o.Find("properties")) {
    // The short form names properties and so needs the object type from the model; the message
    // says whether the model is missing or lacks the id.
    if (!pType)
      Fail(o.Where("properties"),
           pModel ? "the model has no object type " + std::to_string(*id)
                  : "naming properties needs a model (--model, or \"model\" in the template)");
    pTree = BuildFromProperties(o, *pType);
  } else {
    // A section with neither a tree nor properties is refused here rather than built empty.
    Fail(where,
         "a section lists its \"properties\" (or gives its \"tree\"): a section without any is dropped when "
         "read");
  }

  // The item's id is the object type's id.
  const ID_OBJECTLong typeId(*id);
  tmpl.AppendItem(new CQLTTemplateItem(&typeId, pTree.release(), pFormat.release()));
}

}  // namespace

Json ToJson(const CQLTTemplate& tmpl) {
  Json j = Json::object();
  j["version"] = tmpl.m_nFileVersion;
  // The tree layout comes from the process-wide setting, not from tmpl.
  j["treeLayout"] = WordOf(static_cast<int>(GetTreeLayout()), kTreeLayouts);
  // An empty template writes a null document and no sections, which FromJson reads back as an
  // empty template.
  if (tmpl.GetCount() == 0) {
    j["document"] = nullptr;
    j["sections"] = Json::array();
    return j;
  }

  const CQLTTemplateItem& doc = *tmpl.GetItem(0);
  Json document = Json::object();
  // The id is written only when it differs from the standard document id, matching BuildDocument's
  // default.
  if (IdValue(doc.GetID()) != QLT_ID_DOCUMENT) document["id"] = IdJson(doc.GetID());
  const auto choices = DocumentChoices(doc.GetTree());
  // A standard document tree is written as output and tableOfContents; any other is written in
  // full below, or as null when there is none.
  if (choices) {
    document["output"] = WordOf(choices->first, kOutputTypes);
    document["tableOfContents"] = choices->second;
  }
  // The static casts rely on item 0 holding a document format and later items section formats, as
  // FromJson builds them.
  DocumentFieldsJson(*static_cast<const CQLTDocFormat*>(doc.GetFormat()), document);
  if (!choices) document["tree"] = doc.GetTree() ? NodeJson(*doc.GetTree()->GetRoot(), true) : Json(nullptr);
  j["document"] = std::move(document);

  Json sections = Json::array();
  for (int i = 1; i < tmpl.GetCount(); ++i) {
    const CQLTTemplateItem& item = *tmpl.GetItem(i);
    Json section = Json::object();
    section["id"] = IdJson(item.GetID());
    SectionFieldsJson(*static_cast<const CQLTRepFormat*>(item.GetFormat()), section);
    // Sections are always written with their full tree, never the short "properties" form, so ids
    // appear for every node.
    section["tree"] = item.GetTree() && item.GetTree()->GetRoot() ? NodeJson(*item.GetTree()->GetRoot(), true)
                                                                  : Json(nullptr);
    sections.push_back(std::move(section));
  }
  j["sections"] = std::move(sections);
  return j;
}

void FromJson(const Json& json, CQLTTemplate& tmpl, const modelhost::Model* pModel) {
  const CObject top(json, "", {"version", "treeLayout", "model", "document", "sections"});
  // version is range-checked (0 to 0xFFFF) but not stored, and model is only checked to be a
  // string: ModelNamedBy reads it before building.
  IfPresent(top, "version", [](const Json& v, const std::string& w) { ReadInteger(v, w, 0, 0xFFFF); });
  IfPresent(top, "model", [](const Json& v, const std::string& w) { ReadString(v, w); });
  // The layout defaults to path and is always set, so a layout set earlier in the process does not
  // carry over.
  QLTTreeLayout layout = QLTTreeLayout::Path;
  IfPresent(top, "treeLayout", [&](const Json& v, const std::string& w) {
    const int n = ReadSetting(v, w, kTreeLayouts);
    if (n != static_cast<int>(QLTTreeLayout::Level) && n != static_cast<int>(QLTTreeLayout::Path))
      Fail(w, "expected level or path");
    layout = static_cast<QLTTreeLayout>(n);
  });
  SetTreeLayout(layout);

  const Json* pSections = top.Find("sections");
  if (pSections && !pSections->is_array()) Fail("sections", "expected a list of sections");
  const Json* pDocument = top.Find("document");
  // A missing or null document means an empty template, allowed only without sections; tmpl is
  // then left untouched.
  if (!pDocument || pDocument->is_null()) {
    if (pSections && !pSections->empty()) Fail("document", "a template with sections needs its document");
    return;
  }
  // The document is built first so that it becomes item 0.
  BuildDocument(*pDocument, "document", tmpl);
  if (pSections)
    for (std::size_t i = 0; i < pSections->size(); ++i)
      BuildSection((*pSections)[i], Index("sections", i), tmpl, pModel);
}

namespace {

// A single-line dump that keeps non-ASCII as UTF-8 and replaces invalid UTF-8 instead of throwing;
// used for every scalar and key.
std::string Scalar(const Json& j) { return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

bool IsFlat(const Json& j) {
  // A container is flat when no element is an object or array, even an empty one.
  return std::none_of(j.begin(), j.end(), [](const Json& v) { return v.is_structured(); });
}

// Example: {"a": 1, "b": [1, 2]} is not flat, so each member goes on its own line indented by two
// more spaces, while the flat array stays inline as "[1, 2]", giving {, "a": 1, and "b": [1, 2] on
// separate lines before the closing brace.
void PrintValue(const Json& j, int nIndent, std::string& out) {
  if (!j.is_structured() || j.empty()) {
    out += j.is_structured() ? (j.is_object() ? "{}" : "[]") : Scalar(j);
    return;
  }
  const bool bObject = j.is_object();
  const bool bFlat = IsFlat(j);
  const std::string inner(static_cast<std::size_t>(nIndent + 2), ' ');
  out += bObject ? "{" : "[";
  bool bFirst = true;
  for (auto it = j.begin(); it != j.end(); ++it) {
    out += bFirst ? "" : ",";
    out += bFlat ? (bFirst ? "" : " ") : "\n" + inner;
    if (bObject) out += Scalar(Json(it.key())) + ": ";
    PrintValue(it.value(), nIndent + 2, out);
    bFirst = false;
  }
  if (!bFlat) out += "\n" + std::string(static_cast<std::size_t>(nIndent), ' ');
  out += bObject ? "}" : "]";
}

}  // namespace

std::string Print(const Json& json) {
  std::string out;
  PrintValue(json, 0, out);
  // The text always ends in a newline.
  return out + "\n";
}

std::string ModelNamedBy(const Json& json, const std::string& jsonPath) {
  // An empty string means the form names no model: not an object, no "model" key, or a value that
  // is not a string.
  if (!json.is_object()) return {};
  auto it = json.find("model");
  if (it == json.end() || !it->is_string()) return {};
  std::filesystem::path model(it->get<std::string>());
  // Relative names are resolved against the JSON file's folder: "forms/a.json" naming
  // "../db/m.sqlite" gives "db/m.sqlite"; absolute names are only normalised.
  if (model.is_relative()) model = std::filesystem::path(jsonPath).parent_path() / model;
  return model.lexically_normal().string();
}

}  // namespace template_json

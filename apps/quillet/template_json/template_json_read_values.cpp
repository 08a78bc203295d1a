/*
 * Turns JSON values of a template's form into checked settings, and each failed check throws
 * FormError through Fail with the text of the value's CPlace. A CObject refuses keys it does not
 * allow as soon as it is made, so the readers below only look up keys already known. The
 * Read...Into helpers reach a value through IfPresent, which hands over the value and its place,
 * and they leave the field alone when the key is absent. A place stays a chain of references and
 * becomes text only inside Fail.
 */
#include "apps/quillet/template_json/template_json_read_values.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <vector>

#include "quillet/platform/codepage.h"

namespace template_json {

// Collects the steps from this place upward, leaving out the top itself because it has no parent;
// a place with no steps is the top.
std::string CPlace::Text() const {
  std::vector<const CPlace*> chain;
  for (const CPlace* p = this; p->m_pParent; p = p->m_pParent) chain.push_back(p);
  if (chain.empty()) return "the template";
  // A place deep in a tree shows its first and last steps: enough to find it, short to read.
  constexpr std::size_t kShown = 8;
  std::string text;
  for (std::size_t i = 0; i < chain.size(); ++i) {
    // With more than 16 steps, the first 8 are written, then a count, then the last 8. For 20
    // steps, i runs from 0 to 7, writes "...(4 more steps)..." at 8, jumps to 12 and writes steps
    // 12 to 19.
    if (chain.size() > 2 * kShown && i == kShown) {
      text += "...(" + std::to_string(chain.size() - 2 * kShown) + " more steps)...";
      i = chain.size() - kShown;
    }
    // The chain runs from this place upward, so it is read from its end to write the top step
    // first.
    const CPlace& step = *chain[chain.size() - 1 - i];
    if (step.m_bIndex) {
      text += "[" + std::to_string(step.m_nIndex) + "]";
    } else {
      // A key gets a dot before it except at the start or after the ellipsis, which already ends
      // in a dot; an index follows the previous step directly, as in "sections[1].name".
      if (!text.empty() && text.back() != '.') text += ".";
      text += step.m_key;
    }
  }
  return text;
}

void Fail(const CPlace& place, const std::string& what) { throw FormError(place.Text() + ": " + what); }

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

CObject::CObject(const Json& j, const CPlace& place, std::initializer_list<const char*> allowed)
    : m_j(j), m_place(place) {
  // Every key is checked when the object is made, so a misspelt key fails even when nothing reads
  // it. The message lists the allowed keys in the order given.
  if (!j.is_object()) Fail(m_place, "expected an object");
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    if (key == "comment") continue;
    if (std::none_of(allowed.begin(), allowed.end(), [&](const char* a) { return key == a; })) {
      std::string known;
      for (const char* a : allowed) known += (known.empty() ? "" : ", ") + std::string(a);
      Fail(CPlace(m_place, key), "unknown key (allowed here: " + known + ")");
    }
  }
}

const Json* CObject::Find(const char* key) const {
  auto it = m_j.find(key);
  return it == m_j.end() ? nullptr : &*it;
}

std::int64_t ReadInteger(const Json& j, const CPlace& place, std::int64_t nMin, std::int64_t nMax) {
  auto outOfRange = [&] {
    Fail(place, "out of range (" + std::to_string(nMin) + " to " + std::to_string(nMax) + ")");
  };
  std::int64_t n = 0;
  // A positive number may be held unsigned, and one above the largest int64 would wrap when cast,
  // so it is compared with nMax before the cast. The unsigned test comes first because such a
  // value also counts as an integer.
  if (j.is_number_unsigned()) {
    const std::uint64_t u = j.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(nMax)) outOfRange();
    n = static_cast<std::int64_t>(u);
  } else if (j.is_number_integer()) {
    n = j.get<std::int64_t>();
  } else {
    Fail(place, "expected a whole number");
  }
  if (n < nMin || n > nMax) outOfRange();
  return n;
}

std::int32_t ReadInt32(const Json& j, const CPlace& place) {
  return static_cast<std::int32_t>(ReadInteger(j, place, INT32_MIN, INT32_MAX));
}

bool ReadBool(const Json& j, const CPlace& place) {
  if (!j.is_boolean()) Fail(place, "expected true or false");
  return j.get<bool>();
}

CString ReadString(const Json& j, const CPlace& place) {
  if (!j.is_string()) Fail(place, "expected a string");
  return j.get<std::string>();
}

// A string that is no word of the table falls through to the failure, as does any other kind. A
// number is taken as it is, so values that WordOf writes as numbers read back.
int ReadSetting(const Json& j, const CPlace& place, std::span<const SWord> words) {
  if (j.is_string()) {
    if (const std::optional<int> n = ValueOfWord(j.get<std::string>(), words)) return *n;
  } else if (j.is_number()) {
    return ReadInt32(j, place);
  }
  Fail(place, "expected one of " + WordList(words) + " (or a number)");
}

namespace {

COLORREF ReadColor(const Json& j, const CPlace& place) {
  // A number is taken as the whole COLORREF, including bits above the colour, which is how
  // ColorJson writes such a value.
  if (j.is_number()) return static_cast<COLORREF>(ReadInteger(j, place, 0, 0xFFFFFFFF));
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    if (s.size() == 7 && s[0] == '#' && std::all_of(s.begin() + 1, s.end(), [](char c) {
          return std::isxdigit(static_cast<unsigned char>(c));
        })) {
      // For "#102030", rgb is 0x102030, which gives red 0x10, green 0x20 and blue 0x30 to RGB.
      const unsigned long rgb = std::stoul(s.substr(1), nullptr, 16);
      return RGB(static_cast<BYTE>(rgb >> 16), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb));
    }
  }
  Fail(place, "expected a colour \"#RRGGBB\"");
}

// Reads the fields a font object gives over lf; the others stay.
void ReadFont(const Json& j, const CPlace& place, LOGFONT& lf) {
  const CObject o(
      j, place,
      {"height", "width", "escapement", "orientation", "weight", "italic", "underline", "strikeOut",
       "charSet", "outPrecision", "clipPrecision", "quality", "pitchAndFamily", "face"});
  auto int32 = [&](const char* key, std::int32_t& field) {
    IfPresent(o, key, [&](const Json& v, const CPlace& p) { field = ReadInt32(v, p); });
  };
  auto byte = [&](const char* key, BYTE& field) {
    IfPresent(o, key, [&](const Json& v, const CPlace& p) {
      // A flag may be given as true or false, which becomes 1 or 0; any other value must be a
      // whole number from 0 to 255.
      field = v.is_boolean() ? (v.get<bool>() ? 1 : 0) : static_cast<BYTE>(ReadInteger(v, p, 0, 255));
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
  IfPresent(o, "face", [&](const Json& v, const CPlace& p) {
    const std::optional<std::string> face = Utf8ToCp1252(ReadString(v, p));
    if (!face) Fail(p, "a font face name must be Windows-1252 text");
    // The name must leave one byte of lfFaceName for the terminating zero; clearing the whole
    // array first also zeroes every byte after the name.
    if (face->size() >= LF_FACESIZE) Fail(p, "a font face name has at most 31 characters");
    std::memset(lf.lfFaceName, 0, LF_FACESIZE);
    std::memcpy(lf.lfFaceName, face->data(), face->size());
  });
}

}  // namespace

// A failing colour, setting or string throws before its field is assigned. A font is filled field
// by field, so one that fails part way keeps the changes to the fields read before the failure.
void ReadFontInto(const CObject& o, const char* key, LOGFONT* pFont) {
  IfPresent(o, key, [&](const Json& v, const CPlace& p) { ReadFont(v, p, *pFont); });
}

void ReadColorInto(const CObject& o, const char* key, COLORREF& cr) {
  IfPresent(o, key, [&](const Json& v, const CPlace& p) { cr = ReadColor(v, p); });
}

void ReadSettingInto(const CObject& o, const char* key, std::span<const SWord> words, int& n) {
  IfPresent(o, key, [&](const Json& v, const CPlace& p) { n = ReadSetting(v, p, words); });
}

void ReadStringInto(const CObject& o, const char* key, CString& s) {
  IfPresent(o, key, [&](const Json& v, const CPlace& p) { s = ReadString(v, p); });
}

}  // namespace template_json

// Reading the values of a template's JSON form: where each value is, the objects with the keys
// allowed in them, and whole numbers, words, colours, fonts and strings with their checks. Every
// mistake throws FormError with the value's place.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "apps/quillet/template_json/template_json.h"
#include "apps/quillet/template_json/template_json_words.h"
#include "quillet/win_types.h"

namespace template_json {

// Where a value of the form is ("sections[1].tree.children[0]"): a chain of keys and list
// positions up to the top, written out only when a message needs it, so that a deep tree costs
// its depth and not its depth squared. A place refers to its parent: the parent must live longer.
class CPlace {
 public:
  CPlace() = default;  // the top of the form
  CPlace(const CPlace& parent, std::string_view key) : m_pParent(&parent), m_key(key) {}
  CPlace(const CPlace& parent, std::size_t nIndex) : m_pParent(&parent), m_nIndex(nIndex), m_bIndex(true) {}

  // "sections[1].name"; "the template" for the top.
  std::string Text() const;

 private:
  const CPlace* m_pParent = nullptr;
  std::string_view m_key;
  std::size_t m_nIndex = 0;
  bool m_bIndex = false;
};

[[noreturn]] void Fail(const CPlace& place, const std::string& what);

// "\"name\"", for messages.
std::string Quoted(const std::string& s);

// One object of the form, with the keys allowed there ("comment" is allowed everywhere).
class CObject {
 public:
  CObject(const Json& j, const CPlace& place, std::initializer_list<const char*> allowed);
  const Json* Find(const char* key) const;
  // The place of a key of this object.
  CPlace At(const char* key) const { return CPlace(m_place, key); }
  const CPlace& Place() const { return m_place; }

 private:
  const Json& m_j;
  const CPlace& m_place;
};

std::int64_t ReadInteger(const Json& j, const CPlace& place, std::int64_t nMin, std::int64_t nMax);
std::int32_t ReadInt32(const Json& j, const CPlace& place);
bool ReadBool(const Json& j, const CPlace& place);
CString ReadString(const Json& j, const CPlace& place);
// A word of the table (any letter case) or a number.
int ReadSetting(const Json& j, const CPlace& place, std::span<const SWord> words);

// Calls f(value, place) when the object has the key.
template <class F>
void IfPresent(const CObject& o, const char* key, F&& f) {
  if (const Json* j = o.Find(key)) f(*j, o.At(key));
}

// The key's value read into a field when the object has it; the field stays as it is otherwise.
void ReadFontInto(const CObject& o, const char* key, LOGFONT* pFont);
void ReadColorInto(const CObject& o, const char* key, COLORREF& cr);
void ReadSettingInto(const CObject& o, const char* key, std::span<const SWord> words, int& n);
void ReadStringInto(const CObject& o, const char* key, CString& s);

}  // namespace template_json

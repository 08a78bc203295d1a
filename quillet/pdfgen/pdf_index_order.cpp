/*
 * Implements CIndexCollator with two ICU collators built for one locale: a tertiary one whose sort
 * keys order the terms, and a primary one that decides whether two first characters are one letter
 * and whether a heading drops its accents. A locale that fails falls back to the root collation,
 * and a collator that still cannot be made stays null. Then Sort keeps byte order, SameFirstLetter
 * compares exact bytes, and Heading returns the upper-cased letter unchanged.
 */
#include "quillet/pdfgen/pdf_index_order.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "quillet/platform/codepage.h"

struct CIndexCollator::Impl {
  std::unique_ptr<icu::Collator> pTerms;    // tertiary: case is significant
  std::unique_ptr<icu::Collator> pLetters;  // primary: the letters of the alphabet
};

namespace {

std::unique_ptr<icu::Collator> MakeCollator(const CString& strLocale,
                                            icu::Collator::ECollationStrength strength) {
  UErrorCode status = U_ZERO_ERROR;
  // An empty locale name goes straight to the root collation.
  std::unique_ptr<icu::Collator> pCollator(icu::Collator::createInstance(
      strLocale.empty() ? icu::Locale::getRoot() : icu::Locale(strLocale.c_str()), status));
  // A failed locale gets a second try with the root; if that fails too the collator is null, and
  // callers check for it.
  if (U_FAILURE(status) || !pCollator) {
    status = U_ZERO_ERROR;
    pCollator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) pCollator.reset();
  }
  if (pCollator) pCollator->setStrength(strength);
  return pCollator;
}

// The bytes of the text's first code point, as far as DecodeUtf8 advances nPos.
CString FirstCharacter(const CString& text) {
  if (text.empty()) return CString();
  std::size_t nPos = 0;
  DecodeUtf8(text, nPos);
  return text.substr(0, nPos);
}

}  // namespace

CIndexCollator::CIndexCollator(const CString& strLocale) : m_pImpl(std::make_unique<Impl>()) {
  m_pImpl->pTerms = MakeCollator(strLocale, icu::Collator::TERTIARY);
  m_pImpl->pLetters = MakeCollator(strLocale, icu::Collator::PRIMARY);
}

CIndexCollator::~CIndexCollator() = default;

CString CIndexCollator::EnvironmentLocale() {
  CString strLocale;
  for (const char* pName : {"LC_ALL", "LC_COLLATE", "LANG"}) {
    const char* pValue = std::getenv(pName);
    if (pValue != nullptr && *pValue != '\0') {
      strLocale = pValue;
      break;
    }
  }
  // Drops codeset and modifier: "de_DE.UTF-8@euro" becomes "de_DE"; a value with neither is kept
  // whole.
  strLocale = strLocale.substr(0, strLocale.find_first_of(".@"));
  if (strLocale == "C" || strLocale == "POSIX") strLocale.clear();
  return strLocale;
}

void CIndexCollator::Sort(std::vector<CString>& terms) const {
  // Each term's sort key is made once; comparing keys is a comparison of bytes.
  std::vector<std::pair<std::string, CString>> keyed;
  keyed.reserve(terms.size());
  for (CString& term : terms) {
    std::string key;
    if (m_pImpl->pTerms) {
      const icu::UnicodeString text = icu::UnicodeString::fromUTF8(term);
      // Called first with no buffer to learn the key's size; the second call fills a buffer of
      // that size.
      const int32_t nSize = m_pImpl->pTerms->getSortKey(text, nullptr, 0);
      key.resize(static_cast<std::size_t>(std::max(nSize, 0)));
      m_pImpl->pTerms->getSortKey(text, reinterpret_cast<uint8_t*>(key.data()), nSize);
    }
    keyed.emplace_back(std::move(key), std::move(term));
  }
  // Pairs compare key first, then term, so terms with equal keys end up in byte order.
  std::sort(keyed.begin(), keyed.end());
  for (std::size_t i = 0; i < keyed.size(); ++i) terms[i] = std::move(keyed[i].second);
}

bool CIndexCollator::SameFirstLetter(const CString& a, const CString& b) const {
  const CString strA = FirstCharacter(a), strB = FirstCharacter(b);
  // An empty previous term never matches, so the first term always gets a heading.
  if (strA.empty() || strB.empty()) return false;
  if (!m_pImpl->pLetters) return strA == strB;
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult result = m_pImpl->pLetters->compareUTF8(strA, strB, status);
  return U_SUCCESS(status) && result == UCOL_EQUAL;
}

CString CIndexCollator::Heading(const CString& text) const {
  if (text.empty()) return CString();
  std::size_t nPos = 0;
  // Only the first code point counts: "épée" gives "É".
  const UChar32 cp = u_toupper(static_cast<UChar32>(DecodeUtf8(text, nPos)));
  std::string letter;
  AppendUtf8(letter, static_cast<char32_t>(cp));
  // The letter without its marks: the first character of its canonical decomposition.
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* pNfd = icu::Normalizer2::getNFDInstance(status);
  if (U_FAILURE(status) || !pNfd || !m_pImpl->pLetters) return letter;
  const icu::UnicodeString decomposed = pNfd->normalize(icu::UnicodeString(cp), status);
  if (U_FAILURE(status) || decomposed.isEmpty()) return letter;
  const UChar32 base = decomposed.char32At(0);
  // A letter with no decomposition, such as "A", is its own heading.
  if (base == cp) return letter;
  std::string plain;
  AppendUtf8(plain, static_cast<char32_t>(base));
  // The plain letter is kept only when the primary strength counts it equal: German "Ä" becomes
  // "A", Swedish keeps "Ä".
  const UCollationResult result = m_pImpl->pLetters->compareUTF8(plain, letter, status);
  return U_SUCCESS(status) && result == UCOL_EQUAL ? plain : letter;
}

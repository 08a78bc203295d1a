// The order of the index: ICU's collation for the locale of the environment, the root collation
// when none is set. Case is significant; the first letters of two terms are the same letter when
// the locale's alphabet treats them as one (case and accents aside where it does).
#pragma once

#include <memory>
#include <vector>

#include "quillet/win_types.h"

class CIndexCollator {
 public:
  // The collation of a locale ("de_DE", "sv"); "" is the root collation, which also serves a
  // locale that ICU does not know.
  explicit CIndexCollator(const CString& strLocale);
  ~CIndexCollator();
  CIndexCollator(const CIndexCollator&) = delete;
  CIndexCollator& operator=(const CIndexCollator&) = delete;

  // The collation locale of the environment: LC_ALL, else LC_COLLATE, else LANG, without its
  // codeset and modifier; "" when none is set or it is "C" or "POSIX".
  static CString EnvironmentLocale();

  // Sorts terms in collation order; terms that collate equal keep their byte order.
  void Sort(std::vector<CString>& terms) const;
  // True when both texts begin with the same letter of the alphabet; false when either is empty.
  bool SameFirstLetter(const CString& a, const CString& b) const;
  // The heading of the letter text begins with: its first character upper-cased, without its
  // accents where the alphabet counts the plain letter the same ("Ä" is "A" in German, itself in
  // Swedish); "" for "".
  CString Heading(const CString& text) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_pImpl;
};

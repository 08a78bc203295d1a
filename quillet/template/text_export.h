// The settings of the TEXT (delimited) export, kept by the document record and the preferences.
#pragma once

#include "quillet/win_types.h"

// Delimiter kinds and text qualifiers.
enum { QLT_DELIM_COMMA = 0, QLT_DELIM_TAB = 1, QLT_DELIM_SPACE = 2, QLT_DELIM_OTHER = 3 };
enum { QLT_QUALIFIER_DOUBLE = 0, QLT_QUALIFIER_SINGLE = 1, QLT_QUALIFIER_NONE = 2 };

struct QLTTextExport {
  QLTTextExport() = default;
  QLTTextExport(bool bDuplicates, int nDelimiter, int nQualifier, const CString& strDelimiter)
      : m_bDuplicates(bDuplicates),
        m_nDelimiter(nDelimiter),
        m_nQualifier(nQualifier),
        m_strDelimiter(strDelimiter) {}

  bool m_bDuplicates = true;  // false: "No Duplicates"
  int m_nDelimiter = QLT_DELIM_COMMA;
  int m_nQualifier = QLT_QUALIFIER_DOUBLE;
  CString m_strDelimiter = ",";

  // A delimiter button: the kind, and with it the text written between fields. Comma, tab and
  // space bring their own text; "Other" keeps the text the user typed.
  void ChooseDelimiter(int nKind) {
    m_nDelimiter = nKind;
    if (const char* pszText = DelimiterTextOf(nKind)) m_strDelimiter = pszText;
  }
  // The text of a delimiter kind; null for "Other", whose text is the user's.
  static const char* DelimiterTextOf(int nKind) {
    switch (nKind) {
      case QLT_DELIM_COMMA:
        return ",";
      case QLT_DELIM_TAB:
        return "\t";
      case QLT_DELIM_SPACE:
        return " ";
      default:
        return nullptr;
    }
  }
};

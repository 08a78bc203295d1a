// The errors of a run: lines collected while it goes, offered once at the end.
#pragma once

#include "quillet/win_types.h"

class CQLTErrorsDlg {
 public:
  static constexpr int kDialogId = 199;

  CQLTErrorsDlg() = default;
  // Appends line and a line feed.
  void AddError(const CString& line);
  // When there are errors, asks whether to see them (Yes/No) and shows them on Yes.
  void ShowIfAny();
  BOOL HasErrors() const { return m_bHasErrors; }
  const CString& GetText() const { return m_strText; }

 private:
  CString m_strText;
  BOOL m_bHasErrors = 0;
};

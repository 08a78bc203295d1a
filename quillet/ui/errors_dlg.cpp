/*
 * Collects error lines into one text, then asks whether to show them when the run ends. Nothing is
 * asked if AddError was never called, even with empty lines.
 */
#include "quillet/ui/errors_dlg.h"

#include "quillet/host/model_host.h"
#include "quillet/platform/ui_services.h"
#include "quillet/resources/string_ids.h"
#include "quillet/resources/string_table.h"

namespace {
constexpr const char* kTitle = "Quillet Errors";
}  // namespace

void CQLTErrorsDlg::AddError(const CString& line) {
  m_bHasErrors = 1;
  m_strText += line;
  m_strText += '\n';
}

void CQLTErrorsDlg::ShowIfAny() {
  if (!m_bHasErrors) return;
  if (UIServices().AskToSeeErrors(LoadString(IDS_SEE_ERRORS)) != IDYES) return;
  WriteHelpContext(kDialogId);
  UIServices().ShowErrors(kTitle, m_strText);
}

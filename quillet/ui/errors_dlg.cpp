#include "quillet/ui/errors_dlg.h"

#include "quillet/host/model_host.h"
#include "quillet/platform/ui_services.h"
#include "quillet/resources/string_table.h"

namespace {
constexpr unsigned IDS_SEE_ERRORS = 32830;
constexpr const char* kTitle = "Quillet Errors";
}  // namespace

void CQLTErrorsDlg::AddError(const CString& line) {
  m_bHasErrors = 1;
  m_strText += line;
  m_strText += '\n';
}

void CQLTErrorsDlg::ShowIfAny() {
  if (!m_bHasErrors) return;
  if (AfxMessageBox(LoadString(IDS_SEE_ERRORS), MsgButtons::YesNo, MsgIcon::Warning) != IDYES) return;
  WriteHelpContext(kDialogId);
  UIServices().ShowErrors(kTitle, m_strText);
}

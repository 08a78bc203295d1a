// Opening the editor window from the browser: the controller lives here, the window in the
// desktop object.
#include "quillet/editor/editor_controller.h"
#include "quillet/ui/browser_actions.h"
#include "quillet/ui/desktop.h"

int ShowTemplateEditor(const CString& strPath, int nOutputType) {
  using PFNShowEditor = int (*)(CQLTMainDlg*);
  const auto pfnShow = DesktopFunction<PFNShowEditor>("QuilletDesktopShowEditor");
  if (!pfnShow) {
    AfxMessageBox(DesktopProblemText(EDesktopState::kNoLibrary), MsgButtons::OK, MsgIcon::Error);
    return 0;
  }
  const std::unique_ptr<IFontCatalogue> pFonts = NewSystemFontCatalogue();
  CQLTMainDlg editor(CQLTTemplate::Instance(), pFonts.get(),
                     strPath.empty() ? CQLTMainDlg::kModeNew : CQLTMainDlg::kModeOpen);
  editor.SetInitialOutputType(nOutputType);
  editor.SetRunner(&RunCurrentTemplate);
  return pfnShow(&editor);
}

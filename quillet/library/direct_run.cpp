/*
 * Runs templates without the browser's window and answers questions about output types.
 * PrepareBrowser and RunTemplateFile both set the global reports folder and pass it to the host
 * when there is one. Each output-type query registers the output types first, so any of them may
 * be called first.
 */
#include "quillet/library/direct_run.h"

#include <unistd.h>

#include <climits>

#include "quillet/generate/output_types.h"
#include "quillet/host/model_host.h"
#include "quillet/library/output_type_rows.h"
#include "quillet/platform/file_io.h"
#include "quillet/template/preferences.h"
#include "quillet/template/template.h"
#include "quillet/ui/template_use.h"

BOOL PrepareBrowser(const CString& strFolder) {
  CQLTModelObjectInterface* pHost = CQLTModelHost::Instance().GetInterface();
  // With no folder and no host, the reports folder keeps whatever value it had.
  if (strFolder.empty()) {
    if (pHost) g_strReportDirectory = WithTrailingSlash(pHost->GetReportDirectory());
  } else {
    g_strReportDirectory = WithTrailingSlash(strFolder);
    if (pHost) pHost->SetReportDirectory(g_strReportDirectory);
  }
  return CQLTPreferences::Instance().Prepare();
}

SRunOutcome RunTemplateFile(const CString& strPath, const SRunOverrides& overrides) {
  RegisterOutputTypes();
  SRunOutcome outcome;
  CQLTModelHost::Instance().ClearLastRunResult();
  CQLTModelObjectInterface* pHost = CQLTModelHost::Instance().GetInterface();
  const CString::size_type nSlash = strPath.rfind('/');
  if (nSlash != CString::npos) {
    // The folder keeps its slash: "/r/a.qlt" gives "/r/".
    g_strReportDirectory = strPath.substr(0, nSlash + 1);
  } else {
    char cwd[PATH_MAX];
    // When the working folder cannot be read, "./" serves.
    g_strReportDirectory = ::getcwd(cwd, sizeof cwd) ? WithTrailingSlash(cwd) : CString("./");
  }
  if (pHost) {
    pHost->SetReportDirectory(g_strReportDirectory);
    pHost->SetCurrentTemplate(strPath);
  }

  // Author, organization, logo and the company name of the report come from the preferences:
  // load them as the browser does. Without a settings folder the factory values serve.
  CQLTPreferences& prefs = CQLTPreferences::Instance();
  if (!prefs.Prepare()) prefs.SetDefaults();

  const CString strFileName = nSlash == CString::npos ? strPath : strPath.substr(nSlash + 1);
  const CString::size_type nDot = strFileName.rfind('.');
  CQLTTemplate& tmpl = CQLTTemplate::Instance();
  tmpl.Clear();
  // The split is at the last dot: "sales.v2.qlt" gives "sales.v2" and "qlt"; no dot gives an empty
  // extension.
  if (nDot == CString::npos)
    tmpl.SetFileName(strFileName, "");
  else
    tmpl.SetFileName(strFileName.substr(0, nDot), strFileName.substr(nDot + 1));
  // If the template does not open, the outcome stays as it was made, and the template is still
  // cleared below.
  if (tmpl.Open()) {
    // An override of 0, or the template's own type, leaves the output type untouched.
    if (overrides.nOutputType != 0 && overrides.nOutputType != tmpl.GetOutputType())
      tmpl.SetOutputType(overrides.nOutputType);
    if (!overrides.strOutputFolder.empty()) tmpl.SetOutputFolder(overrides.strOutputFolder);
    RunReport(&outcome);
  }
  FinishTemplateUse();
  return outcome;
}

int OutputTypeOfWord(const CString& strWord) {
  RegisterOutputTypes();
  const SOutputType* pRow = FindOutputTypeByWord(strWord);
  return pRow ? pRow->nType : 0;
}

const char* OutputTypeName(int nOutputType) {
  RegisterOutputTypes();
  const SOutputType* pRow = FindOutputType(nOutputType);
  return pRow ? pRow->pszName : "?";
}

bool IsOutputTypeBuilt(int nOutputType) {
  RegisterOutputTypes();
  // Both a known row and a generator are needed.
  return FindOutputType(nOutputType) && HasGenerator(nOutputType);
}

bool ShowsPictures(int nOutputType) {
  RegisterOutputTypes();
  return PictureFormatFor(nOutputType) != 0;
}

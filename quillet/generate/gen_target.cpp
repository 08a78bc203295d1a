/*
 * Holds the run's context and owns the gathered data for every generator. Subclasses write through
 * Sink, report each step through Step, and end Generate with FinishFiles, which either commits the
 * sink or abandons it. SetFailure keeps only the first reason it is given. CNestingLevel raises
 * and lowers the target's depth count while it lives.
 */
#include "quillet/generate/gen_target.h"

#include <cerrno>

#include "quillet/generate/macros.h"
#include "quillet/generate/record_walk.h"
#include "quillet/host/model_host.h"
#include "quillet/platform/file_io.h"
#include "quillet/platform/shell.h"
#include "quillet/platform/ui_services.h"
#include "quillet/resources/string_table.h"

// Copies the process-wide template, preferences, folders, host and clock into one value that
// generators keep for the whole run.
SRunContext SRunContext::Current(CQLTRunProgress* pProgress) {
  SRunContext context;
  context.pTemplate = &CQLTTemplate::Instance();
  context.pPreferences = &CQLTPreferences::Instance();
  context.strOutputFolder = context.pTemplate->GetOutputFolder();
  context.strSettingsFolder = g_strSettingsFolder;
  context.tNow = QLTNow();
  context.pHost = CQLTModelHost::Instance().GetInterface();
  context.bMallowHost = g_bMallowHost != 0;
  context.pProgress = pProgress;
  return context;
}

CGenTarget::CGenTarget(CGenData* pData, const SRunContext& context)
    : m_pData(pData), m_context(context), m_pProgress(context.pProgress), m_tNow(context.tNow) {}

CGenTarget::~CGenTarget() = default;

bool CGenTarget::Step(const CString& strStatus) {
  if (!m_pProgress) return true;
  m_pProgress->SetText(strStatus);
  // Pump runs before GetState so that a cancel clicked during the previous step is seen now.
  m_pProgress->Pump();
  return m_pProgress->GetState() != CQLTRunProgress::kCancelled;
}

BOOL CGenTarget::OpenInViewer(unsigned nCannotRunId) const {
  if (!ShellOpen(ReportPath())) {
    AfxMessageBox(LoadString(nCannotRunId), MsgButtons::OK, MsgIcon::Error);
    return FALSE;
  }
  return TRUE;
}

COutputSink& CGenTarget::Sink() {
  if (m_context.pSink) return *m_context.pSink;
  // Made on first use and reused afterwards, so every file of a run goes to the same folder sink.
  if (!m_pOwnSink) m_pOwnSink = COutputSink::Folder(OutputFolder());
  return *m_pOwnSink;
}

CString CGenTarget::PicturePath(const QLTPicture& picture) const {
  const CString& strName = picture.strFileName;
  // Rejects an empty name, a leading dot (which covers ".."), any slash and any embedded NUL, so
  // "../x.png" or "a/b.png" give an empty path.
  if (m_context.strPictureFolder.empty() || strName.empty() || strName[0] == '.' ||
      strName.find('/') != CString::npos || strName.find('\0') != CString::npos)
    return CString();
  return JoinPath(JoinPath(m_context.strPictureFolder, "images"), strName);
}

BOOL CGenTarget::KeepPicture(const QLTPicture& picture) {
  const CString strPath = PicturePath(picture);
  CString strError;
  if (strPath.empty()) {
    strError = picture.strFileName + ": " + SystemErrorText(EINVAL);
  } else if (Sink().Adopt(strPath, "images/" + picture.strFileName, strError)) {
    return TRUE;
  }
  SetFailure(strError);
  return FALSE;
}

BOOL CGenTarget::FinishFiles(BOOL bOk) {
  // A cancel asked for while the last piece was written is honoured here, before anything is put
  // in place.
  if (bOk && m_pProgress) {
    m_pProgress->Pump();
    if (m_pProgress->GetState() == CQLTRunProgress::kCancelled) bOk = FALSE;
  }
  CString strError;
  if (bOk && Sink().Commit(strError)) return TRUE;
  // A reason is recorded only when Commit itself failed; a cancel or an earlier FALSE records
  // nothing here.
  if (bOk) SetFailure(strError);
  Sink().Abandon();
  return FALSE;
}

void CGenTarget::SetFailure(const CString& strReason, bool bShown) {
  if (!m_strFailure.empty()) return;
  m_strFailure = strReason;
  m_bFailureShown = bShown;
}

CGenTarget::CNestingLevel::CNestingLevel(CGenTarget& target)
    : m_target(target), m_bEntered(++target.m_nNesting <= kMaxNestingDepth) {
  // Only the first level that is too deep records a failure.
  if (m_bEntered || m_target.m_bTooDeep) return;
  m_target.m_bTooDeep = true;
  m_target.SetFailure(m_target.ReportPath() + ": " + NestingTooDeepReason());
}

#include "quillet/generate/run_driver.h"

#include <fmt/printf.h>

#include "quillet/exceptions.h"
#include "quillet/generate/gathering.h"
#include "quillet/generate/macros.h"
#include "quillet/generate/output_types.h"
#include "quillet/generate/picture_staging.h"
#include "quillet/host/host_ptr.h"
#include "quillet/host/model_host.h"
#include "quillet/platform/file_io.h"
#include "quillet/platform/folder_lock.h"
#include "quillet/platform/ui_services.h"
#include "quillet/resources/string_ids.h"
#include "quillet/resources/string_table.h"
#include "quillet/template/template.h"
#include "quillet/ui/errors_dlg.h"
#include "quillet/ui/run_progress.h"

namespace {

// How long a run waits for another run that writes into the same folder.
constexpr int kLockWaitMilliseconds = 5000;

// How the gathering of a run's sections ended.
enum class EGathered {
  Data,       // at least one section has something to show: the report is written
  Nothing,    // no section has: the errors are offered, nothing is written
  TooLarge,   // the host gave no record set for a section: the run stops (the message is shown)
  Cancelled,  // the user cancelled in the progress window
  Failed,     // the host could not write a picture file (the outcome's failure says which)
};

// One run of a template, in two halves: gathering every section's data from the host, then the
// output type's generator writing the report from what was gathered.
class CRun {
 public:
  CRun(const CQLTTemplate& tmpl, const SOutputType& type, const CString& strOutputFolder,
       SRunOutcome& outcome)
      : m_tmpl(tmpl),
        m_type(type),
        m_outcome(outcome),
        m_pData(std::make_unique<CGenData>(tmpl.GetTitle())),
        m_staging(strOutputFolder) {}

  // Opens the progress window and asks the host for every section in turn.
  EGathered Gather();
  // Writes the report of what was gathered and opens it; the run's result.
  int Write();
  // Offers the errors collected while gathering.
  void ShowErrors() { m_errors.ShowIfAny(); }

 private:
  // Section i's pictures, drawn by the host into the staging folder.
  EGathered GatherPictures(CQLTModelObjectInterface& host, CQLTModelObjectProperty& mop, int i,
                           const CString& strDescription);

  const CQLTTemplate& m_tmpl;
  const SOutputType& m_type;
  SRunOutcome& m_outcome;
  std::unique_ptr<CGenData> m_pData;
  // The host draws into a staging folder, not into the report's "images" folder: the pictures of
  // an earlier report stay until this one is complete (an HTML site's list of the files it wrote
  // removes the ones it no longer shows).
  CPictureStaging m_staging;
  CQLTErrorsDlg m_errors;
  std::unique_ptr<CQLTRunProgress> m_pProgress;
};

EGathered CRun::Gather() {
  const int nItemCount = m_tmpl.GetCount();
  const int nOutputType = m_type.nType;
  m_pProgress = std::make_unique<CQLTRunProgress>();
  m_pProgress->Create();
  m_pProgress->SetRange(0, ProgressSteps(nOutputType, nItemCount) - 2, 1);

  CQLTModelObjectInterface* pHost = CQLTModelHost::Instance().GetInterface();
  if (!pHost) throw CInvalidArgException("no host is connected");

  bool bAnyData = false;
  for (int i = 1; i < nItemCount; ++i) {
    const CQLTTemplateItem* pItem = m_tmpl.GetItem(i);
    const CString strDescription = pItem->GetFormat()->GetDescription();
    m_pProgress->SetText(LoadString(IDS_GETTING_DATA) + strDescription);
    m_pProgress->Pump();
    if (m_pProgress->GetState() == CQLTRunProgress::kCancelled) return EGathered::Cancelled;

    // A section saved with nothing ticked reads back as its object type's node alone, unselected:
    // it is the same section as one that has no tree yet, and runs as one.
    const CQueryTree* pTree = pItem->GetTree();
    if (pTree && pTree->GetRoot() && !pTree->GetRoot()->m_info.m_bSelected &&
        pTree->GetRoot()->m_arrChildren.empty())
      pTree = nullptr;
    MopPtr pMop(pTree ? pHost->GetObjectProperties(pItem->GetID()) : nullptr);
    if (!pMop) {
      // No columns chosen, or an object type the host no longer knows: the section stays empty,
      // and the errors list says which of the two it was.
      m_pData->AddEmpty();
      m_errors.AddError(fmt::sprintf(
          "%s(%d)", LoadString(pTree ? IDS_TYPE_NOT_IN_MODEL : IDS_NO_SELECTION) + strDescription, i));
      continue;
    }
    SelectProperties(pTree->GetRoot(), pMop.get());

    CArray<ID_OBJECT*, ID_OBJECT*> path{pMop->GetID()};
    if (pHost->IsPictureObject(path)) {
      const EGathered pictures = GatherPictures(*pHost, *pMop, i, strDescription);
      if (pictures == EGathered::Failed) return pictures;
      if (pictures == EGathered::Data) bAnyData = true;
      continue;
    }
    CQLTRecordSet* pRecordSet = pHost->GetRecordSet(pMop.get(), nOutputType);
    if (!pRecordSet) {
      CString strMessage = LoadString(IDS_TOO_LARGE);
      // Names the section before the one that failed; the first section has none before it.
      if (nItemCount > 2 && i > 1)
        strMessage +=
            LoadString(IDS_LAST_GOOD_SECTION) + m_tmpl.GetItem(i - 1)->GetFormat()->GetDescription();
      AfxMessageBox(strMessage, MsgButtons::OK, MsgIcon::Error);
      return EGathered::TooLarge;
    }
    m_pData->AddRecordSet(pRecordSet);
    bAnyData = true;
    m_pData->AddTitle(fmt::sprintf("%d. ", i) + strDescription);
  }
  return bAnyData ? EGathered::Data : EGathered::Nothing;
}

EGathered CRun::GatherPictures(CQLTModelObjectInterface& host, CQLTModelObjectProperty& mop, int i,
                               const CString& strDescription) {
  const int nPictureFormat = m_type.nPictureFormat;
  CString strStagingError;
  const CString strPictureFolder = m_staging.Folder(strStagingError);
  PicturesPtr pPictures;
  try {
    if (!strPictureFolder.empty())
      pPictures.reset(
          host.GeneratePictures(&mop, nPictureFormat, strPictureFolder, m_type.nType == QLT_OUTPUT_PDF));
  } catch (const CFileException& e) {
    // The host could not write a picture file (a full disk, a size limit): the report would lack
    // it for a reason that is not the diagram's, so the run fails with the file and the system's
    // reason, and the earlier report stays.
    m_outcome.strFailure = e.what();
    return EGathered::Failed;
  }
  const BOOL bAnyDrawn = pPictures && CheckPictures(pPictures.get(), m_errors, i);
  if (bAnyDrawn || (pPictures && pPictures->ppEntries && pPictures->nCount > 0)) {
    // A section whose every picture failed keeps its place, so that its link and contents entry
    // lead to pages that say so; it alone is not a report.
    m_pData->AddPictures(pPictures.release());
    m_pData->AddTitle(fmt::sprintf("%d. ", i) + strDescription);
    return bAnyDrawn ? EGathered::Data : EGathered::Nothing;
  }
  m_pData->AddEmpty();
  // A section without a single picture says so, whatever the reason, and the sections after it
  // are still gathered: stopping here would drop them without a word. TEXT reports have no
  // pictures, so nothing is missing there.
  if (m_type.bPictures && (!pPictures || pPictures->nCount == 0))
    m_errors.AddError(
        fmt::sprintf("%s - %s (%d)", strDescription,
                     strStagingError.empty() ? LoadString(IDS_PICTURE_NOT_GENERATED) : strStagingError, i));
  return EGathered::Nothing;
}

int CRun::Write() {
  SRunContext context = SRunContext::Current(m_pProgress.get());
  context.strPictureFolder = m_staging.Path();
  std::unique_ptr<CGenTarget> pGenerator = MakeGenerator(m_type.nType, m_pData.release(), context);
  BOOL bResult = pGenerator->Generate();
  m_outcome.bCancelled = m_pProgress->GetState() == CQLTRunProgress::kCancelled;
  m_pProgress.reset();
  if (bResult) {
    CQLTModelHost::Instance().SetLastRunResult(1);
    m_outcome.nWritten = 1;
    m_outcome.strReportPath = pGenerator->ReportPath();
    m_errors.ShowIfAny();
    bResult = pGenerator->Open();
  } else {
    m_outcome.strFailure = pGenerator->FailureReason();
    m_outcome.bFailureShown = pGenerator->FailureShown();
  }
  return bResult;
}

int Run(SRunOutcome& outcome) {
  CQLTModelHost::Instance().SetLastRunResult(0);
  try {
    CQLTTemplate& tmpl = CQLTTemplate::Instance();
    const CString strOutputFolder = tmpl.GetOutputFolder();
    if (!EnsureFolder(strOutputFolder)) return 0;
    // One run at a time writes into a folder: two would take each other's pages for stale ones.
    CFolderLock lock;
    CString strLockError;
    if (!lock.Acquire(strOutputFolder, kLockWaitMilliseconds, strLockError)) {
      outcome.strFailure = strLockError;
      return 0;
    }

    const int nOutputType = tmpl.GetOutputType();
    const SOutputType* pType = FindOutputType(nOutputType);
    if (!pType) {
      AfxMessageBox(fmt::sprintf("The template's output type %d is none of %s: nothing was run.", nOutputType,
                                 OutputTypeNameList()),
                    MsgButtons::OK, MsgIcon::Error);
      return 0;
    }
    if (!HasGenerator(nOutputType)) {
      // Refused before any work: gathering sections for a writer that is not there helps nobody.
      // Every type has its generator in the library; a build that composes the layers without one
      // (a test, a trimmed host) says so rather than writing nothing.
      AfxMessageBox(
          fmt::sprintf("%s reports cannot be written by this build: it has no generator for them.",
                       pType->pszName),
          MsgButtons::OK, MsgIcon::Error);
      return 0;
    }

    CRun run(tmpl, *pType, strOutputFolder, outcome);
    switch (run.Gather()) {
      case EGathered::Data:
        return run.Write();
      case EGathered::Nothing:
        run.ShowErrors();
        return 0;
      case EGathered::TooLarge:
        return 1;
      case EGathered::Cancelled:
        outcome.bCancelled = true;
        return 0;
      case EGathered::Failed:
        return 0;
    }
    return 0;
  } catch (...) {
    CQLTModelHost::Instance().SetLastRunResult(0);
    outcome.nWritten = 0;
    AfxMessageBox(LoadString(IDS_RUNTIME_ERROR), MsgButtons::OK, MsgIcon::Error);
    return 0;
  }
}

}  // namespace

int RunReport(SRunOutcome* pOutcome) {
  SRunOutcome outcome;
  const int nResult = Run(outcome);
  // A caller that takes the outcome reports the failure itself (the command line prints it once);
  // for any other the run says it, or a report that could not be written would pass in silence.
  if (pOutcome)
    *pOutcome = outcome;
  else if (!outcome.strFailure.empty() && !outcome.bFailureShown)
    AfxMessageBox(outcome.strFailure, MsgButtons::OK, MsgIcon::Error);
  return nResult;
}

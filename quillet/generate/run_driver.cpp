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

int Run(SRunOutcome& outcome) {
  CQLTModelHost::Instance().SetLastRunResult(0);
  std::unique_ptr<CQLTRunProgress> pProgress;
  std::unique_ptr<CGenTarget> pGenerator;
  try {
    CQLTTemplate& tmpl = CQLTTemplate::Instance();
    const CString strOutputFolder = tmpl.GetOutputFolder();
    if (!EnsureFolder(strOutputFolder)) return 0;
    // One run at a time writes into a folder: two would take each other's pages for stale ones.
    CFolderLock lock;
    CString strLockError;
    if (!lock.Acquire(strOutputFolder, kLockWaitMilliseconds, strLockError)) {
      outcome.strFailure = strLockError;
      AfxMessageBox(strLockError, MsgButtons::OK, MsgIcon::Error);
      return 0;
    }

    const int nItemCount = tmpl.GetCount();
    auto pData = std::make_unique<CGenData>(tmpl.GetTitle());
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
      AfxMessageBox(
          fmt::sprintf("%s reports cannot be written by this build yet: choose HTML or TEXT output.",
                       pType->pszName),
          MsgButtons::OK, MsgIcon::Error);
      return 0;
    }
    const int nPictureFormat = pType->nPictureFormat;
    // The host draws into a staging folder, not into the report's "images" folder: the pictures of
    // an earlier report stay until this one is complete (an HTML site's list of the files it wrote
    // removes the ones it no longer shows).
    CPictureStaging staging(strOutputFolder);

    CQLTErrorsDlg errors;
    pProgress = std::make_unique<CQLTRunProgress>();
    pProgress->Create();
    pProgress->SetRange(0, ProgressSteps(nOutputType, nItemCount) - 2, 1);

    CQLTModelObjectInterface* pHost = CQLTModelHost::Instance().GetInterface();
    if (!pHost) throw CInvalidArgException("no host is connected");

    bool bStopped = false;
    bool bAnyData = false;
    for (int i = 1; i < nItemCount && !bStopped; ++i) {
      const CQLTTemplateItem* pItem = tmpl.GetItem(i);
      const CString strDescription = pItem->GetFormat()->GetDescription();
      pProgress->SetText(LoadString(IDS_GETTING_DATA) + strDescription);
      pProgress->Pump();
      if (pProgress->GetState() == CQLTRunProgress::kCancelled) {
        outcome.bCancelled = true;
        return 0;
      }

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
        pData->AddEmpty();
        errors.AddError(fmt::sprintf(
            "%s(%d)", LoadString(pTree ? IDS_TYPE_NOT_IN_MODEL : IDS_NO_SELECTION) + strDescription, i));
        continue;
      }
      SelectProperties(pTree->GetRoot(), pMop.get());

      CArray<ID_OBJECT*, ID_OBJECT*> path{pMop->GetID()};
      if (!pHost->IsPictureObject(path)) {
        CQLTRecordSet* pRecordSet = pHost->GetRecordSet(pMop.get(), nOutputType);
        if (!pRecordSet) {
          CString strMessage = LoadString(IDS_TOO_LARGE);
          // Names the section before the one that failed; the first section has none before it.
          if (nItemCount > 2 && i > 1)
            strMessage +=
                LoadString(IDS_LAST_GOOD_SECTION) + tmpl.GetItem(i - 1)->GetFormat()->GetDescription();
          AfxMessageBox(strMessage, MsgButtons::OK, MsgIcon::Error);
          bStopped = true;
          break;
        }
        pData->AddRecordSet(pRecordSet);
        bAnyData = true;
        pData->AddTitle(fmt::sprintf("%d. ", i) + strDescription);
      } else {
        CString strStagingError;
        const CString strPictureFolder = staging.Folder(strStagingError);
        PicturesPtr pPictures;
        try {
          if (!strPictureFolder.empty())
            pPictures.reset(pHost->GeneratePictures(pMop.get(), nPictureFormat, strPictureFolder,
                                                    nOutputType == QLT_OUTPUT_PDF));
        } catch (const CFileException& e) {
          // The host could not write a picture file (a full disk, a size limit): the report would
          // lack it for a reason that is not the diagram's, so the run fails with the file and
          // the system's reason, and the earlier report stays.
          outcome.strFailure = e.what();
          AfxMessageBox(e.what(), MsgButtons::OK, MsgIcon::Error);
          return 0;
        }
        const BOOL bAnyDrawn = pPictures && CheckPictures(pPictures.get(), errors, i);
        if (bAnyDrawn || (pPictures && pPictures->ppEntries && pPictures->nCount > 0)) {
          // A section whose every picture failed keeps its place, so that its link and contents
          // entry lead to pages that say so; it alone is not a report.
          pData->AddPictures(pPictures.release());
          if (bAnyDrawn) bAnyData = true;
          pData->AddTitle(fmt::sprintf("%d. ", i) + strDescription);
        } else {
          pData->AddEmpty();
          // A section without a single picture says so, whatever the reason, and the sections
          // after it are still gathered: stopping here would drop them without a word. TEXT
          // reports have no pictures, so nothing is missing there.
          if (pType->bPictures && (!pPictures || pPictures->nCount == 0))
            errors.AddError(fmt::sprintf(
                "%s - %s (%d)", strDescription,
                strStagingError.empty() ? LoadString(IDS_PICTURE_NOT_GENERATED) : strStagingError, i));
        }
      }
    }

    if (bStopped) return 1;
    if (!bAnyData) {
      errors.ShowIfAny();
      return 0;
    }
    SRunContext context = SRunContext::Current(pProgress.get());
    context.strPictureFolder = staging.Path();
    pGenerator = MakeGenerator(nOutputType, pData.release(), context);
    BOOL bResult = pGenerator->Generate();
    outcome.bCancelled = pProgress->GetState() == CQLTRunProgress::kCancelled;
    pProgress.reset();
    if (bResult) {
      CQLTModelHost::Instance().SetLastRunResult(1);
      outcome.nWritten = 1;
      outcome.strReportPath = pGenerator->ReportPath();
      errors.ShowIfAny();
      bResult = pGenerator->Open();
    } else {
      outcome.strFailure = pGenerator->FailureReason();
    }
    pGenerator.reset();
    return bResult;
  } catch (...) {
    pProgress.reset();
    pGenerator.reset();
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
  if (pOutcome) *pOutcome = outcome;
  return nResult;
}

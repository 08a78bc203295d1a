// The run driver: gathers every section of the current template from the host, then lets the
// generator of the template's output type write the report.
#include "quillet/generate/run_driver.h"

#include <fmt/printf.h>

#include "quillet/host/host_ptr.h"
#include "quillet/host/model_host.h"
#include "quillet/html/gen_html_target.h"
#include "quillet/platform/file_io.h"
#include "quillet/platform/ui_services.h"
#include "quillet/resources/string_table.h"
#include "quillet/template/template.h"
#include "quillet/text/gen_csv_target.h"
#include "quillet/ui/errors_dlg.h"
#include "quillet/ui/run_progress.h"

namespace {

constexpr unsigned IDS_GETTING_DATA = 32846;
constexpr unsigned IDS_NO_SELECTION = 32848;
constexpr unsigned IDS_RUNTIME_ERROR = 32849;
constexpr unsigned IDS_TOO_LARGE = 32947;
constexpr unsigned IDS_LAST_GOOD_SECTION = 32948;

const char* OutputTypeName(int nOutputType) {
  switch (nOutputType) {
    case QLT_OUTPUT_RTF:
      return "RTF";
    case QLT_OUTPUT_PDF:
      return "PDF";
    default:
      return nullptr;
  }
}

}  // namespace

int ProgressSteps(int nOutputType, int nItemCount) {
  switch (nOutputType) {
    case QLT_OUTPUT_HTML:
      return 2 * nItemCount + 3;
    case QLT_OUTPUT_RTF:
    case QLT_OUTPUT_PDF:
      return 2 * nItemCount + 5;
    case QLT_OUTPUT_TEXT:
      return 2 * nItemCount;
    default:
      return -1;
  }
}

int PictureFormatFor(int nOutputType) {
  switch (nOutputType) {
    case QLT_OUTPUT_HTML:
    case QLT_OUTPUT_PDF:
      return 2;
    case QLT_OUTPUT_RTF:
      return 1;
    default:
      return 0;
  }
}

std::unique_ptr<CGenTarget> MakeGenerator(int nOutputType, CGenData* pData, CQLTRunProgress* pProgress) {
  switch (nOutputType) {
    case QLT_OUTPUT_HTML:
      return std::make_unique<CGenHTMLTarget>(pData, pProgress);
    case QLT_OUTPUT_TEXT:
      return std::make_unique<CGenCSVTarget>(pData, pProgress);
    default:
      return nullptr;
  }
}

int CQLTModelHost::RunReport() {
  m_nLastRunResult = 0;
  std::unique_ptr<CQLTRunProgress> pProgress;
  std::unique_ptr<CGenTarget> pGenerator;
  try {
    CQLTTemplate& tmpl = CQLTTemplate::Instance();
    const CString strOutputFolder = tmpl.GetOutputFolder();
    if (!EnsureFolder(strOutputFolder)) return 0;

    const int nItemCount = tmpl.GetCount();
    auto pData = std::make_unique<CGenData>(tmpl.GetTitle());
    const int nOutputType = tmpl.GetOutputType();
    if (nOutputType < QLT_OUTPUT_HTML || nOutputType > QLT_OUTPUT_PDF) {
      AfxMessageBox(
          fmt::sprintf("The template's output type %d is none of HTML, RTF, TEXT and PDF: nothing was run.",
                       nOutputType),
          MsgButtons::OK, MsgIcon::Error);
      return 0;
    }
    if (nOutputType == QLT_OUTPUT_RTF || nOutputType == QLT_OUTPUT_PDF) {
      // Refused before any work: gathering sections for a writer that is not there helps nobody.
      AfxMessageBox(
          fmt::sprintf("%s reports cannot be written by this build yet: choose HTML or TEXT output.",
                       OutputTypeName(nOutputType)),
          MsgButtons::OK, MsgIcon::Error);
      return 0;
    }
    const int nPictureFormat = PictureFormatFor(nOutputType);
    const CString strPictureFolder = strOutputFolder;
    if (nOutputType == QLT_OUTPUT_HTML) DeleteFiles(JoinPath(strOutputFolder, "images/diagram*.jpeg"));

    CQLTErrorsDlg errors;
    pProgress = std::make_unique<CQLTRunProgress>();
    pProgress->Create();
    pProgress->SetRange(0, ProgressSteps(nOutputType, nItemCount) - 2, 1);

    CQLTModelObjectInterface* pHost = GetInterface();
    if (!pHost) throw CInvalidArgException("no host is connected");

    bool bStopped = false;
    bool bAnyData = false;
    for (int i = 1; i < nItemCount && !bStopped; ++i) {
      const CQLTTemplateItem* pItem = tmpl.GetItem(i);
      const CString strDescription = pItem->GetFormat()->GetDescription();
      pProgress->SetText(LoadString(IDS_GETTING_DATA) + strDescription);
      pProgress->Pump();
      if (pProgress->GetState() == CQLTRunProgress::kCancelled) return 0;

      const CQueryTree* pTree = pItem->GetTree();
      MopPtr pMop(pTree ? pHost->GetObjectProperties(pItem->GetID()) : nullptr);
      if (!pMop) {
        // No columns chosen, or an object type the host no longer knows: the section stays empty.
        pData->AddEmpty();
        errors.AddError(fmt::sprintf("%s(%d)", LoadString(IDS_NO_SELECTION) + strDescription, i));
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
        PicturesPtr pPictures(pHost->GeneratePictures(pMop.get(), nPictureFormat, strPictureFolder,
                                                      nOutputType == QLT_OUTPUT_PDF));
        if (pPictures && CheckPictures(pPictures.get(), errors, i)) {
          pData->AddPictures(pPictures.release());
          bAnyData = true;
          pData->AddTitle(fmt::sprintf("%d. ", i) + strDescription);
        } else {
          pData->AddEmpty();
          // TEXT output has no pictures and goes on; the others stop gathering here.
          if (nPictureFormat != 0) break;
        }
      }
    }

    if (bStopped) return 1;
    if (!bAnyData) {
      errors.ShowIfAny();
      return 0;
    }
    pGenerator = MakeGenerator(nOutputType, pData.release(), pProgress.get());
    BOOL bResult = pGenerator->Generate();
    pProgress.reset();
    if (bResult) {
      m_nLastRunResult = 1;
      errors.ShowIfAny();
      bResult = pGenerator->Open();
    }
    pGenerator.reset();
    return bResult;
  } catch (...) {
    pProgress.reset();
    pGenerator.reset();
    m_nLastRunResult = 0;
    AfxMessageBox(LoadString(IDS_RUNTIME_ERROR), MsgButtons::OK, MsgIcon::Error);
    return 0;
  }
}

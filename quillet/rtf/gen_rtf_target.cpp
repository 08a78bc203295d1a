// The RTF generator's run: the file, the order of the document's parts, and opening the result.
#include "quillet/rtf/gen_rtf_target.h"

#include <fmt/printf.h>

#include "quillet/generate/record_walk.h"
#include "quillet/platform/file_io.h"
#include "quillet/platform/ui_services.h"
#include "quillet/resources/string_ids.h"
#include "quillet/resources/string_table.h"
#include "quillet/rtf/rtf_text.h"

CGenRTFTarget::CGenRTFTarget(CGenData* pData, const SRunContext& context) : CGenTarget(pData, context) {}

CGenRTFTarget::~CGenRTFTarget() = default;

CString CGenRTFTarget::GetBaseName() const { return m_pData->m_strTitle + ".rtf"; }

CString CGenRTFTarget::ReportPath() const { return JoinPath(OutputFolder(), GetBaseName()); }

BOOL CGenRTFTarget::Open() { return OpenInViewer(IDS_CANNOT_RUN_RTF_READER); }

BOOL CGenRTFTarget::Generate() {
  if (!m_context.pSink && !EnsureFolder(OutputFolder())) return FALSE;
  if (!CreateFile()) return FinishFiles(FALSE);

  const BOOL bResult = BeginDocument() && WriteHeaderFooter() && WriteTitle() && WriteTableOfContents() &&
                       WriteSections() && EndDocument();
  const bool bClosed = CloseFile();
  // Complete: the document replaces the earlier one; otherwise the earlier one stays as it was.
  return FinishFiles(bResult && bClosed && !TooDeep());
}

bool CGenRTFTarget::CreateFile() {
  for (;;) {
    CString strError;
    m_pFile = Sink().Create(GetBaseName(), true, strError);
    if (m_pFile) return true;
    // A word processor that holds the file open is the usual cause: the user closes it and retries.
    const CString text =
        fmt::sprintf(LoadString(IDS_CANNOT_OPEN_FOR_WRITING), ReportPath(), LoadString(IDS_RTF_READER));
    if (AfxMessageBox(text + "\n" + strError, MsgButtons::RetryCancel, MsgIcon::Error) != IDRETRY) {
      SetFailure(strError, true);
      return false;
    }
  }
}

bool CGenRTFTarget::CloseFile() {
  if (!m_pFile) return true;
  const bool bOk = m_pFile->Close();
  if (!bOk) SetFailure(m_pFile->Error());
  m_pFile.reset();
  return bOk;
}

void CGenRTFTarget::Write(std::string_view text) {
  if (!m_pFile) return;
  // Everything written is ASCII already (texts come escaped), which the encoding would only copy.
  if (!NeedsRtfEncoding(text)) {
    m_pFile->Write(text);
    return;
  }
  CString encoded;
  AppendRawRtf(encoded, text);
  m_pFile->Write(encoded);
}

bool CGenRTFTarget::Step(unsigned nStatusId) { return CGenTarget::Step(LoadString(nStatusId)); }

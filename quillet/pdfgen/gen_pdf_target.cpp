// The PDF generator's run: construction, the file, the stages, document information and the end.
#include "quillet/pdfgen/gen_pdf_target.h"

#include <fmt/printf.h>

#include <cstdlib>
#include <ctime>

#include "quillet/pdfgen/pdf_index_order.h"
#include "quillet/platform/app_state.h"
#include "quillet/platform/config_store.h"
#include "quillet/platform/file_io.h"
#include "quillet/platform/ui_services.h"
#include "quillet/resources/string_ids.h"
#include "quillet/resources/string_table.h"
#include "quillet/template/preferences.h"
#include "quillet/template/template.h"

namespace {

// The configuration value that turns the index on.
constexpr char kIndexSwitch[] = "BC_PDF_INDEX";
// The environment variable that names the folder of the binding's trace.
constexpr char kTraceVariable[] = "TARN_PDFLIB_TRACE_PATH";

struct SPageSize {
  int nWidth;
  int nHeight;
};
// Width by height in points, by the index the document format keeps ("A0" to "11x17").
constexpr SPageSize kPageSizes[] = {{2380, 3368}, {1684, 2380}, {1190, 1684}, {842, 1190},
                                    {595, 842},   {421, 595},   {297, 421},   {612, 792},
                                    {612, 1008},  {1224, 792},  {792, 1224}};

}  // namespace

void CGenPDFTarget::PageSize(int nIndex, int& nWidth, int& nHeight) {
  if (nIndex < 0 || nIndex >= static_cast<int>(std::size(kPageSizes))) {
    nWidth = nHeight = 0;
    return;
  }
  nWidth = kPageSizes[nIndex].nWidth;
  nHeight = kPageSizes[nIndex].nHeight;
}

CGenPDFTarget::CGenPDFTarget(CGenData* pData, const SRunContext& context) : CGenTarget(pData, context) {
  m_nPageSize = 4;
  m_nOrientation = 1;
  LoadPageSize();
  ResetCursor();
  m_strBlindTrue = fmt::sprintf(LoadString(IDS_PDF_BLIND), "true");
  m_strBlindFalse = fmt::sprintf(LoadString(IDS_PDF_BLIND), "false");
  // The index is on unless the settings say otherwise; the value is stored first, as the
  // configuration has always been kept, and read back. A store that cannot be written changes
  // nothing: the value read back (or true) decides.
  CString strError;
  FBC::SetConfigurationBoolean(context.strSettingsFolder, kIndexSwitch, true, strError);
  bool bIndex = true;
  if (FBC::GetConfigurationBoolean(context.strSettingsFolder, kIndexSwitch, bIndex)) m_bIndex = bIndex;
}

CGenPDFTarget::~CGenPDFTarget() = default;

const CQLTDocFormat& CGenPDFTarget::DocFormat() const {
  static const CQLTDocFormat kNone;
  const CQLTDocFormat* pFormat = Template().GetDocumentFormat();
  return pFormat ? *pFormat : kNone;
}

void CGenPDFTarget::LoadPageSize() {
  if (const CQLTDocFormat* pFormat = Template().GetDocumentFormat()) {
    m_nOrientation = pFormat->m_nOrientation;
    m_nPageSize = pFormat->m_nPageSize;
  }
  PageSize(m_nPageSize, m_nPageWidth, m_nPageHeight);
}

void CGenPDFTarget::ResetCursor() {
  m_nCellBottom = m_nPageHeight - 72;
  m_nRowTop = m_nCellBottom + 20;
  m_nCellLeft = 72;
  m_nCellRight = m_nPageWidth - 72;
  m_nCellWidth = m_nPageWidth - 144;
  m_nRowHeight = 20;
}

CString CGenPDFTarget::ReportPath() const { return JoinPath(OutputFolder(), m_pData->m_strTitle + ".pdf"); }

BOOL CGenPDFTarget::Open() { return OpenInViewer(IDS_CANNOT_RUN_PDF_READER); }

BOOL CGenPDFTarget::Generate() {
  if (!EnsureFolder(OutputFolder())) return FALSE;
  const CString strFile = ReportPath();
  BOOL bOk = FALSE;
  // The writer finishes its document under a name the sink gave, and the sink puts it in place
  // like every report file: a cancel is honoured until then. A memory sink has no such name: the
  // writer then writes the file itself.
  const bool bFolderSink = !Sink().FolderPath().empty();
  CString strWritten = bFolderSink ? CString() : strFile;
  try {
    for (;;) {
      const char* pTrace = std::getenv(kTraceVariable);
      if (pTrace != nullptr && *pTrace != '\0') {
        // The text's backslash is the path separator before the file name.
        CString strName = LoadString(IDS_PDF_TRACE_FILE);
        if (!strName.empty() && strName.front() == '\\') strName.erase(0, 1);
        m_pdf.set_parameter("tracefile", JoinPath(pTrace, strName));
        m_pdf.set_parameter("trace", "true");
        m_pdf.set_parameter("warning", "false");
      }
      CString strReason;
      if (strWritten.empty()) strWritten = Sink().Reserve(m_pData->m_strTitle + ".pdf", strReason);
      if (!strWritten.empty()) {
        if (m_pdf.begin_document(ToUtf8(strWritten), "") != -1) break;
        strReason = m_pdf.get_errmsg();
      }
      CString strMessage =
          fmt::sprintf(LoadString(IDS_CANNOT_OPEN_FOR_WRITING), strFile, LoadString(IDS_PDF));
      strMessage += '\n';
      strMessage += strReason;
      const int nAnswer = AfxMessageBox(strMessage, MsgButtons::RetryCancel, MsgIcon::Error);
      if (nAnswer != IDRETRY) {
        SetFailure(strReason, true);
        return FinishFiles(FALSE);
      }
    }
    m_pdf.set_parameter("SearchPath", ToUtf8(OutputFolder()));
    m_pdf.set_parameter("hypertextencoding", "host");
    bOk = BeginDocument() && WriteTitlePage() && WriteSections() && WriteIndex() && WriteContents() &&
          EndDocument();
  } catch (const PDFlib::Exception& e) {
    SetFailure(e.get_errmsg(), true);
    AfxMessageBox(
        fmt::sprintf(LoadString(IDS_PDF_WRITER_ERROR), e.get_errnum(), e.get_apiname(), e.get_errmsg()),
        MsgButtons::OK, MsgIcon::Error);
    bOk = FALSE;
  }
  return FinishFiles(bOk);
}

BOOL CGenPDFTarget::BeginDocument() {
  if (!Step(LoadString(IDS_GENERATING_BEGIN_DOCUMENT))) return FALSE;
  const CString& strAuthor = Preferences().m_strAuthor;
  CString strCreator = LoadString(IDS_PDF_CREATOR);
  if (const CString::size_type n = strCreator.find("%1"); n != CString::npos)
    strCreator.replace(n, 2, PSX::CompanyName());
  // Information values are UTF-8, which the binding writes so that readers show every character.
  if (!strAuthor.empty()) {
    m_pdf.set_info("Author", ToUtf8(strAuthor));
    m_pdf.set_info("Creator", ToUtf8(strCreator));
  } else {
    m_pdf.set_info("Creator", ToUtf8(strCreator));
    m_pdf.set_info("Author", ToUtf8(strCreator));
  }
  m_pdf.set_info("Title", ToUtf8(DocFormat().m_strTitle));
  m_pdf.set_info("Subject", ToUtf8(DocFormat().m_strDefinition));
  // The document is dated at the run's moment, as its macros are.
  std::tm utc{};
  char date[32] = {};
  if (gmtime_r(&m_tNow, &utc) != nullptr &&
      std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%SZ", &utc) == 20)
    m_pdf.set_info("CreationDate", date);
  return TRUE;
}

BOOL CGenPDFTarget::EndDocument() {
  if (!Step(LoadString(IDS_GENERATING_END_DOCUMENT))) return FALSE;
  NewPage(true, false, -1, false);
  m_pdf.end_document("");
  return TRUE;
}

void CGenPDFTarget::Stop(const CString& strReason) {
  if (m_bStopped) return;
  m_bStopped = true;
  SetFailure(strReason);
}

#if defined(__SANITIZE_ADDRESS__)
// Sanitized builds of every program that writes PDF reports (the tests, the quillet program):
// fontconfig keeps blocks it allocates while parsing its configuration files for the life of the
// process, and LeakSanitizer reports them at exit. They are fontconfig's own, not ours. The model
// host's diagrams go through Graphviz 2.42, whose context keeps its configuration text and whose
// HTML-label parser and pango text layout lose a few small blocks per label: Graphviz's own too.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libgvc.so.6\nleak:libgvplugin_pango.so.6\n";
}
// Quietly: what the programs write on standard error stays theirs.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_options() {
  return "print_suppressions=0";
}
#endif

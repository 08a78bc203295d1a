// The HTML generator's run and its page primitives.
#include "quillet/html/gen_html_target.h"

#include <fcntl.h>
#include <fmt/printf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <set>

#include "quillet/generate/record_walk.h"
#include "quillet/generate/site_manifest.h"
#include "quillet/html/html_jpeg.h"
#include "quillet/html/html_text.h"
#include "quillet/platform/app_state.h"
#include "quillet/platform/file_io.h"
#include "quillet/platform/shell.h"
#include "quillet/platform/ui_services.h"
#include "quillet/resources/string_ids.h"
#include "quillet/resources/string_table.h"
#include "quillet/template/template.h"

namespace {

// The product part of every page title; %1 is the company name.
constexpr char kTitleText[] = "%1 Quillet - ";

}  // namespace

CGenHTMLTarget::CGenHTMLTarget(CGenData* pData, const SRunContext& context) : CGenTarget(pData, context) {}

CGenHTMLTarget::~CGenHTMLTarget() = default;

BOOL CGenHTMLTarget::Generate() {
  if (!m_context.pSink && !EnsureFolder(OutputFolder())) return FALSE;
  m_bPagesOk = true;

  m_strLinkPicture = "link.jpeg";
  WriteLinkPicture();
  m_bPictureFramePage = false;
  m_nObjectBase = 0;

  BOOL bResult = WriteFrameSetPage() && WriteComponentsPage() && WriteTitlePage() && WriteSectionPages();
  if (!ClosePage()) bResult = FALSE;
  m_bPictureFramePage = false;
  // The earlier trace is read before the new one takes its place.
  const bool bFolder = !Sink().FolderPath().empty();
  const std::vector<SManifestEntry> earlier =
      bFolder ? ReadManifest(Sink().PathOf(kHtmlSite.pszManifest), kHtmlSite) : std::vector<SManifestEntry>();
  std::set<CString> written;
  // Complete: the new site replaces the old one; otherwise nothing of it is put in place.
  if (!FinishFiles(bResult && m_bPagesOk && !TooDeep() && WriteManifest(written))) return FALSE;
  // Only now, with the new site in place: the pages and pictures of the last run that this one
  // did not write again.
  if (bFolder) RemoveStaleFiles(Sink().FolderPath(), earlier, written);
  return TRUE;
}

bool CGenHTMLTarget::WriteManifest(std::set<CString>& written) {
  CString strError;
  if (::WriteManifest(Sink(), kHtmlSite, written, strError)) return true;
  SetFailure(strError);
  return false;
}

BOOL CGenHTMLTarget::Open() { return OpenInViewer(IDS_CANNOT_RUN_BROWSER); }

CString CGenHTMLTarget::ReportPath() const { return JoinPath(OutputFolder(), m_pData->m_strTitle + ".htm"); }

BOOL CGenHTMLTarget::OpenPage(const CString& strName) {
  if (!ClosePage()) return FALSE;
  CString strError;
  m_pPage = Sink().Create(strName + ".htm", true, strError);
  if (!m_pPage) {
    SetFailure(strError, true);
    m_bPagesOk = false;
    AfxMessageBox(fmt::sprintf(LoadString(IDS_CANNOT_OPEN_FILE), strName) + "\n" + strError, MsgButtons::OK,
                  MsgIcon::Error);
    return FALSE;
  }
  return TRUE;
}

bool CGenHTMLTarget::ClosePage() {
  if (!m_pPage) return true;
  const bool bOk = m_pPage->Close();
  if (!bOk) {
    SetFailure(m_pPage->Error());
    m_bPagesOk = false;
  }
  m_pPage.reset();
  return bOk;
}

void CGenHTMLTarget::Write(std::string_view text) {
  if (!m_pPage) return;
  // Nearly everything written is ASCII already, which HtmlRaw would only copy.
  if (IsAscii(text))
    m_pPage->Write(text);
  else
    m_pPage->Write(HtmlRaw(text));
}

bool CGenHTMLTarget::WritePicture(const CString& strName, const QLTImage& image) {
  // A picture whose place is taken by something we may not replace is left out, and the site goes
  // on without it; a picture that fails while it is written fails the run.
  if (!CanWriteFile(Sink().PathOf(strName))) return false;
  std::string bytes;
  CString strError;
  if (!EncodeJpeg(image, bytes)) {
    strError = Sink().PathOf(strName) + ": the picture could not be encoded";
  } else if (Sink().WriteFile(strName, bytes, false, strError)) {
    return true;
  }
  SetFailure(strError, true);
  m_bPagesOk = false;
  AfxMessageBox(fmt::sprintf(LoadString(IDS_CANNOT_OPEN_FILE), strName) + "\n" + strError, MsgButtons::OK,
                MsgIcon::Error);
  return false;
}

CString CGenHTMLTarget::PageTitle() const {
  CString title = kTitleText;
  title.replace(title.find("%1"), 2, PSX::CompanyName());
  return title + m_pData->m_strTitle;
}

void CGenHTMLTarget::WritePageHead(BOOL bBody) {
  Write("<HTML>\n");
  Write("<HEAD>\n");
  Write("<TITLE>\n");
  Write(HtmlEscape(PageTitle()) + " Document\n");
  Write("</TITLE>\n");
  Write("</HEAD>\n");
  if (bBody) Write("<BODY>\n");
}

void CGenHTMLTarget::WritePageTail() {
  Write("</BODY>\n");
  Write("</HTML>");
}

BOOL CGenHTMLTarget::CanWriteFile(const CString& strPath) const {
  struct stat st {};
  if (m_context.pSink && m_context.pSink->FolderPath().empty()) return TRUE;  // in memory
  if (::stat(strPath.c_str(), &st) != 0) return TRUE;
  // Writable means it opens for writing (a folder does not, whoever asks); opening changes nothing.
  const int fd = ::open(strPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    return TRUE;
  }
  AfxMessageBox(fmt::sprintf(LoadString(IDS_CANNOT_OPEN_FILE), strPath), MsgButtons::OK, MsgIcon::Error);
  return FALSE;
}

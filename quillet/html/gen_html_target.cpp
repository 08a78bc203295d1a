// The HTML generator's run and its page primitives.
#include "quillet/html/gen_html_target.h"

#include <fcntl.h>
#include <fmt/printf.h>
#include <unistd.h>

#include <algorithm>

#include "quillet/html/html_text.h"
#include "quillet/platform/app_state.h"
#include "quillet/platform/file_io.h"
#include "quillet/platform/shell.h"
#include "quillet/platform/ui_services.h"
#include "quillet/resources/string_table.h"
#include "quillet/template/template.h"

namespace {

constexpr unsigned IDS_CANNOT_OPEN_FILE = 32805;
constexpr unsigned IDS_CANNOT_RUN_BROWSER = 32836;

// The product part of every page title; %1 is the company name.
constexpr char kTitleText[] = "%1 Quillet - ";

}  // namespace

CGenHTMLTarget::CGenHTMLTarget(CGenData* pData, CQLTRunProgress* pProgress) : CGenTarget(pData, pProgress) {}

CGenHTMLTarget::~CGenHTMLTarget() { ClosePage(); }

CString CGenHTMLTarget::OutputFolder() const { return CQLTTemplate::Instance().GetOutputFolder(); }

BOOL CGenHTMLTarget::Generate() {
  const CString folder = OutputFolder();
  if (!EnsureFolder(folder)) return FALSE;
  DeleteFiles(JoinPath(folder, "*.htm"));

  m_strLinkPicture = "link.jpeg";
  WriteLinkPicture();
  m_bPictureFramePage = false;

  const BOOL bResult =
      WriteFrameSetPage() && WriteComponentsPage() && WriteTitlePage() && WriteSectionPages();
  ClosePage();
  m_bPictureFramePage = false;
  return bResult;
}

BOOL CGenHTMLTarget::Open() {
  if (!ShellOpen(JoinPath(OutputFolder(), m_pData->m_strTitle + ".htm"))) {
    AfxMessageBox(LoadString(IDS_CANNOT_RUN_BROWSER), MsgButtons::OK, MsgIcon::Error);
    return FALSE;
  }
  return TRUE;
}

bool CGenHTMLTarget::Step(const CString& strStatus) {
  if (!m_pProgress) return true;
  m_pProgress->SetText(strStatus);
  m_pProgress->Pump();
  return m_pProgress->GetState() != CQLTRunProgress::kCancelled;
}

BOOL CGenHTMLTarget::OpenPage(const CString& strName) {
  ClosePage();
  auto pFile = std::make_unique<CTextFile>();
  if (!pFile->Open(JoinPath(OutputFolder(), strName + ".htm"))) {
    AfxMessageBox(fmt::sprintf(LoadString(IDS_CANNOT_OPEN_FILE), strName), MsgButtons::OK, MsgIcon::Error);
    return FALSE;
  }
  m_pFile = std::move(pFile);
  return TRUE;
}

bool CGenHTMLTarget::ClosePage() {
  if (!m_pFile) return true;
  const bool bOk = m_pFile->Close();
  m_pFile.reset();
  return bOk;
}

void CGenHTMLTarget::Write(std::string_view text) {
  if (!m_pFile) return;
  // Nearly everything written is ASCII already, which HtmlRaw would only copy.
  if (std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; }))
    m_pFile->WriteString(text);
  else
    m_pFile->WriteString(HtmlRaw(text));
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
  Write(PageTitle() + " Document\n");
  Write("</TITLE>\n");
  Write("</HEAD>\n");
  if (bBody) Write("<BODY>\n");
}

void CGenHTMLTarget::WritePageTail() {
  Write("</BODY>\n");
  Write("</HTML>");
}

BOOL CGenHTMLTarget::CanWriteFile(const CString& strPath) const {
  if (!PathExists(strPath)) return TRUE;
  // Writable means it opens for writing (a folder does not, whoever asks); opening changes nothing.
  const int fd = ::open(strPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    return TRUE;
  }
  AfxMessageBox(fmt::sprintf(LoadString(IDS_CANNOT_OPEN_FILE), strPath), MsgButtons::OK, MsgIcon::Error);
  return FALSE;
}

// The HTML generator's run and its page primitives.
#include "quillet/html/gen_html_target.h"

#include <fcntl.h>
#include <fmt/printf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>

#include "quillet/generate/record_walk.h"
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

// The trace of the pages a run wrote, so that the next run removes only those.
constexpr char kManifest[] = ".quillet-pages";

// The folder of the pictures a site keeps beside its pages.
constexpr char kImagesFolder[] = "images/";

// A plain file name of ours with the extension: nothing with a folder in it, nothing hidden.
bool IsPlainName(std::string_view name, std::string_view extension) {
  return !name.empty() && name.find('/') == std::string_view::npos && name[0] != '.' &&
         name.ends_with(extension);
}

// A file the manifest lists: a page beside the main page, or a picture in the images folder.
bool IsSiteFile(std::string_view name) {
  if (name.starts_with(kImagesFolder)) return IsPlainName(name.substr(std::strlen(kImagesFolder)), "");
  return IsPlainName(name, ".htm");
}

std::vector<CString> ReadManifest(const CString& strPath) {
  std::vector<CString> names;
  std::ifstream in(strPath);
  for (std::string line; std::getline(in, line);)
    if (IsSiteFile(line)) names.push_back(line);
  return names;
}

// True when path is a regular file (not a link) in a real folder of the site: a link that took the
// images folder's name never leads a removal elsewhere.
bool IsRemovableFile(const CString& strFolder, const CString& strName) {
  struct stat st {};
  if (strName.starts_with(kImagesFolder)) {
    const CString strImages = strFolder + CString(kImagesFolder, std::strlen(kImagesFolder) - 1);
    if (::lstat(strImages.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  }
  return ::lstat((strFolder + strName).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

CGenHTMLTarget::CGenHTMLTarget(CGenData* pData, const SRunContext& context) : CGenTarget(pData, context) {}

CGenHTMLTarget::CGenHTMLTarget(CGenData* pData, CQLTRunProgress* pProgress) : CGenTarget(pData, pProgress) {}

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
  // Complete: the new site replaces the old one; otherwise nothing of it is put in place.
  return FinishFiles(bResult && m_bPagesOk && ReplaceManifest());
}

bool CGenHTMLTarget::ReplaceManifest() {
  std::set<CString> written;
  CString text;
  for (const CString& name : Sink().Names()) {
    if (!IsSiteFile(name)) continue;
    written.insert(name);
    text += name + "\n";
  }
  if (!Sink().FolderPath().empty()) {
    // Pages and pictures of the last run that this run did not write again; a file of the user's
    // is never on the list, and a link or folder that took a listed name is left alone.
    for (const CString& name : ReadManifest(Sink().PathOf(kManifest))) {
      if (written.count(name) || !IsRemovableFile(Sink().FolderPath(), name)) continue;
      ::unlink(Sink().PathOf(name).c_str());
    }
  }
  CString strError;
  if (Sink().WriteFile(kManifest, text, false, strError)) return true;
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
    SetFailure(strError);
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
  if (std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; }))
    m_pPage->Write(text);
  else
    m_pPage->Write(HtmlRaw(text));
}

void CGenHTMLTarget::NestingTooDeep() {
  if (!m_bPagesOk) return;
  m_bPagesOk = false;
  SetFailure(NestingTooDeepReason());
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
  SetFailure(strError);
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

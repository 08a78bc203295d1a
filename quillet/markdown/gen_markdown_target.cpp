// The Markdown generator's run: the section pages, "README.md", and the blocks they share.
#include "quillet/markdown/gen_markdown_target.h"

#include <algorithm>
#include <set>

#include "quillet/generate/page_stem.h"
#include "quillet/generate/site_manifest.h"
#include "quillet/platform/file_io.h"
#include "quillet/resources/string_ids.h"
#include "quillet/resources/string_table.h"
#include "quillet/template/template.h"

namespace {

constexpr char kReadme[] = "README.md";
// The message when no viewer opens the report ("Cannot open the Markdown report ...").
constexpr unsigned int kCannotRunViewer = 33003;

// A heading's text as a viewer shows it: one line, no blanks at either end.
CString HeadingText(const CString& strText) {
  CString text;
  for (const char c : strText) {
    const auto u = static_cast<unsigned char>(c);
    text += (u < 0x20 || u == 0x7F) ? ' ' : c;
  }
  const auto nFirst = text.find_first_not_of(' ');
  if (nFirst == CString::npos) return CString();
  return text.substr(nFirst, text.find_last_not_of(' ') - nFirst + 1);
}

}  // namespace

CGenMarkdownTarget::CGenMarkdownTarget(CGenData* pData, const SRunContext& context)
    : CGenTarget(pData, context) {}

CGenMarkdownTarget::~CGenMarkdownTarget() = default;

BOOL CGenMarkdownTarget::Generate() {
  if (!m_context.pSink && !EnsureFolder(OutputFolder())) return FALSE;
  m_bPagesOk = true;
  m_contents.assign(static_cast<size_t>(m_pData->GetCount()), {});
  bool bResult = true;
  for (int i = 0; i < m_pData->GetCount() && bResult; ++i) {
    if (!Step(LoadString(IDS_GENERATING_SECTION) + m_pData->GetAnchor(i))) bResult = false;
    if (bResult && m_pData->GetType(i) != QLT_DATA_NONE) bResult = WriteSectionPage(i);
  }
  if (bResult) bResult = Step(LoadString(IDS_GENERATING_MAIN_PAGE)) && WriteReadme();
  // The earlier trace is read before the new one takes its place.
  const bool bFolder = !Sink().FolderPath().empty();
  const std::vector<SManifestEntry> earlier =
      bFolder ? ReadManifest(Sink().PathOf(kMarkdownSite.pszManifest), kMarkdownSite)
              : std::vector<SManifestEntry>();
  std::set<CString> written;
  CString strError;
  if (bResult && m_bPagesOk && !TooDeep() && !WriteManifest(Sink(), kMarkdownSite, written, strError)) {
    SetFailure(strError);
    bResult = false;
  }
  // Complete: the new site replaces the old one; otherwise nothing of it is put in place.
  if (!FinishFiles(bResult && m_bPagesOk && !TooDeep())) return FALSE;
  // Only now, with the new site in place: the pages and pictures of the last run that this one
  // did not write again and that still have the bytes it wrote.
  if (bFolder) RemoveStaleFiles(Sink().FolderPath(), earlier, written);
  return TRUE;
}

BOOL CGenMarkdownTarget::Open() { return OpenInViewer(kCannotRunViewer); }

CString CGenMarkdownTarget::ReportPath() const { return JoinPath(OutputFolder(), kReadme); }

CString CGenMarkdownTarget::WriteHeading(SPage& page, int nLevel, const CString& strText) {
  const CString text = HeadingText(strText);
  page.text += CString(static_cast<size_t>(std::clamp(nLevel, 1, 6)), '#');
  page.text += ' ';
  page.text += MarkdownText(text);
  page.text += "\n\n";
  return page.anchors.Add(text);
}

void CGenMarkdownTarget::WriteParagraph(SPage& page, const CString& strText) const {
  CString text = strText;
  ExpandMacros(text, m_context);
  if (IsBlank(text.c_str())) return;
  // Each line of the text stays a line: a backslash at its end is a line break.
  bool bFirst = true;
  for (size_t nStart = 0; nStart <= text.size();) {
    size_t nEnd = text.find('\n', nStart);
    if (nEnd == CString::npos) nEnd = text.size();
    const CString line = MarkdownText(std::string_view(text).substr(nStart, nEnd - nStart));
    nStart = nEnd + 1;
    if (line.empty()) continue;
    if (!bFirst) page.text += "\\\n";
    page.text += line;
    bFirst = false;
  }
  page.text += "\n\n";
}

bool CGenMarkdownTarget::WritePage(const CString& strName, const SPage& page) {
  CString strError;
  if (Sink().WriteFile(strName, page.text, false, strError)) return true;
  SetFailure(strError);
  m_bPagesOk = false;
  return false;
}

bool CGenMarkdownTarget::WriteReadme() {
  SPage page;
  const CQLTDocFormat* pDoc = Template().GetDocumentFormat();
  if (pDoc) {
    CString title = pDoc->m_strTitle;
    ExpandMacros(title, m_context);
    if (!IsBlank(title.c_str())) WriteHeading(page, 1, title);
    WriteParagraph(page, pDoc->GetDefinition());
    WriteParagraph(page, pDoc->m_strHeader);
  }
  WriteHeading(page, 2, LoadString(IDS_PDF_CONTENTS_TITLE));
  const bool bTables = Template().HasTableOfContents();
  for (int i = 0; i < m_pData->GetTitleCount(); ++i) {
    const CString title = HeadingText(m_pData->GetTitle(i));
    if (title.empty()) continue;  // a skipped section has neither a heading nor a page
    if (m_pData->GetType(i) == QLT_DATA_NONE) {
      page.text += "- " + MarkdownText(title) + "\n";
      continue;
    }
    const CString strPage = MarkdownFileLink(PageStemOf(m_pData->GetAnchor(i)) + ".md");
    page.text += "- [" + MarkdownText(title) + "](" + strPage + ")\n";
    if (!bTables) continue;
    for (const SContentsEntry& entry : m_contents[static_cast<size_t>(i)])
      page.text += "  - [" + MarkdownText(entry.strText) + "](" + strPage + "#" +
                   MarkdownFileLink(entry.strAnchor) + ")\n";
  }
  page.text += "\n";
  if (pDoc) WriteParagraph(page, pDoc->m_strFooter);
  return WritePage(kReadme, page);
}

bool CGenMarkdownTarget::WriteSectionPage(int i) {
  SPage page;
  WriteHeading(page, 1, m_pData->GetTitle(i));
  const CQLTDocFormat* pDoc = Template().GetDocumentFormat();
  if (pDoc) WriteParagraph(page, pDoc->m_strHeader);
  const CQueryNode* pRoot = SectionRoot(Template(), i);
  std::vector<SContentsEntry>& contents = m_contents[static_cast<size_t>(i)];
  if (m_pData->GetType(i) == QLT_DATA_PICTURES) {
    WritePictureSection(page, i);
  } else if (CQLTRecordSet* pRecordSet = m_pData->GetRecordSet(i); pRecordSet && pRoot) {
    const CQLTTemplateItem* pItem = SectionItem(Template(), i);
    const auto* pSection = pItem ? dynamic_cast<const CQLTRepFormat*>(pItem->GetFormat()) : nullptr;
    const CString strTitle = pRoot->m_info.m_pFormat ? pRoot->m_info.m_pFormat->GetName() : CString();
    if (pSection && pSection->m_nLayout == QLT_LAYOUT_HIERARCHICAL) {
      contents.push_back({HeadingText(strTitle), WriteHeading(page, 2, strTitle)});
      WriteHierarchicalLevel(page, pRecordSet, pRoot, 3);
    } else {
      contents.push_back({HeadingText(strTitle), WriteTabularTable(page, pRecordSet, pRoot, CString(), 2)});
    }
  }
  if (pDoc) WriteParagraph(page, pDoc->m_strFooter);
  return WritePage(PageStemOf(m_pData->GetAnchor(i)) + ".md", page);
}

/*
 * Implements the template editor's controller: it fills the "Available Sections" tree from the
 * host's categories and object types, turns menu and toolbar commands into changes of the
 * template, its layout list and its properties sheet, and keeps the view in step. New, Open and
 * Exit first go through SaveIfModified, so unsaved work is given up only with the user's consent.
 * After each change the lines are rebuilt and LayoutChanged is sent. SelectAndRefresh then picks a
 * line, records it by item and path through RememberSelection, and passes it to the properties
 * sheet while its window is open. FindRemembered finds that entry again after a rebuild.
 */
#include "quillet/editor/editor_controller.h"

#include <algorithm>
#include <cctype>

#include "quillet/generate/run_driver.h"
#include "quillet/host/model_host.h"
#include "quillet/platform/ui_services.h"
#include "quillet/resources/string_ids.h"
#include "quillet/resources/string_table.h"
#include "quillet/ui/object_image_list.h"

namespace {

// Strings of different lengths are unequal at once; otherwise each byte is compared after tolower
// through unsigned char, so bytes above 127 never reach tolower as negative values. Example: "QLT"
// and "qlt" are equal.
bool EqualNoCase(const CString& a, const CString& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// A path split at its last '/' and at the last '.' of the name; bHasDot tells "rep." (empty
// extension) apart from "rep" (no extension).
struct SSplitPath {
  CString strFolder;  // ends with '/'
  CString strTitle;
  CString strExtension;
  bool bHasDot;
};
// Example: "/a/b/rep.v1.qlt" gives folder "/a/b/", title "rep.v1" and extension "qlt". Only the
// name is searched for the dot, so a dot in a folder does not count; a path without '/' gets
// folder "./", and "rep" gives title "rep" with no dot.
SSplitPath SplitPath(const CString& strPath) {
  SSplitPath s;
  const size_t nSlash = strPath.rfind('/');
  s.strFolder = nSlash == CString::npos ? CString("./") : strPath.substr(0, nSlash + 1);
  const CString strName = nSlash == CString::npos ? strPath : strPath.substr(nSlash + 1);
  const size_t nDot = strName.rfind('.');
  s.bHasDot = nDot != CString::npos;
  s.strTitle = s.bHasDot ? strName.substr(0, nDot) : strName;
  s.strExtension = s.bHasDot ? strName.substr(nDot + 1) : CString();
  return s;
}

// Does nothing when the host has no interface.
void TellHost(const CString& strFolder, const CString& strPath) {
  if (CQLTModelObjectInterface* pHost = CQLTModelHost::Instance().GetInterface()) {
    pHost->SetReportDirectory(strFolder);
    pHost->SetCurrentTemplate(strPath);
  }
}

}  // namespace

// The list and the sheet share the caller's template; the run is RunReport until SetRunner
// replaces it, and each change made in the sheet comes back through OnSheetChange.
CQLTMainDlg::CQLTMainDlg(CQLTTemplate& tmpl, IFontCatalogue* pFonts, int nOpenMode)
    : m_tmpl(tmpl), m_pFonts(pFonts), m_nOpenMode(nOpenMode), m_list(tmpl), m_sheet(tmpl, pFonts) {
  m_fnRun = [] { return RunReport(); };
  m_sheet.SetOnChange([this](int nItem) { OnSheetChange(nItem); });
}

CQLTMainDlg::~CQLTMainDlg() = default;

const CQLTObjectImageList& CQLTMainDlg::Images() const { return CQLTObjectImageList::Instance(); }

CString CQLTMainDlg::WindowTitle() const {
  // SplitPath ends the folder with '/', so the title follows it directly.
  return LoadString(IDS_PRODUCT_NAME) + " - " + g_strReportDirectory + m_tmpl.GetTitle();
}

// In kModeNew the template gets one document item, whose lines start at item 0; otherwise the file
// is opened, and a failure returns false before the view's layout or its sections are touched.
bool CQLTMainDlg::Init(IMainDlgView* pView) {
  m_pView = pView;
  m_pView->SetTitle(WindowTitle());
  m_list.Clear();
  if (m_nOpenMode == kModeNew) {
    m_tmpl.AddDocument();
    m_list.AddLayoutEntries(0);
    m_bHasFile = false;
  } else {
    if (!m_tmpl.Open()) return false;
    // The browser's choice of output type counts once the file is loaded (it would be lost on the
    // empty template before); a change leaves the template modified, so closing asks to save it.
    if (m_nInitialOutputType > 0 && m_nInitialOutputType != m_tmpl.GetOutputType())
      m_tmpl.SetOutputType(m_nInitialOutputType);
    m_list.Rebuild();
    m_bHasFile = true;
  }
  m_pView->LayoutChanged();
  FillAvailableSections();
  return true;
}

// Node numbers are indexes into m_sections, so both it and the view's tree are cleared together.
// Each category is followed by its types, whose nCategory is the category's index: categories A
// (types x, y) and B give nodes 0 A, 1 x, 2 y, 3 B. No host or no categories leaves the tree
// empty.
void CQLTMainDlg::FillAvailableSections() {
  m_pView->ClearSections();
  m_sections.clear();
  CQLTModelObjectInterface* pHost = CQLTModelHost::Instance().GetInterface();
  if (!pHost) return;
  HostPtr<CQLTModelCategories> pCategories(pHost->GetCategories());
  if (!pCategories) return;
  CQLTObjectImageList& images = CQLTObjectImageList::Instance();
  // Every entry gets an identifier of its own: the tree keeps it, and images are cached by it.
  for (bool bFirst = true;; bFirst = false) {
    // A fresh ID each time round, filled by GetFirst or GetNext; a failed CreateID or the end of
    // the categories ends the loop.
    IdPtr pCategoryID(pHost->CreateID());
    CString strCategory;
    if (!pCategoryID || !(bFirst ? pCategories->GetFirst(strCategory, pCategoryID.get())
                                 : pCategories->GetNext(strCategory, pCategoryID.get())))
      break;
    const int nImage = g_bMallowHost
                           ? images.GetImage(pCategoryID.get(), pCategories->GetIcon(pCategoryID.get()))
                           : images.GetImage(pCategoryID.get(), pCategories->GetBitmap(pCategoryID.get()));
    // Read before the push, so it equals the index the category gets in m_sections.
    const int nCategory = GetSectionNodeCount();
    m_pView->AddSectionNode(nCategory, -1, strCategory, nImage);
    // Fetched before the ID is moved into m_sections on the next line; after the move pCategoryID
    // no longer holds it.
    HostPtr<CQLTModelObjects> pObjects(pHost->GetModelObjects(pCategoryID.get()));
    m_sections.push_back({std::move(pCategoryID), strCategory, -1});
    // A category without objects stays in the tree as a node with no children.
    if (!pObjects) continue;
    for (bool bFirstType = true;; bFirstType = false) {
      IdPtr pTypeID(pHost->CreateID());
      CString strType;
      if (!pTypeID || !(bFirstType ? pObjects->GetFirst(strType, pTypeID.get())
                                   : pObjects->GetNext(strType, pTypeID.get())))
        break;
      const int nTypeImage = g_bMallowHost
                                 ? images.GetImage(pTypeID.get(), pObjects->GetIcon(pTypeID.get()))
                                 : images.GetImage(pTypeID.get(), pObjects->GetBitmap(pTypeID.get()));
      m_pView->AddSectionNode(GetSectionNodeCount(), nCategory, strType, nTypeImage);
      m_sections.push_back({std::move(pTypeID), strType, nCategory});
    }
  }
  m_pView->SectionsFilled();
}

bool CQLTMainDlg::IsCategory(int nNode) const {
  return nNode >= 0 && nNode < GetSectionNodeCount() && m_sections[static_cast<size_t>(nNode)].nCategory < 0;
}

// Case-sensitive and skips categories; the first match wins.
int CQLTMainDlg::FindSectionNode(const CString& strName) const {
  for (int i = 0; i < GetSectionNodeCount(); ++i)
    if (!IsCategory(i) && m_sections[static_cast<size_t>(i)].strName == strName) return i;
  return -1;
}

// Out-of-range nodes and categories are ignored. The fixed document ID adds a document item
// instead of a section; the item's new lines are added and the returned line is selected with the
// sheet's tree reloaded.
void CQLTMainDlg::AddSelectedSection(int nNode) {
  if (nNode < 0 || nNode >= GetSectionNodeCount() || IsCategory(nNode)) return;
  const SSectionNode& node = m_sections[static_cast<size_t>(nNode)];
  const int nItem = IsFixedID(node.pID.get(), QLT_ID_DOCUMENT)
                        ? m_tmpl.AddDocument()
                        : m_tmpl.AddSection(node.pID.get(), node.strName);
  const int nLine = m_list.AddLayoutEntries(nItem);
  m_pView->LayoutChanged();
  SelectAndRefresh(nLine, true);
  m_pView->ClearSectionSelection();
}

// Unknown ids return false so the caller can handle them; commands without a result count as done.
bool CQLTMainDlg::Command(int nId) {
  switch (nId) {
    case QLT_CMD_NEW:
      return OnNew();
    case QLT_CMD_OPEN:
      return OnOpen();
    case QLT_CMD_SAVE:
      return OnSave();
    case QLT_CMD_SAVE_AS:
      return OnSaveAs();
    case QLT_CMD_RUN:
      OnRun();
      return true;
    case QLT_CMD_EXIT:
      return OnClose();
    case QLT_CMD_PROPERTIES:
      OnProperties();
      return true;
    case QLT_CMD_DELETE:
      return OnDelete();
    case QLT_CMD_PREFERENCES:
      OnPreferences();
      return true;
    case QLT_CMD_HELP:
      OnHelp();
      return true;
    case QLT_CMD_ABOUT:
      m_pView->ShowAbout();
      return true;
    default:
      return false;
  }
}

// Yes returns OnSave's result, so a failed save or a cancelled Save As stops the command; No goes
// on without saving; Cancel or closing the box stops it.
bool CQLTMainDlg::SaveIfModified() {
  if (m_tmpl.IsSaved()) return true;
  switch (AfxMessageBox(LoadString(IDS_TEMPLATE_MODIFIED), MsgButtons::YesNoCancel, MsgIcon::Warning)) {
    case IDYES:
      return OnSave();
    case IDNO:
      return true;
    default:
      return false;
  }
}

// Expects a cleared template: the document item it adds is item 0. Clearing m_bHasFile sends the
// next Save through Save As.
void CQLTMainDlg::NewTemplate() {
  m_list.Clear();
  m_tmpl.AddDocument();
  m_list.AddLayoutEntries(0);
  m_bHasFile = false;
}

bool CQLTMainDlg::OnNew() {
  if (!SaveIfModified()) return false;
  // The sheet lets go of its item before the template is cleared, so it holds no record that is
  // gone.
  m_sheet.Reset();
  m_tmpl.Clear();
  m_tmpl.SetFileName("Untitled", "qlt");
  m_pView->SetTitle(WindowTitle());
  NewTemplate();
  RefreshAfterChange(true);
  return true;
}

bool CQLTMainDlg::OnOpen() {
  if (!SaveIfModified()) return false;
  // Only the host's foreign extensions get filter entries next to qlt; kvx is accepted below
  // without one.
  std::vector<SFileType> types{{LoadString(IDS_PRODUCT_NAME), "*.qlt"}};
  std::vector<CString> foreign;
  if (CQLTModelObjectInterface* pHost = CQLTModelHost::Instance().GetInterface())
    if (CMapStringToString* pMap = pHost->GetForeignReportTypes())
      for (const auto& [strExt, strLibrary] : *pMap) {
        types.push_back({strExt + " Files (*." + strExt + ")", "*." + strExt});
        foreign.push_back(strExt);
      }
  const std::optional<SChosenFile> chosen = m_pView->ChooseFile(
      false, LoadString(IDS_PRODUCT_NAME) + " - " + LoadString(IDS_OPEN_TITLE), g_strReportDirectory, types);
  if (!chosen) return false;
  const SSplitPath split = SplitPath(chosen->strPath);
  // Case-insensitive: "r.QLT" and "r.kvx" pass, "r" (no dot) is refused before anything changes.
  bool bKnown =
      split.bHasDot && (EqualNoCase(split.strExtension, "qlt") || EqualNoCase(split.strExtension, "kvx"));
  for (const CString& strExt : foreign)
    bKnown = bKnown || (split.bHasDot && EqualNoCase(split.strExtension, strExt));
  if (!bKnown) {
    AfxMessageBox(LoadString(IDS_ERROR_LOADING_REPORTS), MsgButtons::OK, MsgIcon::Error);
    return false;
  }
  // Changed only after the check, so a refused file leaves the report folder as it was.
  g_strReportDirectory = split.strFolder;
  m_sheet.Reset();
  m_tmpl.Clear();
  // The host learns the folder and path before the template opens the file.
  TellHost(g_strReportDirectory, chosen->strPath);
  m_tmpl.SetFileName(split.strTitle, split.strExtension);
  m_pView->SetTitle(WindowTitle());
  m_list.Clear();
  if (m_tmpl.Open()) {
    m_list.Rebuild();
    m_bHasFile = true;
  } else {
    // The file's messages were shown. The editor goes on with a fresh template, so that what
    // the user adds next has a document item to belong to; nothing of theirs is in it yet.
    m_tmpl.Clear();
    m_tmpl.SetFileName("Untitled", "qlt");
    m_pView->SetTitle(WindowTitle());
    NewTemplate();
    // Marked saved so that closing right after a failed open does not ask to save the empty
    // template; the command then returns false, since m_bHasFile stays false.
    m_tmpl.SetSaved(TRUE);
  }
  RefreshAfterChange(true);
  return m_bHasFile;
}

bool CQLTMainDlg::OnSave() {
  // Without a file the template has no name chosen by the user, so Save As asks for one.
  if (!m_bHasFile) return OnSaveAs();
  // A failed save has shown its message (file and reason) and leaves the template modified.
  return m_tmpl.Save(0) != FALSE;
}

bool CQLTMainDlg::OnSaveAs() {
  const CString strProduct = LoadString(IDS_PRODUCT_NAME);
  const std::optional<SChosenFile> chosen = m_pView->ChooseFile(
      true, strProduct, g_strReportDirectory, {{strProduct + " 1.1", "*.qlt"}, {strProduct, "*.qlt"}});
  if (!chosen) return false;
  // The file is always written as title.qlt: a name typed without that extension gets it.
  CString strPath = chosen->strPath;
  const SSplitPath typed = SplitPath(strPath);
  // Compared with exact case here, so "r.QLT" becomes "r.QLT.qlt" and "r" becomes "r.qlt".
  if (!typed.bHasDot || typed.strExtension != "qlt") strPath += ".qlt";
  const SSplitPath split = SplitPath(strPath);
  g_strReportDirectory = split.strFolder;
  TellHost(g_strReportDirectory, strPath);
  m_tmpl.SetFileName(split.strTitle, split.strExtension);
  m_pView->SetTitle(WindowTitle());
  // The first file type passes 1 to Save, any other passes 2. On failure the folder, host and
  // title have already changed, but m_bHasFile keeps its value.
  if (!m_tmpl.Save(chosen->nType == 0 ? 1 : 2)) return false;
  m_bHasFile = true;
  // The document's description carries the title.
  RefreshAfterChange(false);
  return true;
}

void CQLTMainDlg::OnRun() {
  m_pView->SetBusy(true);
  // The runner's result is not used; the view is freed again once it returns.
  m_fnRun();
  m_pView->SetBusy(false);
}

bool CQLTMainDlg::OnClose() {
  if (!SaveIfModified()) return false;
  // Only a sheet window that was shown is destroyed.
  if (m_bSheetWindow) m_pView->DestroyPropertiesSheet();
  m_bSheetWindow = false;
  m_sheet.Reset();
  m_pView->CloseWindow();
  return true;
}

void CQLTMainDlg::OnProperties() {
  // A second call while the window is open does nothing; the selected entry is loaded with its
  // tree before the window appears.
  if (m_bSheetWindow) return;
  m_bSheetWindow = true;
  if (m_nSelected >= 0) m_sheet.SetItem(m_list.GetEntry(m_nSelected), true);
  m_pView->ShowPropertiesSheet();
}

void CQLTMainDlg::OnSheetClosed() {
  m_bSheetWindow = false;
  m_sheet.Reset();
}

bool CQLTMainDlg::OnDelete() {
  const int nLine = m_nSelected;
  if (!m_list.DeleteEntry(nLine)) return false;
  m_pView->LayoutChanged();
  SelectAndRefresh(std::min(nLine, m_list.GetCount() - 1), true);
  return true;
}

void CQLTMainDlg::OnPreferences() {
  CQLTPreferencesSheet sheet(CQLTPreferences::Instance(), m_tmpl, m_pFonts);
  if (m_pView->ShowPreferences(sheet)) sheet.SaveAll();
  // "Apply" may have changed the template's records under the properties sheet.
  RefreshAfterChange(false);
}

void CQLTMainDlg::OnHelp() { WriteHelpContext(kDialogId); }

void CQLTMainDlg::OnSelectLine(int nLine) { SelectAndRefresh(nLine, false); }

void CQLTMainDlg::OnDoubleClickLine(int nLine) {
  SelectAndRefresh(nLine, false);
  OnProperties();
}

EEntryMenu CQLTMainDlg::OnContextMenu(int nLine) {
  if (nLine < 0 || nLine >= m_list.GetCount()) return EEntryMenu::None;
  // Selects the line first, so the menu's commands act on it.
  SelectAndRefresh(nLine, false);
  const SLayoutEntry& entry = m_list.GetEntry(nLine);
  switch (ClassifyEntry(m_tmpl, entry.nItem, entry.path)) {
    case QLT_ENTRY_DOCUMENT:
    case QLT_ENTRY_DOC_GROUP:
    case QLT_ENTRY_DOC_CHOICE:
      return EEntryMenu::Document;
    case QLT_ENTRY_PICTURE:
      return EEntryMenu::Picture;
    default:
      return EEntryMenu::Item;
  }
}

bool CQLTMainDlg::CanDrag(int nLine) const { return m_list.CanDrag(nLine); }

bool CQLTMainDlg::CanDrop(int nFrom, int nBefore) const { return m_list.CanDrop(nFrom, nBefore); }

bool CQLTMainDlg::OnDrop(int nFrom, int nBefore) {
  const int nLine = m_list.Drop(nFrom, nBefore);
  // A negative line means the list refused the drop.
  if (nLine < 0) return false;
  m_pView->LayoutChanged();
  SelectAndRefresh(nLine, true);
  return true;
}

void CQLTMainDlg::SelectAndRefresh(int nLine, bool bReloadTree) {
  // Anything out of range becomes -1. The selection is remembered before the sheet is touched, and
  // the sheet follows it only while its window is open.
  m_nSelected = nLine >= 0 && nLine < m_list.GetCount() ? nLine : -1;
  m_pView->SelectLine(m_nSelected);
  RememberSelection();
  if (!m_bSheetWindow) return;
  if (m_nSelected < 0) {
    m_sheet.Reset();
    m_pView->RefreshPropertiesSheet(true);
    return;
  }
  const bool bReplaced = m_sheet.SetItem(m_list.GetEntry(m_nSelected), bReloadTree);
  m_pView->RefreshPropertiesSheet(bReplaced);
}

void CQLTMainDlg::RememberSelection() {
  m_rememberedPath.clear();
  m_nRememberedItem = -1;
  if (m_nSelected < 0) return;
  const SLayoutEntry& entry = m_list.GetEntry(m_nSelected);
  m_nRememberedItem = entry.nItem;
  // IDs are cloned so they outlive the rebuilt lines; null IDs stay null.
  for (const ID_OBJECT* pID : entry.path) m_rememberedPath.emplace_back(pID ? pID->Clone() : nullptr);
}

// An entry whose whole path matches wins; otherwise the item's first line is used. A null ID
// anywhere in a path never matches, and -1 means the item is gone.
int CQLTMainDlg::FindRemembered() const {
  if (m_nRememberedItem < 0) return -1;
  int nItemLine = -1;
  for (int i = 0; i < m_list.GetCount(); ++i) {
    const SLayoutEntry& e = m_list.GetEntry(i);
    if (e.nItem != m_nRememberedItem) continue;
    if (nItemLine < 0) nItemLine = i;
    if (e.path.size() != m_rememberedPath.size()) continue;
    bool bSame = true;
    for (size_t k = 0; k < e.path.size() && bSame; ++k)
      bSame = e.path[k] && m_rememberedPath[k] && e.path[k]->IsEqual(*m_rememberedPath[k]);
    if (bSame) return i;
  }
  return nItemLine;  // the node went away: its item's line
}

void CQLTMainDlg::RefreshAfterChange(bool bStructure) {
  // A structural change has rebuilt the list already (NewTemplate or Rebuild) and clears the
  // selection; any other change rebuilds it here and selects the remembered entry again.
  if (!bStructure) m_list.Rebuild();
  m_pView->LayoutChanged();
  SelectAndRefresh(bStructure ? -1 : FindRemembered(), bStructure);
}

void CQLTMainDlg::OnSheetChange(int nItem) {
  // A tick or a page changed item nItem: its lines are built again, and the selection (whose
  // node may be gone) is found again so that no page keeps a record that no longer exists.
  if (nItem >= 0 && nItem < m_tmpl.GetCount()) m_list.RebuildItem(nItem);
  m_pView->LayoutChanged();
  // Unlike SelectAndRefresh, the remembered entry is not replaced, so the one the user picked can
  // still be found after later changes; with no line found the sheet keeps its item.
  const int nLine = FindRemembered();
  m_nSelected = nLine;
  m_pView->SelectLine(nLine);
  if (nLine >= 0 && m_bSheetWindow) {
    const SLayoutEntry entry = m_list.GetEntry(nLine);
    m_pView->RefreshPropertiesSheet(m_sheet.SetItem(entry, false));
  }
}

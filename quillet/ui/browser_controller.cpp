#include "quillet/ui/browser_controller.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <memory>
#include <optional>

#include "quillet/host/model_host.h"
#include "quillet/platform/ui_services.h"
#include "quillet/resources/string_ids.h"
#include "quillet/resources/string_table.h"
#include "quillet/template/output_type.h"
#include "quillet/template/template.h"
#include "quillet/ui/browser_actions.h"
#include "quillet/ui/template_use.h"

namespace {

// Item i of the output-type combo box is output type i; item 0 is none.
constexpr int kOutputNone = 0;

enum class EListing { kListed, kCannotStart, kError };

// The extensions of the host's foreign report types (keys of its map), in the map's order.
// Hook: the template layer's ForeignReportExtensions (template/foreign_types.h) says the same once
// it is on main; this reads the host's map directly until then.
std::vector<CString> ForeignExtensionsToList() {
  std::vector<CString> extensions;
  CQLTModelObjectInterface* pHost = CQLTModelHost::Instance().GetInterface();
  if (const CMapStringToString* pTypes = pHost ? pHost->GetForeignReportTypes() : nullptr)
    for (const auto& [strExtension, strLibrary] : *pTypes) extensions.push_back(strExtension);
  return extensions;
}

bool EqualsNoCase(const CString& a, const CString& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The extension after the last dot; empty without one.
CString ExtensionOf(const CString& strName) {
  const CString::size_type nDot = strName.rfind('.');
  return nDot == CString::npos ? CString() : strName.substr(nDot + 1);
}

// The regular files of the folder whose extension is strExtension (exactly for the templates,
// whose extension the template file reader compares exactly; without regard to case for the
// host's foreign types), sorted by name.
EListing ListFiles(const CString& strFolder, const CString& strExtension, bool bExactCase,
                   std::vector<CString>& names) {
  std::unique_ptr<DIR, int (*)(DIR*)> pDir(opendir(strFolder.empty() ? "." : strFolder.c_str()), &closedir);
  if (!pDir) return EListing::kCannotStart;
  std::vector<CString> found;
  for (;;) {
    errno = 0;
    const dirent* pEntry = readdir(pDir.get());
    if (!pEntry) {
      if (errno != 0) return EListing::kError;
      break;
    }
    const CString strName = pEntry->d_name;
    const CString strExt = ExtensionOf(strName);
    if (strExt.empty() || strName.size() == strExt.size() + 1) continue;  // no name before the dot
    if (bExactCase ? strExt != strExtension : !EqualsNoCase(strExt, strExtension)) continue;
    struct stat st {};
    if (stat((strFolder + strName).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    found.push_back(strName);
  }
  std::sort(found.begin(), found.end());
  names.insert(names.end(), found.begin(), found.end());
  return EListing::kListed;
}

}  // namespace

CQLTBrowser::CQLTBrowser() = default;
CQLTBrowser::~CQLTBrowser() = default;

void CQLTBrowser::Attach(CBrowserView* pView) { m_pView = pView; }

void CQLTBrowser::OnInitDialog() {
  m_pView->EnableControl(IDC_NEW, true);
  EnableSelectionButtons(false);
  FillTemplateList();
  ShowDirectory();
  std::vector<CString> types;
  types.push_back(LoadString(IDS_NONE));
  for (const SOutputType& type : OutputTypes()) types.push_back(LoadString(type.nLabel));
  m_pView->SetOutputTypeNames(types);
  m_pView->SelectOutputType(kOutputNone);
}

void CQLTBrowser::FillTemplateList() {
  m_names.clear();
  const CString& strFolder = g_strReportDirectory;
  bool bWarned = false;
  switch (ListFiles(strFolder, "qlt", true, m_names)) {
    case EListing::kListed:
      break;
    case EListing::kCannotStart:
      AfxMessageBox(LoadString(IDS_NO_REPORT_DIRECTORY), MsgButtons::OK, MsgIcon::Warning);
      m_pView->SetTemplateNames(m_names);
      return;
    case EListing::kError:
      AfxMessageBox(LoadString(IDS_ERROR_LOADING_REPORTS), MsgButtons::OK, MsgIcon::Error);
      bWarned = true;
      break;
  }
  for (const CString& strExtension : ForeignExtensionsToList()) {
    // A foreign type the host spells as "qlt" would list the templates twice.
    if (EqualsNoCase(strExtension, "qlt") || strExtension.empty()) continue;
    const EListing result = ListFiles(strFolder, strExtension, false, m_names);
    if (result == EListing::kCannotStart) {
      AfxMessageBox(LoadString(IDS_NO_REPORT_DIRECTORY), MsgButtons::OK, MsgIcon::Warning);
      break;
    }
    if (result == EListing::kError && !bWarned) {
      AfxMessageBox(LoadString(IDS_ERROR_LOADING_REPORTS), MsgButtons::OK, MsgIcon::Error);
      bWarned = true;
    }
  }
  m_pView->SetTemplateNames(m_names);
}

void CQLTBrowser::OnSelChangeTemplate() {
  const int nSel = m_pView->GetSelectedTemplate();
  if (nSel < 0 || nSel >= static_cast<int>(m_names.size())) {
    EnableSelectionButtons(false);
    return;
  }
  const CString& strName = m_names[static_cast<std::size_t>(nSel)];
  if (ExtensionOf(strName) != "qlt") {
    // A foreign report is not read here: its conversion runs when it is edited or run.
    m_pView->SetDefinition("");
    m_pView->SelectOutputType(QLT_OUTPUT_HTML);
  } else {
    int nOutputType = kOutputNone;
    CString strDefinition;
    if (!CQLTTemplate::Instance().ReadTemplateInfo(strName, nOutputType, strDefinition)) {
      nOutputType = kOutputNone;
      strDefinition.clear();
    }
    if (!FindOutputType(nOutputType)) nOutputType = kOutputNone;
    m_pView->SetDefinition(strDefinition);
    m_pView->SelectOutputType(nOutputType);
  }
  UpdateButtons();
}

void CQLTBrowser::OnSelChangeOutputType() { UpdateButtons(); }

void CQLTBrowser::OnNew() {
  CQLTTemplate::Instance().SetFileName("Untitled", "qlt");
  m_pView->EnableWindow(false);
  EditTemplate("", 0);
  m_pView->EnableWindow(true);
  AfterEditor();
}

void CQLTBrowser::OnEdit() {
  const int nSel = m_pView->GetSelectedTemplate();
  if (nSel < 0 || nSel >= static_cast<int>(m_names.size())) return;
  const CString strPath = FullPath(nSel);
  if (CQLTModelObjectInterface* pHost = CQLTModelHost::Instance().GetInterface())
    pHost->SetCurrentTemplate(strPath);
  SetTemplateFileName(m_names[static_cast<std::size_t>(nSel)]);
  // The output type chosen here goes to the editor, which applies it once the file is loaded;
  // "NONE" keeps the template's.
  m_pView->EnableWindow(false);
  EditTemplate(strPath, m_pView->GetSelectedOutputType());
  m_pView->EnableWindow(true);
  AfterEditor();
}

void CQLTBrowser::OnRemove() {
  const int nSel = m_pView->GetSelectedTemplate();
  if (nSel >= 0 && nSel < static_cast<int>(m_names.size()) &&
      AfxMessageBox(LoadString(IDS_CONFIRM_DELETE_TEMPLATE), MsgButtons::OKCancel, MsgIcon::Warning) ==
          IDOK) {
    // The path is built from the name this list holds, never from text the window hands back.
    if (::unlink(FullPath(nSel).c_str()) == 0) {
      m_names.erase(m_names.begin() + nSel);
      m_pView->RemoveTemplateName(nSel);
      ClearDetails();
    } else {
      AfxMessageBox(FullPath(nSel) + ": " + SystemErrorText(errno), MsgButtons::OK, MsgIcon::Error);
    }
  }
  // The buttons follow the selection: none after a deletion; a cancelled one keeps the entry
  // selected, and with it Edit, Remove and Run.
  UpdateButtons();
}

void CQLTBrowser::OnRun() {
  const int nSel = m_pView->GetSelectedTemplate();
  if (nSel < 0 || nSel >= static_cast<int>(m_names.size())) return;
  CQLTTemplate& tmpl = CQLTTemplate::Instance();
  SetTemplateFileName(m_names[static_cast<std::size_t>(nSel)]);
  if (tmpl.Open()) {
    const int nOutputType = m_pView->GetSelectedOutputType();
    if (nOutputType != kOutputNone && nOutputType != tmpl.GetOutputType()) tmpl.SetOutputType(nOutputType);
    if (CQLTModelObjectInterface* pHost = CQLTModelHost::Instance().GetInterface())
      pHost->SetCurrentTemplate(FullPath(nSel));
    m_pView->EnableWindow(false);
    RunCurrentTemplate();
    m_pView->EnableWindow(true);
    m_pView->Activate();
  }
  FinishTemplateUse();
}

void CQLTBrowser::OnBrowse() {
  CString strShown = g_strReportDirectory;
  if (strShown.size() > 1 && strShown.back() == '/') strShown.pop_back();
  const std::optional<CString> folder =
      UIServices().ChooseFolder(LoadString(IDS_REPORTS_FOLDER) + strShown, g_strReportDirectory);
  if (folder && !folder->empty()) {
    ClearDetails();
    g_strReportDirectory = *folder;
    if (g_strReportDirectory.back() != '/') g_strReportDirectory += '/';
    if (CQLTModelObjectInterface* pHost = CQLTModelHost::Instance().GetInterface())
      pHost->SetReportDirectory(g_strReportDirectory);
    ShowDirectory();
    FillTemplateList();
  }
  OnSelChangeTemplate();
}

void CQLTBrowser::OnHelp() { WriteHelpContext(kDialogId); }

CString CQLTBrowser::FullPath(int nIndex) const {
  return g_strReportDirectory + m_names[static_cast<std::size_t>(nIndex)];
}

void CQLTBrowser::SetTemplateFileName(const CString& strName) {
  const CString::size_type nDot = strName.rfind('.');
  if (nDot == CString::npos)
    CQLTTemplate::Instance().SetFileName(strName, "");
  else
    CQLTTemplate::Instance().SetFileName(strName.substr(0, nDot), strName.substr(nDot + 1));
}

void CQLTBrowser::EnableSelectionButtons(bool bEnable) {
  m_pView->EnableControl(IDC_EDIT, bEnable);
  m_pView->EnableControl(IDC_REMOVE, bEnable);
  m_pView->EnableControl(IDC_RUN, bEnable);
}

void CQLTBrowser::UpdateButtons() {
  const int nSel = m_pView->GetSelectedTemplate();
  const bool bSelected = nSel >= 0 && nSel < static_cast<int>(m_names.size());
  m_pView->EnableControl(IDC_EDIT, bSelected);
  m_pView->EnableControl(IDC_REMOVE, bSelected);
  m_pView->EnableControl(IDC_RUN, bSelected && m_pView->GetSelectedOutputType() != kOutputNone);
}

void CQLTBrowser::ClearDetails() {
  m_pView->SetDefinition("");
  m_pView->SelectOutputType(kOutputNone);
}

void CQLTBrowser::ShowDirectory() {
  CString strFolder = g_strReportDirectory;
  if (strFolder.size() > 1 && strFolder.back() == '/') strFolder.pop_back();
  m_pView->SetDirectoryText(LoadString(IDS_DIRECTORY) + strFolder);
}

void CQLTBrowser::AfterEditor() {
  EnableSelectionButtons(false);
  FillTemplateList();
  ClearDetails();
  FinishTemplateUse();
}

// The process-wide template: its item list and the operations the browser, the editor, the loader
// and the run driver perform on it. Reading and writing template files live in template_file.cpp.
#include "quillet/template/template.h"

#include <map>
#include <memory>

#include "quillet/host/host_ptr.h"
#include "quillet/host/model_host.h"
#include "quillet/platform/singletons.h"
#include "quillet/resources/string_table.h"

namespace {

// The fixed identifiers, one shared object per value, made on first use.
struct SFixedIDs {
  std::map<std::int32_t, std::unique_ptr<ID_OBJECTLong>> ids;
};

void CheckIndex(const CQLTTemplate& tmpl, int i) {
  if (i < 0 || i >= tmpl.GetCount()) throw CInvalidArgException("template item index out of range");
}

}  // namespace

const ID_OBJECTLong& QLTFixedID(std::int32_t nValue) {
  auto& slot = ProcessSingleton<SFixedIDs>().ids[nValue];
  if (!slot) slot = std::make_unique<ID_OBJECTLong>(nValue);
  return *slot;
}

bool IsFixedID(const ID_OBJECT* pID, std::int32_t nValue) {
  const auto* pLong = dynamic_cast<const ID_OBJECTLong*>(pID);
  return pLong && pLong->m_lValue == nValue;
}

CQLTTemplate& CQLTTemplate::Instance() { return ProcessSingleton<CQLTTemplate>(); }

CQLTTemplate::CQLTTemplate() = default;

CQLTTemplate::~CQLTTemplate() {
  for (CQLTTemplateItem* pItem : m_arrItems) delete pItem;
}

void CQLTTemplate::Clear() {
  // Closing the editor's properties sheet, when it is open and visible, goes here.
  for (CQLTTemplateItem* pItem : m_arrItems) delete pItem;
  m_arrItems.clear();
  m_bSaved = 1;
  m_strTitle.clear();
  m_treeLayout = QLTTreeLayout::Path;
  SetCurrentTemplateTitle(m_strTitle);
}

void CQLTTemplate::SetFileName(const CString& strTitle, const CString& strExtension) {
  m_strTitle = strTitle;
  m_strExtension = strExtension;
  SetCurrentTemplateTitle(m_strTitle);
}

CQLTTemplateItem* CQLTTemplate::GetItem(int i) const {
  if (m_arrItems.empty()) return nullptr;
  CheckIndex(*this, i);
  return m_arrItems[static_cast<size_t>(i)];
}

CQLTDocFormat* CQLTTemplate::GetDocumentFormat() const {
  if (m_arrItems.empty()) return nullptr;
  return dynamic_cast<CQLTDocFormat*>(m_arrItems.front()->GetFormat());
}

int CQLTTemplate::AppendItem(CQLTTemplateItem* pItem) {
  std::unique_ptr<CQLTTemplateItem> pOwned(pItem);
  m_arrItems.push_back(pOwned.get());
  pOwned.release();
  return GetCount() - 1;
}

int CQLTTemplate::AddDocument() {
  std::unique_ptr<CQueryTree> pTree(BuildDocumentTree());
  std::unique_ptr<CQLTFormat> pFormat(new CQLTDocFormat(LoadString(32867) + m_strTitle));
  const int nIndex =
      AppendItem(new CQLTTemplateItem(&QLTFixedID(QLT_ID_DOCUMENT), pTree.release(), pFormat.release()));
  m_bSaved = 0;
  return nIndex;
}

int CQLTTemplate::AddSection(const ID_OBJECT* pID, const CString& strName) {
  std::unique_ptr<CQueryTree> pTree;
  if (CQLTModelObjectInterface* pHost = CQLTModelHost::Instance().GetInterface()) {
    // The interface takes a non-const identifier but only reads it.
    // The host's property tree goes back through Release whatever happens while it is read.
    MopPtr pMop(pHost->GetObjectProperties(const_cast<ID_OBJECT*>(pID)));
    if (pMop) pTree.reset(BuildQueryTree(pMop.get()));
  }
  std::unique_ptr<CQLTFormat> pFormat(new CQLTRepFormat(strName));
  const int nIndex = AppendItem(new CQLTTemplateItem(pID, pTree.release(), pFormat.release()));
  m_bSaved = 0;
  return nIndex;
}

void CQLTTemplate::RemoveItem(int i) {
  CheckIndex(*this, i);
  delete m_arrItems[static_cast<size_t>(i)];
  m_arrItems.erase(m_arrItems.begin() + i);
  m_bSaved = 0;
}

void CQLTTemplate::SetItemTree(int i, CQueryTree* pTree) {
  std::unique_ptr<CQueryTree> pOwned(pTree);
  CheckIndex(*this, i);
  m_arrItems[static_cast<size_t>(i)]->SetTree(pOwned.release());
  m_bSaved = 0;
}

void CQLTTemplate::RemoveItemPath(QLTPath& path, int i) {
  CheckIndex(*this, i);
  m_arrItems[static_cast<size_t>(i)]->RemovePath(path);
  m_bSaved = 0;
}

void CQLTTemplate::MoveItem(int nFrom, int nTo) {
  CheckIndex(*this, nFrom);
  if (nTo < 0 || nTo > GetCount()) throw CInvalidArgException("template item index out of range");
  // Every move marks the template changed, a move onto itself too, as the editor expects.
  m_bSaved = 0;
  if (nTo == nFrom) return;
  // The item ends up just before the one that was at nTo.
  CQLTTemplateItem* pItem = m_arrItems[static_cast<size_t>(nFrom)];
  if (nTo > nFrom) {
    m_arrItems.insert(m_arrItems.begin() + nTo, pItem);
    m_arrItems.erase(m_arrItems.begin() + nFrom);
  } else {
    m_arrItems.erase(m_arrItems.begin() + nFrom);
    m_arrItems.insert(m_arrItems.begin() + nTo, pItem);
  }
  m_bSaved = 0;
}

void CQLTTemplate::ApplyPreferences(int nGroup) {
  if (m_arrItems.empty()) throw CInvalidArgException("the template has no items");
  for (CQLTTemplateItem* pItem : m_arrItems) pItem->ApplyPreferences(nGroup);
  m_bSaved = 0;
}

int CQLTTemplate::GetOutputType() const {
  if (m_arrItems.empty()) return 0;
  return ::GetOutputType(m_arrItems.front()->GetTree());
}

void CQLTTemplate::SetOutputType(int nType) {
  if (m_arrItems.empty()) throw CInvalidArgException("the template has no document item");
  ::SetOutputType(m_arrItems.front()->GetTree(), nType);
  // Refreshing the editor's layout entry 0, when the editor is open, goes here.
  m_bSaved = 0;
}

BOOL CQLTTemplate::HasTableOfContents() const {
  if (m_arrItems.empty()) return FALSE;
  const CQueryTree* pTree = m_arrItems.front()->GetTree();
  const CQueryNode* pRoot = pTree ? pTree->GetRoot() : nullptr;
  if (!pRoot) return FALSE;
  for (const CQueryNode* pChild : pRoot->m_arrChildren)
    if (IsFixedID(pChild->m_info.m_pID, QLT_ID_TOC)) return TRUE;
  return FALSE;
}

bool CQLTTemplate::GetDuplicates() const {
  const CQLTDocFormat* pDoc = GetDocumentFormat();
  return pDoc && pDoc->GetTextExport().m_bDuplicates;
}

CString CQLTTemplate::GetOutputFolder() const {
  const CQLTDocFormat* pDoc = GetDocumentFormat();
  return pDoc ? pDoc->GetOutputFolder() : CString();
}

int CQLTTemplate::GetMaxColumnWidth() const {
  const CQLTDocFormat* pDoc = GetDocumentFormat();
  return pDoc ? pDoc->GetMaxColumnWidth() : 0;
}

void CQLTTemplate::SetOutputFolder(const CString& strFolder) {
  CQLTDocFormat* pDoc = GetDocumentFormat();
  if (!pDoc) throw CInvalidArgException("the template has no document item");
  pDoc->SetOutputFolder(strFolder);
  m_bSaved = 0;
}

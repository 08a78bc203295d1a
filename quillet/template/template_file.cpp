#include "quillet/template/template_file.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <utility>

#include "quillet/host/host_ptr.h"
#include "quillet/host/model_host.h"
#include "quillet/platform/app_state.h"
#include "quillet/platform/file_io.h"
#include "quillet/platform/ui_services.h"
#include "quillet/resources/string_ids.h"
#include "quillet/resources/string_table.h"
#include "quillet/template/format.h"

namespace {

constexpr DWORD kMarkerLevel = 0;
constexpr DWORD kMarkerNoTree = 1;
constexpr DWORD kMarkerPath = 2;

// How the identifiers of one tree are made and what its null id is.
class CIdContext {
 public:
  explicit CIdContext(bool bDocument)
      : m_pHost(bDocument ? nullptr : CQLTModelHost::Instance().GetInterface()) {}

  IdPtr Read(CArchive& ar) const {
    IdPtr id(m_pHost ? m_pHost->CreateID() : new ID_OBJECTLong());
    if (!id) throw CArchiveException("the host could not create an identifier");
    id->Serialize(ar);
    return id;
  }
  ID_OBJECT& Null() const {
    if (m_pHost) {
      if (ID_OBJECT* p = m_pHost->GetIDPrototype()) return *p;
    }
    return QLTIdentifierPrototype();
  }
  void WriteNull(CArchive& ar) const { Null().Serialize(ar); }
  // Records naming the host's root identifier are read but not kept.
  bool IsDropped(const ID_OBJECT& id) const {
    if (!m_pHost) return false;
    const ID_OBJECT* pRoot = m_pHost->GetRootID();
    return pRoot && id.IsEqual(*pRoot);
  }

 private:
  CQLTModelObjectInterface* m_pHost;
};

// Older templates of the renumbering host name some properties by numbers that changed.
std::optional<std::int32_t> RenumberedValue(const ID_OBJECT& parent, const ID_OBJECT& id) {
  if (ApplicationName() != kRenumberingHostName) return std::nullopt;
  const auto* pParent = dynamic_cast<const ID_OBJECTLong*>(&parent);
  const auto* pId = dynamic_cast<const ID_OBJECTLong*>(&id);
  if (!pParent || !pId) return std::nullopt;
  static constexpr std::array<std::int32_t, 6> kParents = {106, 108, 115, 212, 214, 159};
  static constexpr std::array<std::pair<std::int32_t, std::int32_t>, 9> kRenumbered = {{{222, 23},
                                                                                        {102, 24},
                                                                                        {108, 27},
                                                                                        {194, 47},
                                                                                        {218, 49},
                                                                                        {140, 38},
                                                                                        {106, 3029},
                                                                                        {105, 3030},
                                                                                        {168, 3032}}};
  if (std::find(kParents.begin(), kParents.end(), pParent->m_lValue) == kParents.end()) return std::nullopt;
  for (const auto& [from, to] : kRenumbered)
    if (pId->m_lValue == from) return to;
  return std::nullopt;
}

// --- writing -------------------------------------------------------------------------------

// Writes an identifier of an item or a tree node. One without an identifier (a host gave the
// property none) cannot be named in a file: the save fails instead of the process.
void WriteID(CArchive& ar, ID_OBJECT* pID) {
  if (!pID) throw CArchiveException("a template item or tree node has no identifier");
  pID->Serialize(ar);
}

void WriteFormat(CArchive& ar, CQLTFormat* pFormat) {
  ar.WriteDWord(pFormat ? static_cast<DWORD>(pFormat->GetType()) : 0);
  if (pFormat) pFormat->Serialize(ar);
}

void WriteRootRecord(CArchive& ar, const CQueryNode& root) {
  const CQueryInfo& info = root.GetInfo();
  WriteID(ar, info.m_pID);
  ar.WriteDWord(info.m_bSelected ? 1 : 0);
  ar.WriteString(info.m_strName);
  WriteFormat(ar, info.m_pFormat);
}

void WriteNodeRecord(CArchive& ar, const CQueryNode& node) {
  const CQueryInfo& info = node.GetInfo();
  WriteID(ar, node.GetParent()->GetInfo().m_pID);
  WriteID(ar, info.m_pID);
  ar.WriteDWord(info.m_bSelected ? 1 : 0);
  ar.WriteString(info.m_strName);
  ar.WriteDWord(node.IsLeaf() ? 1 : 0);
  WriteFormat(ar, info.m_pFormat);
}

void WriteLevelTree(CArchive& ar, const CQueryTree& tree, const CIdContext& ids) {
  const CQueryNode* pRoot = tree.GetRoot();
  WriteRootRecord(ar, *pRoot);
  std::vector<const CQueryNode*> level(pRoot->m_arrChildren.begin(), pRoot->m_arrChildren.end());
  if (level.empty()) {
    // A tree of its root alone gets an empty first level, so that the reader stops there.
    ids.WriteNull(ar);
    ids.WriteNull(ar);
    return;
  }
  for (;;) {
    ids.WriteNull(ar);
    if (level.empty()) return;
    std::vector<const CQueryNode*> next;
    for (const CQueryNode* pNode : level) {
      WriteNodeRecord(ar, *pNode);
      next.insert(next.end(), pNode->m_arrChildren.begin(), pNode->m_arrChildren.end());
    }
    level = std::move(next);
  }
}

void WritePathTree(CArchive& ar, const CQueryTree& tree, const CIdContext& ids) {
  const CQueryNode* pRoot = tree.GetRoot();
  WriteRootRecord(ar, *pRoot);
  ids.WriteNull(ar);
  // Pre-order without recursion: each node before its children, children in order.
  std::vector<const CQueryNode*> stack(pRoot->m_arrChildren.rbegin(), pRoot->m_arrChildren.rend());
  while (!stack.empty()) {
    const CQueryNode* pNode = stack.back();
    stack.pop_back();
    WriteNodeRecord(ar, *pNode);
    stack.insert(stack.end(), pNode->m_arrChildren.rbegin(), pNode->m_arrChildren.rend());
  }
  ids.WriteNull(ar);
}

// --- reading -------------------------------------------------------------------------------

CQLTFormat* ReadFormat(CArchive& ar, bool bRoot) {
  const DWORD nType = ar.ReadDWord();
  if (nType == 0) return nullptr;
  std::unique_ptr<CQLTFormat> pFormat;
  if (bRoot || nType == QLT_FORMAT_TABLE)
    pFormat = std::make_unique<CQLTTabFormat>();
  else
    pFormat = std::make_unique<CQLTColFormat>();
  pFormat->Serialize(ar);
  return pFormat.release();
}

// One record after its parent id: the node id as the file has it, and the node's payload.
struct SRecord {
  IdPtr fileId;
  CQueryInfo info;
  bool bLeaf = true;
};

SRecord ReadRootRecord(CArchive& ar, const CIdContext& ids) {
  SRecord rec;
  rec.fileId = ids.Read(ar);
  // Children name their parent by its identifier; a root named like the separator could not
  // have any that a reader tells apart from the end of a level.
  if (rec.fileId->IsEqual(ids.Null())) throw CArchiveException("a tree root has the null identifier");
  const BOOL bSelected = ar.ReadDWord() != 0;
  CString strName = ar.ReadString();
  rec.info = CQueryInfo(strName, rec.fileId.get(), ReadFormat(ar, true), bSelected);
  rec.bLeaf = false;
  return rec;
}

SRecord ReadNodeRecord(CArchive& ar, const CIdContext& ids, const ID_OBJECT& parentId) {
  SRecord rec;
  rec.fileId = ids.Read(ar);
  const BOOL bSelected = ar.ReadDWord() != 0;
  CString strName = ar.ReadString();
  rec.bLeaf = ar.ReadDWord() != 0;
  CQLTFormat* pFormat = ReadFormat(ar, false);
  if (const auto nNew = RenumberedValue(parentId, *rec.fileId)) {
    const ID_OBJECTLong renumbered(*nNew);
    rec.info = CQueryInfo(strName, &renumbered, pFormat, bSelected);
  } else {
    rec.info = CQueryInfo(strName, rec.fileId.get(), pFormat, bSelected);
  }
  return rec;
}

// A record named like the separator is damage: no child could name it as its parent
// unambiguously, so it is read and left out, and it takes no children.
bool IsNullId(const SRecord& rec, const CIdContext& ids) { return rec.fileId->IsEqual(ids.Null()); }
// Records of the host's root identifier and damaged ones are read but not kept.
bool IsKept(const SRecord& rec, const CIdContext& ids) {
  return !ids.IsDropped(*rec.fileId) && !IsNullId(rec, ids);
}

// A node read so far, with the identifier the file gave it: children name their parent by that
// identifier even when the node itself was renumbered. A null node stands for a record that was
// read but not kept; its children are discarded with it.
struct SReadNode {
  CQueryNode* pNode;
  IdPtr fileId;
};

std::unique_ptr<CQueryTree> ReadLevelTree(CArchive& ar, const CIdContext& ids) {
  auto pTree = std::make_unique<CQueryTree>();
  SRecord root = ReadRootRecord(ar, ids);
  std::vector<SReadNode> level;
  level.push_back({pTree->SetRoot(root.info), std::move(root.fileId)});
  ids.Read(ar);  // the null id after the root

  while (!level.empty()) {
    std::vector<SReadNode> next;
    IdPtr previousParent;
    const SReadNode* pPreviousMatch = nullptr;
    for (IdPtr parent = ids.Read(ar); !parent->IsEqual(ids.Null()); parent = ids.Read(ar)) {
      const SReadNode* pMatch = nullptr;
      if (previousParent && parent->IsEqual(*previousParent)) {
        pMatch = pPreviousMatch;
      } else {
        for (const auto& candidate : level)
          if (parent->IsEqual(*candidate.fileId)) {
            pMatch = &candidate;
            break;
          }
      }
      SRecord rec = ReadNodeRecord(ar, ids, *parent);
      CQueryNode* pNode = nullptr;
      if (pMatch && pMatch->pNode && IsKept(rec, ids))
        pNode = pTree->AddChild(std::move(rec.info), pMatch->pNode);
      if (!rec.bLeaf && !IsNullId(rec, ids)) next.push_back({pNode, std::move(rec.fileId)});
      previousParent = std::move(parent);
      pPreviousMatch = pMatch;
    }
    level = std::move(next);
  }
  return pTree;
}

std::unique_ptr<CQueryTree> ReadPathTree(CArchive& ar, const CIdContext& ids) {
  auto pTree = std::make_unique<CQueryTree>();
  SRecord root = ReadRootRecord(ar, ids);
  std::vector<SReadNode> stack;  // the inner nodes on the way down; the top is the current node
  stack.push_back({pTree->SetRoot(root.info), std::move(root.fileId)});
  ids.Read(ar);  // the null id after the root

  for (;;) {
    IdPtr parent = ids.Read(ar);
    bool bOrphan = false;
    if (stack.empty() || !parent->IsEqual(*stack.back().fileId)) {
      auto it = std::find_if(stack.rbegin(), stack.rend(),
                             [&](const SReadNode& n) { return parent->IsEqual(*n.fileId); });
      if (it != stack.rend()) {
        stack.erase(it.base(), stack.end());  // the walk left the subtrees above it
      } else if (parent->IsEqual(ids.Null())) {
        break;  // the end of the tree
      } else {
        bOrphan = true;  // its parent is nowhere: keep reading, discard it with its subtree
      }
    }
    SRecord rec = ReadNodeRecord(ar, ids, *parent);
    CQueryNode* pNode = nullptr;
    if (!bOrphan && stack.back().pNode && IsKept(rec, ids))
      pNode = pTree->AddChild(std::move(rec.info), stack.back().pNode);
    if (!rec.bLeaf && !IsNullId(rec, ids)) stack.push_back({pNode, std::move(rec.fileId)});
  }
  return pTree;
}

// The file and the system's reason, on one line.
void ShowSystemError(int nErrno, const CString& strPath) {
  AfxMessageBox(strPath + ": " + SystemErrorText(nErrno), MsgButtons::OK, MsgIcon::Information);
}

// Format blocks consult the version of the file being read.
class CReadingVersion {
 public:
  explicit CReadingVersion(WORD nVersion) : m_nPrevious(GetReadingFileVersion()) {
    SetReadingFileVersion(nVersion);
  }
  ~CReadingVersion() { SetReadingFileVersion(m_nPrevious); }
  CReadingVersion(const CReadingVersion&) = delete;
  CReadingVersion& operator=(const CReadingVersion&) = delete;

 private:
  WORD m_nPrevious;
};

}  // namespace

void ShowMessage(unsigned nId, const CString& strCause) {
  AfxMessageBox(LoadString(nId) + (strCause.empty() ? CString() : "\n" + strCause), MsgButtons::OK,
                MsgIcon::Error);
}

CString ReportFolderPath(const CString& strFileName) { return JoinPath(g_strReportDirectory, strFileName); }

void WriteTemplateItem(CArchive& ar, const CQLTTemplateItem& item, bool bDocument, QLTTreeLayout layout) {
  const CIdContext ids(bDocument);
  WriteID(ar, item.GetID());
  item.GetFormat()->Serialize(ar);
  const CQueryTree* pTree = item.GetTree();
  // A section with nothing ticked yet (or its last property unticked) has no tree. The file's
  // "no tree" marker makes every reader drop the section as damaged, so such a section is written
  // with its object type's node alone, unselected: it reads back as the same empty section.
  std::unique_ptr<CQueryTree> pBare;
  if (!bDocument && (!pTree || !pTree->GetRoot())) {
    const CString strName = item.GetFormat()->GetName();
    pBare = std::make_unique<CQueryTree>();
    pBare->SetRoot(CQueryInfo(strName, item.GetID(), new CQLTTabFormat(strName), FALSE));
    pTree = pBare.get();
  }
  if (!pTree || !pTree->GetRoot()) {
    ar.WriteDWord(kMarkerNoTree);
    return;
  }
  if (layout == QLTTreeLayout::Level) {
    ar.WriteDWord(kMarkerLevel);
    WriteLevelTree(ar, *pTree, ids);
  } else {
    ar.WriteDWord(kMarkerPath);
    WritePathTree(ar, *pTree, ids);
  }
}

std::unique_ptr<CQLTTemplateItem> ReadTemplateItem(CArchive& ar, bool bDocument, QLTTreeLayout* pLayout) {
  const CIdContext ids(bDocument);
  IdPtr id = ids.Read(ar);
  std::unique_ptr<CQLTFormat> pFormat;
  if (bDocument)
    pFormat = std::make_unique<CQLTDocFormat>();
  else
    pFormat = std::make_unique<CQLTRepFormat>();
  pFormat->Serialize(ar);

  std::unique_ptr<CQueryTree> pTree;
  switch (ar.ReadDWord()) {
    case kMarkerLevel:
      if (pLayout) *pLayout = QLTTreeLayout::Level;
      pTree = ReadLevelTree(ar, ids);
      break;
    case kMarkerPath:
      if (pLayout) *pLayout = QLTTreeLayout::Path;
      pTree = ReadPathTree(ar, ids);
      break;
    default:
      break;  // no tree
  }
  return std::make_unique<CQLTTemplateItem>(id.get(), pTree.release(), pFormat.release());
}

void WriteTemplateFile(CArchive& ar, const CQLTTemplate& tmpl) {
  ar.WriteWord(kTemplateFileVersion);
  ar.WriteDWord(static_cast<DWORD>(tmpl.GetCount()));
  for (int i = 0; i < tmpl.GetCount(); ++i)
    WriteTemplateItem(ar, *tmpl.GetItem(i), i == 0, tmpl.m_treeLayout);
}

BOOL LoadTemplateBytes(CQLTTemplate& tmpl, const std::uint8_t* pData, std::size_t nSize,
                       const CString& strPath) {
  // A template is loaded into an empty document.
  for (CQLTTemplateItem* pItem : tmpl.m_arrItems) delete pItem;
  tmpl.m_arrItems.clear();

  CArchive ar(pData, nSize);
  try {
    tmpl.m_nFileVersion = ar.ReadWord();
    if (tmpl.m_nFileVersion >= kFirstUnsupportedVersion) {
      const CString strCause = "file version " + std::to_string(tmpl.m_nFileVersion) +
                               ", this program reads up to " + std::to_string(kTemplateFileVersion);
      ShowMessage(IDS_VERSION_NOT_SUPPORTED, strPath.empty() ? strCause : strPath + ": " + strCause);
      return FALSE;
    }
    const CReadingVersion version(tmpl.m_nFileVersion);
    const DWORD nCount = ar.ReadDWord();
    bool bWarned = false;
    for (DWORD i = 0; i < nCount; ++i) {
      std::unique_ptr<CQLTTemplateItem> pItem = ReadTemplateItem(ar, i == 0, &tmpl.m_treeLayout);
      if (!pItem->HasTree()) {
        // Every later item is a section of the document item; without its tree the file is damaged.
        if (i == 0) throw CArchiveException("the document item has no tree");
        if (!bWarned) ShowMessage(IDS_INVALID_SECTION);
        bWarned = true;
        continue;
      }
      // The editor's layout list takes each added item here once the editor exists.
      tmpl.AppendItem(pItem.release());
    }
    return TRUE;
  } catch (const std::exception& e) {
    ShowMessage(IDS_NOT_OPENED, strPath.empty() ? CString(e.what()) : strPath + ": " + e.what());
    return FALSE;
  }
}

BOOL CQLTTemplate::Open() {
  if (m_strExtension != "qlt") return ConvertForeignReport();
  std::vector<std::uint8_t> bytes;
  const CString strPath = ReportFolderPath(m_strTitle + "." + m_strExtension);
  try {
    bytes = ReadWholeFile(strPath);
  } catch (const CFileException& e) {
    ShowSystemError(e.m_nErrno, strPath);
    return FALSE;
  }

  return LoadTemplateBytes(*this, bytes.data(), bytes.size(), strPath);
}

BOOL CQLTTemplate::Save(int nLayout) {
  if (nLayout == 1) m_treeLayout = QLTTreeLayout::Path;
  if (nLayout == 2) m_treeLayout = QLTTreeLayout::Level;
  try {
    CArchive ar;
    WriteTemplateFile(ar, *this);
    // The new file replaces the old one only once it is complete: a failed save keeps the old.
    ReplaceFileAtomically(ReportFolderPath(m_strTitle + ".qlt"), ar.Bytes().data(), ar.Bytes().size());
  } catch (const CFileException& e) {
    if (e.m_bCreating)
      ShowSystemError(e.m_nErrno, ReportFolderPath(m_strTitle + ".qlt"));
    else
      ShowMessage(IDS_NOT_SAVED, e.what());
    return FALSE;
  } catch (const std::exception& e) {
    ShowMessage(IDS_NOT_SAVED, ReportFolderPath(m_strTitle + ".qlt") + ": " + e.what());
    return FALSE;
  }
  m_bSaved = 1;
  return TRUE;
}

BOOL CQLTTemplate::ReadTemplateInfo(const CString& strFileName, int& nOutputType, CString& strDefinition) {
  std::vector<std::uint8_t> bytes;
  const CString strPath = ReportFolderPath(strFileName);
  try {
    bytes = ReadWholeFile(strPath);
  } catch (const CFileException& e) {
    ShowSystemError(e.m_nErrno, strPath);
    return FALSE;
  }
  CArchive ar(bytes.data(), bytes.size());
  try {
    m_nFileVersion = ar.ReadWord();
    const CReadingVersion version(m_nFileVersion);
    if (ar.ReadDWord() == 0) throw CArchiveException("the template has no document item");
    const std::unique_ptr<CQLTTemplateItem> pItem = ReadTemplateItem(ar, true);
    if (!pItem->HasTree()) throw CArchiveException("the document item has no tree");
    nOutputType = ::GetOutputType(pItem->GetTree());
    strDefinition = static_cast<CQLTDocFormat*>(pItem->GetFormat())->m_strDefinition;
    return TRUE;
  } catch (const std::exception& e) {
    ShowMessage(IDS_NOT_OPENED, strPath + ": " + e.what());
    return FALSE;
  }
}

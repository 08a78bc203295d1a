// The template in memory: one process-wide CQLTTemplate holding the document item (item 0) and
// the sections in report order, each with its query tree and format record.
#pragma once

#include <memory>
#include <vector>

#include "quillet/host_interface.h"
#include "quillet/template/query_info.h"

// The fixed identifiers of the document item and its tree; one shared constant object each.
enum : std::int32_t {
  QLT_ID_NULL = -1,
  QLT_ID_DOCUMENT = -10000,
  QLT_ID_DOC_ROOT = -10001,
  QLT_ID_EXPORT_AS = -10002,
  QLT_ID_HTML = -10003,
  QLT_ID_RTF = -10004,
  QLT_ID_TEXT = -10005,
  QLT_ID_TOC = -10006,
  QLT_ID_PDF = -10007
};
const ID_OBJECTLong& QLTFixedID(std::int32_t nValue);
// True when pID is one of our own identifiers and has the fixed value nValue.
bool IsFixedID(const ID_OBJECT* pID, std::int32_t nValue);

// Output types.
enum { QLT_OUTPUT_HTML = 1, QLT_OUTPUT_RTF = 2, QLT_OUTPUT_TEXT = 3, QLT_OUTPUT_PDF = 4 };

// A path names one node of a query tree by identifiers, from the node itself (index 0) up to the
// root (last index, not compared).
using QLTPath = CArray<ID_OBJECT*, ID_OBJECT*>;
struct SPathEntry {
  CString strName;
  BOOL bSelected = 1;
};

class CQLTTemplateItem {
 public:
  // Clones pID; adopts pTree (may be null) and pFormat.
  CQLTTemplateItem(const ID_OBJECT* pID, CQueryTree* pTree, CQLTFormat* pFormat);
  ~CQLTTemplateItem();
  CQLTTemplateItem(const CQLTTemplateItem&) = delete;
  CQLTTemplateItem& operator=(const CQLTTemplateItem&) = delete;

  ID_OBJECT* GetID() const { return m_pID; }
  CQueryTree* GetTree() const { return m_pTree; }
  CQLTFormat* GetFormat() const { return m_pFormat; }
  BOOL HasTree() const { return m_pTree != nullptr; }
  // Deletes the old tree and adopts pTree.
  void SetTree(CQueryTree* pTree);
  void ApplyPreferences(int nGroup);

  void AddPath(const QLTPath& path, const std::vector<SPathEntry>& entries);
  // Removes the node the path names; consumes ids from the front of path as nodes go.
  void RemovePath(QLTPath& path);
  CQLTFormat* FindFormat(const QLTPath& path);
  BOOL IsLeafPath(const QLTPath& path);
  // Moves the node of path before its sibling named by pTarget's first id (null: to the end).
  void MoveNode(const QLTPath& path, const QLTPath* pTarget);

  ID_OBJECT* m_pID;
  CQueryTree* m_pTree;
  CQLTFormat* m_pFormat;
};

// The two layouts of a template file's query trees.
enum class QLTTreeLayout { Level = 0, Path = 2 };

class CQLTTemplate {
 public:
  static CQLTTemplate& Instance();
  CQLTTemplate();
  ~CQLTTemplate();

  // Deletes every item; saved again, title empty, path layout. Both this and SetFileName pass the title on to
  // the format records (SetCurrentTemplateTitle), which build the default output folder from it.
  void Clear();
  void SetFileName(const CString& strTitle, const CString& strExtension);
  const CString& GetTitle() const { return m_strTitle; }
  const CString& GetExtension() const { return m_strExtension; }
  int GetCount() const { return static_cast<int>(m_arrItems.size()); }
  BOOL IsSaved() const { return m_bSaved; }
  void SetSaved(BOOL b) { m_bSaved = b; }
  // Null when the list is empty; an index outside it throws CInvalidArgException.
  CQLTTemplateItem* GetItem(int i) const;
  // The document item's format record; null when the template has no document item.
  CQLTDocFormat* GetDocumentFormat() const;

  int AddDocument();
  // Builds the section's query tree from the host's property tree of the object type.
  int AddSection(const ID_OBJECT* pID, const CString& strName);
  // Appends an item read from a file (adopted).
  int AppendItem(CQLTTemplateItem* pItem);
  void RemoveItem(int i);
  void SetItemTree(int i, CQueryTree* pTree);
  void RemoveItemPath(QLTPath& path, int i);
  // The item ends up just before the one that was at nTo (0..count).
  void MoveItem(int nFrom, int nTo);
  void ApplyPreferences(int nGroup);

  int GetOutputType() const;
  void SetOutputType(int nType);
  BOOL HasTableOfContents() const;
  bool GetDuplicates() const;
  CString GetOutputFolder() const;
  int GetMaxColumnWidth() const;
  void SetOutputFolder(const CString& strFolder);

  // File operations (the template file format).
  BOOL Open();
  // nLayout 1 saves in the path layout, 2 in the level layout, 0 in the template's own; 1 and 2
  // become the template's own.
  BOOL Save(int nLayout = 0);
  BOOL ReadTemplateInfo(const CString& strFileName, int& nOutputType, CString& strDefinition);
  // Appends the document item and one section per report of the foreign report file named by the
  // title and extension, converted by the host's conversion library for the extension. On failure
  // the template is left as it was.
  BOOL ConvertForeignReport();

  std::vector<CQLTTemplateItem*> m_arrItems;  // owned
  BOOL m_bSaved = 1;
  CString m_strTitle;
  CString m_strExtension;
  WORD m_nFileVersion = kTemplateFileVersion;
  // The layout the template's trees were read in, and are written in: a plain save writes a
  // template back the way it came.
  QLTTreeLayout m_treeLayout = QLTTreeLayout::Path;
};

// True when a child of pNode is selected.
bool HasSelectedChild(const CQueryNode* pNode);

// Query trees built from the host and for the document.
CQueryTree* BuildQueryTree(CQLTModelObjectProperty* pMop);
CQueryTree* BuildDocumentTree();
CQLTModelObjectProperty* BuildDocumentChoices();
// The output type kept in a document tree (throws CInvalidArgException without "Export As").
int GetOutputType(const CQueryTree* pTree);
void SetOutputType(CQueryTree* pTree, int nType);

// Presents a property-choice tree through the host's property interface.
class CQLTDocModelObjectProperty : public CQLTModelObjectProperty {
 public:
  // For a root: adopts pTree. For a child: pTree is null.
  CQLTDocModelObjectProperty(CChoiceNode* pNode, CChoiceTree* pTree);
  ~CQLTDocModelObjectProperty() override;

  CQLTModelObjectProperty* GetFirstChild() override;
  CQLTModelObjectProperty* GetNextChild() override;
  HICON GetIcon() override;
  HBITMAP* GetBitmap() override;
  CString GetName() override;
  ID_OBJECT* GetID() override;
  void Select() override;
  void Deselect() override;
  BOOL IsProperty() override;
  BOOL IsGroup() override;
  BOOL IsExclusive() override;
  BOOL IsSelected() override;
  void Release() override;

  CChoiceNode* m_pNode;
  CChoiceTree* m_pTree;                                    // owned, root adapter only
  std::vector<CQLTDocModelObjectProperty*> m_arrChildren;  // owned
  int m_nNext = -1;
};

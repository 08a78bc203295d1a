// The document's choice tree seen through the host's property interface, so that the editor's
// property tree page shows the document item with the same code as a host's property tree.
#include <string_view>

#include "quillet/template/template.h"

namespace {

// Tree images are 16 x 15. Each picture is drawn from rows of letters: '.' transparent,
// 'k' outline, 'w' white, 'b' blue, 'g' green.
constexpr int kIconWidth = 16;
constexpr int kIconHeight = 15;

// Any letter but the four named gives 0, so '.' and any unknown letter both come out as 0.
std::uint32_t PixelOf(char c) {
  switch (c) {
    case 'k':
      return 0xFF404040u;
    case 'w':
      return 0xFFFFFFFFu;
    case 'b':
      return 0xFFC06000u;
    case 'g':
      return 0xFF20A020u;
    default:
      return 0x00000000u;
  }
}

// Rows are read top to bottom and pixels left to right, giving 240 values. A row shorter than 16
// is padded with '.', and letters past the sixteenth are ignored.
QLTImage DrawIcon(const std::string_view (&rows)[kIconHeight]) {
  QLTImage image;
  image.nWidth = kIconWidth;
  image.nHeight = kIconHeight;
  image.pixels.reserve(kIconWidth * kIconHeight);
  for (std::string_view row : rows)
    for (int x = 0; x < kIconWidth; ++x)
      image.pixels.push_back(PixelOf(x < static_cast<int>(row.size()) ? row[static_cast<size_t>(x)] : '.'));
  return image;
}

// "Document Properties": a page with a folded corner and lines of text.
QLTImage* DocumentIcon() {
  static const std::string_view kRows[kIconHeight] = {
      "..kkkkkkkkk.....",  //
      "..kwwwwwwwkk....",  //
      "..kwwwwwwwkwk...",  //
      "..kwbbbbwwkkkk..",  //
      "..kwwwwwwwwwwk..",  //
      "..kwbbbbbbbbwk..",  //
      "..kwwwwwwwwwwk..",  //
      "..kwbbbbbbbbwk..",  //
      "..kwwwwwwwwwwk..",  //
      "..kwbbbbbbbbwk..",  //
      "..kwwwwwwwwwwk..",  //
      "..kwbbbbbbwwwk..",  //
      "..kwwwwwwwwwwk..",  //
      "..kkkkkkkkkkkk..",  //
      "................",  //
  };
  // Drawn on the first call only. Every call returns the same image, which the caller does not
  // own.
  static QLTImage s_image = DrawIcon(kRows);
  return &s_image;
}

// "Export As": a page with an arrow leaving it.
QLTImage* ExportIcon() {
  static const std::string_view kRows[kIconHeight] = {
      "kkkkkkkk........",  //
      "kwwwwwwk........",  //
      "kwbbbbwk........",  //
      "kwwwwwwk...g....",  //
      "kwbbbbwk...gg...",  //
      "kwwwwwwk...ggg..",  //
      "kwbbbggggggggggg",  //
      "kwwwwggggggggggg",  //
      "kwbbbggggggggggg",  //
      "kwwwwwwk...ggg..",  //
      "kwbbbbwk...gg...",  //
      "kwwwwwwk...g....",  //
      "kwbbbbwk........",  //
      "kwwwwwwk........",  //
      "kkkkkkkk........",  //
  };
  static QLTImage s_image = DrawIcon(kRows);
  return &s_image;
}

}  // namespace

// pTree is owned by this adapter. Child adapters are made with null, so only the adapter holding
// the tree deletes it.
CQLTDocModelObjectProperty::CQLTDocModelObjectProperty(CChoiceNode* pNode, CChoiceTree* pTree)
    : m_pNode(pNode), m_pTree(pTree) {}

// Child adapters are deleted first, then the tree whose nodes they point at.
CQLTDocModelObjectProperty::~CQLTDocModelObjectProperty() {
  for (CQLTDocModelObjectProperty* pChild : m_arrChildren) delete pChild;
  delete m_pTree;
}

// Child adapters are made only while m_nNext is negative. Once it is set to 0 here, later calls
// restart the walk over the same adapters instead of making new ones. A leaf gets no children, so
// its walk ends at once.
CQLTModelObjectProperty* CQLTDocModelObjectProperty::GetFirstChild() {
  if (m_nNext < 0 && !m_pNode->IsLeaf()) {
    m_arrChildren.reserve(m_pNode->m_arrChildren.size());
    for (CChoiceNode* pChild : m_pNode->m_arrChildren)
      m_arrChildren.push_back(new CQLTDocModelObjectProperty(pChild, nullptr));
  }
  m_nNext = 0;
  return GetNextChild();
}

// Null before GetFirstChild has run and after the last child. Each child handed out stays owned by
// this adapter.
CQLTModelObjectProperty* CQLTDocModelObjectProperty::GetNextChild() {
  if (m_nNext < 0 || m_nNext >= static_cast<int>(m_arrChildren.size())) return nullptr;
  return m_arrChildren[static_cast<size_t>(m_nNext++)];
}

// Only the document root and the Export As node have pictures. A node with no identifier, or with
// any other identifier, gets none.
HICON CQLTDocModelObjectProperty::GetIcon() {
  const ID_OBJECTLong* pID = m_pNode->m_info.m_pID;
  if (!pID) return nullptr;
  if (QLTFixedID(QLT_ID_DOC_ROOT).IsEqual(*pID)) return DocumentIcon();
  if (QLTFixedID(QLT_ID_EXPORT_AS).IsEqual(*pID)) return ExportIcon();
  return nullptr;
}

HBITMAP* CQLTDocModelObjectProperty::GetBitmap() { return nullptr; }

CString CQLTDocModelObjectProperty::GetName() { return m_pNode->m_info.m_strName; }

ID_OBJECT* CQLTDocModelObjectProperty::GetID() { return m_pNode->m_info.m_pID; }

// The selection is stored in the choice node, so IsSelected and later walks over the tree see it.
void CQLTDocModelObjectProperty::Select() { m_pNode->m_info.m_bSelected = 1; }

void CQLTDocModelObjectProperty::Deselect() { m_pNode->m_info.m_bSelected = 0; }

BOOL CQLTDocModelObjectProperty::IsProperty() { return m_pNode->IsLeaf(); }

// Never a group, so BuildQueryTree treats every non-leaf node here as nested.
BOOL CQLTDocModelObjectProperty::IsGroup() { return FALSE; }

BOOL CQLTDocModelObjectProperty::IsExclusive() { return m_pNode->m_info.m_bExclusive; }

BOOL CQLTDocModelObjectProperty::IsSelected() { return m_pNode->m_info.m_bSelected; }

// Child adapters are deleted by their parent's destructor, so this is for the adapter that
// BuildDocumentChoices returned.
void CQLTDocModelObjectProperty::Release() { delete this; }

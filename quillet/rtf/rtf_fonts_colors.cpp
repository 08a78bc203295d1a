// The font and colour tables: what the template's records use, collected in template order, and
// the two groups of the document's header that list them.
#include <fmt/format.h>

#include <cstring>
#include <iterator>
#include <utility>

#include "quillet/generate/record_walk.h"
#include "quillet/platform/codepage.h"
#include "quillet/rtf/gen_rtf_target.h"
#include "quillet/rtf/rtf_text.h"
#include "quillet/template/template.h"

namespace {

std::string_view FaceName(const LOGFONT& lf) {
  return std::string_view(lf.lfFaceName, strnlen(lf.lfFaceName, sizeof lf.lfFaceName));
}

// The family keyword of the high four bits of a pitch-and-family byte.
const char* FamilyKeyword(BYTE nPitchAndFamily) {
  switch (nPitchAndFamily & 0xF0) {
    case 0x10:
      return "\\froman";
    case 0x20:
      return "\\fswiss";
    case 0x30:
      return "\\fmodern";
    case 0x40:
      return "\\fscript";
    case 0x50:
      return "\\fdecor";
    default:
      return "\\fnil";
  }
}

// True when the run's host says section item's object type is a picture (diagram) object.
bool IsPictureSection(const CQLTTemplateItem& item, CQLTModelObjectInterface* pHost) {
  if (!pHost || !item.m_pID) return false;
  CArray<ID_OBJECT*, ID_OBJECT*> path{item.m_pID};
  return pHost->IsPictureObject(path) != 0;
}

}  // namespace

int CGenRTFTarget::FindColor(COLORREF cr) const {
  for (std::size_t k = 0; k < m_arrColors.size(); ++k)
    if (m_arrColors[k] == cr) return static_cast<int>(k) + 1;
  return -1;
}

void CGenRTFTarget::AddColor(COLORREF cr) {
  if (FindColor(cr) == -1) m_arrColors.push_back(cr);
}

int CGenRTFTarget::FindFont(const LOGFONT* pFont) const {
  if (!pFont) return -1;
  const std::string_view face = FaceName(*pFont);
  for (std::size_t k = 0; k < m_arrFonts.size(); ++k) {
    const SFonts& font = m_arrFonts[k];
    if (font.strFaceName == face && font.nCharSet == pFont->lfCharSet &&
        font.nPitchAndFamily == pFont->lfPitchAndFamily)
      return static_cast<int>(k);
  }
  return -1;
}

void CGenRTFTarget::AddFont(const LOGFONT* pFont) {
  if (!pFont || FindFont(pFont) != -1) return;
  m_arrFonts.push_back({CString(FaceName(*pFont)), pFont->lfCharSet, pFont->lfPitchAndFamily});
}

void CGenRTFTarget::CollectFontsAndColors() {
  const CQLTTemplate& tmpl = Template();
  for (int j = 0; j < tmpl.GetCount(); ++j) {
    const CQLTTemplateItem* pItem = tmpl.GetItem(j);
    if (j == 0) {
      if (const auto* pDoc = dynamic_cast<const CQLTDocFormat*>(pItem->m_pFormat)) {
        AddFont(pDoc->GetTitleFont());
        AddFont(pDoc->GetHeaderFont());
        AddFont(pDoc->GetFooterFont());
        AddColor(pDoc->m_crTitle);
        AddColor(pDoc->m_crHeader);
        AddColor(pDoc->m_crFooter);
      }
      continue;
    }
    const CQueryNode* pRoot = pItem->m_pTree ? pItem->m_pTree->GetRoot() : nullptr;
    // A diagram whose tree shows no object type (a node with properties below it) has no object
    // tables: no section record and no table.
    if (IsPictureSection(*pItem, m_context.pHost) && !ShowsAnObjectType(pRoot)) continue;
    if (const auto* pSection = dynamic_cast<const CQLTRepFormat*>(pItem->m_pFormat)) {
      AddFont(pSection->GetFont());
      AddColor(pSection->m_crFore);
      AddColor(pSection->m_crBack);
    }
    if (pRoot) CollectTableFonts(pRoot);
  }

  // A picture's title bar is drawn in the preferences' section defaults: they get numbers too,
  // after everything the template uses, so that no picture title is written with font or colour
  // -1 and the numbers of the template's own fonts and colours stay as they are.
  for (int i = 0; i < m_pData->GetCount(); ++i) {
    if (m_pData->GetType(i) != QLT_DATA_PICTURES) continue;
    const CQLTPreferences& prefs = Preferences();
    AddFont(&prefs.m_lfSection);
    AddColor(prefs.m_crSectionFore);
    AddColor(prefs.m_crSectionBack);
    break;
  }
}

void CGenRTFTarget::CollectTableFonts(const CQueryNode* pNode) {
  // Pre-order over the subtree with a stack of its own, so that a deep template cannot exhaust the
  // call stack: a table adds white and its own format before its children, in child order; a
  // column (a node without children) adds its header's and cells' fonts and colours.
  std::vector<std::pair<const CQueryNode*, bool>> stack{{pNode, true}};
  while (!stack.empty()) {
    const auto [pCurrent, bTable] = stack.back();
    stack.pop_back();
    const CQLTFormat* pFormat = pCurrent->m_info.m_pFormat;
    if (!bTable) {
      if (const auto* pCol = dynamic_cast<const CQLTColFormat*>(pFormat)) {
        AddFont(pCol->GetHeaderFont());
        AddFont(pCol->GetCellFont());
        AddColor(pCol->m_crHeaderFore);
        AddColor(pCol->m_crHeaderBack);
        AddColor(pCol->m_crCellFore);
        AddColor(pCol->m_crCellBack);
      }
      continue;
    }
    AddColor(kWhite);
    if (const auto* pTab = dynamic_cast<const CQLTTabFormat*>(pFormat)) {
      AddFont(pTab->GetFont());
      AddColor(pTab->m_crFore);
      AddColor(pTab->m_crBack);
    }
    for (auto it = pCurrent->m_arrChildren.rbegin(); it != pCurrent->m_arrChildren.rend(); ++it)
      stack.emplace_back(*it, !(*it)->IsLeaf());
  }
}

CString CGenRTFTarget::FontTableEntry(int k, const SFonts& font) {
  CString entry = fmt::format("{{\\f{}{}\\fcharset{}\\fprq{} ", k, FamilyKeyword(font.nPitchAndFamily),
                              static_cast<int>(font.nCharSet), font.nPitchAndFamily & 3);
  // Face names are Windows-1252 bytes: read as text, then written like any other text.
  AppendEscapedRtf(entry, Cp1252ToUtf8(font.strFaceName));
  entry += ";}\n";
  return entry;
}

void CGenRTFTarget::WriteFontTable() {
  Write("{\\fonttbl\n");
  for (std::size_t k = 0; k < m_arrFonts.size(); ++k)
    Write(FontTableEntry(static_cast<int>(k), m_arrFonts[k]));
  Write("}\n");
}

void CGenRTFTarget::WriteColorTable() {
  Write("{\\colortbl;\n");
  for (const COLORREF cr : m_arrColors)
    Write(fmt::format("\\red{}\\green{}\\blue{};\n", cr & 0xFF, (cr >> 8) & 0xFF, (cr >> 16) & 0xFF));
  Write("}\n");
}

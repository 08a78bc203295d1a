/*
 * Picks the pages the properties sheet shows for a layout entry and keeps them pointed at that
 * entry's format record. PagesForKind maps each display kind to its list of pages. SetItem builds
 * new pages only when that list changes; it always hands the pages the entry's format and reloads
 * the tree page when the item changes. Every page reports changes through the one callback,
 * passing the item selected at that moment.
 */
#include "quillet/editor/properties_sheet.h"

std::vector<EPage> PagesForKind(int nKind) {
  switch (nKind) {
    case QLT_ENTRY_DOCUMENT:
    case QLT_ENTRY_DOC_GROUP:
    case QLT_ENTRY_DOC_CHOICE:
      return {EPage::Title, EPage::Header, EPage::Footer, EPage::Definition, EPage::Export};
    case QLT_ENTRY_SECTION:
      return {EPage::Section};
    case QLT_ENTRY_TABLE:
      return {EPage::Table};
    case QLT_ENTRY_COLUMN:
      return {EPage::ColumnHeader, EPage::ColumnCell};
    // Pictures and unknown kinds get only the tree page.
    default:
      return {};
  }
}

CQLTPropertiesSheet::CQLTPropertiesSheet(CQLTTemplate& tmpl, IFontCatalogue* pFonts)
    : m_tmpl(tmpl), m_pFonts(pFonts), m_treePage(tmpl) {}

void CQLTPropertiesSheet::SetOnChange(std::function<void(int)> fn) {
  m_fnChanged = std::move(fn);
  m_treePage.SetOnChange(m_fnChanged);
  for (CQLTFormatPage& page : m_pages)
    page.SetOnChange([this] {
      if (m_fnChanged) m_fnChanged(m_nItem);
    });
}

void CQLTPropertiesSheet::Reset() {
  m_treePage.Load(-1);
  m_pages.clear();
  m_nKind = 0;
  m_nItem = -1;
  m_pFormat = nullptr;
}

bool CQLTPropertiesSheet::SetItem(const SLayoutEntry& entry, bool bReloadTree) {
  // Kinds with the same pages keep them: a page may be the one whose change led here.
  const bool bNewKind = PagesForKind(entry.nKind) != PagesForKind(m_nKind);
  if (bNewKind) {
    m_pages.clear();
    for (EPage page : PagesForKind(entry.nKind)) {
      m_pages.push_back(CQLTFormatPage::ForItem(page, m_tmpl, m_pFonts));
      m_pages.back().SetOnChange([this] {
        if (m_fnChanged) m_fnChanged(m_nItem);
      });
    }
  }
  m_nKind = entry.nKind;
  // An item outside the template gets no format record.
  CQLTTemplateItem* pItem = entry.nItem < m_tmpl.GetCount() ? m_tmpl.GetItem(entry.nItem) : nullptr;
  // The document's choices show the document's own record: they have none of their own.
  if (!pItem)
    m_pFormat = nullptr;
  else if (entry.nKind <= QLT_ENTRY_DOC_CHOICE)
    m_pFormat = m_tmpl.GetDocumentFormat();
  else if (entry.path.empty())
    m_pFormat = pItem->GetFormat();
  else
    m_pFormat = pItem->FindFormat(entry.path);
  for (CQLTFormatPage& page : m_pages) page.SetFormat(m_pFormat);
  // The tree is reloaded when asked to, when the selected item changes, or when the tree page
  // shows some other item.
  if (bReloadTree || entry.nItem != m_nItem || m_treePage.GetItem() != entry.nItem)
    m_treePage.Load(entry.nItem);
  m_nItem = entry.nItem;
  return bNewKind;
}

// The properties sheet: the property tree page first, then the pages of the selected entry's
// kind, each handed the entry's format record. Pages are replaced only when the kind changes.
#pragma once

#include <functional>
#include <vector>

#include "quillet/editor/format_page.h"
#include "quillet/editor/layout_list.h"
#include "quillet/editor/property_tree_page.h"

// The pages an entry of a display kind gets after the tree page.
std::vector<EPage> PagesForKind(int nKind);

class CQLTPropertiesSheet {
 public:
  CQLTPropertiesSheet(CQLTTemplate& tmpl, IFontCatalogue* pFonts);
  virtual ~CQLTPropertiesSheet() = default;

  CQLTTreePage& TreePage() { return m_treePage; }
  std::vector<CQLTFormatPage>& Pages() { return m_pages; }
  int GetKind() const { return m_nKind; }
  int GetItem() const { return m_nItem; }
  CQLTFormat* GetFormat() const { return m_pFormat; }

  // After any change a page or the tree page makes to item nItem.
  void SetOnChange(std::function<void(int nItem)> fn);

  // Selects the entry to edit. Returns true when the pages after the tree page were replaced.
  // bReloadTree shows the item's property tree again even when the item is the same.
  virtual bool SetItem(const SLayoutEntry& entry, bool bReloadTree = false);
  // Forgets the item (the template was cleared or the item removed).
  virtual void Reset();

 private:
  CQLTTemplate& m_tmpl;
  IFontCatalogue* m_pFonts;
  CQLTTreePage m_treePage;
  std::vector<CQLTFormatPage> m_pages;
  std::function<void(int)> m_fnChanged;
  int m_nKind = 0;
  int m_nItem = -1;
  CQLTFormat* m_pFormat = nullptr;
};

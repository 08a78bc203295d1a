/*
 * Pages live in a vector in document order, and each page's nPage is kept equal to its 1-based
 * position.
 */
#include "quillet/pdfgen/pdf_page_list.h"

#include "quillet/exceptions.h"

void CPdfPageList::Begin(int nPosition) {
  if (nPosition < 1 || nPosition > GetCount() + 1)
    throw CInvalidArgException("a page cannot begin at position " + std::to_string(nPosition) + " of " +
                               std::to_string(GetCount()) + " pages");
  m_arrPages.insert(m_arrPages.begin() + (nPosition - 1), PAGEINF{});
  // Renumbers from the insertion point: with three pages, Begin(2) gives the new page 2 and the
  // old pages 2 and 3 become 3 and 4.
  for (int i = nPosition - 1; i < GetCount(); ++i) m_arrPages[static_cast<std::size_t>(i)].nPage = i + 1;
}

void CPdfPageList::Leave(int nPosition, bool bPicture) {
  if (nPosition < 1 || nPosition > GetCount())
    throw CInvalidArgException("no page at position " + std::to_string(nPosition));
  m_arrPages[static_cast<std::size_t>(nPosition - 1)].bPicture = bPicture;
}

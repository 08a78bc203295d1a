// The pages of a PDF document in their final order, with the picture flag of each: the pass that
// ends the pages finds each picture page by its flag. A page inserted before others moves them
// one position on, and each keeps its own flag, a run of flagged pages included.
#pragma once

#include <vector>

class CPdfPageList {
 public:
  struct PAGEINF {
    int nPage = 0;  // 1-based position in the finished document
    bool bPicture = false;
  };

  // A page begins at position nPosition (1 .. count + 1): the pages from there on move one on.
  void Begin(int nPosition);
  // The page at nPosition is left, showing a picture or not.
  void Leave(int nPosition, bool bPicture);
  int GetCount() const { return static_cast<int>(m_arrPages.size()); }
  const PAGEINF& operator[](int i) const { return m_arrPages.at(static_cast<std::size_t>(i)); }
  const std::vector<PAGEINF>& Pages() const { return m_arrPages; }

 private:
  std::vector<PAGEINF> m_arrPages;
};

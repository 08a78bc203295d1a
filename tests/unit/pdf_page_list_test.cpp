// The page list of a PDF report: pages appended and inserted, each picture flag staying with its
// page when pages are inserted before it, runs of flagged pages included.
#include "quillet/pdfgen/pdf_page_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quillet/exceptions.h"

namespace {

// The flags in position order as a string: 'P' a picture page, '-' another page.
std::string Flags(const CPdfPageList& list) {
  std::string flags;
  for (int i = 0; i < list.GetCount(); ++i) {
    EXPECT_EQ(list[i].nPage, i + 1);
    flags += list[i].bPicture ? 'P' : '-';
  }
  return flags;
}

TEST(PdfPageList, FlagsStayWithTheirPagesWhenPagesAreInsertedBeforeThem) {
  struct Case {
    const char* name;
    std::string pages;  // the flags of the pages as they are appended
    std::vector<int> inserts;
    std::string expected;
  } cases[] = {
      {"no insertion", "-PP-P", {}, "-PP-P"},
      {"a lone flag", "--P-", {2}, "---P-"},
      {"a flag on the last page", "---P", {2}, "----P"},
      {"a run of flags", "-PPP-", {2}, "--PPP-"},
      {"a run at the end", "--PP", {2, 3, 4}, "-----PP"},
      {"insertion after the flags", "-PP-", {4}, "-PP--"},
      {"insertion at the end", "-P", {3}, "-P-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPdfPageList list;
    for (std::size_t i = 0; i < c.pages.size(); ++i) {
      list.Begin(static_cast<int>(i) + 1);
      list.Leave(static_cast<int>(i) + 1, c.pages[i] == 'P');
    }
    for (int at : c.inserts) {
      list.Begin(at);
      list.Leave(at, false);
    }
    EXPECT_EQ(Flags(list), c.expected);
  }
}

// The flag of an inserted page is its own, given when the page is left.
TEST(PdfPageList, AnInsertedPageKeepsItsOwnFlag) {
  CPdfPageList list;
  list.Begin(1);
  list.Leave(1, false);
  list.Begin(2);
  list.Leave(2, true);
  list.Begin(2);
  list.Leave(2, true);
  list.Begin(2);
  list.Leave(2, false);
  EXPECT_EQ(Flags(list), "--PP");
}

TEST(PdfPageList, PositionsOutsideTheListAreRefused) {
  CPdfPageList list;
  EXPECT_THROW(list.Begin(2), CInvalidArgException);
  EXPECT_THROW(list.Leave(1, false), CInvalidArgException);
  list.Begin(1);
  EXPECT_THROW(list.Begin(0), CInvalidArgException);
  EXPECT_THROW(list.Begin(3), CInvalidArgException);
  EXPECT_THROW(list.Leave(2, true), CInvalidArgException);
}

}  // namespace

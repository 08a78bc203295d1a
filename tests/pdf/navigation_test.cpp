// Outline, named destinations and links, read back with qpdf: each leads to the page it names,
// also when pages are inserted before it and when the target comes later in the file.
#include <gtest/gtest.h>

#include "quillet/pdf/pdflib.h"
#include "tests/pdf/pdf_tools.h"
#include "tests/unit/temp_folder.h"

namespace {

class NavigationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pdftest::HaveReaders()) GTEST_SKIP() << "qpdf and poppler-utils are not installed";
  }
  TempFolder m_folder;
};

void Say(PDFlib& pdf, const std::string& text) {
  int flow = pdf.create_textflow(text, "fontname={Arial} encoding=auto fontsize=12");
  pdf.fit_textflow(flow, 72, 700, 523, 800, "");
  pdf.delete_textflow(flow);
}

int Link(PDFlib& pdf, const std::string& action, double y) {
  int handle = pdf.create_action("GoTo", action);
  pdf.create_annotation(72, y, 300, y + 12, "link",
                        "action={activate " + std::to_string(handle) + "} highlight=none linewidth=0");
  return handle;
}

// The shape of a report: sections with bookmarks and destinations, a contents page inserted
// after the title page whose lines link to the destinations, and an index at the end whose
// numbers link to pages by position; one link leads to a page that is written later.
TEST_F(NavigationTest, OutlineDestinationsAndLinksLeadToTheirPages) {
  std::string path = m_folder / "navigation.pdf";
  PDFlib pdf;
  ASSERT_EQ(pdf.begin_document(path, ""), 1);
  pdf.begin_page_ext(595, 842, "");
  Say(pdf, "Title page");
  // A link to the last page (position 5 once the contents page is in), made before it exists.
  Link(pdf, "destination={type=fitwidth page=5}", 600);
  pdf.suspend_page("");

  int top = 0;
  const char* sections[] = {"Tables", "Κεφάλαιο", "Index"};
  for (int s = 0; s < 3; ++s) {
    pdf.begin_page_ext(595, 842, "");
    Say(pdf, std::string("Section ") + sections[s]);
    std::string dest = "BOOKMARK" + std::to_string(s);
    pdf.add_nameddest(dest, "type=fixed left=1 top=790");
    int mark = pdf.create_bookmark(sections[s], "parent=0 destname=" + dest);
    if (s == 0) top = mark;
    if (s == 0) {
      pdf.add_nameddest("BOOKMARK_sub", "type=fixed left=1 top=700");
      pdf.create_bookmark("Customer Table", "parent=" + std::to_string(top) + " destname=BOOKMARK_sub");
    }
    if (s == 2) Link(pdf, "destination={type=fitwidth page=3}", 500);  // index entry -> page 3
    pdf.suspend_page("");
  }
  // The contents page goes in as page 2; its lines link by name.
  pdf.begin_page_ext(595, 842, "pagenumber=2");
  Say(pdf, "Contents");
  for (int s = 0; s < 3; ++s) Link(pdf, "destname=BOOKMARK" + std::to_string(s), 700 - 20 * s);
  pdf.suspend_page("");
  for (int n = 1; n <= 5; ++n) {
    pdf.resume_page("pagenumber=" + std::to_string(n));
    pdf.end_page_ext("");
  }
  pdf.end_document("");

  std::string report;
  EXPECT_TRUE(pdftest::QpdfCheck(path, report)) << report;
  pdftest::Navigation nav = pdftest::ReadNavigation(path);
  ASSERT_EQ(nav.outline.size(), 4u);
  struct Expected {
    const char* title;
    int page, depth;
  } outline[] = {{"Tables", 3, 0}, {"Customer Table", 3, 1}, {"Κεφάλαιο", 4, 0}, {"Index", 5, 0}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(nav.outline[i].title, outline[i].title);
    EXPECT_EQ(nav.outline[i].page, outline[i].page) << outline[i].title;
    EXPECT_EQ(nav.outline[i].depth, outline[i].depth) << outline[i].title;
  }
  EXPECT_EQ(nav.destinations["BOOKMARK0"], 3);
  EXPECT_EQ(nav.destinations["BOOKMARK1"], 4);
  EXPECT_EQ(nav.destinations["BOOKMARK2"], 5);
  EXPECT_EQ(nav.destinations["BOOKMARK_sub"], 3);

  // Each link, by the page it is on and its place, with the page it must open.
  struct ExpectedLink {
    int page;
    double lly;
    int target;
  } links[] = {{1, 600, 5}, {2, 700, 3}, {2, 680, 4}, {2, 660, 5}, {5, 500, 3}};
  ASSERT_EQ(nav.links.size(), 5u);
  for (const ExpectedLink& expected : links) {
    bool found = false;
    for (const pdftest::LinkAnnotation& link : nav.links)
      if (link.page == expected.page && std::abs(link.rect[1] - expected.lly) < 0.01) {
        found = true;
        EXPECT_EQ(link.targetPage, expected.target)
            << "link on page " << expected.page << " at " << expected.lly;
        EXPECT_NEAR(link.rect[0], 72, 0.01);
        EXPECT_NEAR(link.rect[2], 300, 0.01);
        EXPECT_NEAR(link.rect[3], expected.lly + 12, 0.01);
      }
    EXPECT_TRUE(found) << "no link on page " << expected.page << " at " << expected.lly;
  }
  // The target pages hold what their links promise.
  EXPECT_NE(pdftest::PageText(path, 3).find("Section Tables"), std::string::npos);
  EXPECT_NE(pdftest::PageText(path, 5).find("Section Index"), std::string::npos);
}

TEST_F(NavigationTest, BadTargetsAreRejected) {
  PDFlib pdf;
  ASSERT_EQ(pdf.begin_document(m_folder / "bad.pdf", ""), 1);
  pdf.begin_page_ext(595, 842, "");
  pdf.add_nameddest("A", "");
  EXPECT_THROW(pdf.add_nameddest("A", ""), PDFlib::Exception);        // twice
  EXPECT_THROW(pdf.add_nameddest("_page_1", ""), PDFlib::Exception);  // reserved
  EXPECT_THROW(pdf.create_bookmark("x", "parent=9"), PDFlib::Exception);
  EXPECT_THROW(pdf.create_action("Launch", ""), PDFlib::Exception);
  EXPECT_THROW(pdf.create_action("GoTo", ""), PDFlib::Exception);
  EXPECT_THROW(pdf.create_annotation(0, 0, 1, 1, "link", "action={activate 42}"), PDFlib::Exception);
  EXPECT_THROW(pdf.create_annotation(0, 0, 1, 1, "text", "action={activate 1}"), PDFlib::Exception);
  // A link to a page the document never gets fails the document, naming the page.
  Link(pdf, "destination={page=7}", 100);
  pdf.end_page_ext("");
  try {
    pdf.end_document("");
    ADD_FAILURE() << "no exception";
  } catch (const PDFlib::Exception& e) {
    EXPECT_EQ(e.get_apiname(), "end_document");
    EXPECT_NE(e.get_errmsg().find("page 7"), std::string::npos) << e.get_errmsg();
  }
}

}  // namespace

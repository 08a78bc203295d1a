// The creation date of a document: given, it makes a document written twice from the same input
// the same bytes; only the one form is accepted.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "quillet/pdf/pdflib.h"
#include "tests/pdf/pdf_tools.h"
#include "tests/unit/temp_folder.h"

namespace {

// Writes a one-page document with a title and, when date is not null, a creation date, then
// returns the whole file as bytes so that two runs can be compared byte for byte.
std::string Write(const std::string& path, const char* date) {
  PDFlib pdf;
  EXPECT_EQ(pdf.begin_document(path, ""), 1);
  pdf.set_info("Title", "Dated");
  if (date) pdf.set_info("CreationDate", date);
  pdf.begin_page_ext(595, 842, "");
  int flow = pdf.create_textflow("Same bytes", "fontname={Times New Roman} encoding=auto fontsize=12");
  pdf.fit_textflow(flow, 72, 700, 523, 800, "");
  pdf.delete_textflow(flow);
  pdf.end_page_ext("");
  pdf.end_document("");
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Two documents written from identical input with the same given date must match byte for byte.
// The reader then shows that date back in UTC.
TEST(CreationDate, AGivenDateMakesTheSameBytes) {
  if (!pdftest::HaveReaders()) GTEST_SKIP() << "qpdf and poppler-utils are not installed";
  TempFolder folder;
  const std::string first = Write(folder / "a.pdf", "2023-11-14T22:13:20Z");
  const std::string second = Write(folder / "b.pdf", "2023-11-14T22:13:20Z");
  EXPECT_EQ(first, second);
  EXPECT_EQ(pdftest::InfoField(folder / "a.pdf", "CreationDate"), "Tue Nov 14 22:13:20 2023 UTC");
}

// The calls run with no document begun, so each of these forms (date only, a space instead of T,
// an offset instead of Z, the D: form) must fail at the argument itself, reported under set_info.
TEST(CreationDate, OnlyTheOneFormIsAccepted) {
  PDFlib pdf;
  for (const char* bad :
       {"2023-11-14", "2023-11-14 22:13:20Z", "2023-11-14T22:13:20+01:00", "D:20231114221320Z", ""}) {
    try {
      pdf.set_info("CreationDate", bad);
      ADD_FAILURE() << bad << " was accepted";
    } catch (const PDFlib::Exception& e) {
      EXPECT_EQ(e.get_errnum(), PDFlib::kErrArgument) << bad;
      EXPECT_EQ(e.get_apiname(), "set_info");
    }
  }
}

}  // namespace

// A PDF run as the user meets it: a file that cannot be written (Retry and Cancel), a cancelled
// run that leaves the last report alone, the progress texts, and the document information.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "quillet/template/preferences.h"
#include "tests/unit/pdf_report_fixture.h"

namespace pdfreport {
namespace {

class PdfRun : public PdfReportTest {
 protected:
  void MakeModel() {
    fake::ObjectType& table = AddType(100, "Table", {Leaf(101, "Name")});
    table.objects = {Object({{101, "One"}}), Object({{101, "Two"}})};
    AddSection(100, "Tables", {{101}});
  }
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(PdfRun, AFileThatCannotBeWrittenIsOfferedAgainUntilCancelled) {
  MakeModel();
  m_strTitle = "no such folder/report";
  m_pUI->answers = {IDRETRY, IDCANCEL};
  CString strFailure;
  EXPECT_FALSE(Run(nullptr, [&](CGenPDFTarget& generator) { strFailure = generator.FailureReason(); }));
  ASSERT_EQ(m_pUI->messages.size(), 2u);
  for (const SRecordedMessage& message : m_pUI->messages) {
    EXPECT_EQ(message.buttons, MsgButtons::RetryCancel);
    EXPECT_NE(message.strText.find("Cannot open file " + Report() +
                                   " for writing! It might be already loaded in "
                                   "the PDF reader!"),
              CString::npos)
        << message.strText;
  }
  EXPECT_NE(strFailure.find("no such folder/report"), CString::npos) << strFailure;
}

TEST_F(PdfRun, ACancelledRunLeavesTheLastReport) {
  MakeModel();
  ASSERT_TRUE(Run());
  const std::string before = ReadFile(Report());
  // The statuses of a run, one per stage and section.
  EXPECT_EQ(m_pUI->statusTexts,
            (std::vector<CString>{"Generating Begin Document", "Generating Title Document",
                                  "Generating section: 1Tables", "Generating Index",
                                  "Generating Table Of Content", "Generating End Document"}));
  for (int nCancelAt : {1, 3, 5, 6}) {
    SCOPED_TRACE(nCancelAt);
    m_pUI->statusTexts.clear();
    m_pUI->nCancelAfterStatus = nCancelAt;
    EXPECT_FALSE(Run());
    EXPECT_TRUE(m_pUI->messages.empty());
    EXPECT_EQ(ReadFile(Report()), before);
    // Nothing of the cancelled run is left beside it.
    int nFiles = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder / "out")) {
      (void)entry;
      ++nFiles;
    }
    EXPECT_EQ(nFiles, 1);
  }
}

TEST_F(PdfRun, DocumentInformationReadsAsWritten) {
  MakeModel();
  CQLTPreferences& prefs = CQLTPreferences::Instance();
  prefs.m_strAuthor = "Ζωή Ильина";
  Doc().m_strTitle = "Οδηγός — справочник";
  Doc().m_strDefinition = "Ünïcödé subject";
  ASSERT_TRUE(Run());
  EXPECT_EQ(pdftest::InfoField(Report(), "Author"), "Ζωή Ильина");
  EXPECT_EQ(pdftest::InfoField(Report(), "Title"), "Οδηγός — справочник");
  EXPECT_EQ(pdftest::InfoField(Report(), "Subject"), "Ünïcödé subject");
  EXPECT_EQ(pdftest::InfoField(Report(), "Creator"), prefs.m_strOrganization + " Ostrand's Quillet");

  // Without an author, the creator's text is the author too.
  prefs.m_strAuthor.clear();
  ASSERT_TRUE(Run());
  EXPECT_EQ(pdftest::InfoField(Report(), "Author"), prefs.m_strOrganization + " Ostrand's Quillet");
}

}  // namespace
}  // namespace pdfreport

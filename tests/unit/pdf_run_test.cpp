// A PDF run as the user meets it: a file that cannot be written (Retry and Cancel), a cancelled
// run that leaves the last report alone, the progress texts, and the document information.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "quillet/html/html_jpeg.h"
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

// A cancel asked for while the document is being written out, after its last status, is still
// honoured: the finished file is put in place only after the last check.
TEST_F(PdfRun, ACancelWhileTheDocumentIsWrittenOutLeavesTheLastReport) {
  MakeModel();
  ASSERT_TRUE(Run());
  const std::string before = ReadFile(Report());
  EXPECT_EQ(m_pUI->statusTexts.back(), "Generating End Document");
  const int nPumps = m_pUI->nPumps;
  EXPECT_EQ(nPumps, static_cast<int>(m_pUI->statusTexts.size()) + 1);
  Doc().m_strTitle = "A different title";
  m_pUI->nPumps = 0;
  m_pUI->nCancelAtPump = nPumps;
  EXPECT_FALSE(Run());
  EXPECT_EQ(ReadFile(Report()), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder / "out"), {}), 1);
}

TEST_F(PdfRun, DocumentInformationReadsAsWritten) {
  MakeModel();
  CQLTPreferences& prefs = CQLTPreferences::Instance();
  prefs.m_strAuthor = "Ζωή Ильина";
  Doc().m_strTitle = "Οδηγός — справочник";
  Doc().m_strDefinition = "Ünïcödé subject";
  ASSERT_TRUE(Run());
  ExpectSoundFile(Report());
  EXPECT_EQ(pdftest::InfoField(Report(), "Author"), "Ζωή Ильина");
  EXPECT_EQ(pdftest::InfoField(Report(), "Title"), "Οδηγός — справочник");
  EXPECT_EQ(pdftest::InfoField(Report(), "Subject"), "Ünïcödé subject");
  EXPECT_EQ(pdftest::InfoField(Report(), "Creator"), prefs.m_strOrganization + " Ostrand's Quillet");

  // Without an author, the creator's text is the author too.
  prefs.m_strAuthor.clear();
  ASSERT_TRUE(Run());
  EXPECT_EQ(pdftest::InfoField(Report(), "Author"), prefs.m_strOrganization + " Ostrand's Quillet");
}

// The title page shows the logo of the preferences, unturned, when it can be loaded, and goes on
// without it when it cannot.
TEST_F(PdfRun, TheTitlePageShowsTheLogo) {
  MakeModel();
  const QLTImage logo{40, 20, std::vector<std::uint32_t>(40 * 20, 0xFF3366CCu)};
  std::string bytes;
  ASSERT_TRUE(EncodeJpeg(logo, bytes));
  std::ofstream(m_folder / "logo.jpg", std::ios::binary) << bytes;
  CQLTPreferences& prefs = CQLTPreferences::Instance();
  prefs.m_bLogo = 1;
  prefs.m_bInternalLogo = 0;
  prefs.m_strLogoFile = m_folder / "logo.jpg";
  ASSERT_TRUE(Run());
  ExpectSoundFile(Report());
  // page num type width height ...: one picture of 40 by 20 pixels, on the title page.
  const std::string list = pdftest::RunTool({"pdfimages", "-list", Report()}).out;
  std::vector<std::string> rows;
  std::istringstream lines(list);
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  ASSERT_EQ(rows.size(), 3u) << list;
  const std::vector<std::string> fields = Split(rows[2]);
  ASSERT_GE(fields.size(), 5u);
  EXPECT_EQ(fields[0], "1");
  EXPECT_EQ(fields[3], "40");
  EXPECT_EQ(fields[4], "20");

  prefs.m_strLogoFile = m_folder / "no such logo.jpg";
  ASSERT_TRUE(Run());
  EXPECT_EQ(pdftest::RunTool({"pdfimages", "-list", Report()}).out.find("image"), std::string::npos);
  EXPECT_TRUE(m_pUI->messages.empty());
}

}  // namespace
}  // namespace pdfreport

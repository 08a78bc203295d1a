// The rules every generator's table walk shares, run through every output type in both layouts:
// nesting deeper than a report follows, a table of nothing but links, and the "<unknown>" text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "quillet/generate/gen_data.h"
#include "quillet/generate/output_types.h"
#include "quillet/generate/record_walk.h"
#include "quillet/library/output_type_rows.h"
#include "quillet/template/preferences.h"
#include "quillet/template/template.h"
#include "tests/fake_ui/scripted_ui.h"
#include "tests/pdf/pdf_tools.h"
#include "tests/unit/temp_folder.h"
#include "tests/unit/test_record_set.h"

namespace fs = std::filesystem;

namespace {

using namespace test_records;

struct SOutcome {
  BOOL bResult = FALSE;
  CString strFailure;
  CString strReport;  // ReportPath of the generator
  std::string text;   // every page or file it put in place, as text (PDF: as pdftotext reads it)
};

class TableWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterOutputTypes();
    m_previous = SetUIServices(std::unique_ptr<CUIServices>(new CScriptedUIServices));
    CQLTPreferences::Instance().SetDefaults();
  }
  void TearDown() override {
    CQLTTemplate::Instance().Clear();
    SetUIServices(std::move(m_previous));
  }

  // Runs output type nType over one section of pRecordSet (adopted) shown by tree, in a folder of
  // its own.
  SOutcome Run(int nType, int nLayout, CQLTRecordSet* pRecordSet, std::unique_ptr<CQueryTree> tree) {
    const std::string folder = m_temp / ("out" + std::to_string(m_nRun++));
    CQLTTemplate& tmpl = CQLTTemplate::Instance();
    tmpl.Clear();
    tmpl.SetFileName("Walk", "qlt");
    tmpl.AddDocument();
    tmpl.SetOutputFolder(folder);
    const ID_OBJECTLong type(100);
    const int n = tmpl.AddSection(&type, "Tables");
    tmpl.SetItemTree(n, tree.release());
    dynamic_cast<CQLTRepFormat*>(tmpl.GetItem(n)->m_pFormat)->m_nLayout = nLayout;
    auto* pData = new CGenData("Walk");
    pData->AddRecordSet(pRecordSet);
    pData->AddTitle("1. 'Tables' section");

    std::unique_ptr<CGenTarget> pTarget = MakeGenerator(nType, pData, SRunContext::Current(nullptr));
    SOutcome outcome;
    if (!pTarget) {
      ADD_FAILURE() << "no generator for type " << nType;
      return outcome;
    }
    outcome.bResult = pTarget->Generate();
    outcome.strFailure = pTarget->FailureReason();
    outcome.strReport = pTarget->ReportPath();
    if (!fs::exists(folder)) return outcome;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (!entry.is_regular_file()) continue;
      const std::string path = entry.path().string();
      if (path.ends_with(".pdf")) {
        outcome.text += pdftest::RunTool({"pdftotext", "-layout", path, "-"}).out;
      } else if (path.ends_with(".htm") || path.ends_with(".rtf") || path.ends_with(".csv") ||
                 path.ends_with(".md")) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        outcome.text += bytes.str();
      }
    }
    return outcome;
  }

  struct SType {
    int nType;
    const char* pszName;
  };
  static constexpr SType kTypes[] = {{QLT_OUTPUT_HTML, "HTML"},
                                     {QLT_OUTPUT_RTF, "RTF"},
                                     {QLT_OUTPUT_TEXT, "TEXT"},
                                     {QLT_OUTPUT_PDF, "PDF"},
                                     {QLT_OUTPUT_MARKDOWN, "Markdown"}};
  static constexpr int kLayouts[] = {QLT_LAYOUT_TABULAR, QLT_LAYOUT_HIERARCHICAL};

  TempFolder m_temp;
  int m_nRun = 0;
  std::unique_ptr<CUIServices> m_previous;
};

// Nesting without end: every generator stops at the limit, fails with one reason that names its
// report, and puts nothing in place.
TEST_F(TableWalk, NestingDeeperThanTheLimitFailsEveryReport) {
  if (!pdftest::HaveReaders()) GTEST_SKIP() << "the PDF readers are missing";
  for (const SType& type : kTypes) {
    for (int nLayout : kLayouts) {
      SCOPED_TRACE(std::string(type.pszName) + " layout " + std::to_string(nLayout));
      const SOutcome outcome = Run(type.nType, nLayout, new EndlessRecordSet, DeepTree(kMaxNestingDepth + 5));
      EXPECT_EQ(outcome.bResult, FALSE);
      EXPECT_EQ(outcome.strFailure, outcome.strReport + ": " + NestingTooDeepReason());
      EXPECT_FALSE(fs::exists(outcome.strReport));
    }
  }
}

// A table of nothing but links has no rows of its own, only its nested tables. The tabular HTML
// and RTF layouts follow every child that matches a column, ticked or not; the hierarchical
// layouts, PDF, Markdown and the delimited text only the ticked ones. HTML writes both of its views.
TEST_F(TableWalk, LinksOnlyTableShowsItsNestedTables) {
  if (!pdftest::HaveReaders()) GTEST_SKIP() << "the PDF readers are missing";
  struct Case {
    int nType;
    int nLayout;
    bool bUnticked;  // the unticked child's table is shown
  } cases[] = {
      {QLT_OUTPUT_HTML, QLT_LAYOUT_TABULAR, true},
      {QLT_OUTPUT_HTML, QLT_LAYOUT_HIERARCHICAL, true},
      {QLT_OUTPUT_RTF, QLT_LAYOUT_TABULAR, true},
      {QLT_OUTPUT_RTF, QLT_LAYOUT_HIERARCHICAL, false},
      {QLT_OUTPUT_TEXT, QLT_LAYOUT_TABULAR, false},
      {QLT_OUTPUT_PDF, QLT_LAYOUT_TABULAR, false},
      {QLT_OUTPUT_PDF, QLT_LAYOUT_HIERARCHICAL, false},
      {QLT_OUTPUT_MARKDOWN, QLT_LAYOUT_TABULAR, false},
      {QLT_OUTPUT_MARKDOWN, QLT_LAYOUT_HIERARCHICAL, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.nType) + " layout " + std::to_string(c.nLayout));
    TestRecordSet ticked({{20, QLT_VALUE_TEXT}}), unticked({{30, QLT_VALUE_TEXT}});
    ticked.Add({Text("alpha")});
    unticked.Add({Text("omega")});
    auto* pLinks = new TestRecordSet({{10, QLT_VALUE_NESTED}, {11, QLT_VALUE_NESTED}});
    pLinks->Add({Link(&ticked), Link(&unticked)});
    Node root{"Links", 1, {{"Ticked", 10, {{"A", 20, {}}}}, {"Unticked", 11, {{"B", 30, {}}}, false}}};
    const SOutcome outcome = Run(c.nType, c.nLayout, pLinks, Tree(root));
    ASSERT_EQ(outcome.bResult, TRUE) << outcome.strFailure;
    EXPECT_NE(outcome.text.find("alpha"), std::string::npos);
    EXPECT_EQ(outcome.text.find("omega") != std::string::npos, c.bUnticked);
  }
}

// The text "<unknown>" is shown as the word UNKNOWN in the HTML, RTF, PDF and Markdown tables, in both
// layouts, never wrapped or escaped; the delimited text keeps the value as it is.
TEST_F(TableWalk, UnknownValueReadsUnknown) {
  if (!pdftest::HaveReaders()) GTEST_SKIP() << "the PDF readers are missing";
  for (const SType& type : kTypes) {
    for (int nLayout : kLayouts) {
      SCOPED_TRACE(std::string(type.pszName) + " layout " + std::to_string(nLayout));
      auto* pRecordSet = new TestRecordSet({{11, QLT_VALUE_TEXT}, {12, QLT_VALUE_TEXT}});
      pRecordSet->Add({Text("<unknown>"), Text("plain")});
      const SOutcome outcome =
          Run(type.nType, nLayout, pRecordSet, Tree({"Table", 1, {{"Name", 11, {}}, {"Note", 12, {}}}}));
      ASSERT_EQ(outcome.bResult, TRUE) << outcome.strFailure;
      EXPECT_NE(outcome.text.find("plain"), std::string::npos);
      const bool bText = type.nType == QLT_OUTPUT_TEXT;
      EXPECT_EQ(outcome.text.find("UNKNOWN") != std::string::npos, !bText);
      EXPECT_EQ(outcome.text.find("unknown>") != std::string::npos, bText);
    }
  }
}

}  // namespace

// What the PDF report tests share: small models on the fake host, templates over them, a run of
// the PDF generator into a folder of its own, and the readers that check the file it wrote
// (qpdf and poppler-utils; the tests skip when they are not installed).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "quillet/pdfgen/gen_pdf_target.h"
#include "tests/fake_host/fake_host.h"
#include "tests/fake_ui/scripted_ui.h"
#include "tests/pdf/pdf_tools.h"
#include "tests/unit/temp_folder.h"

namespace pdfreport {

// A word of a page as pdftotext sees it; the box in points from the page's top left.
struct Word {
  std::string text;
  double xMin, yMin, xMax, yMax;
};
std::vector<Word> PageWords(const std::string& pdf, int page);
// The page's text with its layout (pdftotext -layout).
std::string LayoutText(const std::string& pdf, int page);
// The words of text, split at white space.
std::vector<std::string> Split(const std::string& text);

class PdfReportTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // An object type of the model with leaf properties (texts unless a type is given) and nested
  // ones; returns it for objects to be added.
  fake::ObjectType& AddType(std::int32_t nId, const std::string& strName,
                            std::vector<fake::Property> properties);
  static fake::Property Leaf(std::int32_t nId, const std::string& strName, int nValueType = QLT_VALUE_TEXT);
  static fake::Property Nested(std::int32_t nId, const std::string& strName,
                               std::vector<fake::Property> children);
  static fake::Object Object(const std::map<std::int32_t, std::string>& values);

  // A section of the template over an object type: each path lists property ids from the top
  // down to a leaf (the names are the model's). Returns the section's format record.
  CQLTRepFormat* AddSection(std::int32_t nType, const std::string& strName,
                            const std::vector<std::vector<std::int32_t>>& paths,
                            int nLayout = QLT_LAYOUT_TABULAR);
  CQLTDocFormat& Doc();

  // Gathers the sections from the host and runs the generator (adjusted by before, and looked at
  // by after, if given); the result of Generate. The report is Report().
  BOOL Run(const std::function<void(CGenPDFTarget&)>& before = nullptr,
           const std::function<void(CGenPDFTarget&)>& after = nullptr);
  std::string Report() const;

  // qpdf --check passes and every font is embedded as a subset.
  void ExpectSoundFile(const std::string& pdf) const;
  // The footer label of every page: "Page n of N", and "Index-k" on the last nIndexPages.
  void ExpectPageLabels(const std::string& pdf, int nIndexPages) const;
  // Every link of the contents and index pages leads to a page that holds its line: the words of
  // a contents line (its page number the page it leads to), the term of an index number (the
  // number the page it leads to). Returns the number of links checked.
  int ExpectLinksLandRight(const std::string& pdf, int nContentsPages) const;

  // Picture lists the test makes itself, by section index (in place of the host's), and the
  // staging folder whose "images" subfolder holds their image files.
  std::map<std::size_t, std::function<QLTPictureList*()>> m_mapPictures;
  CString m_strPictureFolder;

  TempFolder m_folder;
  CScriptedUIServices* m_pUI = nullptr;
  fake::Model m_model;
  std::unique_ptr<fake::FakeInterface> m_pHost;
  std::time_t m_tNow = 1700000000;
  CString m_strTitle = "report";
  std::vector<std::int32_t> m_arrSectionTypes;

 private:
  std::unique_ptr<CUIServices> m_pPreviousUI;
  CString m_strSavedReports, m_strSavedSettings;
};

}  // namespace pdfreport

/*
 * Drives PDF report generation against a fake model host and reads the result back with the
 * poppler and qpdf tools. SetUp saves and redirects the global report and settings folders,
 * installs scripted UI services and resets the template to one PDF document writing into the test
 * folder. A test then describes types with AddType, Leaf, Nested and Object, adds sections with
 * AddSection, and calls Run, which builds the generator's data from each section in order and
 * generates the file named by Report(). The Expect helpers then check fonts, page labels, and
 * where each link lands, using words and boxes that pdftotext extracts.
 */
#include "tests/unit/pdf_report_fixture.h"

#include <fmt/printf.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <regex>
#include <set>
#include <sstream>

#include "quillet/generate/gathering.h"
#include "quillet/generate/gen_data.h"
#include "quillet/host/model_host.h"
#include "quillet/platform/shell.h"
#include "quillet/template/preferences.h"
#include "quillet/template/template.h"

namespace pdfreport {

namespace {

// height is the page height that pdftotext reports; ExpectLinksLandRight uses it to turn link
// rectangles, which have their origin at the bottom, into the top-down coordinates of the word
// boxes.
struct SPageWords {
  double height = 0;
  std::vector<Word> words;
};

// pdftotext -bbox writes its words as XHTML, so their text carries entities. "&amp;" comes last so
// that "&amp;lt;" becomes "&lt;" and not "<". After each replacement the search resumes one
// character on, so "&amp;amp;" gives "&amp;".
std::string Unescape(std::string text) {
  static const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&#39;", "'"}, {"&amp;", "&"}};
  for (const auto& [from, to] : entities)
    for (std::size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + 1))
      text.replace(pos, std::strlen(from), to);
  return text;
}

SPageWords ReadPageWords(const std::string& pdf, int page) {
  SPageWords result;
  const std::string p = std::to_string(page);
  // One page only (-f and -l), with "-" sending the output to stdout.
  const std::string html =
      pdftest::RunTool({"pdftotext", "-q", "-bbox", "-enc", "UTF-8", "-f", p, "-l", p, pdf, "-"}).out;
  static const std::regex pageRe("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">");
  static const std::regex wordRe(
      "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
  std::smatch m;
  // Without a page element the height stays 0.
  if (std::regex_search(html, m, pageRe)) result.height = std::stod(m[2]);
  // The five groups are xMin, yMin, xMax, yMax and the text; Word is filled in that order with the
  // text first.
  for (auto it = std::sregex_iterator(html.begin(), html.end(), wordRe); it != std::sregex_iterator(); ++it) {
    const std::smatch& w = *it;
    result.words.push_back(
        {Unescape(w[5]), std::stod(w[1]), std::stod(w[2]), std::stod(w[3]), std::stod(w[4])});
  }
  return result;
}

bool IsNumber(const std::string& s) {
  // Only digits count, so an index entry such as "12," must go through StripComma first. An empty
  // string is not a number.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Index page numbers are listed as "3, 7"; trailing commas are removed, so "12,," gives "12".
std::string StripComma(std::string s) {
  while (!s.empty() && s.back() == ',') s.pop_back();
  return s;
}

// The words of a page as a set, for "does this page hold these words".
std::multiset<std::string> WordSet(const std::string& pdf, int page) {
  std::multiset<std::string> words;
  // Words are split on whitespace only, so punctuation stays attached and "orders," does not match
  // "orders".
  for (const std::string& w : Split(pdftest::PageText(pdf, page))) words.insert(w);
  return words;
}

}  // namespace

std::vector<Word> PageWords(const std::string& pdf, int page) { return ReadPageWords(pdf, page).words; }

// -layout keeps the columns in place, for tests that check how text lines up.
std::string LayoutText(const std::string& pdf, int page) {
  const std::string p = std::to_string(page);
  return pdftest::RunTool({"pdftotext", "-q", "-layout", "-enc", "UTF-8", "-f", p, "-l", p, pdf, "-"}).out;
}

// Splits on any whitespace; empty or blank text gives no words.
std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

void PdfReportTest::SetUp() {
  // The test is skipped before anything is changed, which leaves m_pPreviousUI null; TearDown
  // relies on that to undo nothing.
  if (!pdftest::HaveReaders()) GTEST_SKIP() << "qpdf and poppler-utils are not installed";
  // The services are handed over as a unique_ptr, and m_pUI keeps a plain pointer to them so that
  // tests can script them.
  m_pPreviousUI = SetUIServices(std::unique_ptr<CUIServices>(m_pUI = new CScriptedUIServices));
  SetShellOpenEnabled(false);
  CQLTPreferences::Instance().SetDefaults();
  m_strSavedReports = g_strReportDirectory;
  m_strSavedSettings = g_strSettingsFolder;
  g_strReportDirectory = m_folder.path() + "/";
  g_strSettingsFolder.clear();
  // The index is ordered by the environment's locale: the root collation unless a test says.
  ::setenv("LC_ALL", "C", 1);
  // Report() expects the file in m_folder/out under the template's title, which these calls set
  // up.
  CQLTTemplate& tmpl = CQLTTemplate::Instance();
  tmpl.Clear();
  tmpl.SetFileName(m_strTitle, "qlt");
  tmpl.AddDocument();
  tmpl.SetOutputType(QLT_OUTPUT_PDF);
  tmpl.SetOutputFolder(m_folder / "out");
}

void PdfReportTest::TearDown() {
  if (!m_pPreviousUI) return;  // skipped
  ::unsetenv("LC_ALL");
  CQLTTemplate::Instance().Clear();
  // Disconnects the model host from the fake factory and clears the current interface before the
  // fixture and its fake interface go away.
  CQLTModelHost::Instance().Connect(&fake::NullFactory);
  fake::CurrentInterface() = nullptr;
  g_strReportDirectory = m_strSavedReports;
  g_strSettingsFolder = m_strSavedSettings;
  SetShellOpenEnabled(true);
  SetUIServices(std::move(m_pPreviousUI));
}

// The type's properties hang under a nested root of the same name and id. A category named with an
// "s" added and id nId * 10 lists the type. The reference returned is to the copy stored in the
// model.
fake::ObjectType& PdfReportTest::AddType(std::int32_t nId, const std::string& strName,
                                         std::vector<fake::Property> properties) {
  fake::ObjectType type;
  type.name = strName;
  type.id = nId;
  type.root = {strName, nId, fake::Property::Nested, false, QLT_VALUE_NESTED, std::move(properties)};
  m_model.types.push_back(type);
  m_model.categories.push_back({strName + "s", nId * 10, {nId}});
  return m_model.types.back();
}

fake::Property PdfReportTest::Leaf(std::int32_t nId, const std::string& strName, int nValueType) {
  return {strName, nId, fake::Property::Leaf, false, nValueType, {}};
}

fake::Property PdfReportTest::Nested(std::int32_t nId, const std::string& strName,
                                     std::vector<fake::Property> children) {
  return {strName, nId, fake::Property::Nested, false, QLT_VALUE_NESTED, std::move(children)};
}

fake::Object PdfReportTest::Object(const std::map<std::int32_t, std::string>& values) {
  fake::Object object;
  // Each property id maps to its text as the object's value.
  for (const auto& [id, text] : values) object.values[id] = {false, text, {}};
  return object;
}

namespace {

// Searches only the direct children of parent; returns nullptr when no child has the id.
const fake::Property* FindProperty(const fake::Property& parent, std::int32_t nId) {
  for (const fake::Property& p : parent.children)
    if (p.id == nId) return &p;
  return nullptr;
}

}  // namespace

// The fake host is rebuilt from the model as it stands, so types must be added first. Each path
// lists property ids from the type's root downward. For example, {310, 311} under type 300 gives
// the chain 300 → 310 → 311. It is reversed into the leaf-first path 311, 310, 300 with the names
// "Name", "Table", "Diagram".
CQLTRepFormat* PdfReportTest::AddSection(std::int32_t nType, const std::string& strName,
                                         const std::vector<std::vector<std::int32_t>>& paths, int nLayout) {
  m_pHost = std::make_unique<fake::FakeInterface>(m_model);
  fake::CurrentInterface() = m_pHost.get();
  CQLTModelHost::Instance().Connect(&fake::Factory);
  CQLTTemplate& tmpl = CQLTTemplate::Instance();
  const fake::FakeID typeId(nType);
  const int nItem = tmpl.AddSection(&typeId, strName);
  const fake::ObjectType* pType = m_model.FindType(nType);
  for (const std::vector<std::int32_t>& ids : paths) {
    // The path runs from the leaf up to the root; the names are the model's.
    std::vector<std::unique_ptr<fake::FakeID>> owned;
    QLTPath path;
    std::vector<SPathEntry> entries;
    const fake::Property* pProperty = &pType->root;
    std::vector<const fake::Property*> chain{pProperty};
    for (std::int32_t id : ids) chain.push_back(pProperty = FindProperty(*pProperty, id));
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      owned.push_back(std::make_unique<fake::FakeID>((*it)->id));
      path.push_back(owned.back().get());
      entries.push_back({(*it)->name, 1});
    }
    tmpl.GetItem(nItem)->AddPath(path, entries);
  }
  auto* pFormat = dynamic_cast<CQLTRepFormat*>(tmpl.GetItem(nItem)->GetFormat());
  pFormat->m_nLayout = nLayout;
  // Run walks this list, so the i-th entry (from 0) is template item i + 1.
  m_arrSectionTypes.push_back(nType);
  return pFormat;
}

CQLTDocFormat& PdfReportTest::Doc() { return *CQLTTemplate::Instance().GetDocumentFormat(); }

BOOL PdfReportTest::Run(const std::function<void(CGenPDFTarget&)>& before,
                        const std::function<void(CGenPDFTarget&)>& after) {
  // The host is rebuilt again, so model changes made after AddSection still reach the generator.
  m_pHost = std::make_unique<fake::FakeInterface>(m_model);
  fake::CurrentInterface() = m_pHost.get();
  CQLTModelHost::Instance().Connect(&fake::Factory);
  const CQLTTemplate& tmpl = CQLTTemplate::Instance();
  auto* pData = new CGenData(m_strTitle);
  for (std::size_t i = 0; i < m_arrSectionTypes.size(); ++i) {
    const fake::FakeID typeId(m_arrSectionTypes[i]);
    CQLTModelObjectProperty* pMop = m_pHost->GetObjectProperties(const_cast<fake::FakeID*>(&typeId));
    SelectProperties(tmpl.GetItem(static_cast<int>(i) + 1)->GetTree()->GetRoot(), pMop);
    // Titles are numbered from 1, for example "1. Diagrams", which is what the outline and the
    // contents show.
    const CString strTitle = fmt::sprintf(
        "%d. %s", i + 1,
        dynamic_cast<CQLTRepFormat*>(tmpl.GetItem(static_cast<int>(i) + 1)->GetFormat())->m_strName);
    // A picture list supplied by the test for section index i comes first. Otherwise a picture
    // type has the host draw its pictures, and any other type adds a record set. Each section adds
    // its title after its data.
    if (const auto made = m_mapPictures.find(i); made != m_mapPictures.end())
      pData->AddPictures(made->second());
    else if (m_model.FindType(m_arrSectionTypes[i])->picture)
      pData->AddPictures(m_pHost->GeneratePictures(pMop, 2, m_folder.path(), TRUE));
    else
      pData->AddRecordSet(m_pHost->GetRecordSet(pMop, QLT_OUTPUT_PDF));
    pData->AddTitle(strTitle);
    pMop->Release();
  }
  CQLTRunProgress progress;
  progress.Create();
  progress.SetRange(0, 100, 1);
  SRunContext context;
  context.pTemplate = &tmpl;
  context.pPreferences = &CQLTPreferences::Instance();
  context.pHost = m_pHost.get();
  context.strOutputFolder = tmpl.GetOutputFolder();
  context.strPictureFolder = m_strPictureFolder;
  context.tNow = m_tNow;
  context.pProgress = &progress;
  // before and after receive the generator just before and just after Generate, for tests that set
  // it up or inspect it. The result is Generate's own.
  CGenPDFTarget generator(pData, context);
  if (before) before(generator);
  const BOOL bResult = generator.Generate();
  if (after) after(generator);
  return bResult;
}

std::string PdfReportTest::Report() const { return m_folder / ("out/" + m_strTitle + ".pdf"); }

// The file must pass qpdf's check, use at least one font, and have every font embedded as a
// subset.
void PdfReportTest::ExpectSoundFile(const std::string& pdf) const {
  std::string report;
  EXPECT_TRUE(pdftest::QpdfCheck(pdf, report)) << report;
  const std::vector<pdftest::FontRow> fonts = pdftest::Fonts(pdf);
  EXPECT_FALSE(fonts.empty());
  for (const pdftest::FontRow& font : fonts) {
    EXPECT_TRUE(font.embedded) << font.name;
    EXPECT_TRUE(font.subset) << font.name;
  }
}

// The last nIndexPages pages are labelled "Index-k" and the rest "Page p of n". For example, with
// 10 pages and 2 index pages, page 8 reads "Page 8 of 10" and page 10 reads "Index-2".
void PdfReportTest::ExpectPageLabels(const std::string& pdf, int nIndexPages) const {
  const int nPages = pdftest::PageCount(pdf);
  for (int p = 1; p <= nPages; ++p) {
    const std::string label = p <= nPages - nIndexPages
                                  ? fmt::sprintf("Page %d of %d", p, nPages)
                                  : fmt::sprintf("Index-%d", p - (nPages - nIndexPages));
    EXPECT_NE(pdftest::PageText(pdf, p).find(label), std::string::npos) << "page " << p << " lacks " << label;
  }
}

int PdfReportTest::ExpectLinksLandRight(const std::string& pdf, int nContentsPages) const {
  const pdftest::Navigation nav = pdftest::ReadNavigation(pdf);
  std::vector<pdftest::LinkAnnotation> links = nav.links;
  std::map<int, SPageWords> pages;
  // Words and word sets are read once per page and cached, since each read runs pdftotext.
  auto wordsOf = [&](int page) -> const SPageWords& {
    auto it = pages.find(page);
    if (it == pages.end()) it = pages.emplace(page, ReadPageWords(pdf, page)).first;
    return it->second;
  };
  std::map<int, std::multiset<std::string>> targets;
  auto holds = [&](int page, const std::vector<std::string>& words) {
    auto it = targets.find(page);
    if (it == targets.end()) it = targets.emplace(page, WordSet(pdf, page)).first;
    for (const std::string& w : words)
      if (!it->second.count(w)) return false;
    return true;
  };
  // In reading order: page, then line from the top, then from the left.
  std::sort(links.begin(), links.end(), [](const auto& a, const auto& b) {
    if (a.page != b.page) return a.page < b.page;
    if (std::abs(a.rect[3] - b.rect[3]) > 1) return a.rect[3] > b.rect[3];
    return a.rect[0] < b.rect[0];
  });
  std::vector<std::string> term;
  int nLastPage = 0;
  double nLastTop = 0;
  int nChecked = 0;
  for (const pdftest::LinkAnnotation& link : links) {
    const SPageWords& page = wordsOf(link.page);
    // The words whose middle lies in the link's rectangle, and those left of it on its line.
    std::vector<std::string> inside, left;
    // Flips the rectangle into pdftotext's coordinates. For example, with a height of 842, a rect
    // from 688 to 700 gives a band from 142 to 154.
    const double top = page.height - link.rect[3], bottom = page.height - link.rect[1];
    for (const Word& w : page.words) {
      const double x = (w.xMin + w.xMax) / 2, y = (w.yMin + w.yMax) / 2;
      if (y < top || y > bottom) continue;
      if (x >= link.rect[0] && x <= link.rect[2])
        inside.push_back(w.text);
      else if (x < link.rect[0])
        left.push_back(w.text);
    }
    ++nChecked;
    // Pages 2 through 1 + nContentsPages are taken as contents; a link on any other page is
    // checked as an index number.
    if (link.page >= 2 && link.page <= 1 + nContentsPages) {
      // A contents line: its words, then its page number (none on the index's line).
      if (inside.empty()) {
        ADD_FAILURE() << "a contents link over no text on page " << link.page;
        continue;
      }
      // For example, a line ["1.", "Diagrams", "3"] checks 3 against the target, then drops "3"
      // and "1.", and expects "Diagrams" on page 3. ["Depot", "Table", "5"] expects "Depot".
      std::vector<std::string> heading = inside;
      if (IsNumber(heading.back())) {
        EXPECT_EQ(std::stoi(heading.back()), link.targetPage)
            << "contents line " << ::testing::PrintToString(inside);
        heading.pop_back();
      }
      // A section's line names it by its number as well ("1. Tables"): the page shows its name.
      if (!heading.empty() && heading.front().size() > 1 && heading.front().back() == '.' &&
          IsNumber(heading.front().substr(0, heading.front().size() - 1)))
        heading.erase(heading.begin());
      // A table's line says so ("Depot Table"); the page shows the table's title.
      if (heading.size() > 1 && heading.back() == "Table") heading.pop_back();
      EXPECT_TRUE(holds(link.targetPage, heading))
          << "contents line " << ::testing::PrintToString(inside) << " leads to page " << link.targetPage;
    } else {
      // An index number: it names the page it leads to, which holds the term of its line.
      if (inside.size() != 1) {
        ADD_FAILURE() << "index link on page " << link.page << ": " << ::testing::PrintToString(inside);
        continue;
      }
      EXPECT_EQ(std::stoi(StripComma(inside[0])), link.targetPage);
      // The first number of a line follows the term (none on a line that continues a list).
      const bool bNewLine = link.page != nLastPage || std::abs(link.rect[3] - nLastTop) > 1;
      nLastPage = link.page;
      nLastTop = link.rect[3];
      if (bNewLine && !left.empty()) term = left;
      EXPECT_TRUE(holds(link.targetPage, term))
          << "index term " << ::testing::PrintToString(term) << " is not on page " << link.targetPage;
    }
  }
  // Counts every link examined, including those that were reported as failures and skipped.
  return nChecked;
}

}  // namespace pdfreport

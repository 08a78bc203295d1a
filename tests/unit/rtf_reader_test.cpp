// A real word processor reads the document: LibreOffice converts the fixture's report to text and
// to PDF, and every title, table title and a sample of values (braces, backslashes, angle
// brackets, accents, Greek, Cyrillic, an emoji) appear in order, while the hidden contents entries
// stay hidden except where LibreOffice is known to show them (docs/rtf.md). Skipped when
// LibreOffice is not installed (scripts/install-deps clients installs it).
#include <sys/wait.h>

#include <cstdio>
#include <regex>
#include <set>
#include <vector>

#include "quillet/platform/file_io.h"
#include "tests/unit/rtf_fixture.h"

namespace fs = std::filesystem;

namespace rtf_test {
namespace {

bool HaveCommand(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::string ReadText(const std::string& path) {
  std::vector<std::uint8_t> bytes = ReadWholeFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// Runs a command line; true when it exited with 0.
bool RunCommand(const std::string& command) {
  const int nStatus = std::system(command.c_str());
  return nStatus != -1 && WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0;
}

// Converts rtf with LibreOffice into folder as format (a private profile, so that a LibreOffice
// the user runs, or another test, is not disturbed).
bool Convert(const std::string& rtf, const std::string& format, const std::string& folder,
             const std::string& profile) {
  return RunCommand("soffice -env:UserInstallation=file://" + profile + " --headless --convert-to " + format +
                    " --outdir '" + folder + "' '" + rtf + "' >/dev/null 2>&1");
}

// Where each of texts is found in text, one after the other; a failure names the first text that
// is not found after the previous one.
void ExpectInOrder(const std::string& text, const std::vector<std::string>& texts, const std::string& label) {
  std::size_t pos = 0;
  for (const std::string& t : texts) {
    const std::size_t found = text.find(t, pos);
    if (found == std::string::npos) {
      ADD_FAILURE() << label << ": \"" << t << "\" not found after position " << pos;
      return;
    }
    pos = found + t.size();
  }
}

// The contents entries LibreOffice shows as field codes: TC "text".
std::multiset<std::string> VisibleEntries(const std::string& text) {
  std::multiset<std::string> entries;
  const std::regex field(R"(TC \"((?:[^\"\\]|\\.)*)\")");
  for (std::sregex_iterator it(text.begin(), text.end(), field), end; it != end; ++it)
    entries.insert(std::regex_replace((*it)[1].str(), std::regex(R"(\\(.))"), "$1"));
  return entries;
}

TEST_F(RtfTest, LibreOfficeReadsTheDocument) {
  if (!HaveCommand("soffice")) GTEST_SKIP() << "LibreOffice is not installed (scripts/install-deps clients)";
  AddTablesSection();
  AddTablesSection(QLT_LAYOUT_HIERARCHICAL, "Hierarchy <all>");
  AddSection(kEmptyType, {kEmptyName}, "Empty");
  {
    SRunContext context = SRunContext::Current(nullptr);
    context.tNow = kNow;
    CGenData* pData = m_pData;
    m_pData = nullptr;
    CGenRTFTarget target(pData, context);
    ASSERT_EQ(target.Generate(), TRUE);
  }
  const std::string rtf = m_temp / "Doc.rtf";
  const std::string out = m_temp / "converted";
  const std::string profile = m_temp / "profile";
  ASSERT_TRUE(Convert(rtf, "txt:Text", out, profile)) << "LibreOffice could not convert " << rtf;
  const std::string text = ReadText(out + "/Doc.txt");

  // Everything shown, in document order: title page, contents, the tabular section with its
  // linked tables, the hierarchical section with its nested rows, the section without records.
  const std::vector<std::string> expected = {
      "Ferry {schema} handbook \\ 2023",
      "Table of Contents",
      "Tables {main}",
      "Table",
      "Name",
      "Rows",
      "Comment",
      "Customers",
      "42",
      "main {customers} \\ table",
      "Orders",
      "UNKNOWN",
      "Café αβγ Жук",
      "7",
      "a<b>c \xF0\x9F\x98\x80",
      "Columns(s) of \"Customers\" Columns",
      "Column Name",
      "Data Type",
      "id",
      "INTEGER",
      "name",
      "TEXT",
      "Columns(s) of \"Orders\" Columns",
      "Columns(s) of \"Café αβγ Жук\" Columns",
      "größe",
      "REAL",
      "Hierarchy <all>",
      "Table Name",
      "Table Rows",
      "Table Comment",
      "Customers",
      "42",
      "main {customers} \\ table",
      "Columns Column Name",
      "Columns Data Type",
      "id",
      "INTEGER",
      "name",
      "TEXT",
      "Orders",
      "UNKNOWN",
      "Café αβγ Жук",
      "a<b>c \xF0\x9F\x98\x80",
      "größe",
      "REAL",
      "Empty",
  };
  ExpectInOrder(text, expected, "text");
  EXPECT_EQ(text.find("\\<"), std::string::npos) << "an escape shows";
  EXPECT_EQ(text.find("\\u"), std::string::npos) << "an encoded character shows";
  EXPECT_EQ(text.find("\xEF\xBF\xBD"), std::string::npos) << "a character was lost";

  // The hidden entries stay hidden, but for the two known differences: the entries a hierarchical
  // section writes between its rows, and the entry after a nested table without records (its row
  // stays open and draws what follows).
  const std::multiset<std::string> allowed = {
      "Columns(s) of \"Café αβγ Жук\" Columns",  // after the empty table of "Orders"
      "Customers Table",
      "Columns(s)",
      "Orders Table",
      "Columns(s)",
      "Café αβγ Жук Table",
      "Columns(s)",
  };
  EXPECT_EQ(VisibleEntries(text), allowed);

  // The PDF: the title page alone on page 1, the contents on page 2, the first section from page 3,
  // header and footer with the page number on every page. (LibreOffice drops a page break that
  // directly follows a table, so the later sections continue on the page of the one before.)
  if (!HaveCommand("pdftotext")) GTEST_SKIP() << "pdftotext is not installed (scripts/install-deps clients)";
  ASSERT_TRUE(Convert(rtf, "pdf", out, profile));
  ASSERT_TRUE(RunCommand("pdftotext -layout '" + out + "/Doc.pdf' '" + out + "/pdf.txt'"));
  const std::string pdf = ReadText(out + "/pdf.txt");
  std::vector<std::string> pages;
  for (std::size_t start = 0, ff; (ff = pdf.find('\f', start)) != std::string::npos; start = ff + 1)
    pages.push_back(pdf.substr(start, ff - start));
  ASSERT_GE(pages.size(), 3u);
  for (std::size_t p = 0; p < pages.size(); ++p) {
    ExpectInOrder(pages[p],
                  {"Ana {Q} Ruiz", "Header", "second line", "Footer", "2023", std::to_string(p + 1)},
                  "page " + std::to_string(p + 1));
  }
  EXPECT_NE(pages[0].find("Ferry {schema} handbook \\ 2023"), std::string::npos);
  EXPECT_EQ(pages[0].find("Table of Contents"), std::string::npos);
  EXPECT_NE(pages[1].find("Table of Contents"), std::string::npos);
  EXPECT_EQ(pages[1].find("Tables {main}"), std::string::npos);
  EXPECT_NE(pages[2].find("Tables {main}"), std::string::npos);
}

}  // namespace
}  // namespace rtf_test

// The ".kvx" report reader and its resolution against a model: good files read into reports,
// every kind of damage named with its line, and names the model lacks found out without anything
// the host handed over being kept.
#include "kvx/kvx_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "kvx/kvx_convert.h"
#include "kvx/kvx_resolve.h"
#include "tests/fake_host/fake_host.h"
#include "tests/unit/temp_folder.h"

namespace {

// "name:type:path|path" per report, paths joined as the file writes them.
std::string Summary(const std::vector<kvx::Report>& reports) {
  // Each report ends with ";", so a report with no show lines still yields "Empty:Table:;".
  // PathText rejoins a path with " / " and keeps escapes, which is why the written
  // "Physical/Owner" comes back as "Physical / Owner".
  std::string s;
  for (const kvx::Report& r : reports) {
    s += r.name + ":" + r.type + ":";
    for (std::size_t i = 0; i < r.shows.size(); ++i) s += (i ? "|" : "") + kvx::PathText(r.shows[i].path);
    s += ";";
  }
  return s;
}

// The reader skips '#' comment lines, blank lines, a CR before LF and a leading byte order mark.
// It trims blanks and tabs around keywords and names, so "  Owners " reads as "Owners". Show paths
// split at each unescaped '/', with the blanks around every name trimmed.
TEST(KvxReader, GoodFiles) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  } cases[] = {
      {"two reports, comments, blanks and CR LF",
       "# kept reports\r\nkvx 1\r\n\r\nreport Tables\r\n  type Table\r\n  show Name\r\n"
       "  show Columns / Column Name\r\nend\r\n\treport  Owners \n type Table\nshow Physical/Owner\nend",
       "Tables:Table:Name|Columns / Column Name;Owners:Table:Physical / Owner;"},
      {"a report that shows nothing", "kvx 1\nreport Empty\ntype Table\nend\n", "Empty:Table:;"},
      {"a byte order mark before the header", "\xEF\xBB\xBFkvx 1\nreport R\ntype T\nend\n", "R:T:;"},
      {"escaped slash and backslash in names",
       "kvx 1\nreport R\ntype T\nshow Hidden\\/Generated / a\\\\b\nend\n",
       "R:T:Hidden\\/Generated / a\\\\b;"},
      {"names in other scripts", "kvx 1\nreport Überblick 表\ntype Tabelle\nshow Größe\nend\n",
       "Überblick 表:Tabelle:Größe;"},
  };
  // Fresh output and error objects for each case keep one case's leftovers out of the next case's
  // messages.
  for (const Case& c : cases) {
    std::vector<kvx::Report> reports;
    kvx::Error error;
    EXPECT_TRUE(kvx::Read(c.text, reports, error))
        << c.name << ": line " << error.nLine << ": " << error.message;
    EXPECT_EQ(Summary(reports), c.expected) << c.name;
  }
  // Lines are counted from 1, the "show" line kept for messages.
  std::vector<kvx::Report> reports;
  kvx::Error error;
  ASSERT_TRUE(kvx::Read("kvx 1\n\nreport A\ntype T\nshow x / y\nend\n", reports, error));
  EXPECT_EQ(reports[0].nLine, 3);
  EXPECT_EQ(reports[0].nTypeLine, 4);
  EXPECT_EQ(reports[0].shows[0].nLine, 5);
  EXPECT_EQ(reports[0].shows[0].path, (std::vector<std::string>{"x", "y"}));
}

TEST(KvxReader, MalformedFilesNameTheirLine) {
  struct Case {
    const char* name;
    std::string text;
    int nLine;
    const char* message;  // a part of the message
  } cases[] = {
      {"empty file", "", 1, "empty file"},
      {"only comments", "# nothing\n\n", 2, "empty file"},
      {"header only", "kvx 1\n", 1, "no reports"},
      {"no header", "report A\ntype T\nend\n", 1, "expected 'kvx 1'"},
      {"other version", "kvx 2\n", 1, "version '2'"},
      {"header twice", "kvx 1\nkvx 1\n", 2, "'kvx' comes once"},
      {"unknown keyword", "kvx 1\nreport A\ntype T\nshwo Name\nend\n", 4, "unknown keyword 'shwo'"},
      {"show outside a report", "kvx 1\nshow Name\n", 2, "'show' outside a report"},
      {"end outside a report", "kvx 1\nreport A\ntype T\nend\nend\n", 5, "'end' outside a report"},
      {"report without a name", "kvx 1\nreport\n", 2, "needs a name"},
      {"nested report", "kvx 1\nreport A\ntype T\nreport B\n", 4, "before the 'end' of report 'A' (line 2)"},
      {"missing end", "kvx 1\nreport A\ntype T\nshow N\n", 4, "report 'A' (line 2) has no 'end'"},
      {"no type", "kvx 1\nreport A\nshow N\nend\n", 4, "has no 'type'"},
      {"two types", "kvx 1\nreport A\ntype T\ntype U\nend\n", 4, "already has a type (line 3)"},
      {"duplicate report names", "kvx 1\nreport A\ntype T\nend\nreport A\ntype T\nend\n", 5,
       "a report named 'A' is already defined (line 2)"},
      {"property shown twice", "kvx 1\nreport A\ntype T\nshow a / b\nshow a/b\nend\n", 5, "shown twice"},
      {"empty name in a path", "kvx 1\nreport A\ntype T\nshow Columns / \nend\n", 4, "empty name"},
      {"unknown escape", "kvx 1\nreport A\ntype T\nshow a\\b\nend\n", 4, "'\\' is written before"},
      {"end with words", "kvx 1\nreport A\ntype T\nend A\n", 4, "'end' takes nothing"},
      {"binary junk", std::string("kvx 1\nreport A\0\x01\x02", 16), 2, "control character 0"},
      {"not UTF-8", "kvx 1\nreport \xC3\x28\n", 2, "not UTF-8"},
      {"overlong UTF-8", "kvx 1\nreport \xC0\xAF\n", 2, "not UTF-8"},
      {"very long line", "kvx 1\nreport " + std::string(5000, 'x') + "\n", 2, "longer than"},
  };
  // On a line mismatch the full message is printed, showing what was reported instead.
  for (const Case& c : cases) {
    std::vector<kvx::Report> reports;
    kvx::Error error;
    EXPECT_FALSE(kvx::Read(c.text, reports, error)) << c.name;
    EXPECT_EQ(error.nLine, c.nLine) << c.name << ": " << error.message;
    EXPECT_NE(error.message.find(c.message), std::string::npos) << c.name << ": " << error.message;
  }
}

// The fake host counts what it creates and releases. Resets happen in SetUp, which runs after the
// host member below has been built, so anything made during that construction is not counted.
class KvxResolve : public ::testing::Test {
 protected:
  void SetUp() override { fake::ResetCounters(); }
  void TearDown() override {
    // Whatever the host handed over went back, once.
    EXPECT_EQ(fake::counters().idsCreated, fake::counters().idsDeleted);
    EXPECT_EQ(fake::counters().listsCreated, fake::counters().listsReleased);
    EXPECT_EQ(fake::counters().treesCreated, fake::counters().treesReleased);
  }
  // A failed read is recorded, but the reports read so far are still returned, so the test carries
  // on.
  std::vector<kvx::Report> ReadOk(const std::string& text) {
    std::vector<kvx::Report> reports;
    kvx::Error error;
    EXPECT_TRUE(kvx::Read(text, reports, error)) << error.message;
    return reports;
  }
  fake::FakeInterface host{fake::SampleModel()};
};

// The names of the selected nodes under node, in tree order, as "parent/child".
void Selected(CQLTModelObjectProperty* pNode, const std::string& prefix, std::vector<std::string>& out) {
  // Only non-property nodes are descended into, because properties are leaves. A node's name is
  // recorded before its children, giving parent-first order such as "Columns" before "Columns/Data
  // Type".
  for (CQLTModelObjectProperty* p = pNode->GetFirstChild(); p; p = pNode->GetNextChild()) {
    const std::string name = prefix + p->GetName();
    if (p->IsSelected()) out.push_back(name);
    if (!p->IsProperty()) Selected(p, name + "/", out);
  }
}

// Resolve maps each report's type name to a model object type. It selects every shown path and the
// nodes it passes through, in tree order rather than file order, which is why Name comes before
// Columns here. A report with no show lines selects nothing.
TEST_F(KvxResolve, SelectsThePathsAndTheNodesOnTheWay) {
  std::vector<kvx::Resolved> resolved;
  kvx::Error error;
  ASSERT_TRUE(
      kvx::Resolve(host,
                   ReadOk("kvx 1\nreport Tables\ntype Table\nshow Columns / Data Type\nshow Name\nend\n"
                          "report Owners\ntype Table\nend\n"),
                   resolved, error))
      << error.message;
  ASSERT_EQ(resolved.size(), 2u);
  EXPECT_EQ(resolved[0].name, "Tables");
  EXPECT_TRUE(resolved[0].pType->IsEqual(ID_OBJECTLong(100)));
  std::vector<std::string> selected;
  Selected(resolved[0].pMop, "", selected);
  EXPECT_EQ(selected, (std::vector<std::string>{"Name", "Columns", "Columns/Data Type"}));
  selected.clear();
  Selected(resolved[1].pMop, "", selected);
  EXPECT_TRUE(selected.empty());
  // ReleaseAll hands back what the resolved reports hold and empties the vector. Without it, the
  // counts checked in TearDown would not match.
  kvx::ReleaseAll(resolved);
  EXPECT_TRUE(resolved.empty());
}

// One bad report fails the whole resolution. In the "unknown type" case, report A resolves first,
// yet nothing is returned. A shown path must end at a plain property and may pass only through
// non-plain nodes. Names match exactly, case included.
TEST_F(KvxResolve, NamesTheModelLacks) {
  struct Case {
    const char* name;
    const char* text;
    int nLine;
    const char* message;
  } cases[] = {
      {"unknown type", "kvx 1\nreport A\ntype Table\nend\nreport B\ntype Tabel\nshow Name\nend\n", 6,
       "unknown object type 'Tabel'"},
      {"unknown property", "kvx 1\nreport A\ntype Table\nshow Name\nshow Columns / Size\nend\n", 5,
       "unknown property 'Size': 'Columns' has none"},
      {"a name below a plain property", "kvx 1\nreport A\ntype Table\nshow Name / First\nend\n", 4,
       "'Name' is a plain property"},
      {"a path ending at a collection", "kvx 1\nreport A\ntype Table\nshow Columns\nend\n", 4,
       "'Columns' is not a plain property"},
      {"names compare exactly", "kvx 1\nreport A\ntype table\nend\n", 3, "unknown object type 'table'"},
  };
  for (const Case& c : cases) {
    std::vector<kvx::Resolved> resolved;
    kvx::Error error;
    EXPECT_FALSE(kvx::Resolve(host, ReadOk(c.text), resolved, error)) << c.name;
    // An empty vector shows that reports resolved before the failure were released again, not left
    // in the output.
    EXPECT_TRUE(resolved.empty()) << c.name;
    EXPECT_EQ(error.nLine, c.nLine) << c.name << ": " << error.message;
    EXPECT_NE(error.message.find(c.message), std::string::npos) << c.name << ": " << error.message;
  }
}

// ConvertFile reads and then resolves a file, writing each failure to the given stream. The format
// is "path:line: message" when a line applies, otherwise "path: message". Three failures are
// tried: an unknown property, a missing file and a null host.
TEST_F(KvxResolve, AFileThatCannotBeConvertedIsReportedWithItsLine) {
  TempFolder temp;
  const std::string path = temp / "bad.kvx";
  // The temporary stream is flushed and closed at the end of the statement, so the file is
  // complete before ConvertFile opens it.
  std::ofstream(path) << "kvx 1\nreport A\ntype Table\nshow Nmae\nend\n";
  std::FILE* err = std::tmpfile();
  ASSERT_NE(err, nullptr);
  std::vector<kvx::Resolved> resolved;
  EXPECT_FALSE(kvx::ConvertFile(path, &host, resolved, err));
  EXPECT_FALSE(kvx::ConvertFile(temp / "missing.kvx", &host, resolved, err));
  EXPECT_FALSE(kvx::ConvertFile(path, nullptr, resolved, err));
  EXPECT_TRUE(resolved.empty());
  // The stream sits after the last message written, so it is rewound before being read back.
  std::rewind(err);
  std::string text;
  for (int c; (c = std::fgetc(err)) != EOF;) text += static_cast<char>(c);
  std::fclose(err);
  EXPECT_NE(text.find(path + ":4: unknown property 'Nmae'"), std::string::npos) << text;
  // "No such file" matches the start of the C library's text for a missing file.
  EXPECT_NE(text.find(temp / "missing.kvx" + ": cannot open: No such file"), std::string::npos) << text;
  EXPECT_NE(text.find(path + ": no model is open"), std::string::npos) << text;
}

}  // namespace

// Opening foreign report files: the host's conversion library is loaded, its reports become
// sections, everything it and the host handed over goes back exactly once, and every failure
// leaves the template as it was.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "quillet/host/model_host.h"
#include "quillet/resources/string_ids.h"
#include "quillet/resources/string_table.h"
#include "quillet/template/foreign_types.h"
#include "quillet/template/format.h"
#include "quillet/template/preferences.h"
#include "quillet/template/template.h"
#include "quillet/template/template_file.h"
#include "tests/conversion/counting_conversion.h"
#include "tests/fake_host/fake_host.h"
#include "tests/fake_ui/scripted_ui.h"
#include "tests/unit/temp_folder.h"

namespace {

// Report text in the form the counting library reads: a header line, then one block per report
// naming its type and the properties it shows. A slash nests one property under another, so
// "Columns / Data Type" becomes node Columns with child Data Type, as the first test checks.
constexpr const char* kTwoReports =
    "kvx 1\n"
    "report Tables\n  type Table\n  show Name\n  show Columns / Data Type\nend\n"
    "report Owners\n  type Table\n  show Physical / Owner\nend\n";

// Each test opens files from its own temporary folder through a fake host whose "KVX" type names
// the counting conversion library. Messages land in the scripted UI, and TearDown checks that
// every count kept by the library and the fake host has balanced.
class ConvertForeignReport : public ::testing::Test {
 protected:
  void SetUp() override {
    // Our own handle keeps the library, and with it its counts, loaded between conversions.
    m_pLibrary = ::dlopen(QUILLET_TEST_CONVERSION_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(m_pLibrary, nullptr) << ::dlerror();
    // The counts live inside the library itself, so this pointer is valid only while m_pLibrary
    // keeps it open. They are zeroed so that counts from an earlier test cannot carry over.
    auto pCounts = reinterpret_cast<TestConversionCountsFunc>(::dlsym(m_pLibrary, "TestConversionCounts"));
    ASSERT_NE(pCounts, nullptr);
    counts = pCounts();
    *counts = STestConversionCounts();

    savedReports = g_strReportDirectory;
    // Files are written to and opened from this test's folder; the old value comes back in
    // TearDown.
    g_strReportDirectory = temp.path() + "/";
    // SetUIServices owns the UI object; ui keeps a plain pointer to read its messages, and the
    // services it replaces are put back in TearDown.
    previous = SetUIServices(std::unique_ptr<CUIServices>(ui = new CScriptedUIServices));
    host = std::make_unique<fake::FakeInterface>(fake::SampleModel());
    host->foreignTypes["KVX"] = QUILLET_TEST_CONVERSION_LIBRARY;
    // Counted from here: the host's own root and prototype identifiers live on.
    fake::ResetCounters();
    fake::CurrentInterface() = host.get();
    CQLTModelHost::Instance().Connect(&fake::Factory);
    CQLTPreferences::Instance().SetDefaults();
    CQLTTemplate::Instance().Clear();
  }
  void TearDown() override {
    // Clearing comes before the checks so that whatever the template's items still hold is
    // released before the balances are compared.
    CQLTTemplate::Instance().Clear();
    CQLTModelHost::Instance().Connect(&fake::NullFactory);
    fake::CurrentInterface() = nullptr;
    SetUIServices(std::move(previous));
    g_strReportDirectory = savedReports;
    // Everything the library made was deleted, everything the host handed over given back: once
    // each (a second deletion is what AddressSanitizer reports).
    if (counts) {
      EXPECT_EQ(counts->nArraysMade, counts->nArraysDeleted);
      EXPECT_EQ(counts->nEntriesMade, counts->nEntriesDeleted);
    }
    EXPECT_EQ(fake::counters().idsCreated, fake::counters().idsDeleted);
    EXPECT_EQ(fake::counters().listsCreated, fake::counters().listsReleased);
    EXPECT_EQ(fake::counters().treesCreated, fake::counters().treesReleased);
    // The library is closed only after the checks, since counts points into it.
    if (m_pLibrary) ::dlclose(m_pLibrary);
  }

  void Write(const std::string& name, const std::string& text) { std::ofstream(temp / name) << text; }
  BOOL Open(const std::string& title, const std::string& extension) {
    CQLTTemplate& tmpl = CQLTTemplate::Instance();
    tmpl.SetFileName(title, extension);
    return tmpl.Open();
  }
  // The string-table id of each message shown, 0 for any other text.
  std::vector<unsigned> MessageIds() const {
    std::vector<unsigned> ids;
    // Only a message's first line is compared, because failures may add a second line; with no
    // line feed, find gives npos and substr takes the whole text.
    for (const auto& m : ui->messages) {
      unsigned found = 0;
      for (unsigned id :
           {IDS_CANNOT_LOAD_CONVERSION, IDS_NO_CONVERSION_ENTRY, IDS_INVALID_SECTION, IDS_NOT_OPENED})
        if (m.strText.substr(0, m.strText.find('\n')) == LoadString(id)) found = id;
      ids.push_back(found);
    }
    return ids;
  }
  // Assumes item i carries a CQLTRepFormat; the tests ask only for sections, never for item 0, the
  // document.
  static CString SectionName(int i) {
    return static_cast<CQLTRepFormat*>(CQLTTemplate::Instance().GetItem(i)->GetFormat())->m_strName;
  }

  TempFolder temp;
  STestConversionCounts* counts = nullptr;
  CScriptedUIServices* ui = nullptr;
  std::unique_ptr<fake::FakeInterface> host;

 private:
  void* m_pLibrary = nullptr;
  CString savedReports;
  std::unique_ptr<CUIServices> previous;
};

TEST_F(ConvertForeignReport, TwoReportsBecomeTheDocumentAndTwoSectionsInOrder) {
  Write("kept.kvx", kTwoReports);
  // The host's key is "KVX": extensions compare without regard to case.
  ASSERT_TRUE(Open("kept", "kvx"));
  const CQLTTemplate& tmpl = CQLTTemplate::Instance();
  // One document item plus one section per report, in the file's order.
  ASSERT_EQ(tmpl.GetCount(), 3);
  EXPECT_NE(tmpl.GetDocumentFormat(), nullptr);
  EXPECT_EQ(SectionName(1), "Tables");
  EXPECT_EQ(SectionName(2), "Owners");
  // The report's "type Table" resolves to identifier 100.
  EXPECT_TRUE(tmpl.GetItem(1)->GetID()->IsEqual(ID_OBJECTLong(100)));
  // A converted template is left unsaved.
  EXPECT_FALSE(tmpl.IsSaved());
  // The sections' trees hold what the reports show.
  const CQueryNode* pRoot = tmpl.GetItem(1)->GetTree()->GetRoot();
  ASSERT_EQ(pRoot->GetChildCount(), 2);
  EXPECT_EQ(pRoot->GetChild(0)->m_info.m_strName, "Name");
  EXPECT_EQ(pRoot->GetChild(1)->m_info.m_strName, "Columns");
  EXPECT_EQ(pRoot->GetChild(1)->GetChild(0)->m_info.m_strName, "Data Type");
  ASSERT_TRUE(tmpl.GetItem(2)->HasTree());
  EXPECT_EQ(tmpl.GetItem(2)->GetTree()->GetRoot()->GetChild(0)->GetChild(0)->m_info.m_strName, "Owner");

  EXPECT_TRUE(MessageIds().empty());
  // The library was given the host exactly once for this conversion.
  EXPECT_EQ(counts->nHostsSet, 1);
  // The array and both entries are gone before the template is cleared; the trees went back too.
  EXPECT_EQ(counts->nArraysDeleted, 1);
  EXPECT_EQ(counts->nEntriesDeleted, 2);
  EXPECT_EQ(fake::counters().treesCreated, fake::counters().treesReleased);
  // Extension lookups ignore case: "Kvx" matches the key, and the list gives the key as it is
  // stored.
  EXPECT_TRUE(IsForeignReportExtension("Kvx"));
  EXPECT_EQ(ForeignReportExtensions(), std::vector<CString>{"KVX"});
}

TEST_F(ConvertForeignReport, AReportWithNothingShownIsASectionWithoutTreeThatSavingKeeps) {
  // Report Bare shows nothing, so its section has no tree; these blocks are not indented, and the
  // library accepts that too.
  Write("kept.kvx", "kvx 1\nreport Bare\ntype Table\nend\nreport Names\ntype Table\nshow Name\nend\n");
  ASSERT_TRUE(Open("kept", "kvx"));
  CQLTTemplate& tmpl = CQLTTemplate::Instance();
  ASSERT_EQ(tmpl.GetCount(), 3);
  EXPECT_EQ(SectionName(1), "Bare");
  EXPECT_FALSE(tmpl.GetItem(1)->HasTree());
  // The template is saved as its own file and reopened with the qlt extension, which must keep the
  // tree-less section in its place.
  ASSERT_TRUE(tmpl.Save());
  tmpl.Clear();
  ASSERT_TRUE(Open("kept", "qlt"));
  ASSERT_EQ(tmpl.GetCount(), 3);
  EXPECT_EQ(SectionName(1), "Bare");
  EXPECT_EQ(SectionName(2), "Names");
  EXPECT_TRUE(MessageIds().empty());
}

TEST_F(ConvertForeignReport, FailuresLeaveTheTemplateAsItWas) {
  // Each case expects Open to fail. messages lists the string ids expected, and nCalls is how
  // often the library's entry point ran: 0 when no conversion matched, the library did not load or
  // the entry point was missing.
  struct Case {
    const char* name;
    std::string library;  // the host's library for "kvx" (empty: the counting one)
    std::string extension;
    std::string text;
    std::vector<unsigned> messages;
    int nCalls;  // of the entry point
  } cases[] = {
      {"no conversion for the extension", "", "abc", kTwoReports, {}, 0},
      {"a library that cannot be loaded",
       "/nonexistent/libconvert.so",
       "kvx",
       kTwoReports,
       {IDS_CANNOT_LOAD_CONVERSION},
       0},
      {"a library named without its folder",
       "libquillet-kvx.so",
       "kvx",
       kTwoReports,
       {IDS_CANNOT_LOAD_CONVERSION},
       0},
      {"a library without the entry point",
       QUILLET_TEST_NO_ENTRY_LIBRARY,
       "kvx",
       kTwoReports,
       {IDS_NO_CONVERSION_ENTRY},
       0},
      {"no array", "", "kvx", "#null\n", {}, 1},
      {"an empty array", "", "kvx", "#empty\n", {}, 1},
      {"a library that throws", "", "kvx", "#throw\n", {}, 1},
      {"a file the library cannot read", "", "kvx", "kvx 1\nreport A\ntype Table\nshow Size\nend\n", {}, 1},
  };
  CQLTTemplate& tmpl = CQLTTemplate::Instance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from the same saved template, a document and one section named "Before".
    // Its item pointers are kept to show that a failure neither replaces nor reorders them.
    tmpl.Clear();
    tmpl.SetFileName("kept", "qlt");
    tmpl.AddDocument();
    const ID_OBJECTLong table(100);
    tmpl.AddSection(&table, "Before");
    tmpl.SetSaved(1);
    const std::vector<CQLTTemplateItem*> before = tmpl.m_arrItems;
    // The map is rebuilt for each case so that an earlier case's library cannot answer; the key is
    // lower case here.
    host->foreignTypes.clear();
    host->foreignTypes["kvx"] = c.library.empty() ? QUILLET_TEST_CONVERSION_LIBRARY : c.library;
    ui->messages.clear();
    // Only the call count is reset for each case; the made and deleted counts add up across cases
    // and are balanced once, in TearDown.
    counts->nCalls = 0;
    Write("kept." + c.extension, c.text);

    EXPECT_FALSE(Open("kept", c.extension));
    // Pointer equality: the very same items, not copies of them.
    EXPECT_EQ(tmpl.m_arrItems, before);
    EXPECT_TRUE(tmpl.IsSaved());
    EXPECT_EQ(MessageIds(), c.messages);
    EXPECT_EQ(counts->nCalls, c.nCalls);
  }
}

TEST_F(ConvertForeignReport, TheReferenceLibraryConvertsTheSameFile) {
  // A second library is handed the same text and must produce the same sections; the counting
  // library is not the one named for KVX here.
  host->foreignTypes["KVX"] = QUILLET_KVX_LIBRARY;
  Write("kept.kvx", kTwoReports);
  ASSERT_TRUE(Open("kept", "kvx"));
  ASSERT_EQ(CQLTTemplate::Instance().GetCount(), 3);
  EXPECT_EQ(SectionName(1), "Tables");
  EXPECT_EQ(SectionName(2), "Owners");
  EXPECT_TRUE(MessageIds().empty());
}

}  // namespace

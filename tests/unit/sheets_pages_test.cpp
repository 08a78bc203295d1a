// The property and preference sheets: the pages each kind of entry gets, item pages writing into
// the template at once, "Add Macro", and the preference pages' "Apply to the Current Template"
// and SaveAll.
#include <gtest/gtest.h>

#include <filesystem>

#include "quillet/editor/preferences_sheet.h"
#include "quillet/editor/properties_sheet.h"
#include "tests/unit/editor_fixture.h"

namespace {

// Fixture for the property and preference sheets. It builds a template with the document entry and
// one Table section holding the Name and Comment columns, then rebuilds the selection list so
// those entries have lines. It marks the template saved last, so anything a test does that
// modifies the record shows up as IsSaved() turning false.
class SheetsPagesTest : public EditorFixture {
 protected:
  // The order matters: the sections exist before Rebuild lists them, and SetSaved(TRUE) comes
  // after every setup edit so none of them counts as a modification.
  void SetUp() override {
    EditorFixture::SetUp();
    Tmpl().SetFileName("Report", "qlt");
    Tmpl().AddDocument();
    AddTableSection({{{101, "Name"}}, {{102, "Comment"}}});
    list.Rebuild();
    Tmpl().SetSaved(TRUE);
  }
  // Finds a list entry by its displayed text and returns the first match. A missing line throws
  // with the text in the message, so a renamed line fails the test by name instead of returning a
  // bad entry.
  const SLayoutEntry& Line(const CString& strText) {
    for (const SLayoutEntry& e : list.Entries())
      if (e.strText == strText) return e;
    throw std::runtime_error("no line " + strText);
  }
  // Collects each page's kind in sheet order, so a test can compare the whole set of pages against
  // one vector.
  static std::vector<EPage> Kinds(CQLTPropertiesSheet& sheet) {
    std::vector<EPage> pages;
    for (CQLTFormatPage& p : sheet.Pages()) pages.push_back(p.GetPage());
    return pages;
  }

  // Bound to the template singleton; it holds no entries until SetUp calls Rebuild after the
  // sections are added.
  CQLTSelectionList list{CQLTTemplate::Instance()};
};

// Kinds 1, 2 and 3 share the same five document pages, kind 4 gets only the section page, kind 5
// only the table page, and kind 6 gets a header page and a cell page.
TEST_F(SheetsPagesTest, PagesByKind) {
  using P = EPage;
  const std::vector<EPage> doc{P::Title, P::Header, P::Footer, P::Definition, P::Export};
  EXPECT_EQ(PagesForKind(1), doc);
  EXPECT_EQ(PagesForKind(2), doc);
  EXPECT_EQ(PagesForKind(3), doc);
  EXPECT_EQ(PagesForKind(4), std::vector<EPage>{P::Section});
  EXPECT_EQ(PagesForKind(5), std::vector<EPage>{P::Table});
  EXPECT_EQ(PagesForKind(6), (std::vector<EPage>{P::ColumnHeader, P::ColumnCell}));
}

// SetItem returns true only when the set of pages is replaced. Moving from the 'Name' column to
// the 'Comment' column keeps the pages (false) but still reloads their values, so the text becomes
// "Comment".
TEST_F(SheetsPagesTest, PagesAreReplacedOnlyWhenTheKindChanges) {
  CQLTPropertiesSheet sheet(Tmpl(), nullptr);
  EXPECT_TRUE(sheet.SetItem(Line("'Name' column")));
  EXPECT_EQ(sheet.Pages()[0].Values().strText, "Name");
  EXPECT_FALSE(sheet.SetItem(Line("'Comment' column")));
  EXPECT_EQ(sheet.Pages()[0].Values().strText, "Comment");
  EXPECT_TRUE(sheet.SetItem(Line("'Table' section")));
  EXPECT_EQ(Kinds(sheet), std::vector<EPage>{EPage::Section});
  // The document's choices show the document's pages and record.
  EXPECT_TRUE(sheet.SetItem(Line("HTML")));
  EXPECT_EQ(sheet.GetFormat(), Tmpl().GetDocumentFormat());
  // "Document Report" has the same pages as the "HTML" line, so nothing is replaced, and merely
  // selecting entries leaves the template saved.
  EXPECT_FALSE(sheet.SetItem(Line("Document Report")));
  EXPECT_EQ(sheet.Pages()[0].Values().strText, "Document Report");
  EXPECT_TRUE(Tmpl().IsSaved());
}

// Five edits on the section page give five change callbacks, each carrying item 1, the section's
// index. Every value lands directly in the section's CQLTRepFormat with no separate save step.
TEST_F(SheetsPagesTest, ItemPagesWriteThroughAndMarkTheTemplateModified) {
  CQLTPropertiesSheet sheet(Tmpl(), nullptr);
  std::vector<int> changes;
  sheet.SetOnChange([&](int nItem) { changes.push_back(nItem); });
  sheet.SetItem(Line("'Table' section"));
  CQLTFormatPage& page = sheet.Pages()[0];
  page.SetText("Tables");
  page.SetBold(true);
  page.ChooseSize(14);
  page.SetBackColour(0x00336699);
  page.SetLayout(QLT_LAYOUT_HIERARCHICAL);
  auto* pRep = dynamic_cast<CQLTRepFormat*>(Tmpl().GetItem(1)->GetFormat());
  ASSERT_NE(pRep, nullptr);
  EXPECT_EQ(pRep->m_strName, "Tables");
  EXPECT_EQ(pRep->GetFont()->lfWeight, FW_BOLD);
  EXPECT_EQ(pRep->GetFont()->lfHeight, 14);
  EXPECT_EQ(pRep->m_crBack, 0x00336699u);
  EXPECT_EQ(pRep->m_nLayout, QLT_LAYOUT_HIERARCHICAL);
  EXPECT_FALSE(Tmpl().IsSaved());
  EXPECT_EQ(changes, std::vector<int>(5, 1));
}

// The page writes only the field being edited. The height of 26 and the foreground colour set on
// the record behind its back survive the italic change, and the page's size text follows to "26".
TEST_F(SheetsPagesTest, AChangeKeepsWhatAnotherWindowWroteIntoTheRecordMeanwhile) {
  CQLTPropertiesSheet sheet(Tmpl(), nullptr);
  sheet.SetItem(Line("'Table' section"));
  CQLTFormatPage& page = sheet.Pages()[0];
  auto* pRep = dynamic_cast<CQLTRepFormat*>(Tmpl().GetItem(1)->GetFormat());
  ASSERT_NE(pRep, nullptr);
  // The preferences' "Apply" rewrites the section's font and colour while the page is open.
  LOGFONT lf = *pRep->GetFont();
  lf.lfHeight = 26;
  pRep->SetFont(lf);
  pRep->m_crFore = 0x00112233;
  page.SetItalic(true);
  EXPECT_EQ(pRep->GetFont()->lfHeight, 26);
  EXPECT_EQ(pRep->GetFont()->lfItalic, 1);
  EXPECT_EQ(pRep->m_crFore, 0x00112233u);
  EXPECT_EQ(page.GetSizeText(), "26");
}

TEST_F(SheetsPagesTest, ExportPageKeepsTheOutputTypeInTheDocumentTree) {
  CQLTPropertiesSheet sheet(Tmpl(), nullptr);
  sheet.SetItem(Line("Document Report"));
  // Index 4 is the Export page, the fifth of the document pages listed in PagesForKind.
  CQLTFormatPage& page = sheet.Pages()[4];
  ASSERT_EQ(page.GetPage(), EPage::Export);
  const CString strDefaultFolder = page.Values().strOutputFolder;
  // The delimiter is edited while the output type is still HTML. The checks after switching to
  // TEXT show that the edit was kept and the output folder was left at its default.
  page.Edit([](SPageValues& v) { v.textExport.m_nDelimiter = QLT_DELIM_TAB; });
  EXPECT_EQ(Tmpl().GetOutputType(), QLT_OUTPUT_HTML);
  EXPECT_TRUE(Tmpl().GetDocumentFormat()->IsDefaultOutputFolder());
  page.Edit([](SPageValues& v) { v.nOutputType = QLT_OUTPUT_TEXT; });
  EXPECT_EQ(Tmpl().GetOutputType(), QLT_OUTPUT_TEXT);
  EXPECT_EQ(Tmpl().GetDocumentFormat()->m_TextExport.m_nDelimiter, QLT_DELIM_TAB);
  EXPECT_EQ(Tmpl().GetOutputFolder(), strDefaultFolder);
  page.Edit([](SPageValues& v) { v.strOutputFolder = "/srv/reports"; });
  EXPECT_EQ(Tmpl().GetOutputFolder(), "/srv/reports");
}

// A delimiter button sets the text the TEXT export writes between fields, not only the kind;
// "Other" keeps what the user typed. The preference page carries the same into the preferences.
TEST_F(SheetsPagesTest, DelimiterButtonsSetTheDelimiterText) {
  // Each button's expected delimiter text. The Other case expects the ";" already in the record,
  // which shows that Other keeps typed text.
  struct SCase {
    int nButton;
    const char* pszExpected;
  };
  const SCase cases[] = {
      {QLT_DELIM_COMMA, ","}, {QLT_DELIM_TAB, "\t"}, {QLT_DELIM_SPACE, " "}, {QLT_DELIM_OTHER, ";"}};
  CQLTPropertiesSheet sheet(Tmpl(), nullptr);
  sheet.SetItem(Line("Document Report"));
  CQLTFormatPage& page = sheet.Pages()[4];
  ASSERT_EQ(page.GetPage(), EPage::Export);
  QLTTextExport& record = Tmpl().GetDocumentFormat()->m_TextExport;
  CQLTPreferencesSheet prefsSheet(CQLTPreferences::Instance(), Tmpl(), nullptr);
  // Index 7 is the Export page in the preference sheet's order. It is activated before any edit,
  // like the other preference pages these tests change.
  CQLTFormatPage& prefsPage = prefsSheet.Page(7);
  ASSERT_EQ(prefsPage.GetPage(), EPage::Export);
  prefsPage.Activate();
  for (const SCase& c : cases) {
    // The record is reset every pass to Other with ";" and the template marked saved, so each
    // button starts from the same state and must itself clear the saved flag.
    record = QLTTextExport(true, QLT_DELIM_OTHER, QLT_QUALIFIER_DOUBLE, ";");
    Tmpl().SetSaved(TRUE);
    page.ChooseDelimiter(c.nButton);
    EXPECT_EQ(record.m_nDelimiter, c.nButton);
    EXPECT_EQ(record.m_strDelimiter, c.pszExpected) << c.nButton;
    EXPECT_FALSE(Tmpl().IsSaved());

    // The preference page's working copy is reset the same way. SaveToPreferences then copies it
    // into the preferences singleton, which the check after it reads.
    prefsPage.Edit([](SPageValues& v) { v.textExport = QLTTextExport(true, QLT_DELIM_OTHER, 0, ";"); });
    prefsPage.ChooseDelimiter(c.nButton);
    prefsPage.SaveToPreferences();
    EXPECT_EQ(CQLTPreferences::Instance().m_TextExport.m_strDelimiter, c.pszExpected) << c.nButton;
  }
}

TEST_F(SheetsPagesTest, AddMacroReplacesTheSelection) {
  struct SCase {
    const char* pszText;
    int nStart, nEnd, nCode;
    const char* pszExpected;
    int nCaret;
  };
  // The caret returned is the start position plus the length of the inserted text. For example,
  // "%Year " is 6 characters, so 5 + 6 gives 11. "NAME" (3 to 7) is replaced by "%Author " to give
  // a caret of 3 + 8 = 11. In "été ", which is 4 characters but 6 bytes, the caret is 4 + 8 = 12.
  // An unknown code returns -1 and leaves the text as it was.
  const SCase cases[] = {
      {"Page ", 5, 5, 7, "Page %Year ", 11},                               // at the caret
      {"by NAME here", 3, 7, 14, "by %Author  here", 11},                  // the selection goes
      {"\xc3\xa9t\xc3\xa9 ", 4, 4, 10, "\xc3\xa9t\xc3\xa9 %Hour12 ", 12},  // positions count characters
      {"x", 0, 1, 99, "x", -1},                                            // an unknown code inserts nothing
  };
  for (const SCase& c : cases) {
    CString strText = c.pszText;
    EXPECT_EQ(InsertMacro(strText, c.nCode, c.nStart, c.nEnd), c.nCaret) << c.pszText;
    EXPECT_EQ(strText, c.pszExpected) << c.pszText;
  }
  // Through the header page the record changes and the template is modified.
  CQLTPropertiesSheet sheet(Tmpl(), nullptr);
  sheet.SetItem(Line("Document Report"));
  CQLTFormatPage& header = sheet.Pages()[1];
  header.SetText("Printed ");
  Tmpl().SetSaved(TRUE);
  // "Printed " is 8 characters, so the caret sits at 8 and the 6-character "%Year " moves it to
  // 14. The page writes the result into m_strHeader.
  EXPECT_EQ(header.AddMacro(7, 8, 8), 14);
  EXPECT_EQ(Tmpl().GetDocumentFormat()->m_strHeader, "Printed %Year ");
  EXPECT_FALSE(Tmpl().IsSaved());
}

// Reuses the template fixture, so "Apply to the Current Template" has a section and a document
// record to write into.
class PreferencesSheetTest : public SheetsPagesTest {
 protected:
  // The section page with its font made bold, as a user would on the page.
  CQLTFormatPage& EditSectionPage(CQLTPreferencesSheet& sheet) {
    // Page 3 is the section page; it is activated before it is edited.
    CQLTFormatPage& page = sheet.Page(3);
    EXPECT_EQ(page.GetPage(), EPage::Section);
    page.Activate();
    page.SetBold(true);
    page.ChooseSize(20);
    return page;
  }
};

// Editing a page changes only its working copy: the preferences' section height stays the same and
// the page shows its sample text. The General page at index 8 has no Apply.
TEST_F(PreferencesSheetTest, PagesInOrderAndWorkingCopies) {
  CQLTPreferencesSheet sheet(CQLTPreferences::Instance(), Tmpl(), nullptr);
  std::vector<EPage> order;
  for (CQLTFormatPage& p : sheet.Pages()) order.push_back(p.GetPage());
  EXPECT_EQ(order,
            (std::vector<EPage>{EPage::Title, EPage::Header, EPage::Footer, EPage::Section, EPage::Table,
                                EPage::ColumnHeader, EPage::ColumnCell, EPage::Export, EPage::General}));
  const LOGFONT before = CQLTPreferences::Instance().m_lfSection;
  EditSectionPage(sheet);
  EXPECT_EQ(CQLTPreferences::Instance().m_lfSection.lfHeight, before.lfHeight);
  EXPECT_EQ(sheet.Page(3).Values().strText, "Sample Section Title");
  EXPECT_FALSE(sheet.HasApply(8));
}

// Answering No to the single Yes/No question makes Apply return false. Neither the preferences nor
// the template change, and the template stays saved.
TEST_F(PreferencesSheetTest, ApplyAnsweredNoChangesNothing) {
  CQLTPreferencesSheet sheet(CQLTPreferences::Instance(), Tmpl(), nullptr);
  const LOGFONT prefsBefore = CQLTPreferences::Instance().m_lfSection;
  const LOGFONT tmplBefore = *dynamic_cast<CQLTRepFormat*>(Tmpl().GetItem(1)->GetFormat())->GetFont();
  EditSectionPage(sheet);
  ui->answers = {IDNO};
  EXPECT_FALSE(sheet.Apply(3));
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_EQ(ui->messages[0].strText, "Do you want to apply these settings to the current report template?");
  EXPECT_EQ(ui->messages[0].buttons, MsgButtons::YesNo);
  EXPECT_EQ(CQLTPreferences::Instance().m_lfSection.lfHeight, prefsBefore.lfHeight);
  const LOGFONT* pAfter = dynamic_cast<CQLTRepFormat*>(Tmpl().GetItem(1)->GetFormat())->GetFont();
  EXPECT_EQ(pAfter->lfHeight, tmplBefore.lfHeight);
  EXPECT_EQ(pAfter->lfWeight, tmplBefore.lfWeight);
  EXPECT_TRUE(Tmpl().IsSaved());
}

// Answering Yes applies only page 3's group, to both the preferences and the template's section.
// The title size typed on page 0 stays in that page's working copy.
TEST_F(PreferencesSheetTest, ApplyAnsweredYesAppliesThisPagesGroupOnly) {
  CQLTPreferencesSheet sheet(CQLTPreferences::Instance(), Tmpl(), nullptr);
  EditSectionPage(sheet);
  // An edit on another page stays in its working copy.
  CQLTFormatPage& title = sheet.Page(0);
  title.Activate();
  title.ChooseSize(40);
  const int nTitleBefore = Tmpl().GetDocumentFormat()->GetTitleFont()->lfHeight;
  ui->answers = {IDYES};
  EXPECT_TRUE(sheet.Apply(3));
  EXPECT_EQ(CQLTPreferences::Instance().m_lfSection.lfHeight, 20);
  const LOGFONT* pSection = dynamic_cast<CQLTRepFormat*>(Tmpl().GetItem(1)->GetFormat())->GetFont();
  EXPECT_EQ(pSection->lfHeight, 20);
  EXPECT_EQ(pSection->lfWeight, FW_BOLD);
  EXPECT_NE(CQLTPreferences::Instance().m_lfTitle.lfHeight, 40);
  EXPECT_EQ(Tmpl().GetDocumentFormat()->GetTitleFont()->lfHeight, nTitleBefore);
  EXPECT_FALSE(Tmpl().IsSaved());
}

// With apply-all set on page 3, the same Apply also saves and applies page 0's title size of 40.
TEST_F(PreferencesSheetTest, ApplyAllPreferencesSavesEveryPage) {
  CQLTPreferencesSheet sheet(CQLTPreferences::Instance(), Tmpl(), nullptr);
  EditSectionPage(sheet);
  CQLTFormatPage& title = sheet.Page(0);
  title.Activate();
  title.ChooseSize(40);
  sheet.SetApplyAll(3, true);
  ui->answers = {IDYES};
  EXPECT_TRUE(sheet.Apply(3));
  EXPECT_EQ(CQLTPreferences::Instance().m_lfTitle.lfHeight, 40);
  EXPECT_EQ(Tmpl().GetDocumentFormat()->GetTitleFont()->lfHeight, 40);
  EXPECT_EQ(dynamic_cast<CQLTRepFormat*>(Tmpl().GetItem(1)->GetFormat())->GetFont()->lfHeight, 20);
}

// Points the settings folder at the fixture's temporary folder for this test and restores it at
// the end. The sheet lives in an inner scope, so it is gone before the file is read back.
TEST_F(PreferencesSheetTest, SaveAllWritesThePreferencesFile) {
  const CString strSaved = g_strSettingsFolder;
  g_strSettingsFolder = folder.path() + "/";
  {
    CQLTPreferencesSheet sheet(CQLTPreferences::Instance(), Tmpl(), nullptr);
    EditSectionPage(sheet);
    CQLTFormatPage& general = sheet.Page(8);
    general.Activate();
    general.Edit([](SPageValues& v) { v.strAuthor = "Ada"; });
    EXPECT_TRUE(sheet.SaveAll());
  }
  const CString strPath = CQLTPreferences::GetPreferencesPath();
  // A fresh object loads the file, so the checks test what was written and not the singleton's
  // memory.
  CQLTPreferences reread;
  EXPECT_TRUE(reread.Load(strPath));
  EXPECT_EQ(reread.m_lfSection.lfHeight, 20);
  EXPECT_EQ(reread.m_strAuthor, "Ada");
  // A page never shown saves nothing: the title font is the factory one.
  EXPECT_EQ(reread.m_lfTitle.lfHeight, CQLTPreferences::Instance().m_lfTitle.lfHeight);
  g_strSettingsFolder = strSaved;
}

}  // namespace

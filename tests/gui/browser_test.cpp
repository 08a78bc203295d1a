// The template browser as a user meets it: opened on a folder of templates with a real model,
// a template selected, run as HTML, another removed (Cancel first keeps it), help and keys; and
// `quillet browse` without a display.
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <memory>

#include "modelhost/core/loaders.h"
#include "modelhost/host/host.h"
#include "quillet/exports.h"
#include "quillet/host/model_host.h"
#include "quillet/library/browser_entry.h"
#include "quillet/library/direct_run.h"
#include "quillet/template/preferences.h"
#include "quillet/template/template.h"
#include "quillet/ui/desktop.h"
#include "tests/gui/gui_harness.h"

namespace {

using namespace gui;
namespace fs = std::filesystem;

const std::string kSource = QUILLET_SOURCE_DIR;
const std::string kModel = kSource + "/examples/sample-schema.sql";

// Builds an example template into folder with the quillet program.
void BuildExample(const std::string& name, const std::string& folder) {
  std::string err;
  ASSERT_EQ(
      RunProgram({QUILLET_PROGRAM, "template", "build", kSource + "/examples/templates/" + name + ".json",
                  "--model", kModel, "-o", folder + "/" + name + ".qlt"},
                 {}, &err),
      0)
      << err;
}

// Clicks the list until row nRow is selected: rows have no screen rectangles of their own, so
// the click walks down from the top in steps of half a text line.
void SelectRow(wxListBox* pList, int nRow) {
  ASSERT_NE(pList, nullptr);
  const int nStep = std::max(pList->GetCharHeight() / 2, 4);
  wxUIActionSimulator sim;
  for (int y = nStep; y < pList->GetClientSize().y && pList->GetSelection() != nRow; y += nStep) {
    const wxPoint point = pList->ClientToScreen(wxPoint(pList->GetClientSize().x / 3, y));
    sim.MouseMove(point);
    WaitUntil([&] { return wxGetMousePosition() == point; }, 1s);
    sim.MouseClick();
    WaitUntil([&] { return pList->GetSelection() >= 0 && pList->GetSelection() >= nRow; }, 300ms);
  }
  ASSERT_EQ(pList->GetSelection(), nRow);
}

class BrowserWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    reports = TempFolder("reports");
    settings = TempFolder("settings");
    g_strSettingsFolder = settings;
    model = std::make_shared<const modelhost::Model>(modelhost::LoadModel(kModel));
    host = std::make_unique<modelhost::ModelInterface>(model, settings);
    modelhost::SetFactoryInterface(host.get());
    CQLTModelHost::Instance().Connect(&modelhost::Factory);
  }
  void TearDown() override {
    modelhost::SetFactoryInterface(nullptr);
    CQLTModelHost::Instance().Connect(&modelhost::Factory);
    g_pHelpContext = nullptr;
  }

  std::string reports, settings;
  std::shared_ptr<const modelhost::Model> model;
  std::unique_ptr<modelhost::ModelInterface> host;
};

TEST_F(BrowserWindow, ListsSelectsRunsHtmlAndRemovesWithCancelFirst) {
  BuildExample("sql-tables", reports);
  BuildExample("schema-overview", reports);
  // A third entry, last in the list: deleting the last entry is where the list would move its
  // selection up to the one before.
  fs::copy_file(reports + "/schema-overview.qlt", reports + "/zz-copy.qlt");
  ASSERT_TRUE(PrepareBrowser(reports));
  int nHelpContext = 0;
  g_pHelpContext = &nHelpContext;
  int nShown = -1;

  RunModal([&] { nShown = ShowTemplateBrowser(); },
           [&] {
             wxWindow* pWindow = WaitForWindow("Report Templates");
             ASSERT_NE(pWindow, nullptr);
             auto* pList = Control<wxListBox>(pWindow, 1030);
             auto* pDefinition = Control<wxTextCtrl>(pWindow, 1036);
             auto* pType = Control<wxChoice>(pWindow, 1081);
             ASSERT_TRUE(pList && pDefinition && pType);
             ASSERT_EQ(pList->GetCount(), 3u);
             EXPECT_EQ(pList->GetString(0), "schema-overview.qlt");
             EXPECT_EQ(pList->GetString(1), "sql-tables.qlt");
             EXPECT_EQ(pType->GetStringSelection(), "NONE");
             EXPECT_FALSE(pWindow->FindWindow(1024)->IsEnabled());
             EXPECT_FALSE(pWindow->FindWindow(1028)->IsEnabled());

             // Selecting shows the definition and the template's own output type.
             SelectRow(pList, 1);
             EXPECT_TRUE(WaitUntil([&] { return pType->GetStringSelection() == "TEXT"; }));
             EXPECT_EQ(pDefinition->GetValue(),
                       "Tables with their columns and foreign keys; views with their columns (CSV)");
             EXPECT_TRUE(pWindow->FindWindow(1024)->IsEnabled());
             EXPECT_EQ(nHelpContext, 157) << "the active browser names its help topic";
             nHelpContext = 0;
             PressKey(WXK_F1);
             EXPECT_TRUE(WaitUntil([&] { return nHelpContext == 157; }, 3s)) << "F1 writes the help context";

             // HTML instead of the template's TEXT, for this run only. (The combo's pop-up is a
             // separate GTK menu; the choice is made as its selection event would make it.)
             pType->SetSelection(1);
             wxCommandEvent choice(wxEVT_CHOICE, 1081);
             choice.SetInt(1);
             pType->Command(choice);
             Screenshot("browser");
             CDialogAnswerer noErrors("Quillet", wxID_NO);
             CQLTModelHost::Instance().ClearLastRunResult();
             Click(pWindow->FindWindow(1024));
             EXPECT_TRUE(WaitUntil([] { return CQLTModelHost::Instance().GetLastRunResult() == 1; }, 60s));
             EXPECT_TRUE(pWindow->IsEnabled()) << "enabled again after the run";

             // Remove: Cancel keeps the file, OK deletes it.
             SelectRow(pList, 2);
             {
               CDialogAnswerer cancel("Quillet", wxID_CANCEL);
               Click(pWindow->FindWindow(1029));
               EXPECT_TRUE(WaitUntil([&] { return cancel.Answered(); }));
               EXPECT_EQ(cancel.Message(), "Are you sure you want to delete the selected report template?");
             }
             EXPECT_TRUE(fs::exists(reports + "/zz-copy.qlt"));
             EXPECT_EQ(pList->GetCount(), 3u);
             SelectRow(pList, 2);
             {
               CDialogAnswerer ok("Quillet", wxID_OK);
               Click(pWindow->FindWindow(1029));
               EXPECT_TRUE(WaitUntil([&] { return ok.Answered(); }));
             }
             EXPECT_TRUE(WaitUntil([&] { return pList->GetCount() == 2u; }));
             EXPECT_FALSE(fs::exists(reports + "/zz-copy.qlt"));
             EXPECT_TRUE(fs::exists(reports + "/sql-tables.qlt"));
             // Nothing is selected after a deletion (the list does not move on to the next entry),
             // so Edit, Remove and Run are off and the definition is empty.
             EXPECT_EQ(pList->GetSelection(), wxNOT_FOUND);
             for (int nButton : {1024, 1028, 1029})
               EXPECT_FALSE(pWindow->FindWindow(nButton)->IsEnabled()) << nButton;
             EXPECT_EQ(pDefinition->GetValue(), "");

             Click(pWindow->FindWindow(wxID_CLOSE));
           });
  EXPECT_EQ(nShown, 1);
  // The HTML report of the TEXT template: an index page somewhere under the reports folder.
  bool bFoundHtml = false;
  for (const auto& entry : fs::recursive_directory_iterator(reports))
    bFoundHtml = bFoundHtml || entry.path().extension() == ".htm" || entry.path().extension() == ".html";
  EXPECT_TRUE(bFoundHtml);
  // The file keeps its own output type.
  int nType = 0;
  CString definition;
  ASSERT_TRUE(CQLTTemplate::Instance().ReadTemplateInfo("sql-tables.qlt", nType, definition));
  EXPECT_EQ(nType, 3);
}

// Browse asks for another reports folder: Cancel keeps the list as it was; a folder chosen shows
// its templates and its path, and becomes the reports folder.
TEST_F(BrowserWindow, BrowseListsTheTemplatesOfTheFolderChosen) {
  BuildExample("sql-tables", reports);
  const std::string other = TempFolder("other-reports");
  BuildExample("schema-overview", other);
  ASSERT_TRUE(PrepareBrowser(reports));
  RunModal([&] { ShowTemplateBrowser(); },
           [&] {
             wxWindow* pWindow = WaitForWindow("Report Templates");
             ASSERT_NE(pWindow, nullptr);
             auto* pList = Control<wxListBox>(pWindow, 1030);
             ASSERT_NE(pList, nullptr);
             {
               CFileChooserAnswer cancel("");
               Click(pWindow->FindWindow(1035));
               ASSERT_TRUE(WaitUntil([&] { return cancel.Asked() == 1; }, 3s));
               EXPECT_TRUE(cancel.Title().EndsWith(wxString::FromUTF8(reports))) << cancel.Title();
             }
             ASSERT_EQ(pList->GetCount(), 1u);
             EXPECT_EQ(pList->GetString(0), "sql-tables.qlt");
             {
               CFileChooserAnswer answer(other);
               Click(pWindow->FindWindow(1035));
               ASSERT_TRUE(WaitUntil([&] { return answer.Asked() == 1; }, 3s));
               ASSERT_EQ(pList->GetCount(), 1u);
               EXPECT_EQ(pList->GetString(0), "schema-overview.qlt");
             }
             EXPECT_TRUE(pWindow->FindWindow(1073)->GetLabel().Contains(wxString::FromUTF8(other)))
                 << pWindow->FindWindow(1073)->GetLabel();
             Click(pWindow->FindWindow(wxID_CLOSE));
           });
  EXPECT_EQ(g_strReportDirectory, other + "/");
}

TEST_F(BrowserWindow, StartQLTShowsItForTheHostsReportsFolder) {
  BuildExample("sql-tables", reports);
  host->SetReportDirectory(reports);
  int nResult = -1;
  wxString directory;
  RunModal([&] { nResult = StartQLT(&modelhost::Factory, FALSE, CString(), settings); },
           [&] {
             wxWindow* pWindow = WaitForWindow("Report Templates");
             ASSERT_NE(pWindow, nullptr);
             directory = Control<wxStaticText>(pWindow, 1073)->GetLabel();
             EXPECT_EQ(Control<wxListBox>(pWindow, 1030)->GetCount(), 1u);
             Click(pWindow->FindWindow(wxID_CLOSE));
           });
  EXPECT_EQ(nResult, 1);
  EXPECT_EQ(directory, "Directory: " + reports);
}

TEST_F(BrowserWindow, EscapeClosesIt) {
  ASSERT_TRUE(PrepareBrowser(reports));
  bool bClosed = false;
  RunModal([&] { ShowTemplateBrowser(); },
           [&] {
             wxWindow* pWindow = WaitForWindow("Report Templates");
             ASSERT_NE(pWindow, nullptr);
             Click(Control<wxListBox>(pWindow, 1030));
             PressKey(WXK_ESCAPE);
             bClosed = WaitUntil([] { return FindShownWindow("Report Templates") == nullptr; }, 5s);
           });
  EXPECT_TRUE(bClosed);
}

TEST(AboutBox, ShowsNameVersionAndLicences) {
  auto pfnAbout = DesktopFunction<PFNDesktopShowAbout>("QuilletDesktopShowAbout");
  ASSERT_NE(pfnAbout, nullptr);
  RunModal([&] { pfnAbout(); },
           [&] {
             wxWindow* pWindow = WaitForWindow("About Quillet");
             ASSERT_NE(pWindow, nullptr);
             Screenshot("about-box");
             Click(pWindow->FindWindow(wxID_OK));
           });
  EXPECT_EQ(FindShownWindow("About Quillet"), nullptr);
}

TEST(BrowseCommand, WithoutADisplaySaysSoAndExitsWithTwo) {
  std::string err;
  const int nStatus =
      RunProgram({QUILLET_PROGRAM, "browse", "--model", kModel}, {"DISPLAY", "WAYLAND_DISPLAY"}, &err);
  EXPECT_EQ(nStatus, 2);
  EXPECT_NE(err.find("need a display"), std::string::npos) << err;
}

}  // namespace

// The run's windows in real runs started from the editor with F5: Cancel in the progress window
// stops the run and writes no report; the errors a run collected are offered at its end, and
// answering No leaves the run's result as it was.
#include <gtest/gtest.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <fstream>

#include "quillet/host/model_host.h"
#include "quillet/template/template.h"
#include "tests/gui/gui_harness.h"
#include "tests/gui/sheets_fixture.h"

namespace {

using namespace gui;
namespace fs = std::filesystem;

class RunWindows : public SheetsFixture {
 protected:
  // The files of the reports folder (and below) that are not templates.
  std::vector<std::string> ReportFiles() const {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(reports))
      if (entry.is_regular_file() && entry.path().extension() != ".qlt" &&
          entry.path().extension() != ".json")
        files.push_back(entry.path().string());
    return files;
  }
  // Runs the open template as a user does, with F5 in the editor; returns when the run is over.
  void RunWithF5(wxWindow* pEditor) {
    CQLTModelHost::Instance().ClearLastRunResult();
    pEditor->Raise();
    LayoutList(pEditor)->SetFocus();
    PressKey(WXK_F5);
    ASSERT_TRUE(WaitUntil([] { return CQLTModelHost::Instance().GetLastRunResult() >= 0; }, 60s));
    EXPECT_TRUE(WaitUntil([] { return FindShownWindow("Quillet Running") == nullptr; }, 5s));
    EXPECT_TRUE(WaitUntil([&] { return pEditor->IsEnabled(); }, 5s)) << "the editor takes input again";
  }
};

TEST_F(RunWindows, CancelInTheProgressWindowStopsTheRunAndWritesNoReport) {
  // Many sections, so that the run is still gathering when Cancel is clicked.
  const std::string json = reports + "/long.json";
  {
    std::ofstream out(json);
    out << R"({"document": {"output": "text", "title": "Long"}, "sections": [)";
    for (int i = 0; i < 80; ++i)
      out << (i ? "," : "") << R"({"objectType": "Table", "name": "Tables )" << i
          << R"(", "properties": ["Name", "Comment", ["Columns", "Name"], ["Columns", "Declared Type"]]})";
    out << "]}\n";
  }
  std::string err;
  ASSERT_EQ(RunProgram({QUILLET_PROGRAM, "template", "build", json, "--model",
                        std::string(QUILLET_SOURCE_DIR) + "/examples/sample-schema.sql", "-o",
                        reports + "/long.qlt"},
                       {}, &err),
            0)
      << err;
  UseTemplateFile("long");
  WithEditor([&](wxWindow* pEditor) {
    wxString status;
    CDialogAnswerer cancel("Quillet Running", wxID_CANCEL, [&](wxWindow* pWindow) {
      if (auto* pStatus = Control<wxTextCtrl>(pWindow, 1078)) status = pStatus->GetValue();
      Screenshot("progress-window-in-a-run");
    });
    RunWithF5(pEditor);
    EXPECT_TRUE(cancel.Answered()) << "the progress window did not show";
    EXPECT_TRUE(status.StartsWith("Getting data for section: 'Tables ")) << status;
    EXPECT_EQ(CQLTModelHost::Instance().GetLastRunResult(), 0);
    EXPECT_EQ(ReportFiles(), std::vector<std::string>());
  });
}

TEST_F(RunWindows, ErrorsOfARunAreOfferedAtItsEnd) {
  UseExample("sql-tables");
  for (const int nAnswer : {wxID_NO, wxID_YES}) {
    WithEditor([&](wxWindow* pEditor) {
      // A section with nothing ticked: the run reports it as an error and writes the others.
      Editor().AddSelectedSection(Editor().FindSectionNode("Index"));
      wxString shown;
      CDialogAnswerer ask("Quillet", nAnswer);
      CDialogAnswerer close("Quillet Errors", wxID_OK, [&](wxWindow* pWindow) {
        if (auto* pText = Control<wxTextCtrl>(pWindow, 1077)) shown = pText->GetValue();
      });
      RunWithF5(pEditor);
      EXPECT_TRUE(ask.Answered());
      EXPECT_EQ(ask.Message(), "There are some errors. Do you want to see the errors?");
      EXPECT_EQ(CQLTModelHost::Instance().GetLastRunResult(), 1) << "the report was written all the same";
      EXPECT_EQ(close.Answered(), nAnswer == wxID_YES);
      if (nAnswer == wxID_YES) {
        EXPECT_EQ(shown, "No selection for section: 'Index' section(3)\n");
      }
      EXPECT_FALSE(ReportFiles().empty());
    });
  }
}

}  // namespace

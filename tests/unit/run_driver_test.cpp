// The run driver over the fake host: what is gathered, what the user is told, what is written,
// and that every host object is given back exactly once.
#include "quillet/generate/run_driver.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "quillet/generate/gathering.h"
#include "quillet/generate/gen_data.h"
#include "quillet/generate/output_types.h"
#include "quillet/host/model_host.h"
#include "quillet/library/output_type_rows.h"
#include "quillet/platform/shell.h"
#include "quillet/resources/string_ids.h"
#include "quillet/resources/string_table.h"
#include "quillet/template/preferences.h"
#include "quillet/template/template.h"
#include "quillet/ui/errors_dlg.h"
#include "tests/fake_host/fake_host.h"
#include "tests/fake_ui/scripted_ui.h"
#include "tests/unit/temp_folder.h"

namespace {

namespace fs = std::filesystem;

class RunDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterOutputTypes();
    m_pTemp = std::make_unique<TempFolder>();
    dir = m_pTemp->path();
    savedReports = g_strReportDirectory;
    g_strReportDirectory = dir.string() + "/";
    previous = SetUIServices(std::unique_ptr<CUIServices>(ui = new CScriptedUIServices));
    model = fake::SampleModel();
    ResetHost();
    CQLTPreferences::Instance().SetDefaults();
    fake::ResetCounters();
    SetShellOpenEnabled(false);
  }
  void TearDown() override {
    CQLTTemplate::Instance().Clear();
    CQLTModelHost::Instance().Connect(&fake::NullFactory);
    fake::CurrentInterface() = nullptr;
    SetUIServices(std::move(previous));
    g_strReportDirectory = savedReports;
    SetShellOpenEnabled(true);
    m_pTemp.reset();
  }
  void ResetHost() {
    host = std::make_unique<fake::FakeInterface>(model);
    fake::CurrentInterface() = host.get();
    CQLTModelHost::Instance().Connect(&fake::Factory);
  }

  // A TEXT template: sections of the given object types; columns only for types listed in
  // withColumns (Table: Name and the nested Columns' Column Name).
  void MakeTemplate(const std::vector<std::int32_t>& types, int outputType = QLT_OUTPUT_TEXT) {
    auto& t = CQLTTemplate::Instance();
    t.Clear();
    t.SetFileName("report", "qlt");
    t.AddDocument();
    t.SetOutputType(outputType);
    for (std::int32_t type : types) {
      const fake::FakeID id(type);
      const int i = t.AddSection(&id, model.FindType(type)->name);
      if (type == 100) {
        const fake::FakeID root(100), name(101), columns(110), columnName(111);
        t.GetItem(i)->AddPath({const_cast<fake::FakeID*>(&name), const_cast<fake::FakeID*>(&root)},
                              {{"Name", 1}, {"Table", 1}});
        t.GetItem(i)->AddPath({const_cast<fake::FakeID*>(&columnName), const_cast<fake::FakeID*>(&columns),
                               const_cast<fake::FakeID*>(&root)},
                              {{"Column Name", 1}, {"Columns", 1}, {"Table", 1}});
      }
      if (type == 200) {
        const fake::FakeID root(200), name(201);
        t.GetItem(i)->AddPath({const_cast<fake::FakeID*>(&name), const_cast<fake::FakeID*>(&root)},
                              {{"Name", 1}, {"Diagram", 1}});
      }
    }
  }

  fs::path Output(const char* ext = ".csv") const { return dir / "report" / (std::string("report") + ext); }
  std::string ReadOutput() const {
    std::ifstream in(Output(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void ExpectEverythingGivenBack() const {
    const auto& c = fake::counters();
    EXPECT_EQ(c.treesCreated, c.treesReleased);
    EXPECT_EQ(c.recordSetsCreated, c.recordSetsDeleted);
    EXPECT_EQ(c.listsCreated, c.listsReleased);
  }

  std::unique_ptr<TempFolder> m_pTemp;
  fs::path dir;
  CString savedReports;
  CScriptedUIServices* ui = nullptr;
  std::unique_ptr<CUIServices> previous;
  fake::Model model;
  std::unique_ptr<fake::FakeInterface> host;
};

TEST_F(RunDriver, ProgressSteps) {
  EXPECT_EQ(ProgressSteps(QLT_OUTPUT_HTML, 3), 9);
  EXPECT_EQ(ProgressSteps(QLT_OUTPUT_RTF, 3), 11);
  EXPECT_EQ(ProgressSteps(QLT_OUTPUT_PDF, 3), 11);
  EXPECT_EQ(ProgressSteps(QLT_OUTPUT_TEXT, 3), 6);
  EXPECT_EQ(ProgressSteps(7, 3), -1);
}

// A full run: the section is gathered and written, the bar ends exactly at its maximum, and every
// host object is given back.
TEST_F(RunDriver, WritesTheReportAndGivesEverythingBack) {
  MakeTemplate({100});
  EXPECT_EQ(RunReport(), 1);
  EXPECT_EQ(CQLTModelHost::Instance().GetLastRunResult(), 1);
  EXPECT_TRUE(ui->messages.empty());
  EXPECT_EQ(
      ReadOutput(),
      "\"Table Name\",\"Columns Column Name\"\r\nCustomers,id\r\nCustomers,name\r\nOrders,\r\n\r\n\r\n");
  ASSERT_EQ(ui->statusTexts.size(), 2u);
  EXPECT_EQ(ui->statusTexts[0], LoadString(32846) + "'Table' section");
  EXPECT_EQ(ui->statusTexts[1], LoadString(32835) + "1. 'Table' section");
  EXPECT_EQ(ui->nProgressUpper, 2);
  EXPECT_EQ(ui->nProgressPos, ui->nProgressUpper);
  ExpectEverythingGivenBack();
}

TEST_F(RunDriver, OnlyTheDocumentItemWritesNothing) {
  MakeTemplate({});
  EXPECT_EQ(RunReport(), 0);
  EXPECT_TRUE(ui->messages.empty());
  EXPECT_FALSE(fs::exists(Output()));
}

// Sections without columns: one line each, the question, and nothing written; the same once the
// template was saved and read back.
TEST_F(RunDriver, SectionsWithoutColumns) {
  auto& t = CQLTTemplate::Instance();
  t.Clear();
  t.SetFileName("report", "qlt");
  t.AddDocument();
  t.SetOutputType(QLT_OUTPUT_TEXT);
  const fake::FakeID table(100), diagram(200);
  t.AddSection(&table, "Tables");
  t.AddSection(&diagram, "Diagrams");
  ui->answers = {IDYES};
  EXPECT_EQ(RunReport(), 0);
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_EQ(ui->messages[0].strText, LoadString(32830));
  EXPECT_EQ(ui->messages[0].buttons, MsgButtons::YesNo);
  ASSERT_EQ(ui->shownErrors.size(), 1u);
  const CString strErrors =
      LoadString(32848) + "'Tables' section(1)\n" + LoadString(32848) + "'Diagrams' section(2)\n";
  EXPECT_EQ(ui->shownErrors[0], strErrors);
  EXPECT_FALSE(fs::exists(Output()));

  // Saved and read back, the sections hold their object type's node alone, and run the same way.
  ASSERT_TRUE(t.Save(2));
  t.Clear();
  t.SetFileName("report", "qlt");
  ASSERT_TRUE(t.Open());
  ASSERT_EQ(t.GetCount(), 3);
  ASSERT_TRUE(t.GetItem(1)->HasTree());
  ui->messages.clear();
  ui->shownErrors.clear();
  ui->answers = {IDYES};
  EXPECT_EQ(RunReport(), 0);
  ASSERT_EQ(ui->shownErrors.size(), 1u);
  EXPECT_EQ(ui->shownErrors[0], strErrors);
  EXPECT_FALSE(fs::exists(Output()));
}

// A section whose object type the model no longer has is skipped with a line that says so (not
// that nothing was selected); the run goes on with the other sections.
TEST_F(RunDriver, SectionOfATypeTheModelNoLongerHas) {
  MakeTemplate({100, 200});
  // The model loses its tables after the template was made; the template's columns stay.
  std::erase_if(model.types, [](const fake::ObjectType& type) { return type.id == 100; });
  ResetHost();
  ui->answers = {IDYES};
  RunReport();
  ASSERT_EQ(ui->shownErrors.size(), 1u);
  EXPECT_EQ(ui->shownErrors[0].rfind(LoadString(IDS_TYPE_NOT_IN_MODEL) + "'Table' section(1)\n", 0), 0u)
      << ui->shownErrors[0];
}

// The host cannot produce a record set: the message names the previous section (none for the
// first), the run stops with result 1 and writes nothing.
TEST_F(RunDriver, TooLargeStopsTheRun) {
  struct Case {
    std::vector<std::int32_t> types;
    bool failFirst;
    CString expected;
  } cases[] = {
      {{100, 100}, true, LoadString(32947)},
      {{200, 100}, false, LoadString(32947) + LoadString(32948) + "'Diagram' section"},
  };
  model.types[1].pictureNames = {"Main"};
  for (const auto& c : cases) {
    ResetHost();
    fake::ResetCounters();
    ui->messages.clear();
    MakeTemplate(c.types);
    host->failRecordSets = true;
    EXPECT_EQ(RunReport(), 1);
    EXPECT_EQ(CQLTModelHost::Instance().GetLastRunResult(), 0);
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].strText, c.expected);
    EXPECT_EQ(ui->messages[0].icon, MsgIcon::Error);
    EXPECT_FALSE(fs::exists(Output()));
    ExpectEverythingGivenBack();
  }
}

// Cancel is noticed between sections: nothing more is asked of the host, nothing is written and
// the errors collected are not offered.
TEST_F(RunDriver, CancelBetweenSections) {
  MakeTemplate({100, 100, 100});
  CQLTTemplate::Instance().GetItem(1)->SetTree(nullptr);  // an error line that must not be offered
  ui->nCancelAfterStatus = 2;
  EXPECT_EQ(RunReport(), 0);
  EXPECT_EQ(CQLTModelHost::Instance().GetLastRunResult(), 0);
  EXPECT_TRUE(ui->messages.empty());
  EXPECT_EQ(fake::counters().recordSetRequests, 0);
  EXPECT_FALSE(fs::exists(Output()));
  ExpectEverythingGivenBack();
}

// Under TEXT a picture section that yields nothing is skipped and the next is still gathered;
// pictures the host could not draw are listed as errors.
TEST_F(RunDriver, PictureSectionsUnderText) {
  model.types[1].pictureNames = {};
  ResetHost();
  MakeTemplate({200, 100});
  EXPECT_EQ(RunReport(), 1);
  EXPECT_NE(ReadOutput().find("Customers"), std::string::npos);
  EXPECT_EQ(fake::counters().recordSetRequests, 1);
  ExpectEverythingGivenBack();
}

// A picture section the host draws nothing for is skipped and the sections after it are still
// gathered; outside TEXT (which has no pictures) it is one line in the errors list. The staging
// folder the host was given is gone after the run.
TEST_F(RunDriver, PictureSectionWithoutPicturesDoesNotStopTheRun) {
  model.types[1].pictureNames = {};
  ResetHost();
  for (int outputType : {QLT_OUTPUT_TEXT, QLT_OUTPUT_HTML}) {
    ui->shownErrors.clear();
    ui->answers = {IDYES};  // "see the errors?"
    MakeTemplate({200, 100}, outputType);
    EXPECT_EQ(RunReport(), 1) << outputType;
    const fs::path report = Output(outputType == QLT_OUTPUT_TEXT ? ".csv" : ".htm");
    EXPECT_TRUE(fs::exists(report)) << outputType;
    EXPECT_EQ(fake::counters().recordSetRequests, outputType == QLT_OUTPUT_TEXT ? 1 : 2);
    if (outputType == QLT_OUTPUT_TEXT) {
      EXPECT_TRUE(ui->shownErrors.empty());  // no pictures are expected there
    } else {
      ASSERT_EQ(ui->shownErrors.size(), 1u);
      EXPECT_EQ(ui->shownErrors[0], "'Diagram' section - " + LoadString(32892) + " (1)\n");
    }
    for (const auto& entry : fs::directory_iterator(report.parent_path()))
      EXPECT_EQ(entry.path().filename().string().rfind(".quillet-pictures-", 0), std::string::npos)
          << entry.path();
  }
  ExpectEverythingGivenBack();
}

// A picture file the host cannot write (a full disk) fails the run with the file and the
// system's reason; it is not a picture "too big" to draw, and nothing is written.
TEST_F(RunDriver, APictureFileThatCannotBeWrittenFailsTheRun) {
  host->nPictureWriteError = ENOSPC;
  MakeTemplate({200, 100}, QLT_OUTPUT_HTML);
  SRunOutcome outcome;
  EXPECT_EQ(RunReport(&outcome), 0);
  EXPECT_TRUE(outcome.strFailure.ends_with("/images/diagram.jpeg: " + SystemErrorText(ENOSPC)))
      << outcome.strFailure;
  // The caller that takes the outcome prints the reason: the run does not say it a second time.
  EXPECT_TRUE(ui->messages.empty());
  EXPECT_TRUE(ui->shownErrors.empty());
  EXPECT_FALSE(fs::exists(Output(".htm")));
  EXPECT_EQ(fake::counters().recordSetRequests, 0);
  for (const auto& entry : fs::directory_iterator(Output(".htm").parent_path()))
    ADD_FAILURE() << "left behind: " << entry.path();
  ExpectEverythingGivenBack();
}

// A caller that does not take the outcome (the editor, the browser) is told once why the run
// failed on a file: while the pictures were gathered, when the site was put in place, or when the
// report could not be opened (which the generator has already asked about).
TEST_F(RunDriver, AFailureOnAFileIsShownOnceWhenTheCallerDoesNotTakeTheOutcome) {
  const fs::path report = Output(".htm");
  const fs::path images = report.parent_path() / "images";
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"a picture file", [&] { host->nPictureWriteError = ENOSPC; },
       "/images/diagram.jpeg: " + SystemErrorText(ENOSPC)},
      // A file of the user's took the images folder's name: the site cannot be put in place.
      {"the site's images folder", [&] { std::ofstream(images) << "the user's file"; },
       images.string() + ": "},
      // The report's own name is a folder with a file in it.
      {"the report",
       [&] {
         fs::create_directories(report);
         std::ofstream(report / "keep") << "x";
       },
       report.string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(report.parent_path());
    fs::create_directories(report.parent_path());
    ResetHost();
    ui->messages.clear();
    c.arrange();
    MakeTemplate({200, 100}, QLT_OUTPUT_HTML);
    EXPECT_EQ(RunReport(), 0);
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_NE(ui->messages[0].strText.find(c.text), CString::npos) << ui->messages[0].strText;
    EXPECT_EQ(QLTLastRunResult(), 0);
  }
}

TEST_F(RunDriver, CheckPicturesListsThePicturesNotDrawn) {
  auto* list = new QLTPictureList;
  list->nCount = 2;
  list->ppEntries = new QLTPictureEntry* [2] { new QLTPictureEntry, new QLTPictureEntry };
  list->ppEntries[0]->strName = "Big";
  list->ppEntries[1]->strName = "Small";
  list->ppEntries[1]->pPicture = new QLTPicture;
  CQLTErrorsDlg errors;
  EXPECT_TRUE(CheckPictures(list, errors, 3));
  EXPECT_EQ(errors.GetText(), "Big - " + LoadString(32892) + " (3)\n");
  list->ppEntries[1]->pPicture = (delete list->ppEntries[1]->pPicture, nullptr);
  EXPECT_FALSE(CheckPictures(list, errors, 4));
  QLTDestroyPictureList(list);
}

// The host's tree ends up with exactly the template's columns selected, nested levels only where
// the template descends.
TEST_F(RunDriver, SelectPropertiesMarksExactlyTheTemplatesColumns) {
  MakeTemplate({100});
  const fake::FakeID table(100);
  CQLTModelObjectProperty* mop = host->GetObjectProperties(const_cast<fake::FakeID*>(&table));
  // Stale marks from an earlier use of the tree must go.
  for (auto* c = mop->GetFirstChild(); c; c = mop->GetNextChild()) c->Select();
  SelectProperties(CQLTTemplate::Instance().GetItem(1)->GetTree()->GetRoot(), mop);
  std::string marks;
  std::function<void(CQLTModelObjectProperty*)> walk = [&](CQLTModelObjectProperty* p) {
    for (auto* c = p->GetFirstChild(); c; c = p->GetNextChild()) {
      marks += c->GetName() + (c->IsSelected() ? "+ " : "- ");
      walk(c);
    }
  };
  walk(mop);
  EXPECT_TRUE(mop->IsSelected());
  EXPECT_EQ(marks, "Name+ Comment- Columns+ Column Name+ Data Type- Physical- Owner- ");
  mop->Release();
}

// A type whose row has no generator is refused before anything is gathered.
TEST_F(RunDriver, RefusesOutputTypesWithoutAWriter) {
  RegisterGenerator(QLT_OUTPUT_RTF, nullptr);
  MakeTemplate({100}, QLT_OUTPUT_RTF);
  const int nResult = RunReport();
  RegisterOutputTypes();
  EXPECT_EQ(nResult, 0);
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_NE(ui->messages[0].strText.find("RTF"), std::string::npos);
  EXPECT_EQ(fake::counters().recordSetRequests, 0);
}

TEST_F(RunDriver, AnyExceptionEndsWithTheRuntimeMessage) {
  MakeTemplate({100});
  CQLTModelHost::Instance().Connect(&fake::NullFactory);  // no host to ask
  EXPECT_EQ(RunReport(), 0);
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_EQ(ui->messages[0].strText, LoadString(32849));
}

TEST_F(RunDriver, OutputFolderThatCannotBeMade) {
  MakeTemplate({100});
  std::ofstream(dir / "blocker") << "x";
  CQLTTemplate::Instance().SetOutputFolder((dir / "blocker" / "out").string());
  EXPECT_EQ(RunReport(), 0);
  ASSERT_EQ(ui->messages.size(), 1u);
  const std::string folder = (dir / "blocker" / "out").string();
  EXPECT_EQ(ui->messages[0].strText,
            LoadString(32820) + folder + "\n" + folder + ": " + SystemErrorText(ENOTDIR));
}

// The direct run: reports folder from the path, the host told, the template opened and run,
// everything cleared after; StartQLT says 1 whatever happened, the last run result tells.
TEST_F(RunDriver, DirectRunThroughStartQlt) {
  MakeTemplate({100});
  ASSERT_TRUE(CQLTTemplate::Instance().Save(1));
  CQLTTemplate::Instance().Clear();
  g_strReportDirectory = "/nowhere/";
  const CString path = (dir / "report.qlt").string();
  const CString settings = (dir / "settings").string();
  EXPECT_EQ(StartQLT(&fake::Factory, TRUE, path, settings), 1);
  EXPECT_EQ(QLTLastRunResult(), 1);
  EXPECT_EQ(g_strReportDirectory, dir.string() + "/");
  EXPECT_EQ(host->reportDirectory, dir.string() + "/");
  EXPECT_EQ(host->currentTemplate, path);
  EXPECT_TRUE(fs::exists(dir / "settings" / "QLTPreferences.pref"));
  EXPECT_NE(ReadOutput().find("Customers"), std::string::npos);
  EXPECT_EQ(CQLTTemplate::Instance().GetCount(), 0);
  EXPECT_EQ(QLTOutputType(), 0);

  EXPECT_EQ(StartQLT(&fake::Factory, TRUE, (dir / "missing.qlt").string(), settings), 1);
  EXPECT_EQ(QLTLastRunResult(), 0);

  // StartQLT's caller sees only its 1: a report that could not be written is said.
  fs::remove(Output());
  fs::create_directories(Output());
  std::ofstream(Output() / "keep") << "x";
  ui->messages.clear();
  EXPECT_EQ(StartQLT(&fake::Factory, TRUE, path, settings), 1);
  EXPECT_EQ(QLTLastRunResult(), 0);
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_NE(ui->messages[0].strText.find(Output().string()), CString::npos) << ui->messages[0].strText;
}

}  // namespace

// Two runs of every generator this build has, over the same model at the same moment, write the
// same files with the same bytes: nothing in a report depends on addresses, hash order or the clock.
TEST_F(RunDriver, EveryGeneratorWritesTheSameBytesTwice) {
  ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
  auto read = [](const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      files[fs::relative(entry.path(), folder).string()] =
          std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
  };
  for (const SOutputType& type : OutputTypes()) {
    if (!HasGenerator(type.nType)) continue;
    SCOPED_TRACE(type.pszName);
    std::map<std::string, std::string> runs[2];
    for (int n = 0; n < 2; ++n) {
      MakeTemplate({100, 100}, type.nType);
      const fs::path folder = dir / (std::string(type.pszWord) + std::to_string(n));
      CQLTTemplate::Instance().SetOutputFolder(folder.string());
      ASSERT_EQ(RunReport(), 1);
      runs[n] = read(folder);
    }
    EXPECT_FALSE(runs[0].empty());
    EXPECT_EQ(runs[0], runs[1]);
  }
  ::unsetenv("SOURCE_DATE_EPOCH");
}

// The RTF generator's tests share one small model of the fake host, one template over it and the
// golden files of tests/data/rtf: a template "Doc" with a header, a footer, a title and the
// contents entry, whose sections are added by each test, and a generator writing into memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "quillet/generate/gen_data.h"
#include "quillet/host/model_host.h"
#include "quillet/rtf/gen_rtf_target.h"
#include "quillet/template/preferences.h"
#include "quillet/template/template.h"
#include "quillet/ui/run_progress.h"
#include "tests/fake_host/fake_host.h"
#include "tests/fake_ui/scripted_ui.h"
#include "tests/unit/temp_folder.h"

namespace rtf_test {

using fake::Property;

// Ids of the fixture model.
enum : std::int32_t {
  kTable = 100,
  kName = 101,
  kRows = 102,
  kComment = 103,
  kColumns = 110,
  kColumnName = 111,
  kDataType = 112,
  kDiagram = 200,
  kEmptyType = 300,
  kEmptyName = 301,
};

inline fake::Object MakeObject(std::map<std::int32_t, fake::Value> values) {
  fake::Object o;
  o.values = std::move(values);
  return o;
}
inline fake::Value Text(const std::string& s) { return {false, s, {}}; }
inline fake::Value Null() { return {true, "", {}}; }
inline fake::Value Nested(std::vector<fake::Object> objects) { return {false, "", std::move(objects)}; }
inline fake::Object Column(const std::string& name, const std::string& type) {
  return MakeObject({{kColumnName, Text(name)}, {kDataType, Text(type)}});
}

// Table (100): Name, Rows (a number), Comment and the nested Columns (Column Name, Data Type), with
// three tables whose values hold what RTF must escape or encode, a null, "<unknown>" and a table
// without columns. Diagram (200) is a picture type with two pictures; Empty (300) has no objects.
inline fake::Model FixtureModel() {
  fake::ObjectType table;
  table.name = "Table";
  table.id = kTable;
  table.root = {"Table",
                kTable,
                Property::Nested,
                false,
                5,
                {{"Name", kName, Property::Leaf, false, 2, {}},
                 {"Rows", kRows, Property::Leaf, false, 0, {}},
                 {"Comment", kComment, Property::Leaf, false, 2, {}},
                 {"Columns",
                  kColumns,
                  Property::Nested,
                  false,
                  5,
                  {{"Column Name", kColumnName, Property::Leaf, false, 2, {}},
                   {"Data Type", kDataType, Property::Leaf, false, 2, {}}}}}};
  table.objects = {
      MakeObject({{kName, Text("Customers")},
                  {kRows, Text("42")},
                  {kComment, Text("main {customers} \\ table")},
                  {kColumns, Nested({Column("id", "INTEGER"), Column("name", "TEXT")})}}),
      MakeObject(
          {{kName, Text("Orders")}, {kRows, Null()}, {kComment, Text("<unknown>")}, {kColumns, Nested({})}}),
      MakeObject({{kName, Text("Café αβγ Жук")},
                  {kRows, Text("7")},
                  {kComment, Text("a<b>c \xF0\x9F\x98\x80")},
                  {kColumns, Nested({Column("größe", "REAL")})}}),
  };

  fake::ObjectType diagram;
  diagram.name = "Diagram";
  diagram.id = kDiagram;
  diagram.picture = true;
  diagram.root = {"Diagram", kDiagram, Property::Nested,
                  false,     5,        {{"Name", 201, Property::Leaf, false, 2, {}}}};
  diagram.pictureNames = {"Main", "Detail"};

  fake::ObjectType empty;
  empty.name = "Empty";
  empty.id = kEmptyType;
  empty.root = {"Empty", kEmptyType, Property::Nested,
                false,   5,          {{"Name", kEmptyName, Property::Leaf, false, 2, {}}}};

  fake::Model model;
  model.name = "Fixture {model}";
  model.types = {table, diagram, empty};
  model.categories = {{"Tables", 10, {kTable, kEmptyType}}, {"Diagrams", 20, {kDiagram}}};
  return model;
}

inline LOGFONT Font(const char* pFace, int nPoints, int nWeight, BYTE nPitchAndFamily, bool bItalic = false) {
  LOGFONT lf;
  lf.lfHeight = nPoints;
  lf.lfWeight = nWeight;
  lf.lfItalic = bItalic ? 1 : 0;
  lf.lfPitchAndFamily = nPitchAndFamily;
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", pFace);
  return lf;
}

// Text files as the golden files keep them (line feeds) and as the generator writes them (CR LF).
inline std::string ToCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}
inline std::string FromCrLf(const std::string& bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) out += bytes[i];
  return out;
}

inline std::filesystem::path GoldenPath(const std::string& name) {
  return std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "rtf" / name;
}

// Compares bytes the generator wrote with golden file name, byte for byte once the golden file's
// line feeds are CR LF. With QUILLET_REGENERATE_GOLDEN set, writes the file instead (review the
// difference before keeping it).
inline void ExpectGolden(const std::string& bytes, const std::string& name) {
  const std::filesystem::path path = GoldenPath(name);
  if (std::getenv("QUILLET_REGENERATE_GOLDEN")) {
    std::ofstream(path, std::ios::binary) << FromCrLf(bytes);
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << "no golden file " << path;
  std::stringstream golden;
  golden << in.rdbuf();
  EXPECT_EQ(bytes, ToCrLf(golden.str())) << "differs from " << path;
}

// The moment of every fixture run: 14 November 2023 in every time zone.
constexpr std::time_t kNow = 1700000000;

class RtfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::ResetCounters();
    m_host = std::make_unique<fake::FakeInterface>(FixtureModel());
    fake::CurrentInterface() = m_host.get();
    CQLTModelHost::Instance().Connect(&fake::Factory);
    m_pUI = new CScriptedUIServices;
    m_savedUI = SetUIServices(std::unique_ptr<CUIServices>(m_pUI));

    CQLTPreferences& prefs = CQLTPreferences::Instance();
    prefs.SetDefaults();
    prefs.m_lfTitle = Font("Arial", 20, FW_BOLD, 0x22);
    prefs.m_crTitle = 0x000000;
    prefs.m_lfHeader = Font("Times New Roman", 8, FW_NORMAL, 0x12);
    prefs.m_crHeader = 0x000080;
    prefs.m_lfFooter = prefs.m_lfHeader;
    prefs.m_crFooter = 0x000080;
    prefs.m_nFooterAlign = QLT_ALIGN_CENTER;
    prefs.m_lfSection = Font("Arial", 13, FW_BOLD, 0x22);
    prefs.m_crSectionFore = 0x000000;
    prefs.m_crSectionBack = 0xAAFFFF;
    prefs.m_nSectionAlign = QLT_ALIGN_LEFT;
    prefs.m_nSectionLayout = QLT_LAYOUT_TABULAR;
    prefs.m_lfTable = Font("Georgia", 10, FW_BOLD, 0x12, true);
    prefs.m_crTableFore = 0x000000;
    prefs.m_crTableBack = 0x9D9DFF;
    prefs.m_nTableAlign = QLT_ALIGN_LEFT;
    prefs.m_lfColHeader = Font("Courier New", 8, FW_BOLD, 0x31);
    prefs.m_crColHeaderFore = 0x000000;
    prefs.m_crColHeaderBack = 0xFFB164;
    prefs.m_nColAlign = QLT_ALIGN_DEFAULT;
    prefs.m_lfColCell = Font("Times New Roman", 9, FW_NORMAL, 0x12);
    prefs.m_crColCellFore = 0x000000;
    prefs.m_crColCellBack = 0xFFFFFF;
    prefs.m_strAuthor = "Ana {Q} Ruiz";

    CQLTTemplate& tmpl = CQLTTemplate::Instance();
    tmpl.Clear();
    tmpl.SetFileName("Doc", "qlt");
    tmpl.AddDocument();
    tmpl.SetOutputFolder(m_temp.path());
    CQLTDocFormat& doc = Document();
    doc.SetTitle("Ferry {schema} handbook \\ %Year");
    doc.SetHeader("%Author\tHeader\nsecond line");
    doc.SetFooter("Footer\t%Year");
    m_pData = new CGenData("Doc");
  }
  void TearDown() override {
    delete m_pData;
    SetUIServices(std::move(m_savedUI));
    CQLTTemplate::Instance().Clear();
    CQLTPreferences::Instance().SetDefaults();
    fake::CurrentInterface() = nullptr;
    CQLTModelHost::Instance().Connect(&fake::Factory);
  }

  static CQLTDocFormat& Document() { return *CQLTTemplate::Instance().GetDocumentFormat(); }

  static void SelectIds(CQLTModelObjectProperty* pNode, const std::set<std::int32_t>& ids) {
    for (auto* c = pNode->GetFirstChild(); c; c = pNode->GetNextChild()) {
      if (ids.count(dynamic_cast<ID_OBJECTLong*>(c->GetID())->m_lValue)) c->Select();
      SelectIds(c, ids);
    }
  }

  // A section over an object type with the given properties ticked, named strName, in layout
  // nLayout: its query tree goes to the template, its record set (or pictures) and heading to the
  // run data.
  void AddSection(std::int32_t nType, const std::set<std::int32_t>& ids, const std::string& strName,
                  int nLayout = QLT_LAYOUT_TABULAR) {
    fake::FakeID type(nType);
    CQLTModelObjectProperty* pMop = m_host->GetObjectProperties(&type);
    SelectIds(pMop, ids);
    CQueryTree* pTree = BuildQueryTree(pMop);
    CQLTTemplate& tmpl = CQLTTemplate::Instance();
    const int n = tmpl.AddSection(&type, strName);
    tmpl.SetItemTree(n, pTree);
    dynamic_cast<CQLTRepFormat*>(tmpl.GetItem(n)->GetFormat())->SetLayout(nLayout);
    if (m_host->model.FindType(nType)->picture)
      m_pData->AddPictures(m_host->GeneratePictures(pMop, 1, "", FALSE));
    else
      m_pData->AddRecordSet(m_sectionSet = m_host->GetRecordSet(pMop, QLT_OUTPUT_RTF));
    pMop->Release();
    m_pData->AddTitle(std::to_string(n) + ". " + tmpl.GetItem(n)->GetFormat()->GetDescription());
  }

  // The tabular section of the Table type with every property, the columns' too.
  void AddTablesSection(int nLayout = QLT_LAYOUT_TABULAR, const std::string& strName = "Tables {main}") {
    AddSection(kTable, {kName, kRows, kComment, kColumns, kColumnName, kDataType}, strName, nLayout);
  }

  // A generator over the run data (handed over; empty run data once it was) writing into memory,
  // with a progress window when bProgress.
  std::unique_ptr<CGenRTFTarget> Target(bool bProgress = false) {
    if (bProgress) {
      m_progress = std::make_unique<CQLTRunProgress>();
      m_progress->Create();
      m_progress->SetRange(0, m_pData->GetCount() + 5, 1);
    }
    SRunContext context = SRunContext::Current(bProgress ? m_progress.get() : nullptr);
    context.tNow = kNow;
    context.pSink = m_sink.get();
    context.strPictureFolder = m_strPictureFolder;
    // A second generator of a test writes no run data of its own.
    CGenData* pData = m_pData ? m_pData : new CGenData("Doc");
    m_pData = nullptr;
    return std::make_unique<CGenRTFTarget>(pData, context);
  }

  // What one part of the document writes (with the fonts and colours collected first).
  template <class F>
  std::string Part(F write) {
    auto target = Target();
    EXPECT_TRUE(target->CreateFile());
    target->CollectFontsAndColors();
    write(*target);
    EXPECT_TRUE(target->CloseFile());
    return m_sink->Contents("Doc.rtf");
  }

  std::string Written() const { return m_sink->Contents("Doc.rtf"); }

  TempFolder m_temp;
  std::unique_ptr<fake::FakeInterface> m_host;
  std::unique_ptr<COutputSink> m_sink = COutputSink::Memory();
  std::unique_ptr<CQLTRunProgress> m_progress;
  // The run's picture folder, where the host wrote the image files; none unless a test sets it.
  CString m_strPictureFolder;
  CGenData* m_pData = nullptr;  // until a generator takes it
  // The record set of the last section added (the run data owns it).
  CQLTRecordSet* m_sectionSet = nullptr;
  CScriptedUIServices* m_pUI = nullptr;
  std::unique_ptr<CUIServices> m_savedUI;
};

}  // namespace rtf_test

// The template file, byte for byte: files built by hand from the layout tables, written by Save,
// read by Open, and damaged in every way a disk or an editor can damage them.
#include "quillet/template/template_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "quillet/host/model_host.h"
#include "quillet/platform/app_state.h"
#include "quillet/platform/file_io.h"
#include "quillet/resources/string_table.h"
#include "quillet/template/preferences.h"
#include "quillet/template/template.h"
#include "tests/fake_host/fake_host.h"
#include "tests/fake_ui/scripted_ui.h"
#include "tests/unit/file_size_limit.h"
#include "tests/unit/temp_folder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// --- the expected bytes, spelled with the file's primitives ----------------------------------

struct FileBytes {
  // Appends the file's primitives low byte first. Each method returns *this, so a whole record
  // reads as one chain.
  Bytes b;
  // A 16-bit value, low byte first: W(6) gives 06 00.
  FileBytes& W(WORD w) {
    b.push_back(static_cast<std::uint8_t>(w));
    b.push_back(static_cast<std::uint8_t>(w >> 8));
    return *this;
  }
  // A 32-bit value, low byte first, after cutting d to 32 bits: D(0x80) gives 80 00 00 00, and
  // D(-1) gives FF FF FF FF, the marker that closes record groups.
  FileBytes& D(std::int64_t d) {
    for (int i = 0; i < 4; ++i)
      b.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(d) >> (8 * i)));
    return *this;
  }
  // Single-byte text below 255 characters: a length byte and the bytes.
  FileBytes& S(const std::string& cp1252) {
    // A length of 255 or more does not fit this form. Long texts are written as FF followed by a
    // 16-bit length, so 300 characters start FF 2C 01, which UnicodeAndLongTextsSurvive looks for.
    b.push_back(static_cast<std::uint8_t>(cp1252.size()));
    b.insert(b.end(), cp1252.begin(), cp1252.end());
    return *this;
  }
  FileBytes& Raw(const Bytes& raw) {
    b.insert(b.end(), raw.begin(), raw.end());
    return *this;
  }
  // A font as 60 bytes in LOGFONT's order: height; width, escapement and orientation as zeros;
  // weight; eight zero bytes for the byte-sized fields; then the face name padded with zeros to 32
  // bytes. strncpy copies at most 31 characters, so the last byte stays zero.
  FileBytes& F(int height, int weight, const char* face) {
    D(height).D(0).D(0).D(0).D(weight);
    for (int i = 0; i < 8; ++i) b.push_back(0);
    char name[32] = {};
    std::strncpy(name, face, 31);
    b.insert(b.end(), name, name + 32);
    return *this;
  }
};

// The font that F spells from the same three arguments.
LOGFONT Font(int height, int weight, const char* face) {
  LOGFONT lf;
  lf.lfHeight = height;
  lf.lfWeight = weight;
  std::strncpy(lf.lfFaceName, face, 31);
  return lf;
}

// --- a small template built in memory ----------------------------------------------------------

CQLTDocFormat* MakeDocFormat(const CString& title) {
  auto* f = new CQLTDocFormat();
  f->m_strTitle = title;
  f->SetTitleFont(Font(36, 700, "Arial"));
  f->m_crTitle = 0x000080;
  f->m_strHeader = "Head";
  f->SetHeaderFont(Font(8, 400, "Arial"));
  f->m_crHeader = 1;
  f->m_nHeaderAlign = 2;
  f->m_strFooter = "";
  f->SetFooterFont(Font(8, 400, "Arial"));
  f->m_crFooter = 2;
  f->m_nFooterAlign = 1;
  f->m_strDefinition = "Def";
  f->m_TextExport = QLTTextExport(false, 1, 2, "\t");
  f->m_strOutputFolder = "";
  f->m_bDefaultOutputFolder = true;
  f->m_nPictureMode = 1;
  f->m_nMaxColumnWidth = 40;
  f->m_nOrientation = 0;
  f->m_nPageSize = 7;
  return f;
}

void ExpectDocBlock(FileBytes& x, const std::string& title) {
  // Mirrors MakeDocFormat field by field: the title block; the header block with colour 1 and
  // alignment 2; the footer block, whose empty text is one zero byte; the definition; the text
  // export as 0, 1, 2 and its tab delimiter; an empty output folder; then the default-folder flag,
  // picture mode 1, column width 40, orientation 0 and page size 7.
  x.S(title).F(36, 700, "Arial").D(0x80).S("Head").F(8, 400, "Arial").D(1).D(2);
  x.S("").F(8, 400, "Arial").D(2).D(1).S("Def").D(0).D(1).D(2).S("\t").S("").D(1).D(1).D(40).D(0).D(7);
}

// A table node's format; ExpectTab spells the same values.
CQLTTabFormat* Tab(const CString& name) {
  auto* f = new CQLTTabFormat();
  f->m_strName = name;
  f->SetFont(Font(10, 700, "Arial"));
  f->m_crFore = 3;
  f->m_crBack = 4;
  f->m_nAlign = 0;
  return f;
}
void ExpectTab(FileBytes& x, const std::string& name) { x.S(name).F(10, 700, "Arial").D(3).D(4).D(0); }

CQLTColFormat* Col(const CString& name) {
  auto* f = new CQLTColFormat();
  f->m_strName = name;
  f->SetHeaderFont(Font(8, 700, "Arial"));
  f->m_crHeaderFore = 5;
  f->m_crHeaderBack = 6;
  f->m_nAlign = 3;
  f->SetCellFont(Font(8, 400, "Courier"));
  f->m_crCellFore = 7;
  f->m_crCellBack = 8;
  return f;
}
// The column block's own order: name, header font and colours, cell font and colours, alignment.
void ExpectCol(FileBytes& x, const std::string& name) {
  x.S(name).F(8, 700, "Arial").D(5).D(6).F(8, 400, "Courier").D(7).D(8).D(3);
}

// The document item's tree. The expected files spell these fixed identifiers as -10001 for the
// root, then -10006, -10002 and -10003.
CQueryTree* DocumentTree() {
  auto* t = new CQueryTree;
  auto* root = t->SetRoot(CQueryInfo("Document Properties", &QLTFixedID(QLT_ID_DOC_ROOT), nullptr, 1));
  t->AddChild(CQueryInfo("Table of Contents / Index for PDF", &QLTFixedID(QLT_ID_TOC), nullptr, 1), root);
  auto* exportAs = t->AddChild(CQueryInfo("Export As", &QLTFixedID(QLT_ID_EXPORT_AS), nullptr, 1), root);
  t->AddChild(CQueryInfo("HTML", &QLTFixedID(QLT_ID_HTML), nullptr, 1), exportAs);
  return t;
}

// A section tree two levels deep. Its inner node Columns is unticked while its child is ticked, so
// each node's selected flag is written on its own. Inner nodes carry table formats and leaves
// carry column formats.
CQueryTree* SectionTree(const CString& sectionName) {
  auto* t = new CQueryTree;
  const fake::FakeID table(100), name(101), columns(110), columnName(111);
  auto* root = t->SetRoot(CQueryInfo(sectionName, &table, Tab(sectionName), 1));
  t->AddChild(CQueryInfo("Name", &name, Col("Name"), 1), root);
  auto* cols = t->AddChild(CQueryInfo("Columns", &columns, Tab("Columns"), 0), root);
  t->AddChild(CQueryInfo("Column Name", &columnName, Col("Column Name"), 1), cols);
  return t;
}

// Clears t and builds a document item plus one section of type 100 with layout 1. title and
// section feed MakeDocFormat and SectionTree, so other tests can change just those texts.
void BuildTemplate(CQLTTemplate& t, const CString& title = "Orders", const CString& section = "Table") {
  t.Clear();
  t.SetFileName("sample", "qlt");
  const ID_OBJECTLong docId(QLT_ID_DOCUMENT);
  t.AppendItem(new CQLTTemplateItem(&docId, DocumentTree(), MakeDocFormat(title)));
  auto* rep = new CQLTRepFormat();
  rep->m_strName = "Tables";
  rep->SetFont(Font(13, 700, "Arial"));
  rep->m_crFore = 0;
  rep->m_crBack = 0xAAFFFF;
  rep->m_nAlign = 0;
  rep->m_nLayout = 1;
  const fake::FakeID typeId(100);
  t.AppendItem(new CQLTTemplateItem(&typeId, SectionTree(section), rep));
}

void ExpectDocumentItemHead(FileBytes& x) {
  x.D(QLT_ID_DOCUMENT);
  ExpectDocBlock(x, "Orders");
}
void ExpectSectionItemHead(FileBytes& x) {
  // Section head: type 100, name, font, foreground 0, background 0xAAFFFF, alignment 0 and layout
  // 1.
  x.D(100).S("Tables").F(13, 700, "Arial").D(0).D(0xAAFFFF).D(0).D(1);
}

// Version 6 and two items, each tree after a marker of 0 for the level layout. The root record and
// each depth's group of records are each followed by -1. A child record holds parent, identifier,
// selected flag, name, leaf flag and a tag for the format block that follows: 3 a table block, 4 a
// column block, 0 none. The root record has no parent and no leaf flag.
Bytes ExpectedLevelFile() {
  FileBytes x;
  x.W(6).D(2);
  ExpectDocumentItemHead(x);
  x.D(0);                                          // level layout
  x.D(-10001).D(1).S("Document Properties").D(0);  // root record
  x.D(-1);                                         // depth 1
  x.D(-10001).D(-10006).D(1).S("Table of Contents / Index for PDF").D(1).D(0);
  x.D(-10001).D(-10002).D(1).S("Export As").D(0).D(0);
  x.D(-1);  // depth 2
  x.D(-10002).D(-10003).D(1).S("HTML").D(1).D(0);
  x.D(-1);  // end
  ExpectSectionItemHead(x);
  x.D(0);
  x.D(100).D(1).S("Table").D(3);
  ExpectTab(x, "Table");
  x.D(-1);
  x.D(100).D(101).D(1).S("Name").D(1).D(4);
  ExpectCol(x, "Name");
  x.D(100).D(110).D(0).S("Columns").D(0).D(3);
  ExpectTab(x, "Columns");
  x.D(-1);
  x.D(110).D(111).D(1).S("Column Name").D(1).D(4);
  ExpectCol(x, "Column Name");
  x.D(-1);
  return x.b;
}

// The same trees in the path layout, marker 2: the root record and -1, then every other record in
// one run, each naming its parent, closed by -1.
Bytes ExpectedPathFile() {
  FileBytes x;
  x.W(6).D(2);
  ExpectDocumentItemHead(x);
  x.D(2);  // path layout
  x.D(-10001).D(1).S("Document Properties").D(0);
  x.D(-1);
  x.D(-10001).D(-10006).D(1).S("Table of Contents / Index for PDF").D(1).D(0);
  x.D(-10001).D(-10002).D(1).S("Export As").D(0).D(0);
  x.D(-10002).D(-10003).D(1).S("HTML").D(1).D(0);
  x.D(-1);
  ExpectSectionItemHead(x);
  x.D(2);
  x.D(100).D(1).S("Table").D(3);
  ExpectTab(x, "Table");
  x.D(-1);
  x.D(100).D(101).D(1).S("Name").D(1).D(4);
  ExpectCol(x, "Name");
  x.D(100).D(110).D(0).S("Columns").D(0).D(3);
  ExpectTab(x, "Columns");
  x.D(110).D(111).D(1).S("Column Name").D(1).D(4);
  ExpectCol(x, "Column Name");
  x.D(-1);
  return x.b;
}

// Identifiers read from a file compare as ID_OBJECTLong values; a reference dynamic_cast throws
// std::bad_cast for any other kind.
std::int32_t Value(const ID_OBJECT* p) { return dynamic_cast<const ID_OBJECTLong&>(*p).m_lValue; }

// "name(id,selected)[children]" for a whole tree: a compact picture to compare.
std::string Describe(const CQueryNode* n) {
  std::string s = n->GetInfo().m_strName + "(" + std::to_string(Value(n->GetInfo().m_pID)) + "," +
                  std::to_string(n->GetInfo().m_bSelected) + ")";
  // Leaves get no brackets and each child is followed by ';', so "Table(100,1)[Name(101,1);]" is a
  // root with one leaf.
  if (!n->IsLeaf()) {
    s += "[";
    for (const auto* c : n->m_arrChildren) s += Describe(c) + ";";
    s += "]";
  }
  return s;
}

class TemplateFile : public ::testing::Test {
 protected:
  // Each test gets a fresh folder as the report directory, a scripted UI and the fake host's
  // sample model. The application name is emptied because it decides whether identifiers are
  // renumbered on reading.
  void SetUp() override {
    m_pTemp = std::make_unique<TempFolder>();
    dir = m_pTemp->path();
    savedReports = g_strReportDirectory;
    g_strReportDirectory = dir.string() + "/";
    previous = SetUIServices(std::unique_ptr<CUIServices>(ui = new CScriptedUIServices));
    host = std::make_unique<fake::FakeInterface>(fake::SampleModel());
    fake::CurrentInterface() = host.get();
    CQLTModelHost::Instance().Connect(&fake::Factory);
    CQLTPreferences::Instance().SetDefaults();
    SetApplicationName("");
  }
  void TearDown() override {
    CQLTTemplate::Instance().Clear();
    CQLTModelHost::Instance().Connect(&fake::NullFactory);
    fake::CurrentInterface() = nullptr;
    SetUIServices(std::move(previous));
    g_strReportDirectory = savedReports;
    SetApplicationName("");
    // The folder goes last, after the template is cleared and the report directory restored.
    m_pTemp.reset();
  }
  void WriteFile(const Bytes& bytes, const std::string& name = "sample.qlt") {
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  Bytes ReadFile(const std::string& name = "sample.qlt") {
    std::ifstream in(dir / name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  // Clearing first means the result and the items reflect this file alone.
  BOOL OpenSample() {
    auto& t = CQLTTemplate::Instance();
    t.Clear();
    t.SetFileName("sample", "qlt");
    return t.Open();
  }
  // As in the conversion tests, each message's first line is matched against a few string ids, and
  // any other text gives 0. 32870 is the id every damaged read ends with, 32871 the one failed
  // saves show, 32801 the one for dropped sections and 32973 the version refusal.
  std::vector<unsigned> MessageIds() const {
    std::vector<unsigned> ids;
    for (const auto& m : ui->messages) {
      unsigned found = 0;
      for (unsigned id : {32801u, 32870u, 32871u, 32973u})
        if (m.strText.substr(0, m.strText.find('\n')) == LoadString(id)) found = id;
      ids.push_back(found);
    }
    return ids;
  }

  std::unique_ptr<TempFolder> m_pTemp;
  fs::path dir;
  CString savedReports;
  CScriptedUIServices* ui = nullptr;
  std::unique_ptr<CUIServices> previous;
  std::unique_ptr<fake::FakeInterface> host;
};

TEST_F(TemplateFile, SavesBothLayoutsByteForByte) {
  auto& t = CQLTTemplate::Instance();
  // Save(2) writes the level layout and Save(1) the path layout; the saved flag is cleared first
  // to see Save set it.
  struct {
    int layout;
    Bytes expected;
  } cases[] = {{2, ExpectedLevelFile()}, {1, ExpectedPathFile()}};
  for (const auto& c : cases) {
    BuildTemplate(t);
    t.SetSaved(0);
    ASSERT_TRUE(t.Save(c.layout));
    EXPECT_TRUE(t.IsSaved());
    EXPECT_EQ(ReadFile(), c.expected) << "layout " << c.layout;
  }
  EXPECT_TRUE(ui->messages.empty());
}

// Both layouts read back into the same trees and records, and a plain save keeps the layout read.
TEST_F(TemplateFile, LoadsBothLayoutsAndSavesThemBackTheSame) {
  for (const Bytes& file : {ExpectedLevelFile(), ExpectedPathFile()}) {
    WriteFile(file);
    ASSERT_TRUE(OpenSample());
    auto& t = CQLTTemplate::Instance();
    ASSERT_EQ(t.GetCount(), 2);
    // Both files read into the same trees, so the layout leaves no trace in memory.
    EXPECT_EQ(Describe(t.GetItem(0)->GetTree()->GetRoot()),
              "Document Properties(-10001,1)[Table of Contents / Index for PDF(-10006,1);Export "
              "As(-10002,1)[HTML(-10003,1);];]");
    EXPECT_EQ(Describe(t.GetItem(1)->GetTree()->GetRoot()),
              "Table(100,1)[Name(101,1);Columns(110,0)[Column Name(111,1);];]");
    const auto* doc = static_cast<CQLTDocFormat*>(t.GetItem(0)->GetFormat());
    EXPECT_EQ(doc->m_strTitle, "Orders");
    EXPECT_EQ(doc->m_strDefinition, "Def");
    EXPECT_FALSE(doc->m_TextExport.m_bDuplicates);
    EXPECT_EQ(doc->m_TextExport.m_strDelimiter, "\t");
    EXPECT_EQ(doc->m_nMaxColumnWidth, 40);
    EXPECT_EQ(doc->m_nPageSize, 7);
    EXPECT_EQ(std::string(doc->GetHeaderFont()->lfFaceName), "Arial");
    const auto* rep = static_cast<CQLTRepFormat*>(t.GetItem(1)->GetFormat());
    EXPECT_EQ(rep->m_nLayout, 1);
    const auto* col = dynamic_cast<CQLTColFormat*>(
        t.GetItem(1)->GetTree()->GetRoot()->GetChild(1)->GetChild(0)->GetInfo().m_pFormat);
    ASSERT_NE(col, nullptr);
    EXPECT_EQ(std::string(col->GetCellFont()->lfFaceName), "Courier");
    EXPECT_EQ(col->m_nAlign, 3);
    // The output type follows the ticked child of Export As: the HTML node here gives 1, and the
    // PDF node in VersionRules gives 4.
    EXPECT_EQ(t.GetOutputType(), 1);

    // Save(0) writes in the layout the file was read in, so each file comes back unchanged.
    ASSERT_TRUE(t.Save(0));
    EXPECT_EQ(ReadFile(), file);
  }
  EXPECT_TRUE(ui->messages.empty());
}

// The layout a file was read in belongs to the template it was read into: reading another file,
// or another file's information, does not change how it is saved, and a cleared template is
// written in the path layout whatever was read before.
TEST_F(TemplateFile, TheLayoutReadBelongsToItsTemplate) {
  WriteFile(ExpectedLevelFile());
  ASSERT_TRUE(OpenSample());
  const Bytes pathFile = ExpectedPathFile();
  WriteFile(pathFile, "other.qlt");
  // A second template is loaded from bytes and asked for another file's information; neither step
  // may change the layout the singleton keeps for its own save.
  CQLTTemplate other;
  ASSERT_TRUE(LoadTemplateBytes(other, pathFile.data(), pathFile.size()));
  int nOutputType = 0;
  CString strDefinition;
  ASSERT_TRUE(other.ReadTemplateInfo("other.qlt", nOutputType, strDefinition));

  auto& t = CQLTTemplate::Instance();
  ASSERT_TRUE(t.Save(0));
  EXPECT_EQ(ReadFile(), ExpectedLevelFile());
  // BuildTemplate clears the template, which forgets the level layout it read, so Save(0) now
  // writes the path form.
  BuildTemplate(t);
  ASSERT_TRUE(t.Save(0));
  EXPECT_EQ(ReadFile(), pathFile);
  EXPECT_TRUE(ui->messages.empty());
}

// Fields 20 to 22 of the document block exist only in newer files; version 7 is refused at once.
TEST_F(TemplateFile, VersionRules) {
  struct Case {
    WORD version;
    bool opens;
    int maxWidth, orientation, pageSize;
  } cases[] = {{3, true, 0, 1, 4}, {4, true, 40, 1, 4}, {6, true, 40, 0, 7}, {7, false, 0, 0, 0}};
  for (const auto& c : cases) {
    FileBytes x;
    x.W(c.version).D(1).D(QLT_ID_DOCUMENT);
    x.S("Orders").F(36, 700, "Arial").D(0x80).S("Head").F(8, 400, "Arial").D(1).D(2);
    // Here duplicates are on and the delimiter is a comma, and picture mode 0 ends the fields
    // every version has.
    x.S("").F(8, 400, "Arial").D(2).D(1).S("Def").D(1).D(0).D(0).S(",").S("").D(1).D(0);
    if (c.version >= 4) x.D(40);
    if (c.version >= 6) x.D(0).D(7);
    // A path-layout document tree whose Export As child is the PDF node -10007.
    x.D(2).D(-10001).D(1).S("Document Properties").D(0).D(-1);
    x.D(-10001).D(-10002).D(1).S("Export As").D(0).D(0).D(-10002).D(-10007).D(1).S("PDF").D(1).D(0).D(-1);
    WriteFile(x.b);
    ui->messages.clear();
    ASSERT_EQ(OpenSample(), c.opens) << "version " << c.version;
    auto& t = CQLTTemplate::Instance();
    // The version is recorded even for a refused file, though none of its items are read.
    EXPECT_EQ(t.m_nFileVersion, c.version);
    if (!c.opens) {
      EXPECT_EQ(MessageIds(), std::vector<unsigned>{32973});
      // The second line names the file and its version.
      EXPECT_EQ(ui->messages[0].strText, LoadString(32973) + "\n" + (dir / "sample.qlt").string() +
                                             ": file version 7, this program reads up to 6");
      EXPECT_EQ(t.GetCount(), 0);
      continue;
    }
    EXPECT_TRUE(ui->messages.empty()) << "version " << c.version;
    const auto* doc = static_cast<CQLTDocFormat*>(t.GetItem(0)->GetFormat());
    EXPECT_EQ(doc->m_nMaxColumnWidth, c.maxWidth) << "version " << c.version;
    EXPECT_EQ(doc->m_nOrientation, c.orientation) << "version " << c.version;
    EXPECT_EQ(doc->m_nPageSize, c.pageSize) << "version " << c.version;
    EXPECT_EQ(t.GetOutputType(), 4);
  }
}

// Sections whose marker says they have no tree are dropped, with one message however many there
// are; the load goes on.
TEST_F(TemplateFile, SectionsMarkedWithoutTreeAreDroppedWithOneMessage) {
  FileBytes x;
  // Four items are declared: the document, two sections marked 1 that carry no tree data, and the
  // level file's own section.
  x.W(6).D(4);
  const Bytes level = ExpectedLevelFile();
  // The level file's items as they stand: its document item (after the version and count, up to
  // the section's head), then a section without a tree, the file's section, and another one.
  FileBytes section;
  ExpectSectionItemHead(section);
  // The search starts at byte 10, just past the version, the count and the document's identifier,
  // and finds where the level file's section head begins.
  const std::size_t nDocumentEnd =
      std::search(level.begin() + 10, level.end(), section.b.begin(), section.b.end()) - level.begin();
  x.b.insert(x.b.end(), level.begin() + 6, level.begin() + static_cast<std::ptrdiff_t>(nDocumentEnd));
  ExpectSectionItemHead(x);
  x.D(1);  // no tree
  x.b.insert(x.b.end(), level.begin() + static_cast<std::ptrdiff_t>(nDocumentEnd), level.end());
  ExpectSectionItemHead(x);
  x.D(1);
  WriteFile(x.b);
  ASSERT_TRUE(OpenSample());
  // Two dropped sections give a single message.
  EXPECT_EQ(MessageIds(), std::vector<unsigned>{32801});
  auto& t = CQLTTemplate::Instance();
  ASSERT_EQ(t.GetCount(), 2);
  EXPECT_EQ(static_cast<CQLTRepFormat*>(t.GetItem(1)->GetFormat())->m_strName, "Tables");
  ASSERT_TRUE(t.GetItem(1)->HasTree());
}

// A section with nothing ticked has no tree in memory. Saved, it keeps its place: its object
// type's node is written alone and unselected, in either layout, and reads back without a message.
TEST_F(TemplateFile, ASectionWithNothingTickedIsSavedAndReadBack) {
  // Layout 1 writes the path form and layout 2 the level form; the bare section goes between the
  // document and the built section.
  for (int nLayout : {1, 2}) {
    auto& t = CQLTTemplate::Instance();
    BuildTemplate(t);
    auto* bare = new CQLTRepFormat();
    bare->m_strName = "Views";
    const fake::FakeID view(300);
    t.m_arrItems.insert(t.m_arrItems.begin() + 1, new CQLTTemplateItem(&view, nullptr, bare));
    ASSERT_TRUE(t.Save(nLayout));
    const Bytes saved = ReadFile();
    ASSERT_TRUE(OpenSample());
    EXPECT_TRUE(ui->messages.empty()) << "layout " << nLayout;
    ASSERT_EQ(t.GetCount(), 3) << "layout " << nLayout;
    const CQLTTemplateItem& item = *t.GetItem(1);
    EXPECT_EQ(static_cast<CQLTRepFormat*>(item.GetFormat())->m_strName, "Views");
    EXPECT_TRUE(item.GetID()->IsEqual(view));
    ASSERT_TRUE(item.HasTree());
    const CQueryNode& root = *item.GetTree()->GetRoot();
    // Read back, the section has a tree after all: its root alone, with the section's identifier
    // and not selected.
    EXPECT_TRUE(root.m_info.m_pID->IsEqual(view));
    EXPECT_EQ(root.m_info.m_bSelected, 0);
    EXPECT_TRUE(root.m_arrChildren.empty());
    // Saved again as read, the file does not change.
    ASSERT_TRUE(t.Save(0));
    EXPECT_EQ(ReadFile(), saved) << "layout " << nLayout;
  }
}

// A tree of its root alone survives the level layout.
TEST_F(TemplateFile, RootOnlyTreeInTheLevelLayout) {
  // The section's tree is cut down to its root, and a second full section follows it, so a misread
  // end of the first tree would show in the second.
  auto& t = CQLTTemplate::Instance();
  BuildTemplate(t);
  auto* tree = new CQueryTree;
  const fake::FakeID table(100);
  tree->SetRoot(CQueryInfo("Table", &table, Tab("Table"), 1));
  t.GetItem(1)->SetTree(tree);
  const fake::FakeID typeId(100);
  t.AppendItem(new CQLTTemplateItem(&typeId, SectionTree("Second"), new CQLTRepFormat()));
  ASSERT_TRUE(t.Save(2));
  ASSERT_TRUE(OpenSample());
  ASSERT_EQ(t.GetCount(), 3);
  EXPECT_EQ(Describe(t.GetItem(1)->GetTree()->GetRoot()), "Table(100,1)");
  EXPECT_EQ(Describe(t.GetItem(2)->GetTree()->GetRoot()),
            "Second(100,1)[Name(101,1);Columns(110,0)[Column Name(111,1);];]");
}

// Unicode titles and names, long strings: unchanged through both layouts.
TEST_F(TemplateFile, UnicodeAndLongTextsSurvive) {
  auto& t = CQLTTemplate::Instance();
  const CString german =
      "\xC3\x9C"
      "bersicht der Gr\xC3\xB6\xC3\x9F"
      "en";  // Übersicht der Größen
  const CString cyrillic = "\xD0\xA2\xD0\xB0\xD0\xB1\xD0\xBB\xD0\xB8\xD1\x86\xD1\x8B";  // Таблицы
  // 300 characters is more than the length byte of the short form can hold.
  const CString longName(300, 'n');
  for (int layout : {1, 2}) {
    BuildTemplate(t, german, cyrillic);
    t.GetItem(1)->GetTree()->GetRoot()->GetChild(0)->GetInfo().m_strName = longName;
    ASSERT_TRUE(t.Save(layout));
    const Bytes file = ReadFile();
    // The long form: 255, then the length as 16 bits low byte first, 0x012C being 300.
    const Bytes longPrefix = {0xFF, 0x2C, 0x01, 'n'};
    EXPECT_NE(std::search(file.begin(), file.end(), longPrefix.begin(), longPrefix.end()), file.end());
    ASSERT_TRUE(OpenSample());
    EXPECT_EQ(static_cast<CQLTDocFormat*>(t.GetItem(0)->GetFormat())->m_strTitle, german);
    EXPECT_EQ(t.GetItem(1)->GetTree()->GetRoot()->GetInfo().m_strName, cyrillic);
    EXPECT_EQ(t.GetItem(1)->GetTree()->GetRoot()->GetChild(0)->GetInfo().m_strName, longName);
  }
}

// Section trees as a host writes them, node records spelled by hand.
struct SectionFile {
  FileBytes x;
  // Writes version 6, a document item in the path layout and the first section's head. sections
  // counts the items after the document, and each further one must be added with Section. The
  // caller closes the root group with -1 and adds the records.
  explicit SectionFile(DWORD marker, DWORD sections = 1) {
    x.W(6).D(1 + sections).D(QLT_ID_DOCUMENT);
    ExpectDocBlock(x, "Orders");
    x.D(2).D(-10001).D(1).S("Document Properties").D(0).D(-1);
    x.D(-10001).D(-10002).D(1).S("Export As").D(0).D(0).D(-10002).D(-10003).D(1).S("HTML").D(1).D(0).D(-1);
    Section(marker);
  }
  void Section(DWORD marker) {
    // A section head with layout 0, then the tree marker: 0 level, 1 no tree, 2 path. Its root
    // record has tag 0 and no format block.
    x.D(100).S("Tables").F(13, 700, "Arial").D(0).D(0xAAFFFF).D(0).D(0).D(marker);
    x.D(100).D(1).S("Table").D(0);
  }
  void Node(std::int32_t parent, std::int32_t id, const char* name, bool leaf) {
    // A ticked record without a format block: parent, identifier, selected 1, name, leaf flag and
    // tag 0.
    x.D(parent).D(id).D(1).S(name).D(leaf ? 1 : 0).D(0);
  }
};

TEST_F(TemplateFile, RenumbersIdentifiersForTheRenumberingHost) {
  SectionFile f(2);
  f.x.D(-1);
  f.Node(100, 106, "Attributes", false);
  f.Node(106, 222, "Under 106", true);
  f.Node(106, 108, "Inner 108", false);  // becomes 27; its children still name it 108
  f.Node(108, 140, "Under 108", true);
  f.Node(100, 222, "Under the root", true);
  f.x.D(-1);
  // The same file is read under both application names; only the renumbering host's name changes
  // identifiers.
  for (bool renumbering : {true, false}) {
    SetApplicationName(renumbering ? kRenumberingHostName : "Another Host");
    WriteFile(f.x.b);
    ASSERT_TRUE(OpenSample());
    const auto* root = CQLTTemplate::Instance().GetItem(1)->GetTree()->GetRoot();
    // Only records below Attributes change: 222 becomes 23, 108 becomes 27 and 140 becomes 38. The
    // 222 directly under the root keeps its value, as does 106 itself, and Under 108 still lands
    // under its renumbered parent.
    if (renumbering)
      EXPECT_EQ(Describe(root),
                "Table(100,1)[Attributes(106,1)[Under 106(23,1);Inner 108(27,1)[Under 108(38,1);];];Under "
                "the root(222,1);]");
    else
      EXPECT_EQ(Describe(root),
                "Table(100,1)[Attributes(106,1)[Under 106(222,1);Inner 108(108,1)[Under 108(140,1);];];Under "
                "the root(222,1);]");
  }
}

// In the level layout consecutive records of one parent reuse its match; records whose parent is
// nowhere (a dropped inner node's children) are read and discarded, and the next section loads.
TEST_F(TemplateFile, LevelLayoutParentsAndDiscardedRecords) {
  // Level layout with two sections. The depth-1 group holds A, B, C and a record with identifier
  // 0; the depth-2 group holds B1 under B, a record under 0 and two in a row under C. The second
  // section's root is followed by -1 twice, and its tree is the root alone.
  SectionFile f(0, 2);
  f.x.D(-1);
  f.Node(100, 101, "A", true);
  f.Node(100, 102, "B", false);
  f.Node(100, 0, "Host root, dropped", false);  // the host's root id: read, not kept
  f.Node(100, 103, "C", false);
  f.x.D(-1);
  f.Node(102, 111, "B1", true);
  f.Node(0, 112, "Child of the dropped node", true);
  f.Node(103, 113, "C1", true);
  f.Node(103, 114, "C2", true);
  f.x.D(-1);
  f.Section(0);
  f.x.D(-1).D(-1);
  WriteFile(f.x.b);
  ASSERT_TRUE(OpenSample());
  auto& t = CQLTTemplate::Instance();
  ASSERT_EQ(t.GetCount(), 3);
  EXPECT_EQ(Describe(t.GetItem(1)->GetTree()->GetRoot()),
            "Table(100,1)[A(101,1);B(102,1)[B1(111,1);];C(103,1)[C1(113,1);C2(114,1);];]");
  EXPECT_EQ(Describe(t.GetItem(2)->GetTree()->GetRoot()), "Table(100,1)");
  EXPECT_TRUE(ui->messages.empty());
}

// Path layout. The record with identifier 0 and its child 150 are dropped, and so are the orphan
// under 777 and its child; the orphan's reuse of 150 brings neither back. A, A1 and B load.
TEST_F(TemplateFile, PathLayoutDiscardsOrphansAndDroppedSubtrees) {
  SectionFile f(2, 2);
  f.x.D(-1);
  f.Node(100, 0, "Host root, dropped", false);
  f.Node(0, 150, "Child of the dropped node", true);
  f.Node(100, 101, "A", false);
  f.Node(101, 111, "A1", true);
  f.Node(777, 150, "Orphan", false);
  f.Node(150, 151, "Orphan's child", true);
  f.Node(100, 102, "B", true);
  f.x.D(-1);
  f.Section(2);
  f.x.D(-1).D(-1);
  WriteFile(f.x.b);
  ASSERT_TRUE(OpenSample());
  auto& t = CQLTTemplate::Instance();
  ASSERT_EQ(t.GetCount(), 3);
  EXPECT_EQ(Describe(t.GetItem(1)->GetTree()->GetRoot()), "Table(100,1)[A(101,1)[A1(111,1);];B(102,1);]");
  EXPECT_TRUE(ui->messages.empty());
}

// Every truncation of a valid file, every flipped byte and a few hostile headers: the load ends
// with its message, in bounded time and memory, and nothing crashes.
TEST_F(TemplateFile, DamagedFilesEndWithTheirMessage) {
  const Bytes valid = ExpectedLevelFile();
  // Every proper prefix, from the empty file to one byte short, fails with exactly the
  // damaged-file message.
  for (std::size_t n = 0; n < valid.size(); ++n) {
    WriteFile(Bytes(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(n)));
    ui->messages.clear();
    EXPECT_FALSE(OpenSample()) << "cut at " << n;
    EXPECT_EQ(MessageIds(), std::vector<unsigned>{32870}) << "cut at " << n;
  }
  // A flipped byte may still leave a file that opens. Either way, every message must be one of the
  // known ones, and a failed open must say why.
  for (std::size_t i = 0; i < valid.size(); ++i) {
    Bytes damaged = valid;
    damaged[i] ^= 0xFF;
    WriteFile(damaged);
    ui->messages.clear();
    const BOOL opened = OpenSample();
    for (unsigned id : MessageIds()) EXPECT_NE(id, 0u) << "flip at " << i << ": an unexpected message";
    if (!opened) {
      EXPECT_FALSE(ui->messages.empty()) << "flip at " << i << ": failed without a message";
    }
  }
  const Bytes hostile[] = {
      FileBytes().W(6).D(0xFFFFFFFF).b,  // four billion items
      FileBytes().W(6).D(1).D(QLT_ID_DOCUMENT).Raw({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}).b,  // huge
                                                                                                   // title
  };
  for (const auto& file : hostile) {
    WriteFile(file);
    ui->messages.clear();
    EXPECT_FALSE(OpenSample());
    EXPECT_EQ(MessageIds(), std::vector<unsigned>{32870});
  }
  // The message's second line names the file and what is wrong with it.
  WriteFile(Bytes(valid.begin(), valid.begin() + 3));
  ui->messages.clear();
  EXPECT_FALSE(OpenSample());
  ASSERT_EQ(ui->messages.size(), 1u);
  // The file is cut after three bytes. rfind from position 0 can only match at the start, so this
  // checks that the text begins with the message, the file's path and ": ".
  EXPECT_EQ(ui->messages[0].strText.rfind(LoadString(32870) + "\n" + (dir / "sample.qlt").string() + ": ", 0),
            0u)
      << ui->messages[0].strText;
}

// No file at all gives one line, the path and the system's text, instead of a string-table
// message, shown with the information icon.
TEST_F(TemplateFile, MissingFileShowsTheSystemText) {
  ASSERT_FALSE(OpenSample());
  ASSERT_EQ(ui->messages.size(), 1u);
  // The file and the reason on one line.
  EXPECT_EQ(ui->messages[0].strText, (dir / "sample.qlt").string() + ": " + SystemErrorText(ENOENT));
  EXPECT_EQ(ui->messages[0].icon, MsgIcon::Information);
}

// A save that fails part-way keeps the previous file byte for byte.
TEST_F(TemplateFile, FailedSaveKeepsTheOldFile) {
  auto& t = CQLTTemplate::Instance();
  BuildTemplate(t);
  ASSERT_TRUE(t.Save(1));
  const Bytes before = ReadFile();

  BuildTemplate(t, std::string(5000, 'x'));  // a larger file than the limit below allows
  t.SetSaved(0);
  BOOL saved = TRUE;
  {
    // The limit lasts only for this block, so ReadFile and the checks below run without it.
    const FileSizeLimit limit(1024);
    ASSERT_TRUE(limit.active());
    saved = t.Save(0);
  }

  // The failed save leaves the template unsaved and shows the save message, whose second line
  // carries the system's text for a file that grew too large.
  EXPECT_FALSE(saved);
  EXPECT_FALSE(t.IsSaved());
  EXPECT_EQ(MessageIds(), std::vector<unsigned>{32871});
  // The reason follows on the next line: the file and the system's text.
  EXPECT_NE(ui->messages[0].strText.find("\n"), std::string::npos);
  EXPECT_NE(ui->messages[0].strText.find(SystemErrorText(EFBIG)), std::string::npos)
      << ui->messages[0].strText;
  EXPECT_EQ(ReadFile(), before);
  // Only sample.qlt may remain in the folder.
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 1) << "no temporary file is left behind";

  // A folder that does not exist: the system's text, and nothing written.
  g_strReportDirectory = (dir / "missing").string() + "/";
  // The report directory now points at a folder that does not exist; TearDown puts the old value
  // back.
  ui->messages.clear();
  EXPECT_FALSE(t.Save(0));
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_EQ(ui->messages[0].strText,
            (dir / "missing" / "sample.qlt").string() + ": " + SystemErrorText(ENOENT));
}

// A node without an identifier (a host property that gave none) fails the save with its message.
TEST_F(TemplateFile, NodeWithoutIdentifierFailsTheSave) {
  auto& t = CQLTTemplate::Instance();
  t.Clear();
  t.SetFileName("sample", "qlt");
  t.AddDocument();
  const fake::FakeID type(100);
  auto pTree = std::make_unique<CQueryTree>();
  CQueryNode* pRoot = pTree->SetRoot(CQueryInfo("Table", &type, new CQLTTabFormat("Table"), TRUE));
  // The child has a null identifier. No earlier file exists, so the absence checked below shows
  // that neither layout left one behind.
  pTree->AddChild(CQueryInfo("Anonymous", nullptr, new CQLTColFormat("Anonymous"), TRUE), pRoot);
  t.AppendItem(new CQLTTemplateItem(&type, pTree.release(), new CQLTRepFormat("Table")));

  for (int layout : {1, 2}) {
    ui->messages.clear();
    EXPECT_FALSE(t.Save(layout)) << "layout " << layout;
    EXPECT_EQ(MessageIds(), std::vector<unsigned>{32871}) << "layout " << layout;
    EXPECT_FALSE(fs::exists(dir / "sample.qlt")) << "layout " << layout;
  }
}

TEST_F(TemplateFile, ReadTemplateInfo) {
  auto& t = CQLTTemplate::Instance();
  BuildTemplate(t);
  ASSERT_TRUE(t.Save(2));
  t.Clear();
  int type = 0;
  CString definition;
  // Only the output type and the definition are read; the cleared template stays empty.
  ASSERT_TRUE(t.ReadTemplateInfo("sample.qlt", type, definition));
  EXPECT_EQ(type, 1);
  EXPECT_EQ(definition, "Def");
  EXPECT_EQ(t.GetCount(), 0);
  // A file holding only a version and an item count is too short to read.
  WriteFile(FileBytes().W(6).D(1).b, "short.qlt");
  EXPECT_FALSE(t.ReadTemplateInfo("short.qlt", type, definition));
  EXPECT_EQ(MessageIds(), std::vector<unsigned>{32870});
}

}  // namespace

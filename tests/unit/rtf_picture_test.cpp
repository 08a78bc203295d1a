// The picture block of an RTF document: the picture group's bytes (scale, size words read from the
// PNG, the bytes in hex), the same bytes for a picture the host gave as a file, a file that cannot
// be read failing the run, a diagram section with its title bars, contents entries of levels 1 to 3
// and a property table per object (golden file), what is left out, and LibreOffice showing the
// embedded picture in the PDF it converts the document to.
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <regex>

#include "quillet/platform/file_io.h"
#include "quillet/platform/ui_services.h"
#include "quillet/resources/string_ids.h"
#include "quillet/resources/string_table.h"
#include "tests/unit/rtf_fixture.h"

namespace rtf_test {
namespace {

constexpr std::int32_t kShownTable = 202;
constexpr std::int32_t kNotShown = 204;

// The fixture's diagram type shows tables: "Main {1}" shows Customers (with a display name that
// needs escaping), Orders, a table without records and an object of a type no section shows;
// "Detail" was not drawn.
void AddDiagrams(fake::Model& model) {
  fake::ObjectType& diagram = const_cast<fake::ObjectType&>(*model.FindType(kDiagram));
  const fake::ObjectType& table = *model.FindType(kTable);
  diagram.root.children.push_back({"Table", kShownTable, Property::Nested, false, 5, table.root.children});
  diagram.shownTypes = {{kShownTable, kTable}};
  diagram.pictureNames.clear();
  diagram.pictures = {
      {"Main {1}",
       {{"Customers {c}", "Customers", kShownTable, 10, 10, 70, 50},
        {"Orders", "Orders", kShownTable, 90, 10, 150, 50},
        {"Nobody", "Nobody", kShownTable, 10, 60, 70, 90},
        {"Stray", "Stray", kNotShown, 90, 60, 150, 90}},
       true},
      {"Detail", {{"Orders", "Orders", kShownTable, 20, 20, 80, 60}}, false},
  };
}

const std::set<std::int32_t> kDiagramColumns = {201,      kShownTable, kName,       kRows,
                                                kComment, kColumns,    kColumnName, kDataType};

bool HaveCommand(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

bool RunCommand(const std::string& command) {
  const int nStatus = std::system(command.c_str());
  return nStatus != -1 && WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0;
}

std::string ReadText(const std::string& path) {
  std::vector<std::uint8_t> bytes = ReadWholeFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// The picture group: the scale words, the size words when the bytes are a PNG (pixels, and twips
// at 96 pixels per inch, made smaller to fit 9000 by 11200 twips), the bytes in lower-case hex.
TEST(RtfPictureBlock, Bytes) {
  int nWidth = 0, nHeight = 0;
  const std::vector<std::uint8_t> rgb = fake::DrawPicture({}, nWidth, nHeight);
  const std::vector<std::uint8_t> small = fake::EncodePng(rgb, nWidth, nHeight);
  std::vector<std::uint8_t> wide = small, tall = small;
  auto setSize = [](std::vector<std::uint8_t>& png, std::uint32_t w, std::uint32_t h) {
    for (int k = 0; k < 4; ++k) {
      png[16 + k] = static_cast<std::uint8_t>(w >> (24 - 8 * k));
      png[20 + k] = static_cast<std::uint8_t>(h >> (24 - 8 * k));
    }
  };
  setSize(wide, 1200, 300);
  setSize(tall, 300, 1680);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    int scale;
    std::string prefix;
  } cases[] = {
      {"three bytes", {0xAB, 0xCD, 0xEF}, 50, "{\\pict\\picscalex50\\picscaley50\\pngblip abcdef}\n"},
      {"a PNG", small, 100,
       "{\\pict\\picscalex100\\picscaley100\\picw160\\pich100\\picwgoal2400\\pichgoal1500\\pngblip 89504e47"},
      {"too wide", wide, 75,
       "{\\pict\\picscalex75\\picscaley75\\picw1200\\pich300\\picwgoal9000\\pichgoal2250\\pngblip "},
      {"too tall", tall, 100,
       "{\\pict\\picscalex100\\picscaley100\\picw300\\pich1680\\picwgoal2000\\pichgoal11200\\pngblip "},
      {"a broken header",
       {0x89, 'P', 'N', 'G'},
       100,
       "{\\pict\\picscalex100\\picscaley100\\pngblip 89504e47}\n"},
  };
  for (const Case& c : cases) {
    QLTPicture picture;
    picture.metafile = c.bytes;
    picture.nScale = c.scale;
    const std::string block = CGenRTFTarget::PictureBlock(picture);
    EXPECT_EQ(block.substr(0, c.prefix.size()), c.prefix) << c.name;
    EXPECT_EQ(block.size(), block.find(' ') + 1 + 2 * c.bytes.size() + 2) << c.name;
  }
}

// A diagram section: a page per picture, the section's entry before the first; for a drawn
// picture its entry (level 2) and title bar in the preferences' section defaults, the picture, and
// per object with records an entry (level 3), a property sheet and its nested tables; the objects
// without records or without a shown type write nothing of their own; the picture not drawn keeps
// its entry and title bar and says so where the picture would be.
TEST_F(RtfTest, PictureSectionGolden) {
  AddDiagrams(m_host->model);
  AddSection(kDiagram, kDiagramColumns, "Diagrams");
  QLTPictureList* pPictures = m_pData->GetPictures(0);
  ASSERT_EQ(pPictures->nCount, 2);
  pPictures->ppEntries[0]->pPicture->metafile = {0xAB, 0xCD, 0xEF};
  pPictures->ppEntries[0]->pPicture->nScale = 50;
  ExpectGolden(Part([](CGenRTFTarget& t) { EXPECT_TRUE(t.WriteSections()); }), "picture_section.rtf");
}

// A tree that shows no object type writes the picture without property tables; an entry that is
// not an embedded picture writes nothing, not even its contents entry. A tree of one column ends
// the block after the picture; one of two columns, neither an object type, closes the (empty)
// object block as well.
TEST_F(RtfTest, PicturesWithoutTables) {
  const struct Case {
    std::set<std::int32_t> columns;
    const char* ending;
  } cases[] = {
      {{201}, "\\pngblip 01}\r\n\\pard\\par\\par\r\n\\page\\pard\\par\r\n"},
      {{201, 205}, "\\pngblip 01}\r\n\\pard\\par\\par\r\n\\pard\\par\\par\r\n\\page\\pard\\par\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.columns.size());
    if (&c != cases) {
      // A fresh template and run data for each case.
      TearDown();
      SetUp();
    }
    AddDiagrams(m_host->model);
    fake::ObjectType& diagram = const_cast<fake::ObjectType&>(*m_host->model.FindType(kDiagram));
    diagram.root.children.push_back({"Author", 205, Property::Leaf, false, 2, {}});
    AddSection(kDiagram, c.columns, "Names");
    QLTPictureList* pPictures = m_pData->GetPictures(0);
    pPictures->ppEntries[0]->pPicture->metafile = {0x01};
    pPictures->ppEntries[1]->nKind = 2;
    const std::string bytes = Part([](CGenRTFTarget& t) { EXPECT_TRUE(t.WriteSections()); });
    EXPECT_NE(bytes.find("{\\tc\\tcl2\\v Main \\{1\\}}"), std::string::npos);
    EXPECT_EQ(bytes.find("\\tcl3"), std::string::npos);
    EXPECT_EQ(bytes.find("Detail"), std::string::npos);
    EXPECT_TRUE(bytes.ends_with(c.ending)) << bytes;
  }
}

// A tree that shows one object type and nothing besides still gets its objects' tables.
TEST_F(RtfTest, ATreeOfOneObjectTypeHasItsTables) {
  AddDiagrams(m_host->model);
  AddSection(kDiagram, {kShownTable, kName}, "Tables");
  QLTPictureList* pPictures = m_pData->GetPictures(0);
  pPictures->ppEntries[0]->pPicture->metafile = {0x01};
  const std::string bytes = Part([](CGenRTFTarget& t) { EXPECT_TRUE(t.WriteSections()); });
  EXPECT_NE(bytes.find("\\tcl3\\v Customers Table}"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("\\tcl3\\v Orders Table}"), std::string::npos) << bytes;
}

namespace fs = std::filesystem;

// A PNG of noise, which does not compress: larger than a piece of a file's reading.
std::vector<std::uint8_t> NoisePng(int nWidth, int nHeight) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(nWidth) * nHeight * 3);
  std::uint32_t x = 12345;
  for (std::uint8_t& b : rgb) {
    x = x * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(x >> 24);
  }
  return fake::EncodePng(rgb, nWidth, nHeight);
}

// The first picture of the fixture's diagram section as a file of a picture folder, without bytes.
void GiveAsFile(QLTPicture& picture, const std::string& strFolder) {
  picture.metafile.clear();
  picture.strFileName = "diagram-1-main.png";
  fs::create_directories(strFolder + "/images");
}

// A picture the host gives as a file of the run's picture folder is written as the same bytes as
// when it gives them in the entry, whether the file takes one piece of the reading or several.
TEST_F(RtfTest, APictureFileIsWrittenAsItsBytesWouldBe) {
  int nWidth = 0, nHeight = 0;
  const std::vector<std::uint8_t> rgb = fake::DrawPicture({}, nWidth, nHeight);
  const std::vector<std::uint8_t> big = NoisePng(300, 200);
  ASSERT_GT(big.size(), 2u * 64 * 1024);
  const struct Case {
    const char* name;
    std::vector<std::uint8_t> png;
    const char* size;
  } cases[] = {{"small", fake::EncodePng(rgb, nWidth, nHeight), "\\picw160\\pich100"},
               {"several pieces", big, "\\picw300\\pich200"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder pictures;
    std::string written[2];
    for (const bool bFile : {false, true}) {
      // A fresh template and run data for each document.
      TearDown();
      SetUp();
      m_sink = COutputSink::Memory();
      AddDiagrams(m_host->model);
      AddSection(kDiagram, kDiagramColumns, "Diagrams");
      QLTPicture& picture = *m_pData->GetPictures(0)->ppEntries[0]->pPicture;
      if (bFile) {
        GiveAsFile(picture, pictures.path());
        std::ofstream(pictures / ("images/" + picture.strFileName), std::ios::binary)
            .write(reinterpret_cast<const char*>(c.png.data()), static_cast<std::streamsize>(c.png.size()));
        m_strPictureFolder = pictures.path();
      } else {
        picture.metafile = c.png;
      }
      written[bFile] = Part([](CGenRTFTarget& t) { EXPECT_TRUE(t.WriteSections()); });
    }
    EXPECT_NE(written[0].find(c.size), std::string::npos);
    EXPECT_GT(written[0].size(), 2 * c.png.size());
    EXPECT_TRUE(written[1] == written[0]);  // not printed: megabytes of hex
  }
}

// A picture given neither as bytes nor as a file of the picture folder is one the host did not
// draw: the page says so, and the document is written.
TEST_F(RtfTest, APictureWithoutBytesOrUsableFileNameWasNotGenerated) {
  for (const char* name : {"", "../diagram-1-main.png", ".hidden.png"}) {
    SCOPED_TRACE(name);
    TearDown();
    SetUp();
    m_sink = COutputSink::Memory();
    TempFolder pictures;
    m_strPictureFolder = pictures.path();
    AddDiagrams(m_host->model);
    AddSection(kDiagram, {201}, "Names");
    QLTPicture& picture = *m_pData->GetPictures(0)->ppEntries[0]->pPicture;
    GiveAsFile(picture, pictures.path());
    picture.strFileName = name;
    const std::string bytes = Part([](CGenRTFTarget& t) { EXPECT_TRUE(t.WriteSections()); });
    EXPECT_NE(bytes.find("\\pard " + LoadString(IDS_PICTURE_NOT_GENERATED) + "\\par"), std::string::npos);
    EXPECT_EQ(bytes.find("\\pict"), std::string::npos);
  }
}

// A picture file that cannot be read fails the run with the file and the system's reason, never
// an empty picture: the earlier document stays as it was, and nothing of the run is left.
TEST_F(RtfTest, APictureFileThatCannotBeReadFailsTheRun) {
  const struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    int nErrno;
  } cases[] = {
      {"missing", [](const std::string&) {}, ENOENT},
      {"a folder", [](const std::string& path) { fs::create_directory(path); }, EISDIR},
      {"a symbolic link",
       [](const std::string& path) {
         std::ofstream(path + ".real") << "\x89PNG";
         fs::create_symlink(path + ".real", path);
       },
       ELOOP},
      {"a FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, EINVAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    TempFolder pictures;
    std::ofstream(m_temp / "Doc.rtf", std::ios::binary) << "old";
    AddDiagrams(m_host->model);
    AddSection(kDiagram, kDiagramColumns, "Diagrams");
    QLTPicture& picture = *m_pData->GetPictures(0)->ppEntries[0]->pPicture;
    GiveAsFile(picture, pictures.path());
    const std::string path = pictures / ("images/" + picture.strFileName);
    c.make(path);

    SRunContext context = SRunContext::Current(nullptr);
    context.tNow = kNow;
    context.strPictureFolder = pictures.path();
    CGenData* pData = m_pData;
    m_pData = nullptr;
    CGenRTFTarget target(pData, context);
    EXPECT_EQ(target.Generate(), FALSE);
    EXPECT_EQ(target.FailureReason(), path + ": " + SystemErrorText(c.nErrno));
    EXPECT_EQ(ReadText(m_temp / "Doc.rtf"), "old");
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(m_temp.path())) left.insert(entry.path().filename());
    EXPECT_EQ(left, std::set<std::string>{"Doc.rtf"});
  }
}

// LibreOffice converts a report with a diagram to PDF: the picture is in it at its pixel size,
// and the objects' property tables are there as text.
TEST_F(RtfTest, LibreOfficeShowsThePicture) {
  if (!HaveCommand("soffice") || !HaveCommand("pdfimages") || !HaveCommand("pdftotext"))
    GTEST_SKIP() << "LibreOffice or poppler-utils is not installed (scripts/install-deps clients)";
  AddDiagrams(m_host->model);
  AddTablesSection();
  AddSection(kDiagram, kDiagramColumns, "Diagrams");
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
  ASSERT_TRUE(RunCommand("soffice -env:UserInstallation=file://" + (m_temp / "profile") +
                         " --headless --convert-to pdf --outdir '" + out + "' '" + rtf +
                         "' >/dev/null 2>&1"));
  ASSERT_TRUE(RunCommand("pdfimages -list '" + out + "/Doc.pdf' > '" + out + "/images.txt'"));
  const std::string images = ReadText(out + "/images.txt");
  // page num type width height ...: the diagram of 160 by 100 pixels.
  EXPECT_TRUE(std::regex_search(images, std::regex(R"(\n\s*\d+\s+\d+\s+image\s+160\s+100\s)"))) << images;
  ASSERT_TRUE(RunCommand("pdftotext '" + out + "/Doc.pdf' '" + out + "/Doc.txt'"));
  const std::string text = ReadText(out + "/Doc.txt");
  for (const char* expected :
       {"Main {1}", "main {customers} \\ table", "Orders", "Columns(s) of \"Customers\" Columns"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
}

}  // namespace
}  // namespace rtf_test

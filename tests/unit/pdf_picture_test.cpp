// Diagram pictures in a PDF report, read back as a reader sees them: a page per picture with its
// caption and image, the objects' property pages after it, the outline, and a link over every
// object's box (checked on the rendered page) that leads to the page holding its properties.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "quillet/html/html_jpeg.h"
#include "tests/unit/pdf_report_fixture.h"
#include "tests/unit/test_record_set.h"

namespace pdfreport {
namespace {

using test_records::TestRecordSet;
using test_records::Text;

constexpr std::int32_t kTableType = 310, kViewType = 320;

// A box of a diagram: where it is in the image and the colour it is filled with.
struct Box {
  std::string name;
  std::int32_t type;
  int left, top, right, bottom;
  std::uint32_t rgb;  // 0xRRGGBB
};

// A white JPEG with every box filled in its colour.
void WriteDiagram(const std::string& path, int nWidth, int nHeight, const std::vector<Box>& boxes) {
  QLTImage image;
  image.nWidth = nWidth;
  image.nHeight = nHeight;
  image.pixels.assign(static_cast<std::size_t>(nWidth) * static_cast<std::size_t>(nHeight), 0xFFFFFFFF);
  for (const Box& box : boxes) {
    const std::uint32_t pixel =
        0xFF000000u | ((box.rgb & 0xFF) << 16) | (box.rgb & 0xFF00) | ((box.rgb >> 16) & 0xFF);
    for (int y = box.top; y < box.bottom; ++y)
      for (int x = box.left; x < box.right; ++x)
        image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(nWidth) +
                     static_cast<std::size_t>(x)] = pixel;
  }
  std::string bytes;
  ASSERT_TRUE(EncodeJpeg(image, bytes));
  std::ofstream(path, std::ios::binary) << bytes;
}

// A rendered page at 72 pixels per inch: one pixel per point.
class Rendering {
 public:
  Rendering(const std::string& pdf, int page) {
    const std::string p = std::to_string(page);
    m_ppm = pdftest::RunTool({"pdftoppm", "-r", "72", "-f", p, "-l", p, pdf}).out;
    // "P6\n<width> <height>\n255\n" then the pixels.
    std::size_t pos = 0;
    auto next = [&] {
      while (pos < m_ppm.size() && std::isspace(static_cast<unsigned char>(m_ppm[pos]))) ++pos;
      const std::size_t start = pos;
      while (pos < m_ppm.size() && !std::isspace(static_cast<unsigned char>(m_ppm[pos]))) ++pos;
      return m_ppm.substr(start, pos - start);
    };
    if (next() != "P6") return;
    m_nWidth = std::atoi(next().c_str());
    m_nHeight = std::atoi(next().c_str());
    next();
    m_nData = pos + 1;
  }
  bool Valid() const { return m_nWidth > 0 && m_ppm.size() >= m_nData + 3u * m_nWidth * m_nHeight; }
  // The colour at a point of the page (PDF coordinates, origin at the bottom left).
  std::uint32_t At(double x, double y) const {
    const int px = static_cast<int>(x), py = m_nHeight - 1 - static_cast<int>(y);
    const std::size_t i =
        m_nData + 3u * (static_cast<std::size_t>(py) * m_nWidth + static_cast<std::size_t>(px));
    auto byte = [&](std::size_t k) {
      return static_cast<std::uint32_t>(static_cast<unsigned char>(m_ppm[i + k]));
    };
    return (byte(0) << 16) | (byte(1) << 8) | byte(2);
  }

 private:
  std::string m_ppm;
  int m_nWidth = 0, m_nHeight = 0;
  std::size_t m_nData = 0;
};

bool CloseColour(std::uint32_t a, std::uint32_t b) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 48)
      return false;
  return true;
}

class PdfPictures : public PdfReportTest {
 protected:
  void SetUp() override {
    PdfReportTest::SetUp();
    if (IsSkipped()) return;
    m_strPictureFolder = m_folder / ".staging";
    std::filesystem::create_directories(m_strPictureFolder + "/images");
  }

  // A diagram type showing tables and views, a section over it with their names and the tables'
  // comments, and a section of depots after it.
  void MakeModel() {
    fake::ObjectType& diagram =
        AddType(300, "Diagram",
                {Nested(kTableType, "Table", {Leaf(311, "Name"), Leaf(312, "Comment")}),
                 Nested(kViewType, "View", {Leaf(321, "Name")})});
    diagram.picture = true;
    AddSection(300, "Diagrams", {{kTableType, 311}, {kTableType, 312}, {kViewType, 321}});
    fake::ObjectType& depot = AddType(100, "Depot", {Leaf(101, "Name")});
    depot.objects = {Object({{101, "North"}})};
    AddSection(100, "Depots", {{101}});

    m_tables = std::make_unique<TestRecordSet>(
        std::vector<TestRecordSet::Column>{{311, QLT_VALUE_TEXT}, {312, QLT_VALUE_TEXT}});
    m_tables->Add({Text("orders"), Text("What was ordered")})
        .Add({Text("customers"), Text("Who orders")})
        .Add({Text("lines"), Text(m_strLongComment)});
    m_views = std::make_unique<TestRecordSet>(std::vector<TestRecordSet::Column>{{321, QLT_VALUE_TEXT}});
    m_views->Add({Text("open_orders")});
  }

  // The pictures: "Main" larger than the page's free box (scaled down), one without objects,
  // "Detail" smaller than the box (kept at its size), and one the host could not draw.
  void MakePictures() {
    m_main = {{"orders", kTableType, 40, 40, 300, 200, 0xE00000},
              {"customers", kTableType, 420, 60, 760, 240, 0x00A000},
              {"open_orders", kViewType, 100, 300, 400, 460, 0x0000E0},
              {"ghost", kTableType, 500, 320, 700, 460, 0xE0C000}};
    m_detail = {{"lines", kTableType, 20, 20, 180, 80, 0xC000C0}};
    WriteDiagram(m_strPictureFolder + "/images/diagram-1-main.jpeg", 800, 500, m_main);
    WriteDiagram(m_strPictureFolder + "/images/diagram-2-empty.jpeg", 120, 80, {});
    WriteDiagram(m_strPictureFolder + "/images/diagram-3-detail.jpeg", 200, 100, m_detail);
    m_mapPictures[0] = [this] {
      auto* pList = new QLTPictureList;
      pList->nCount = 4;
      pList->ppEntries = new QLTPictureEntry*[4];
      pList->ppEntries[0] = Entry("Main", "diagram-1-main.jpeg", m_main);
      pList->ppEntries[1] = Entry("Empty", "diagram-2-empty.jpeg", {});
      pList->ppEntries[2] = Entry("Detail", "diagram-3-detail.jpeg", m_detail);
      pList->ppEntries[3] = Entry("Failed", "", {});
      return pList;
    };
  }

  // A picture list's entry; without a file, one the host could not draw.
  QLTPictureEntry* Entry(const std::string& name, const std::string& file, const std::vector<Box>& boxes) {
    auto* pEntry = new QLTPictureEntry;
    pEntry->nKind = 2;
    pEntry->strName = name;
    pEntry->recordSets = {m_tables.get(), m_views.get()};
    pEntry->typeIDs = {&m_tableId, &m_viewId};
    if (file.empty()) return pEntry;
    pEntry->pPicture = new QLTPicture;
    pEntry->pPicture->strFileName = file;
    for (const Box& box : boxes)
      pEntry->pPicture->objects.push_back({box.name, box.name,
                                           box.type == kTableType ? &m_tableId : &m_viewId, box.left, box.top,
                                           box.right, box.bottom});
    return pEntry;
  }

  // The page whose text holds the words, from page `from` on; 0 when none does.
  static int PageWith(const std::string& pdf, const std::string& text, int from = 1) {
    for (int p = from; p <= pdftest::PageCount(pdf); ++p)
      if (pdftest::PageText(pdf, p).find(text) != std::string::npos) return p;
    return 0;
  }

  // Every link on page `page` lies over the box of one object, drawn in its colour, and leads to
  // the page that shows that object's name in its properties. The number of links checked.
  int ExpectLinksOverBoxes(const std::string& pdf, int page, const std::vector<Box>& boxes) {
    const Rendering rendering(pdf, page);
    if (!rendering.Valid()) {
      ADD_FAILURE() << "page " << page << " cannot be rendered";
      return 0;
    }
    int nLinks = 0;
    for (const pdftest::LinkAnnotation& link : pdftest::ReadNavigation(pdf).links) {
      if (link.page != page) continue;
      ++nLinks;
      const double l = link.rect[0], b = link.rect[1], r = link.rect[2], t = link.rect[3];
      const Box* pBox = nullptr;
      for (const Box& box : boxes)
        if (CloseColour(rendering.At((l + r) / 2, (b + t) / 2), box.rgb)) pBox = &box;
      if (!pBox) {
        ADD_FAILURE() << "a link on page " << page << " lies over no box";
        continue;
      }
      // The link covers the box: just inside each corner is the box's colour, just outside the
      // white around it.
      for (const auto& [x, y] : {std::pair{l + 2, b + 2}, {l + 2, t - 2}, {r - 2, b + 2}, {r - 2, t - 2}})
        EXPECT_TRUE(CloseColour(rendering.At(x, y), pBox->rgb)) << pBox->name << " at " << x << "," << y;
      for (const auto& [x, y] :
           {std::pair{l - 3, (b + t) / 2}, {r + 3, (b + t) / 2}, {(l + r) / 2, b - 3}, {(l + r) / 2, t + 3}})
        EXPECT_TRUE(CloseColour(rendering.At(x, y), 0xFFFFFF)) << pBox->name << " at " << x << "," << y;
      // Its target shows the object's properties, or says there are none.
      const std::string target = pdftest::PageText(pdf, link.targetPage);
      if (pBox->name == "ghost")
        EXPECT_NE(target.find("There is no information associated to this object!"), std::string::npos);
      else
        EXPECT_NE(target.find(pBox->name), std::string::npos) << pBox->name << " -> page " << link.targetPage;
    }
    return nLinks;
  }

  fake::FakeID m_tableId{kTableType}, m_viewId{kViewType};
  std::unique_ptr<TestRecordSet> m_tables, m_views;
  std::vector<Box> m_main, m_detail;
  const std::string m_strLongComment = [] {
    std::string text;
    for (int i = 0; i < 500; ++i) text += "line" + std::to_string(i) + " of a long comment ";
    return text + "THE-END";
  }();
};

TEST_F(PdfPictures, PicturePagesPropertyPagesOutlineAndLinks) {
  MakeModel();
  MakePictures();
  ASSERT_TRUE(Run());
  const std::string pdf = Report();
  ExpectSoundFile(pdf);

  // Each picture on a page of its own, with its caption and, when drawn, its image; the objects'
  // property pages follow their picture.
  ASSERT_NE(pdftest::PageText(pdf, 2).find("Table Of Contents"), std::string::npos);
  const int nMain = PageWith(pdf, "Main", 3);
  ASSERT_EQ(nMain, 3);
  const int nOrders = PageWith(pdf, "What was ordered", nMain);
  const int nCustomers = PageWith(pdf, "Who orders", nMain);
  const int nOpen = PageWith(pdf, "open_orders", nMain + 1);
  const int nGhost = PageWith(pdf, "There is no information", nMain);
  const int nEmpty = PageWith(pdf, "Empty", nMain);
  const int nDetail = PageWith(pdf, "Detail", nEmpty);
  const int nLines = PageWith(pdf, "lines", nDetail);
  const int nFailed = PageWith(pdf, "Failed", nDetail);
  const int nDepots = PageWith(pdf, "North", nFailed);
  EXPECT_EQ(std::vector<int>({nOrders, nCustomers, nOpen, nGhost, nEmpty, nDetail, nLines}),
            std::vector<int>({nMain + 1, nMain + 2, nMain + 3, nMain + 4, nMain + 5, nMain + 6, nMain + 7}));
  // The long comment goes on over the next page, its label cell left empty there.
  EXPECT_EQ(PageWith(pdf, "THE-END", nLines), nLines + 1);
  EXPECT_EQ(nFailed, nLines + 2);
  EXPECT_EQ(nDepots, nFailed + 1);
  const std::string images = pdftest::RunTool({"pdfimages", "-list", pdf}).out;
  auto imagesOn = [&](int page) {
    int n = 0;
    std::istringstream lines(images);
    for (std::string line; std::getline(lines, line);) {
      const std::vector<std::string> words = Split(line);
      if (words.size() > 4 && words[0] == std::to_string(page)) ++n;
    }
    return n;
  };
  EXPECT_EQ(imagesOn(nMain), 1);
  EXPECT_EQ(imagesOn(nEmpty), 1);
  EXPECT_EQ(imagesOn(nDetail), 1);
  EXPECT_EQ(imagesOn(nFailed), 0);
  EXPECT_EQ(imagesOn(nOrders), 0);

  // The outline: the section leads to its first picture, each picture opens a group of its
  // objects' pages.
  struct Entry {
    std::string title;
    int page, depth;
  };
  const std::vector<Entry> expected = {{"1. Diagrams", nMain, 0},
                                       {"Main", nMain, 1},
                                       {"orders Table", nOrders, 2},
                                       {"Table Table", nOrders, 2},
                                       {"customers Table", nCustomers, 2},
                                       {"Table Table", nCustomers, 2},
                                       {"open_orders View", nOpen, 2},
                                       {"View Table", nOpen, 2},
                                       {"Empty", nEmpty, 1},
                                       {"Detail", nDetail, 1},
                                       {"lines Table", nLines, 2},
                                       {"Table Table", nLines, 2},
                                       {"Failed", nFailed, 1},
                                       {"2. Depots", nDepots, 0},
                                       {"Depot Table", nDepots, 1}};
  const pdftest::Navigation nav = pdftest::ReadNavigation(pdf);
  ASSERT_GE(nav.outline.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(nav.outline[i].title, expected[i].title) << i;
    EXPECT_EQ(nav.outline[i].page, expected[i].page) << expected[i].title;
    EXPECT_EQ(nav.outline[i].depth, expected[i].depth) << expected[i].title;
  }

  // Every object of a drawn picture has a link over its box, scaled or at its own size; the
  // picture without objects has none, and the contents and index links still land right.
  EXPECT_EQ(ExpectLinksOverBoxes(pdf, nMain, m_main), 4);
  EXPECT_EQ(ExpectLinksOverBoxes(pdf, nDetail, m_detail), 1);
  EXPECT_EQ(ExpectLinksOverBoxes(pdf, nEmpty, {}), 0);
  EXPECT_EQ(ExpectLinksOverBoxes(pdf, nFailed, {}), 0);
}

// Turned a quarter on its page, a picture is drawn sideways and gets no links.
TEST_F(PdfPictures, ATurnedPictureHasNoLinks) {
  MakeModel();
  MakePictures();
  Doc().m_nOrientation = 0;
  ASSERT_TRUE(Run());
  const std::string pdf = Report();
  ExpectSoundFile(pdf);
  const int nMain = PageWith(pdf, "Main", 3);
  const int nDetail = PageWith(pdf, "Detail", nMain);
  ASSERT_GT(nDetail, nMain);
  for (const pdftest::LinkAnnotation& link : pdftest::ReadNavigation(pdf).links)
    EXPECT_TRUE(link.page != nMain && link.page != nDetail) << "a link on picture page " << link.page;
  // The detail's box, 160 by 60 pixels at its own size, stands 60 wide and 160 high.
  const Rendering rendering(pdf, nDetail);
  ASSERT_TRUE(rendering.Valid());
  int nWide = 0, nHigh = 0;
  for (int x = 0; x < 595; ++x)
    if (CloseColour(rendering.At(x, 600), 0xC000C0)) ++nWide;
  for (int y = 0; y < 842; ++y)
    if (CloseColour(rendering.At(300, y), 0xC000C0)) ++nHigh;
  EXPECT_NEAR(nWide, 60, 3);
  EXPECT_NEAR(nHigh, 160, 3);
}

}  // namespace
}  // namespace pdfreport

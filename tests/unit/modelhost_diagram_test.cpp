// Diagrams of the reference host: which diagrams a schema has and what each shows, the picture
// list GeneratePictures hands over (images, objects with their rectangles over their boxes, the
// record sets of the ticked types), diagrams of a model document, the size limits, and image
// files that stay inside the folder whatever the names.
#include <cairo.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "modelhost/core/loaders.h"
#include "modelhost/diagram/bounded_work.h"
#include "modelhost/diagram/diagram_detail.h"
#include "modelhost/diagram/diagram_files.h"
#include "modelhost/diagram/diagram_graph.h"
#include "modelhost/diagram/diagram_pictures.h"
#include "modelhost/diagram/diagram_schema.h"
#include "modelhost/host/host.h"
#include "modelhost/sqlite/sqlite_ids.h"
#include "quillet/exceptions.h"
#include "quillet/generate/gathering.h"
#include "quillet/resources/string_ids.h"
#include "quillet/resources/string_table.h"
#include "quillet/ui/errors_dlg.h"
#include "tests/unit/file_size_limit.h"
#include "tests/unit/temp_folder.h"

// jpeglib.h expects FILE and size_t to be declared before it.
#include <jpeglib.h>

#include <cstdio>

namespace {

namespace fs = std::filesystem;
namespace ids = modelhost::sqlite;
using modelhost::Diagram;
using modelhost::ModelInterface;

// Two groups joined by foreign keys (port, berth, sailing; ship, crew), a table without any, a
// table whose only key refers to itself, and a view.
constexpr const char* kSchema = R"sql(
CREATE TABLE port (code TEXT PRIMARY KEY, name TEXT NOT NULL);
CREATE TABLE berth (port_code TEXT REFERENCES port (code), berth_no INTEGER, PRIMARY KEY (port_code, berth_no));
CREATE TABLE ship (id INTEGER PRIMARY KEY, name TEXT);
CREATE TABLE sailing (id INTEGER PRIMARY KEY, port_code TEXT, berth_no INTEGER, ship_id INTEGER,
  FOREIGN KEY (port_code, berth_no) REFERENCES berth (port_code, berth_no),
  FOREIGN KEY (port_code) REFERENCES Port (code));
CREATE TABLE crew (id INTEGER PRIMARY KEY, ship INTEGER REFERENCES ship (id));
CREATE TABLE setting (key TEXT PRIMARY KEY, value TEXT);
CREATE TABLE employee (id INTEGER PRIMARY KEY, boss INTEGER REFERENCES employee (id));
CREATE VIEW departures AS SELECT id, port_code FROM sailing;
)sql";

std::shared_ptr<const modelhost::Model> Load(const std::string& sql) {
  return std::make_shared<const modelhost::Model>(modelhost::LoadSqlScriptText(sql, "schema.sql"));
}

std::vector<std::string> ItemNames(const Diagram& d) {
  std::vector<std::string> names;
  for (const auto& item : d.items) names.push_back(item.name);
  return names;
}

CQLTModelObjectProperty* Child(CQLTModelObjectProperty* node, const std::string& name) {
  for (auto* c = node->GetFirstChild(); c; c = node->GetNextChild())
    if (c->GetName() == name) return c;
  return nullptr;
}

// Ticks type/property on the Diagram tree, as the run marks a template's columns.
void Tick(CQLTModelObjectProperty* root, const std::string& type,
          const std::vector<std::string>& properties) {
  root->Select();
  CQLTModelObjectProperty* node = Child(root, type);
  ASSERT_NE(node, nullptr) << type;
  node->Select();
  for (const auto& p : properties) {
    CQLTModelObjectProperty* leaf = Child(node, p);
    ASSERT_NE(leaf, nullptr) << p;
    leaf->Select();
  }
}

struct ListDeleter {
  void operator()(QLTPictureList* p) const { QLTDestroyPictureList(p); }
};
using ListPtr = std::unique_ptr<QLTPictureList, ListDeleter>;

struct TreeReleaser {
  void operator()(CQLTModelObjectProperty* p) const { p->Release(); }
};
using TreePtr = std::unique_ptr<CQLTModelObjectProperty, TreeReleaser>;

TreePtr DiagramTree(ModelInterface& host) {
  ID_OBJECTLong type(ids::kTypeDiagram);
  return TreePtr(host.GetObjectProperties(&type));
}

// A decoded PNG image: 0xRRGGBB of a pixel.
class Image {
 public:
  explicit Image(const std::vector<std::uint8_t>& png) : m_png(png) {
    m_surface = cairo_image_surface_create_from_png_stream(Read, this);
  }
  ~Image() { cairo_surface_destroy(m_surface); }
  bool ok() const { return cairo_surface_status(m_surface) == CAIRO_STATUS_SUCCESS; }
  int width() const { return cairo_image_surface_get_width(m_surface); }
  int height() const { return cairo_image_surface_get_height(m_surface); }
  std::uint32_t at(int x, int y) const {
    const unsigned char* row =
        cairo_image_surface_get_data(m_surface) + y * cairo_image_surface_get_stride(m_surface);
    return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFF;
  }

 private:
  static cairo_status_t Read(void* closure, unsigned char* data, unsigned int length) {
    auto* self = static_cast<Image*>(closure);
    if (self->m_png.size() - self->m_at < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, self->m_png.data() + self->m_at, length);
    self->m_at += length;
    return CAIRO_STATUS_SUCCESS;
  }
  std::vector<std::uint8_t> m_png;
  std::size_t m_at = 0;
  cairo_surface_t* m_surface = nullptr;
};

// A decoded JPEG image: 0xRRGGBB of a pixel, as Image gives a PNG's.
class JpegImage {
 public:
  explicit JpegImage(const std::string& jpeg) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    m_width = static_cast<int>(info.output_width);
    m_height = static_cast<int>(info.output_height);
    m_rgb.resize(static_cast<std::size_t>(m_width) * m_height * 3);
    while (info.output_scanline < info.output_height) {
      JSAMPROW row = m_rgb.data() + static_cast<std::size_t>(info.output_scanline) * m_width * 3;
      jpeg_read_scanlines(&info, &row, 1);
    }
    m_bSubsampled = info.comp_info[0].h_samp_factor != 1 || info.comp_info[0].v_samp_factor != 1;
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
  }
  int width() const { return m_width; }
  int height() const { return m_height; }
  bool subsampled() const { return m_bSubsampled; }
  std::uint32_t at(int x, int y) const {
    const unsigned char* p = m_rgb.data() + (static_cast<std::size_t>(y) * m_width + x) * 3;
    return std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
  }

 private:
  int m_width = 0, m_height = 0;
  bool m_bSubsampled = false;
  std::vector<unsigned char> m_rgb;
};

// Near a colour, allowing for the anti-aliasing of edges.
bool Near(std::uint32_t pixel, std::uint32_t colour) {
  for (int shift : {0, 8, 16}) {
    const int a = static_cast<int>(pixel >> shift & 0xFF), b = static_cast<int>(colour >> shift & 0xFF);
    if (std::abs(a - b) > 24) return false;
  }
  return true;
}
constexpr std::uint32_t kTitle = 0x1F4E79, kWhite = 0xFFFFFF;

// The bytes of a picture's image file in folder's images subfolder.
std::vector<std::uint8_t> ImageBytes(const std::string& folder, const QLTPicture& picture) {
  std::ifstream in(folder + "/images/" + picture.strFileName, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> FilesBelow(const std::string& folder) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    files.insert(fs::relative(entry.path(), folder).string());
  return files;
}

TEST(SchemaDiagrams, WholeSchemaThenOneForEachGroupOfTablesJoinedByForeignKeys) {
  const auto model = Load(kSchema);
  const std::vector<Diagram> diagrams = ids::SchemaDiagrams(*model);
  ASSERT_EQ(diagrams.size(), 3u);
  EXPECT_EQ(diagrams[0].name, "Whole schema");
  EXPECT_EQ(ItemNames(diagrams[0]), (std::vector<std::string>{"port", "berth", "ship", "sailing", "crew",
                                                              "setting", "employee", "departures"}));
  EXPECT_EQ(diagrams[0].items.back().typeId, ids::kTypeView);
  // One line per foreign key, the one written "Port" too; the key of employee to itself.
  EXPECT_EQ(diagrams[0].lines.size(), 5u);
  // port, berth and sailing have two keys to and from them each, crew and ship one each: the first
  // of each group names it.
  EXPECT_EQ(diagrams[1].name, "port");
  EXPECT_EQ(ItemNames(diagrams[1]), (std::vector<std::string>{"port", "berth", "sailing"}));
  EXPECT_EQ(diagrams[1].lines.size(), 3u);
  EXPECT_EQ(diagrams[2].name, "ship");
  EXPECT_EQ(ItemNames(diagrams[2]), (std::vector<std::string>{"ship", "crew"}));
  ASSERT_EQ(diagrams[2].lines.size(), 1u);
  EXPECT_EQ(diagrams[2].lines[0].from, 1u);
  EXPECT_EQ(diagrams[2].lines[0].to, 0u);
  // Boxes list the columns with their types; key columns are marked.
  const auto& berth = diagrams[1].items[1];
  ASSERT_EQ(berth.fields.size(), 2u);
  EXPECT_EQ(berth.fields[0].text, "port_code");
  EXPECT_EQ(berth.fields[0].type, "TEXT");
  EXPECT_TRUE(berth.fields[0].key && berth.fields[1].key);
  EXPECT_FALSE(diagrams[0].items[2].fields[1].key);  // ship.name
  // Columns of foreign keys are marked, whatever the case they are named in.
  const auto& sailing = diagrams[1].items[2];
  std::vector<std::string> references;
  for (const auto& field : sailing.fields)
    if (field.reference) references.push_back(field.text);
  EXPECT_EQ(references, (std::vector<std::string>{"port_code", "berth_no"}));
}

TEST(SchemaDiagrams, CategoryAndTreeOfTheDiagramType) {
  ModelInterface host(Load(kSchema), "");
  ID_OBJECTLong category(ids::kCategoryDiagrams), diagram(ids::kTypeDiagram), table(ids::kTypeTable);
  EXPECT_NE(host.FindCategory(&category), nullptr);
  CArray<ID_OBJECT*, ID_OBJECT*> path{&diagram};
  EXPECT_TRUE(host.IsPictureObject(path));
  path = {&table};
  EXPECT_FALSE(host.IsPictureObject(path));
  TreePtr tree = DiagramTree(host);
  std::vector<std::string> children;
  for (auto* c = tree->GetFirstChild(); c; c = tree->GetNextChild()) {
    children.push_back(c->GetName());
    EXPECT_FALSE(c->IsProperty());
  }
  EXPECT_EQ(children, (std::vector<std::string>{"Table", "View"}));
  // Table Diagram, beside Diagram, has the same tree.
  ID_OBJECTLong tableDiagram(ids::kTypeTableDiagram);
  path = {&tableDiagram};
  EXPECT_TRUE(host.IsPictureObject(path));
  TreePtr tableTree(host.GetObjectProperties(&tableDiagram));
  ASSERT_NE(tableTree, nullptr);
  EXPECT_EQ(tableTree->GetName(), "Table Diagram");
  std::vector<std::string> tableChildren;
  for (auto* c = tableTree->GetFirstChild(); c; c = tableTree->GetNextChild())
    tableChildren.push_back(c->GetName());
  EXPECT_EQ(tableChildren, children);
  auto* columns = Child(Child(tree.get(), "Table"), "Columns");
  ASSERT_NE(columns, nullptr);
  ID_OBJECTLong columnsId(ids::kTableColumns);
  EXPECT_TRUE(columns->GetID()->IsEqual(columnsId));
}

// The rectangles of a drawn list: inside the image, the title colour just inside each box's top
// left corner, white just outside the box's corners (unless arrows may end there: bCornersClear).
void ExpectRectanglesOverBoxes(const QLTPicture& picture, const Image& image, bool bCornersClear = true) {
  for (const QLTDiagramObject& o : picture.objects) {
    SCOPED_TRACE(o.strName);
    EXPECT_LE(0, o.nLeft);
    EXPECT_LT(o.nLeft + 20, o.nRight);
    EXPECT_LT(o.nRight, image.width());
    EXPECT_LE(0, o.nTop);
    EXPECT_LT(o.nTop + 20, o.nBottom);
    EXPECT_LT(o.nBottom, image.height());
    EXPECT_TRUE(Near(image.at(o.nLeft + 4, o.nTop + 4), kTitle))
        << std::hex << image.at(o.nLeft + 4, o.nTop + 4);
    EXPECT_TRUE(Near(image.at(o.nRight - 4, o.nTop + 4), kTitle));
    if (bCornersClear) {
      EXPECT_TRUE(Near(image.at(o.nLeft - 3, o.nTop - 3), kWhite));
      EXPECT_TRUE(Near(image.at(o.nRight + 3, o.nBottom + 3), kWhite));
    }
    EXPECT_FALSE(Near(image.at(o.nLeft + 4, o.nBottom - 4), kWhite));  // the box's body
  }
}

// Pictures to embed (format 1) are PNG files in the folder, as the JPEGs of format 2 are: the
// entries name them and carry no bytes, so that the program reads one picture at a time.
TEST(DiagramPictures, PngFilesWithObjectsOverTheirBoxesAndRecordSetsOfTickedTypes) {
  ModelInterface host(Load(kSchema), "");
  TreePtr tree = DiagramTree(host);
  Tick(tree.get(), "Table", {"Comment"});
  Tick(tree.get(), "View", {"Name", "SQL"});
  TempFolder folder;
  ListPtr list(host.GeneratePictures(tree.get(), 1, folder.path(), FALSE));
  ASSERT_NE(list, nullptr) << host.GetLoadError();
  ASSERT_EQ(list->nCount, 3);
  EXPECT_EQ(FilesBelow(folder.path()),
            (std::set<std::string>{"images", "images/diagram-1-whole-schema.png", "images/diagram-2-port.png",
                                   "images/diagram-3-ship.png"}));

  const QLTPictureEntry& whole = *list->ppEntries[0];
  EXPECT_EQ(whole.nKind, 1);
  EXPECT_EQ(whole.strName, "Whole schema");
  ASSERT_NE(whole.pPicture, nullptr);
  const QLTPicture& picture = *whole.pPicture;
  EXPECT_EQ(picture.strFileName, "diagram-1-whole-schema.png");
  EXPECT_TRUE(picture.metafile.empty());
  ASSERT_EQ(picture.objects.size(), 8u);
  Image image(ImageBytes(folder.path(), picture));
  ASSERT_TRUE(image.ok());
  ExpectRectanglesOverBoxes(picture, image);
  // No two boxes overlap.
  for (std::size_t i = 0; i < picture.objects.size(); ++i)
    for (std::size_t j = i + 1; j < picture.objects.size(); ++j) {
      const auto &a = picture.objects[i], &b = picture.objects[j];
      EXPECT_TRUE(a.nRight < b.nLeft || b.nRight < a.nLeft || a.nBottom < b.nTop || b.nBottom < a.nTop)
          << a.strName << " " << b.strName;
    }

  // One record set per ticked type, its records the objects of that type in the objects' order,
  // the name first although only Comment of Table was ticked.
  ASSERT_EQ(whole.recordSets.size(), 2u);
  ASSERT_EQ(whole.typeIDs.size(), 2u);
  const ID_OBJECTLong tableId(ids::kTypeTable), viewId(ids::kTypeView);
  EXPECT_TRUE(whole.typeIDs[0]->IsEqual(tableId));
  EXPECT_TRUE(whole.typeIDs[1]->IsEqual(viewId));
  std::vector<std::string> recordNames;
  for (int s = 0; s < 2; ++s) {
    CQLTRecordSet* rs = whole.recordSets[s];
    EXPECT_EQ(rs->GetColumnCount(), 2);
    for (CQLTRecord* r = rs->GetFirstRecord(); r; r = rs->GetNextRecord())
      recordNames.push_back(r->GetValue(0));
  }
  std::vector<std::string> objectNames;
  for (const auto& o : picture.objects) {
    objectNames.push_back(o.strName);
    EXPECT_EQ(o.strDisplayName, o.strName);
    EXPECT_TRUE(o.pTypeID->IsEqual(o.strName == "departures" ? viewId : tableId));
  }
  EXPECT_EQ(recordNames, objectNames);
  const ID_OBJECTLong sql(ids::kViewSql);
  EXPECT_TRUE(whole.recordSets[1]->GetColumnID(1)->IsEqual(sql));

  // A group diagram shows its tables only; its View record set is empty.
  const QLTPictureEntry& ships = *list->ppEntries[2];
  ASSERT_NE(ships.pPicture, nullptr);
  ASSERT_EQ(ships.pPicture->objects.size(), 2u);
  EXPECT_EQ(ships.recordSets[1]->GetFirstRecord(), nullptr);
  Image shipsImage(ImageBytes(folder.path(), *ships.pPicture));
  ASSERT_TRUE(shipsImage.ok());
  ExpectRectanglesOverBoxes(*ships.pPicture, shipsImage);
}

// JPEG files (format 2) and PNG files (format 1) alike.
TEST(DiagramPictures, ImageFilesInTheImagesFolderNeverReplacedNorOutsideIt) {
  // Names that would leave the folder or say nothing in a file name.
  const auto model = Load(R"sql(
    CREATE TABLE "../../a b" (id INTEGER PRIMARY KEY);
    CREATE TABLE "/etc/passwd" (id INTEGER PRIMARY KEY, a INTEGER REFERENCES "../../a b" (id));
    CREATE TABLE "ΑΒΓ" (id INTEGER PRIMARY KEY, b INTEGER REFERENCES "ΑΒΓ" (id), c INTEGER REFERENCES "x");
    CREATE TABLE "x" (id INTEGER PRIMARY KEY, d INTEGER REFERENCES "ΑΒΓ" (id));
  )sql");
  ModelInterface host(model, "");
  TreePtr tree = DiagramTree(host);
  const struct {
    int nFormat;
    std::string extension, magic;
  } cases[] = {{2, "jpeg", "\xFF\xD8\xFF"}, {1, "png", "\x89PN"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extension);
    TempFolder folder;
    fs::create_directory(folder / "images");
    const std::string earlierName = "images/diagram-1-whole-schema." + c.extension;
    std::ofstream(folder / earlierName) << "earlier";
    ListPtr list(host.GeneratePictures(tree.get(), c.nFormat, folder.path(), FALSE));
    ASSERT_NE(list, nullptr) << host.GetLoadError();
    ASSERT_EQ(list->nCount, 3);
    std::set<std::string> expected{"images", earlierName};
    for (int i = 0; i < list->nCount; ++i) {
      const QLTPictureEntry& e = *list->ppEntries[i];
      EXPECT_EQ(e.nKind, c.nFormat);
      ASSERT_NE(e.pPicture, nullptr);
      EXPECT_TRUE(e.pPicture->metafile.empty());
      const std::string& name = e.pPicture->strFileName;
      EXPECT_TRUE(std::regex_match(name, std::regex("diagram-[0-9]+-[a-z0-9-]+\\." + c.extension))) << name;
      expected.insert("images/" + name);
      std::ifstream in(folder / ("images/" + name), std::ios::binary);
      char magic[3] = {};
      in.read(magic, 3);
      EXPECT_EQ(std::string(magic, 3), c.magic);
    }
    EXPECT_EQ(list->ppEntries[0]->pPicture->strFileName, "diagram-2-whole-schema." + c.extension);
    EXPECT_EQ(list->ppEntries[1]->pPicture->strFileName, "diagram-3-a-b." + c.extension);
    EXPECT_EQ(list->ppEntries[2]->pPicture->strFileName, "diagram-4-diagram." + c.extension);  // "ΑΒΓ"
    EXPECT_EQ(FilesBelow(folder.path()), expected);
    std::ifstream earlier(folder / earlierName);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(earlier), {}), "earlier");
  }
}

// Two sections of one picture type in a run share its pictures: drawn once, the same JPEG or PNG
// files, each list with its own objects and record sets. Another run (another folder) draws them
// again, and so does a list whose files are gone from the folder.
TEST(DiagramPictures, DrawnOncePerRunForEverySectionOfTheType) {
  ModelInterface host(Load(kSchema), "");
  TreePtr tree = DiagramTree(host);
  Tick(tree.get(), "Table", {"Comment"});
  const auto fileNames = [](const QLTPictureList& list) {
    std::vector<std::string> names;
    for (int i = 0; i < list.nCount; ++i)
      names.push_back(list.ppEntries[i]->pPicture ? list.ppEntries[i]->pPicture->strFileName : "");
    return names;
  };
  for (const int nFormat : {2, 1}) {
    SCOPED_TRACE(nFormat);
    TempFolder run1, run2;
    ListPtr first(host.GeneratePictures(tree.get(), nFormat, run1.path(), FALSE));
    ASSERT_NE(first, nullptr) << host.GetLoadError();
    const std::set<std::string> files = FilesBelow(run1.path());
    EXPECT_EQ(files.size(), 4u);  // the images folder and three pictures
    ListPtr second(host.GeneratePictures(tree.get(), nFormat, run1.path(), FALSE));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(fileNames(*second), fileNames(*first));
    EXPECT_EQ(FilesBelow(run1.path()), files);  // nothing drawn again
    ASSERT_EQ(second->nCount, 3);
    EXPECT_NE(second->ppEntries[0]->pPicture, first->ppEntries[0]->pPicture);
    EXPECT_EQ(second->ppEntries[0]->pPicture->objects.size(), 8u);
    EXPECT_EQ(second->ppEntries[0]->recordSets.size(), 1u);

    // Another run's folder gets files of its own.
    ListPtr other(host.GeneratePictures(tree.get(), nFormat, run2.path(), FALSE));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(FilesBelow(run2.path()), files);
    // Files gone from the folder are drawn again.
    fs::remove_all(run2 / "images");
    ListPtr again(host.GeneratePictures(tree.get(), nFormat, run2.path(), FALSE));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(FilesBelow(run2.path()), files);
    EXPECT_EQ(fileNames(*again), fileNames(*first));
  }
}

// A picture file that cannot be written is a file error, not a diagram that could not be drawn:
// the host throws it (the run then fails naming the file), whatever the cause.
TEST(DiagramPictures, APictureFileThatCannotBeWrittenThrowsTheFileError) {
  ModelInterface host(Load(kSchema), "");
  TreePtr tree = DiagramTree(host);
  TempFolder folder, elsewhere, limited;
  fs::create_symlink(elsewhere.path(), folder / "images");
  const auto failure = [&](const std::string& strFolder) -> std::string {
    try {
      ListPtr list(host.GeneratePictures(tree.get(), 2, strFolder, FALSE));
    } catch (const CFileException& e) {
      return e.what();
    }
    return "no failure";
  };
  EXPECT_NE(failure(folder.path()).find(folder / "images: "), std::string::npos);
  EXPECT_TRUE(FilesBelow(elsewhere.path()).empty());
  EXPECT_EQ(failure(folder / "missing"), folder / "missing/images: " + std::strerror(ENOENT));
  // No folder at all: not the root's images folder.
  EXPECT_EQ(failure(""), std::string("images: ") + std::strerror(ENOENT));
  {
    const FileSizeLimit limit(64);
    ASSERT_TRUE(limit.active());
    EXPECT_TRUE(std::regex_match(failure(limited.path()),
                                 std::regex(".*/images/diagram-1-[a-z0-9-]+\\.jpeg: File too large")))
        << failure(limited.path());
  }
  EXPECT_TRUE(FilesBelow(limited / "images").empty());
  EXPECT_EQ(host.GetLoadError(), "");
  // TEXT reports draw nothing.
  EXPECT_EQ(host.GeneratePictures(tree.get(), 0, folder.path(), FALSE), nullptr);
}

TEST(DiagramPictures, TooBigDiagramHasANullPictureAndTheRunSaysSo) {
  // More tables than a layout may take: refused before the layout, the group diagram of two
  // tables is still drawn.
  std::string sql = "CREATE TABLE a (id INTEGER PRIMARY KEY); CREATE TABLE b (a INTEGER REFERENCES a (id));";
  for (std::size_t i = 0; i < modelhost::DiagramLimits().nMaxBoxes; ++i)
    sql += "CREATE TABLE t" + std::to_string(i) + " (id INTEGER);";
  ModelInterface host(Load(sql), "");
  TreePtr tree = DiagramTree(host);
  TempFolder folder;
  ListPtr list(host.GeneratePictures(tree.get(), 1, folder.path(), FALSE));
  ASSERT_NE(list, nullptr) << host.GetLoadError();
  ASSERT_EQ(list->nCount, 2);
  EXPECT_EQ(list->ppEntries[0]->pPicture, nullptr);
  EXPECT_TRUE(list->ppEntries[0]->recordSets.empty());
  EXPECT_NE(list->ppEntries[1]->pPicture, nullptr);
  EXPECT_NE(host.GetDiagramNotes().find("Whole schema: the number of objects 402 is beyond the limit of 400"),
            std::string::npos)
      << host.GetDiagramNotes();

  CQLTErrorsDlg errors;
  EXPECT_TRUE(CheckPictures(list.get(), errors, 3));
  EXPECT_EQ(errors.GetText(), "Whole schema - " + LoadString(IDS_PICTURE_NOT_GENERATED) + " (3)\n");
}

TEST(DiagramDrawer, LimitsCheckedBeforeAndAfterTheLayout) {
  Diagram d;
  d.name = "d";
  for (int i = 0; i < 6; ++i) {
    modelhost::DiagramItem item;
    item.name = "box " + std::to_string(i);
    item.fields.push_back({"column", "TEXT", i == 0});
    d.items.push_back(item);
  }
  for (std::uint32_t i = 1; i < 6; ++i) d.lines.push_back({i, i - 1});  // a chain: one box per rank
  modelhost::DiagramDrawer drawer;
  struct Case {
    const char* name;
    modelhost::DiagramLimits limits;
    const char* why;  // empty: drawn
  };
  const Case cases[] = {
      {"defaults", {}, ""},
      {"boxes", {16000, 1 << 26, 5, 800}, "the number of objects 6 is beyond the limit of 5"},
      {"lines", {16000, 1 << 26, 400, 4}, "the number of lines 5 is beyond the limit of 4"},
      {"area before", {16000, 20000, 400, 800}, "the area of the boxes in pixels"},
      {"side after", {300, 1 << 26, 400, 800}, "the image's size in pixels"},
      {"pixels after", {16000, 100000, 400, 800}, "the image's pixels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const modelhost::DrawnDiagram drawn = drawer.Draw(d, c.limits);
    EXPECT_EQ(drawn.bDrawn, !*c.why);
    EXPECT_EQ(drawn.strWhyNot.rfind(c.why, 0), 0u) << drawn.strWhyNot;
    if (drawn.bDrawn) {
      EXPECT_EQ(drawn.rects.size(), 6u);
      EXPECT_GT(drawn.nHeight, drawn.nWidth);  // ranked top to bottom
    }
  }
}

TEST(DiagramDrawer, PlacedBoxesKeepTheirPositionsAndMarkupInNamesIsText) {
  Diagram d;
  d.name = "placed";
  const char* names[] = {"<b>&amp;", "two \"quoted\"\n'line'", "three"};
  const double xs[] = {0, 400, 0}, ys[] = {0, 0, 300};
  for (int i = 0; i < 3; ++i) {
    modelhost::DiagramItem item;
    item.name = names[i];
    item.placed = true;
    item.x = xs[i];
    item.y = ys[i];
    d.items.push_back(item);
  }
  d.lines.push_back({0, 1});
  modelhost::DiagramDrawer drawer;
  const modelhost::DrawnDiagram drawn = drawer.Draw(d);
  ASSERT_TRUE(drawn.bDrawn) << drawn.strWhyNot;
  const auto centre = [&](int i) {
    return std::pair<double, double>((drawn.rects[i].nLeft + drawn.rects[i].nRight) / 2.0,
                                     (drawn.rects[i].nTop + drawn.rects[i].nBottom) / 2.0);
  };
  const double scale = modelhost::DiagramDrawer::kDpi / 72;
  EXPECT_NEAR(centre(1).first - centre(0).first, 400 * scale, 2);
  EXPECT_NEAR(centre(1).second, centre(0).second, 2);
  EXPECT_NEAR(centre(2).second - centre(0).second, 300 * scale, 2);  // y grows downward
  Image image(std::vector<std::uint8_t>(drawn.image.begin(), drawn.image.end()));
  ASSERT_TRUE(image.ok());
  EXPECT_EQ(image.width(), drawn.nWidth);
  QLTPicture picture;
  for (std::size_t i = 0; i < drawn.rects.size(); ++i)
    picture.objects.push_back({names[i], names[i], nullptr, drawn.rects[i].nLeft, drawn.rects[i].nTop,
                               drawn.rects[i].nRight, drawn.rects[i].nBottom});
  ExpectRectanglesOverBoxes(picture, image);
}

// Positions of the model's own keep their distances wherever they are; a position that is not a
// finite number, or boxes farther apart than an image may be wide, are refused before the layout.
TEST(DiagramDrawer, PlacedPositionsBeyondTheImageAreRefused) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    double x0, x1, y1;
    const char* why;  // empty: drawn
  };
  const Case cases[] = {
      {"near the origin", 0, 300, 0, ""},
      {"far from the origin", -1e12, -1e12 + 300, 0, ""},
      {"farther apart than an image is wide", 0, 1.7e308, 0,
       "the distance between the positions of the boxes (1000000000000000000 points) is beyond the limit"},
      {"just beyond the side", 0, 12001, 0, "the distance between the positions of the boxes (12001 points)"},
      {"not finite", 0, 300, kInf, "the position of the box of b is not a finite number"},
      {"not a number", std::nan(""), 300, 0, "the position of the box of a is not a finite number"},
  };
  modelhost::DiagramDrawer drawer;
  int nWidth = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Diagram d;
    d.name = "placed";
    for (const auto& [name, x, y] : {std::tuple{"a", c.x0, 0.0}, std::tuple{"b", c.x1, c.y1}}) {
      modelhost::DiagramItem& item = d.items.emplace_back();
      item.name = name;
      item.placed = true;
      item.x = x;
      item.y = y;
    }
    const modelhost::DrawnDiagram drawn = drawer.Draw(d);
    EXPECT_EQ(drawn.bDrawn, !*c.why);
    EXPECT_EQ(drawn.strWhyNot.rfind(c.why, 0), 0u) << drawn.strWhyNot;
    if (!drawn.bDrawn) continue;
    if (nWidth == 0) nWidth = drawn.nWidth;
    EXPECT_EQ(drawn.nWidth, nWidth);  // only the distance counts
  }
}

// Names are drawn as they are: Graphviz reads \G in a label as the graph's name and \N as the
// node's, and a backslash at the end of a text as the start of such an escape.
TEST(DiagramDrawer, BackslashesInNamesAreText) {
  Diagram d;
  d.name = "escapes";
  for (const char* name : {"\\G\\G\\G\\G\\G\\G\\G\\G", "/G/G/G/G/G/G/G/G", "\\N\\L\\E\\T\\H\\"}) {
    modelhost::DiagramItem& item = d.items.emplace_back();
    item.name = name;
    item.fields.push_back({"ends\\", "\\N", false});
  }
  modelhost::DiagramDrawer drawer;
  const modelhost::DrawnDiagram drawn = drawer.Draw(d);
  ASSERT_TRUE(drawn.bDrawn) << drawn.strWhyNot;
  const auto width = [&](int i) { return drawn.rects[i].nRight - drawn.rects[i].nLeft; };
  // A backslash is as wide as a slash; "diagram" eight times would be three times as wide.
  EXPECT_NEAR(width(0), width(1), 3);
}

// A diagram of crossing lines can keep the layout busy for minutes: it is given up when its
// processor time is spent, and stopped at once when the caller cancels; the host's list is then
// not made, and nothing is reported as failed.
TEST(DiagramDrawer, LayoutGivesUpAfterItsTimeAndStopsWhenCancelled) {
  Diagram tangled;
  tangled.name = "tangled";
  for (int i = 0; i < 400; ++i) tangled.items.emplace_back().name = "t" + std::to_string(i);
  std::uint32_t seed = 24;
  const auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  while (tangled.lines.size() < 800) {
    const std::uint32_t from = next() % 400, to = next() % 400;
    if (from != to) tangled.lines.push_back({from, to});
  }
  modelhost::DiagramDrawer drawer;
  modelhost::DiagramLimits limits;
  limits.nMaxSeconds = 1;
  const modelhost::DrawnDiagram drawn = drawer.Draw(tangled, limits);
  EXPECT_FALSE(drawn.bDrawn);
  EXPECT_EQ(drawn.strWhyNot, "the layout and drawing took more than the limit of 1 s of processor time");

  int nAsked = 0;
  EXPECT_THROW(drawer.Draw(tangled, {}, [&] { return ++nAsked == 3; }), modelhost::DrawCancelled);
  EXPECT_EQ(nAsked, 3);
  // Each stopped process was replaced: the drawer still draws.
  tangled.items.resize(2);
  tangled.lines.clear();
  EXPECT_TRUE(drawer.Draw(tangled).bDrawn);
  EXPECT_EQ(drawer.ProcessesStarted(), 3);

  ModelInterface host(Load(kSchema), "");
  host.SetCancelCheck([] { return true; });
  TreePtr tree = DiagramTree(host);
  TempFolder folder;
  EXPECT_EQ(host.GeneratePictures(tree.get(), 1, folder.path(), FALSE), nullptr);
  EXPECT_TRUE(FilesBelow(folder.path()).empty());
  EXPECT_EQ(host.GetLoadError(), "");
}

// The processes this one started that are still there (their parent's id, read from /proc).
std::vector<pid_t> ChildProcesses() {
  std::vector<pid_t> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t end = text.rfind(')');
    if (end == std::string::npos) continue;
    char state = 0;
    long parent = 0;
    if (std::sscanf(text.c_str() + end + 1, " %c %ld", &state, &parent) == 2 && parent == ::getpid())
      children.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return children;
}

// A drawing process that ends in the middle of a diagram (a crash, the system's killer when memory
// runs out) loses that diagram alone, which says why; the diagrams after it are drawn by a new one.
TEST(DiagramDrawer, ADrawingProcessThatEndsLosesOnlyItsDiagram) {
  Diagram tangled;
  tangled.name = "tangled";
  for (int i = 0; i < 400; ++i) tangled.items.emplace_back().name = "t" + std::to_string(i);
  for (std::uint32_t i = 0; i < 800; ++i) tangled.lines.push_back({i * 7 % 400, (i * 13 + 1) % 400});
  Diagram small;
  small.name = "small";
  small.items.emplace_back().name = "alone";
  modelhost::DiagramDrawer drawer(1);
  std::vector<std::string> outcomes;
  modelhost::DrawEachAtDetailThatFits(
      drawer, {small, tangled, small}, {}, {}, modelhost::DiagramImage::kPng,
      [&](std::size_t i, modelhost::DrawnDiagram&& drawn, modelhost::DiagramDetail) {
        outcomes.push_back(drawn.bDrawn ? "drawn" : drawn.strWhyNot);
        // The tangled diagram is in the drawing process now: that process ends.
        if (i == 0)
          for (const pid_t child : ChildProcesses()) ::kill(child, SIGKILL);
      });
  EXPECT_EQ(outcomes,
            (std::vector<std::string>{"drawn", "the drawing process ended with the signal Killed", "drawn"}));
  EXPECT_EQ(drawer.ProcessesStarted(), 2);
}

// The drawing process serves request after request; one that overran, failed or was cancelled
// is replaced, and the next request is served by a new one.
TEST(BoundedWorker, ServesRequestsInOneChildAndReplacesOneThatEnded) {
  modelhost::BoundedWorker worker([](const std::string& request) -> std::string {
    if (request == "spin") {
      volatile unsigned n = 0;
      for (;;) n = n + 1u;
    }
    if (request == "exit") ::_exit(7);
    if (request == "kill") ::raise(SIGKILL);
    if (request == "throw") throw std::runtime_error("the work failed");
    if (request == "wait") ::pause();
    return std::to_string(::getpid()) + ":" + request;
  });
  const auto servedBy = [](const modelhost::BoundedResult& r) {
    return r.bytes.substr(0, r.bytes.find(':'));
  };
  const modelhost::BoundedResult first = worker.Run("a", 1, {});
  ASSERT_EQ(first.kind, modelhost::BoundedResult::kDone) << first.why;
  const modelhost::BoundedResult second =
      worker.Run(std::string(300000, 'b'), 1, {});  // more than a pipe holds
  ASSERT_EQ(second.kind, modelhost::BoundedResult::kDone) << second.why;
  EXPECT_EQ(second.bytes.size(), servedBy(second).size() + 1 + 300000);
  EXPECT_EQ(servedBy(first), servedBy(second));
  EXPECT_EQ(worker.ChildrenStarted(), 1);

  struct Case {
    const char* request;
    modelhost::BoundedResult::Kind kind;
    const char* why;
  };
  const Case cases[] = {
      {"spin", modelhost::BoundedResult::kOverBudget, ""},
      {"kill", modelhost::BoundedResult::kFailed, "the drawing process ended with the signal Killed"},
      {"exit", modelhost::BoundedResult::kFailed, "the drawing process ended with the status 7"},
      {"throw", modelhost::BoundedResult::kFailed, "the work failed"},
  };
  int nStarted = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    const modelhost::BoundedResult r = worker.Run(c.request, 1, {});
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.why, c.why);
    const modelhost::BoundedResult next = worker.Run("after", 1, {});
    ASSERT_EQ(next.kind, modelhost::BoundedResult::kDone) << next.why;
    EXPECT_EQ(worker.ChildrenStarted(), ++nStarted);
  }
  int nAsked = 0;
  EXPECT_EQ(worker.Run("wait", 1000, [&] { return ++nAsked == 2; }).kind,
            modelhost::BoundedResult::kCancelled);
  EXPECT_EQ(worker.Run("after", 1, {}).kind, modelhost::BoundedResult::kDone);
}

// A pool serves requests at once, each in a child of its own: a request begun later can end
// first; one that fails or overruns ends alone; a cancel stops every request in progress.
TEST(BoundedPool, ServesRequestsAtOnceEachInAChildOfItsOwn) {
  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  modelhost::BoundedPool pool(
      [&](const std::string& request) -> std::string {
        char c;
        if (request == "gated" && ::read(gate[0], &c, 1) != 1) throw std::runtime_error("no gate");
        if (request == "spin") {
          volatile unsigned n = 0;
          for (;;) n = n + 1u;
        }
        if (request == "throw") throw std::runtime_error("the work failed");
        if (request == "wait") ::pause();
        return std::to_string(::getpid());
      },
      2);
  using Ended = std::vector<std::pair<std::size_t, modelhost::BoundedResult>>;
  const auto waitAll = [&](const std::function<bool()>& cancelled = {}) {
    Ended all;
    while (pool.AnyBusy())
      for (auto& one : pool.Wait(cancelled)) all.push_back(std::move(one));
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return all;
  };

  // The gated request cannot end before the one begun after it has: only a second child serves that.
  pool.Begin(1, "gated", 30);
  pool.Begin(2, "quick", 30);
  EXPECT_FALSE(pool.HasIdle());
  const Ended quick = pool.Wait({});
  ASSERT_EQ(quick.size(), 1u);
  EXPECT_EQ(quick[0].first, 2u);
  ASSERT_EQ(quick[0].second.kind, modelhost::BoundedResult::kDone) << quick[0].second.why;
  ASSERT_EQ(::write(gate[1], "x", 1), 1);
  const Ended gated = waitAll();
  ASSERT_EQ(gated.size(), 1u);
  EXPECT_EQ(gated[0].first, 1u);
  ASSERT_EQ(gated[0].second.kind, modelhost::BoundedResult::kDone) << gated[0].second.why;
  EXPECT_NE(gated[0].second.bytes, quick[0].second.bytes);

  for (const char* failing : {"spin", "throw"}) {
    SCOPED_TRACE(failing);
    pool.Begin(3, failing, 1);
    pool.Begin(4, "after", 30);
    const Ended ended = waitAll();
    ASSERT_EQ(ended.size(), 2u);
    EXPECT_EQ(ended[0].second.kind, std::string(failing) == "spin" ? modelhost::BoundedResult::kOverBudget
                                                                   : modelhost::BoundedResult::kFailed);
    EXPECT_EQ(ended[1].second.kind, modelhost::BoundedResult::kDone) << ended[1].second.why;
  }

  int nAsked = 0;
  pool.Begin(5, "wait", 1000);
  pool.Begin(6, "wait", 1000);
  const Ended cancelled = waitAll([&] { return ++nAsked == 3; });
  ASSERT_EQ(cancelled.size(), 2u);
  for (const auto& [tag, result] : cancelled)
    EXPECT_EQ(result.kind, modelhost::BoundedResult::kCancelled) << tag;
  EXPECT_TRUE(pool.HasIdle());
  pool.Begin(7, "after", 30);
  const Ended after = waitAll();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].second.kind, modelhost::BoundedResult::kDone);
  ::close(gate[0]);
  ::close(gate[1]);
}

// A JPEG image is made from the drawing's own pixels: the same picture as the PNG, without
// chroma subsampling, its boxes where the rectangles say.
TEST(DiagramDrawer, JpegHasThePngsPixels) {
  Diagram d;
  d.name = "two";
  for (const char* name : {"customer", "orders"}) {
    modelhost::DiagramItem& item = d.items.emplace_back();
    item.name = name;
    item.fields.push_back({"id", "INTEGER", true});
    item.fields.push_back({"name_of_the_thing", "TEXT", false});
  }
  d.lines.push_back({1, 0});
  modelhost::DiagramDrawer drawer;
  const modelhost::DrawnDiagram png = drawer.Draw(d);
  const modelhost::DrawnDiagram jpeg = drawer.Draw(d, {}, {}, modelhost::DiagramImage::kJpeg);
  EXPECT_EQ(drawer.ProcessesStarted(), 1);
  ASSERT_TRUE(png.bDrawn && jpeg.bDrawn);
  Image pngImage(std::vector<std::uint8_t>(png.image.begin(), png.image.end()));
  JpegImage jpegImage(jpeg.image);
  ASSERT_EQ(jpegImage.width(), pngImage.width());
  ASSERT_EQ(jpegImage.height(), pngImage.height());
  EXPECT_EQ(jpeg.nWidth, png.nWidth);
  EXPECT_FALSE(jpegImage.subsampled());
  double difference = 0;
  for (int y = 0; y < pngImage.height(); ++y)
    for (int x = 0; x < pngImage.width(); ++x)
      for (int shift : {0, 8, 16})
        difference += std::abs(static_cast<int>(pngImage.at(x, y) >> shift & 0xFF) -
                               static_cast<int>(jpegImage.at(x, y) >> shift & 0xFF));
  EXPECT_LT(difference / (3.0 * pngImage.width() * pngImage.height()), 2.0);
  ASSERT_EQ(jpeg.rects.size(), 2u);
  for (const modelhost::DiagramRect& r : jpeg.rects) {
    EXPECT_TRUE(Near(jpegImage.at(r.nLeft + 4, r.nTop + 4), kTitle))
        << std::hex << jpegImage.at(r.nLeft + 4, r.nTop + 4);
    EXPECT_TRUE(Near(jpegImage.at(r.nLeft - 3, r.nTop - 3), kWhite));
  }
}

// Pixels the drawing left uncovered show white; covered rows are encoded as they lie.
TEST(DiagramFiles, JpegOfPixelsShowsUncoveredPixelsWhite) {
  // Three bands of eight rows (a JPEG block's height): opaque red, nothing drawn, blue at half
  // cover (premultiplied).
  constexpr int kWidth = 16, kHeight = 24;
  std::vector<std::uint32_t> pixels(kWidth * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) pixels[y * kWidth + x] = y < 8 ? 0xFFC00000u : y < 16 ? 0u : 0x80000080u;
  std::string jpeg;
  ASSERT_TRUE(modelhost::JpegOfPixels(reinterpret_cast<const unsigned char*>(pixels.data()), kWidth, kHeight,
                                      kWidth * 4, jpeg));
  const JpegImage image(jpeg);
  EXPECT_TRUE(Near(image.at(3, 3), 0xC00000)) << std::hex << image.at(3, 3);
  EXPECT_TRUE(Near(image.at(3, 11), 0xFFFFFF)) << std::hex << image.at(3, 11);
  EXPECT_TRUE(Near(image.at(3, 19), 0x7F7FFF)) << std::hex << image.at(3, 19);
}

// A diagram of n boxes, each with two key columns, one column of a foreign key and `others`
// plain columns; a chain of lines.
Diagram ColumnsDiagram(int n, int others) {
  Diagram d;
  d.name = "d";
  for (int i = 0; i < n; ++i) {
    modelhost::DiagramItem& item = d.items.emplace_back();
    item.name = "table_" + std::to_string(i);
    item.fields.push_back({"id", "INTEGER", true, false});
    item.fields.push_back({"line", "INTEGER", true, false});
    item.fields.push_back({"parent", "INTEGER", false, true});
    for (int c = 0; c < others; ++c)
      item.fields.push_back({"column_long_name_" + std::to_string(c), "TEXT", false, false});
  }
  for (std::uint32_t i = 1; i < static_cast<std::uint32_t>(n); ++i) d.lines.push_back({i, i - 1});
  return d;
}

// The boxes' own area in pixels, as the check before the layout adds it up.
std::int64_t BoxArea(const Diagram& d) {
  std::int64_t area = 0;
  for (const auto& item : d.items)
    area += static_cast<std::int64_t>(std::ceil(modelhost::EstimatedBoxWidth(item) * 96 / 72)) *
            static_cast<std::int64_t>(std::ceil(modelhost::EstimatedBoxHeight(item) * 96 / 72));
  return area;
}

TEST(DiagramDetail, BoxesAtEachLevel) {
  const Diagram d = ColumnsDiagram(1, 3);
  const auto texts = [](const modelhost::DiagramItem& item) {
    std::vector<std::string> t;
    for (const auto& f : item.fields) t.push_back(f.text);
    return t;
  };
  using modelhost::DiagramDetail;
  EXPECT_EQ(texts(modelhost::BoxAtDetail(d.items[0], DiagramDetail::kEveryColumn)).size(), 6u);
  EXPECT_EQ(texts(modelhost::BoxAtDetail(d.items[0], DiagramDetail::kKeysOnly)),
            (std::vector<std::string>{"id", "line", "parent", "\u2026 3 more"}));
  EXPECT_TRUE(modelhost::BoxAtDetail(d.items[0], DiagramDetail::kNamesOnly).fields.empty());
  // Nothing left out, no "more" row.
  EXPECT_EQ(texts(modelhost::BoxAtDetail(ColumnsDiagram(1, 0).items[0], DiagramDetail::kKeysOnly)),
            (std::vector<std::string>{"id", "line", "parent"}));
  EXPECT_EQ(modelhost::NameAtDetail("Whole schema", DiagramDetail::kEveryColumn), "Whole schema");
  EXPECT_EQ(modelhost::NameAtDetail("Whole schema", DiagramDetail::kKeysOnly), "Whole schema (keys only)");
  EXPECT_EQ(modelhost::NameAtDetail("Whole schema", DiagramDetail::kNamesOnly), "Whole schema (names only)");
}

// The level is chosen from the boxes' own area before the layout: the most detailed whose area is
// within the limit; a diagram whose boxes exceed it even with names only is refused with the
// numbers, as is one with more objects or lines than a layout may take at any level.
TEST(DiagramDetail, LevelChosenFromTheBoxAreaBeforeTheLayout) {
  using modelhost::DiagramDetail;
  const Diagram d = ColumnsDiagram(20, 12);
  const std::int64_t full = BoxArea(d), keys = BoxArea(modelhost::AtDetail(d, DiagramDetail::kKeysOnly)),
                     names = BoxArea(modelhost::AtDetail(d, DiagramDetail::kNamesOnly));
  ASSERT_LT(names, keys);
  ASSERT_LT(keys, full);
  struct Case {
    const char* name;
    modelhost::DiagramLimits limits;
    DiagramDetail detail;
    std::string why;  // empty: fits
  };
  const auto pixels = [](std::int64_t n) {
    modelhost::DiagramLimits limits;
    limits.nMaxPixels = n;
    return limits;
  };
  modelhost::DiagramLimits objects, lines, side;
  objects.nMaxBoxes = 19;
  lines.nMaxLines = 18;
  side.nMaxSide = 200;  // the boxes with every column are taller (and wider), those of keys not
  const Case cases[] = {
      {"every column at the limit", pixels(full), DiagramDetail::kEveryColumn, ""},
      {"every column just over", pixels(full - 1), DiagramDetail::kKeysOnly, ""},
      {"keys at the limit", pixels(keys), DiagramDetail::kKeysOnly, ""},
      {"keys just over", pixels(keys - 1), DiagramDetail::kNamesOnly, ""},
      {"names at the limit", pixels(names), DiagramDetail::kNamesOnly, ""},
      {"names just over", pixels(names - 1), DiagramDetail::kNamesOnly,
       "the area of the boxes in pixels " + std::to_string(names) + " is beyond the limit of " +
           std::to_string(names - 1) + ", even with names only"},
      {"a side", side, DiagramDetail::kKeysOnly, ""},
      {"objects", objects, DiagramDetail::kEveryColumn, "the number of objects 20 is beyond the limit of 19"},
      {"lines", lines, DiagramDetail::kEveryColumn, "the number of lines 19 is beyond the limit of 18"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const modelhost::DetailChoice choice = modelhost::ChooseDetail(d, c.limits);
    EXPECT_EQ(choice.bFits, c.why.empty());
    EXPECT_EQ(choice.strWhyNot, c.why);
    if (choice.bFits) {
      EXPECT_EQ(choice.detail, c.detail);
    }
  }
}

// A chain of ten boxes with long names and one key column: the ranks between them leave the image
// larger than the boxes' area, with every column as with names only.
Diagram LongNamesChain() {
  Diagram d;
  d.name = "chain";
  for (int i = 0; i < 10; ++i) {
    modelhost::DiagramItem& item = d.items.emplace_back();
    item.name = "a table with a long name, number " + std::to_string(i);
    item.fields.push_back({"id", "INTEGER", true, false});
  }
  for (std::uint32_t i = 1; i < 10; ++i) d.lines.push_back({i, i - 1});
  return d;
}

// The boxes' area is only a lower bound of the image's: a layout that comes out too large is drawn
// again at the next level down, until one fits; the picture's name then says the level.
TEST(DiagramDetail, LayoutTooLargeIsDrawnAgainAtTheNextLevel) {
  using modelhost::DiagramDetail;
  const Diagram d = LongNamesChain();
  modelhost::DiagramDrawer drawer;
  const modelhost::DrawnDiagram names = drawer.Draw(modelhost::AtDetail(d, DiagramDetail::kNamesOnly));
  ASSERT_TRUE(names.bDrawn);
  modelhost::DiagramLimits limits;
  limits.nMaxPixels = std::int64_t{names.nWidth} * names.nHeight;
  ASSERT_EQ(modelhost::ChooseDetail(d, limits).detail, DiagramDetail::kEveryColumn);
  DiagramDetail detail = DiagramDetail::kEveryColumn;
  const modelhost::DrawnDiagram drawn = modelhost::DrawAtDetailThatFits(drawer, d, limits, {}, detail);
  EXPECT_TRUE(drawn.bDrawn) << drawn.strWhyNot;
  EXPECT_EQ(detail, DiagramDetail::kNamesOnly);
  EXPECT_EQ(drawn.nWidth * drawn.nHeight, limits.nMaxPixels);
  // One pixel less and even names do not fit: refused with the layout's numbers.
  --limits.nMaxPixels;
  const modelhost::DrawnDiagram refused = modelhost::DrawAtDetailThatFits(drawer, d, limits, {}, detail);
  EXPECT_FALSE(refused.bDrawn);
  EXPECT_EQ(refused.strWhyNot.rfind("the image's pixels ", 0), 0u) << refused.strWhyNot;
}

// Diagrams drawn in two processes at once come back in their order, each as one process draws
// it: plain ones, one refused before its layout, one drawn again at a lower level. What done
// throws stops the drawings in progress, and the drawer draws on.
TEST(DiagramDetail, DrawnAtOnceInTheirOrderAsOneProcessDrawsThem) {
  using modelhost::DiagramDetail;
  const Diagram chain = LongNamesChain();
  modelhost::DiagramDrawer one(1), two(2);
  const modelhost::DrawnDiagram names = one.Draw(modelhost::AtDetail(chain, DiagramDetail::kNamesOnly));
  ASSERT_TRUE(names.bDrawn);
  modelhost::DiagramLimits limits;
  limits.nMaxPixels = std::int64_t{names.nWidth} * names.nHeight;
  limits.nMaxBoxes = 10;

  std::vector<Diagram> diagrams;
  for (int i = 0; i < 7; ++i) diagrams.push_back(ColumnsDiagram(1 + i % 3, i));
  diagrams[2] = chain;                  // too large after its layout: names only
  diagrams[4] = ColumnsDiagram(11, 0);  // too many boxes: refused before any layout
  struct Outcome {
    std::size_t index;
    bool bDrawn;
    DiagramDetail detail;
    std::string image, whyNot;
    bool operator==(const Outcome&) const = default;
  };
  const auto drawEach = [&](modelhost::DiagramDrawer& drawer) {
    std::vector<Outcome> outcomes;
    modelhost::DrawEachAtDetailThatFits(
        drawer, diagrams, limits, {}, modelhost::DiagramImage::kPng,
        [&](std::size_t i, modelhost::DrawnDiagram&& drawn, DiagramDetail detail) {
          outcomes.push_back({i, drawn.bDrawn, detail, drawn.image, drawn.strWhyNot});
        });
    return outcomes;
  };
  const std::vector<Outcome> alone = drawEach(one), atOnce = drawEach(two);
  ASSERT_EQ(atOnce.size(), diagrams.size());
  for (std::size_t i = 0; i < atOnce.size(); ++i) EXPECT_EQ(atOnce[i].index, i);
  EXPECT_EQ(atOnce[2].detail, DiagramDetail::kNamesOnly);
  EXPECT_TRUE(atOnce[2].bDrawn);
  EXPECT_FALSE(atOnce[4].bDrawn);
  EXPECT_EQ(atOnce[4].whyNot.rfind("the number of objects 11 ", 0), 0u) << atOnce[4].whyNot;
  EXPECT_TRUE(atOnce == alone);
  EXPECT_EQ(two.ProcessesStarted(), 2);

  EXPECT_THROW(
      modelhost::DrawEachAtDetailThatFits(two, diagrams, limits, {}, modelhost::DiagramImage::kPng,
                                          [](std::size_t i, modelhost::DrawnDiagram&&, DiagramDetail) {
                                            if (i == 1) throw std::runtime_error("cannot keep it");
                                          }),
      std::runtime_error);
  EXPECT_TRUE(two.Draw(diagrams[0]).bDrawn);
}

// A schema for table diagrams: a table that refers to itself, one referred to by three others
// (one of them twice), a lone table, and a cycle of two.
constexpr const char* kNeighbours = R"sql(
CREATE TABLE employee (id INTEGER PRIMARY KEY, boss INTEGER REFERENCES employee (id), note TEXT);
CREATE TABLE port (code TEXT PRIMARY KEY, name TEXT, country TEXT);
CREATE TABLE berth (port_code TEXT REFERENCES port (code), no INTEGER, length REAL, PRIMARY KEY (port_code, no));
CREATE TABLE sailing (id INTEGER PRIMARY KEY, from_port TEXT REFERENCES port (code),
  to_port TEXT REFERENCES port (code), departs TEXT);
CREATE TABLE agent (id INTEGER PRIMARY KEY, port TEXT REFERENCES port (code), phone TEXT);
CREATE TABLE setting (key TEXT PRIMARY KEY, value TEXT);
CREATE TABLE hen (id INTEGER PRIMARY KEY, egg INTEGER REFERENCES egg (id));
CREATE TABLE egg (id INTEGER PRIMARY KEY, hen INTEGER REFERENCES hen (id), laid TEXT);
)sql";

TEST(TableDiagrams, EachTableWithTheTablesItRefersToAndThatReferToIt) {
  const auto model = Load(kNeighbours);
  const modelhost::ObjectType* type = model->FindType(ids::kTypeTableDiagram);
  ASSERT_NE(type, nullptr);
  const std::vector<Diagram> diagrams = modelhost::DiagramsOf(*model, *type);
  struct Expected {
    std::vector<std::string> items;
    std::vector<std::pair<std::string, std::string>> lines;  // from, to
  };
  using Lines = std::vector<std::pair<std::string, std::string>>;
  const std::vector<std::pair<std::string, Expected>> expected = {
      {"employee", {{"employee"}, Lines{{"employee", "employee"}}}},
      {"port",
       {{"port", "berth", "sailing", "agent"},
        Lines{{"berth", "port"}, {"sailing", "port"}, {"sailing", "port"}, {"agent", "port"}}}},
      {"berth", {{"berth", "port"}, Lines{{"berth", "port"}}}},
      {"sailing", {{"sailing", "port"}, Lines{{"sailing", "port"}, {"sailing", "port"}}}},
      {"agent", {{"agent", "port"}, Lines{{"agent", "port"}}}},
      {"hen", {{"hen", "egg"}, Lines{{"hen", "egg"}, {"egg", "hen"}}}},
      {"egg", {{"egg", "hen"}, Lines{{"hen", "egg"}, {"egg", "hen"}}}},
  };
  ASSERT_EQ(diagrams.size(), expected.size());  // setting, alone, has none
  for (std::size_t i = 0; i < diagrams.size(); ++i) {
    const Diagram& d = diagrams[i];
    SCOPED_TRACE(expected[i].first);
    EXPECT_EQ(d.name, expected[i].first);
    EXPECT_EQ(ItemNames(d), expected[i].second.items);
    Lines lines;
    for (const auto& line : d.lines) lines.emplace_back(d.items[line.from].name, d.items[line.to].name);
    EXPECT_EQ(lines, expected[i].second.lines);
    // The table with every column; its neighbours with their keys and at most a row for the rest.
    for (std::size_t j = 0; j < d.items.size(); ++j) {
      const modelhost::DiagramItem& item = d.items[j];
      for (std::size_t f = 0; f < item.fields.size(); ++f) {
        const bool bMore = item.fields[f].text.rfind("\u2026 ", 0) == 0;
        EXPECT_EQ(bMore,
                  j > 0 && f + 1 == item.fields.size() && !item.fields[f].key && !item.fields[f].reference)
            << item.name << " " << item.fields[f].text;
        if (j > 0 && !bMore) {
          EXPECT_TRUE(item.fields[f].key || item.fields[f].reference) << item.name;
        }
      }
      if (j == 0) {
        EXPECT_EQ(item.fields.size(), item.name == "sailing" ? 4u
                                      : item.name == "hen"   ? 2u
                                                             : 3u)
            << item.name;
      }
    }
  }
  // The neighbour port shows its key and "… 2 more".
  ASSERT_EQ(diagrams[2].items[1].fields.size(), 2u);
  EXPECT_EQ(diagrams[2].items[1].fields[0].text, "code");
  EXPECT_EQ(diagrams[2].items[1].fields[1].text, "\u2026 2 more");
}

TEST(TableDiagrams, PicturesNamedAfterTheirTablesWithObjectsOverTheirBoxes) {
  ModelInterface host(Load(kNeighbours), "");
  ID_OBJECTLong type(ids::kTypeTableDiagram);
  TreePtr tree(host.GetObjectProperties(&type));
  ASSERT_NE(tree, nullptr);
  Tick(tree.get(), "Table", {"Name"});
  TempFolder folder;
  ListPtr list(host.GeneratePictures(tree.get(), 1, folder.path(), FALSE));
  ASSERT_NE(list, nullptr) << host.GetLoadError();
  ASSERT_EQ(list->nCount, 7);
  const QLTPictureEntry& port = *list->ppEntries[1];
  EXPECT_EQ(port.strName, "port");
  ASSERT_NE(port.pPicture, nullptr);
  std::vector<std::string> objects;
  for (const auto& o : port.pPicture->objects) objects.push_back(o.strName);
  EXPECT_EQ(objects, (std::vector<std::string>{"port", "berth", "sailing", "agent"}));
  Image image(ImageBytes(folder.path(), *port.pPicture));
  ASSERT_TRUE(image.ok());
  ExpectRectanglesOverBoxes(*port.pPicture, image, false);  // four arrows end on port's top
  ASSERT_EQ(port.recordSets.size(), 1u);
  std::vector<std::string> records;
  for (CQLTRecord* r = port.recordSets[0]->GetFirstRecord(); r; r = port.recordSets[0]->GetNextRecord())
    records.push_back(r->GetValue(0));
  EXPECT_EQ(records, objects);
  for (int i = 0; i < list->nCount; ++i) EXPECT_NE(list->ppEntries[i]->pPicture, nullptr) << i;
  EXPECT_EQ(host.GetDiagramNotes(), "");
}

TEST(DiagramFiles, FileNamePartKeepsOnlyPlainCharacters) {
  const std::pair<const char*, const char*> cases[] = {
      {"Whole schema", "whole-schema"},
      {"../../etc", "etc"},
      {"", "diagram"},
      {"ΑΒΓ", "diagram"},
      {"a__B--c", "a-b-c"},
      {".hidden", "hidden"},
      {"x/y\\z:*?", "x-y-z"},
      {"0123456789012345678901234567890123456789XYZ", "0123456789012345678901234567890123456789"}};
  for (const auto& [name, part] : cases) EXPECT_EQ(modelhost::FileNamePart(name), part) << name;
}

// Diagrams of a model document: the objects they show by type and name, with or without positions.
constexpr const char* kDocument = R"json({
  "types": [
    {"name": "Stop", "id": 100, "properties": [{"name": "Name", "id": 101}, {"name": "Zone", "id": 102}],
     "objects": [{"Name": "Harbour", "Zone": "A"}, {"Name": "Market"}, {"Name": "Hill"}]},
    {"name": "Line", "id": 200, "properties": [{"name": "Code", "id": 201}], "objects": [{"Code": "7"}]},
    {"name": "Depot", "id": 300, "properties": [{"name": "Name", "id": 301}], "objects": [{"Name": "North"}]},
    {"name": "Maps", "id": 900, "picture": true, "objects": [
      {"name": "Line 7", "shows": [{"type": 200, "name": "7", "x": 0, "y": 0},
                                   {"type": 100, "name": "Hill", "x": 200, "y": 0},
                                   {"type": 100, "name": "Harbour", "x": 400, "y": 0}],
       "lines": [{"from": 0, "to": 1}, {"from": 0, "to": 2}]},
      {"name": "Stops", "shows": [{"type": 100, "name": "Market"}]}
    ]}
  ]
})json";

TEST(DocumentDiagrams, PictureTypeShowsNamedObjectsOfTheTypesBeforeIt) {
  const auto model = std::make_shared<const modelhost::Model>(modelhost::LoadJsonText(kDocument, "map.json"));
  const modelhost::ObjectType* maps = model->FindType(900);
  ASSERT_NE(maps, nullptr);
  EXPECT_TRUE(maps->picture);
  // The tree: the types shown, in the document's order, with their properties.
  ASSERT_EQ(maps->root.children.size(), 2u);
  EXPECT_EQ(maps->root.children[0].id, 100);
  EXPECT_EQ(maps->root.children[0].children.size(), 2u);
  EXPECT_EQ(maps->root.children[1].id, 200);
  ASSERT_EQ(maps->diagrams.size(), 2u);
  const Diagram& line = maps->diagrams[0];
  EXPECT_EQ(ItemNames(line), (std::vector<std::string>{"7", "Hill", "Harbour"}));
  EXPECT_EQ(line.items[1].object, 2u);
  EXPECT_EQ(line.items[2].object, 0u);
  EXPECT_TRUE(line.items[2].placed);
  EXPECT_EQ(line.items[2].x, 400);
  EXPECT_EQ(line.lines.size(), 2u);

  ModelInterface host(model, "");
  ID_OBJECTLong type(900);
  TreePtr tree(host.GetObjectProperties(&type));
  Tick(tree.get(), "Stop", {"Zone"});
  TempFolder folder;
  ListPtr list(host.GeneratePictures(tree.get(), 1, folder.path(), FALSE));
  ASSERT_NE(list, nullptr) << host.GetLoadError();
  ASSERT_EQ(list->nCount, 2);
  const QLTPictureEntry& e = *list->ppEntries[0];
  ASSERT_NE(e.pPicture, nullptr);
  // Objects of the ticked type first; the record set holds them in that order.
  ASSERT_EQ(e.pPicture->objects.size(), 3u);
  EXPECT_EQ(e.pPicture->objects[0].strName, "Hill");
  EXPECT_EQ(e.pPicture->objects[1].strName, "Harbour");
  EXPECT_EQ(e.pPicture->objects[2].strName, "7");
  ASSERT_EQ(e.recordSets.size(), 1u);
  CQLTRecord* r = e.recordSets[0]->GetFirstRecord();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetValue(0), "Hill");
  EXPECT_TRUE(r->IsNull(1));
  r = e.recordSets[0]->GetNextRecord();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetValue(1), "A");
  EXPECT_EQ(e.recordSets[0]->GetNextRecord(), nullptr);
  // Placed boxes keep their order left to right.
  EXPECT_LT(e.pPicture->objects[2].nRight, e.pPicture->objects[0].nLeft);
  EXPECT_LT(e.pPicture->objects[0].nRight, e.pPicture->objects[1].nLeft);
}

TEST(DocumentDiagrams, MistakesAreNamedWithTheirPlace) {
  const std::string head =
      R"({"types": [{"name": "Stop", "id": 100, "properties": [{"name": "Name", "id": 101}],
    "objects": [{"Name": "Hill"}]}, {"name": "Maps", "id": 900, "picture": true, )";
  const std::pair<std::string, std::string> cases[] = {
      {R"("objects": [{"name": "m", "shows": [{"type": 100, "name": "Dale"}]}]}]})",
       "/types/1/objects/0/shows/0/name: no object of the type 100 has the name \"Dale\" (its first "
       "property, Name)"},
      {R"("objects": [{"name": "m", "shows": [{"type": 300, "name": "Hill"}]}]}]})",
       "/types/1/objects/0/shows/0/type: no object type before this one has the id 300"},
      {R"("objects": [{"name": "m", "shows": [{"type": 100, "name": "Hill", "x": 1}]}]}]})",
       "/types/1/objects/0/shows/0/y: missing; a position needs both x and y"},
      {R"("objects": [{"name": "m", "shows": [{"type": 100, "name": "Hill"}], "lines": [{"from": 0, "to": 1}]}]}]})",
       "/types/1/objects/0/lines/0/to: expected the index of an object in shows"},
      {R"("properties": [], "objects": []}]})",
       "/types/1/properties: a picture type has no properties of its own"},
      {R"("objects": [{"name": "m", "show": []}]}]})", "/types/1/objects/0/show: unknown member"},
  };
  for (const auto& [tail, message] : cases) {
    std::string error = "(no error)";
    try {
      modelhost::LoadJsonText(head + tail, "maps.json");
    } catch (const modelhost::ModelError& e) {
      error = e.what();
    }
    EXPECT_EQ(error.rfind("maps.json: " + message, 0), 0u) << error;
  }
}

}  // namespace

// Documents as the binding writes them: page order with insertion and suspend/resume, the file
// written under a temporary name, document information, embedded fonts, Unicode text, images,
// the trace, and pages moved out of memory.
#include <dirent.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "quillet/pdf/pdflib.h"
#include "tests/pdf/pdf_tools.h"
#include "tests/unit/file_size_limit.h"
#include "tests/unit/temp_folder.h"

namespace {

const char* kText = "fontname={Times New Roman} encoding=auto fontsize=12 textformat=utf8";

// Writes text into a box near the top of the current page.
void Say(PDFlib& pdf, const std::string& text, double top = 800) {
  int flow = pdf.create_textflow(text, kText);
  EXPECT_EQ(pdf.fit_textflow(flow, 72, top - 40, 523, top, ""), "_stop");
  pdf.delete_textflow(flow);
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir))
      if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
        names.push_back(entry->d_name);
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

class DocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pdftest::HaveReaders()) GTEST_SKIP() << "qpdf and poppler-utils are not installed";
  }
  void ExpectClean(const std::string& path) {
    std::string report;
    EXPECT_TRUE(pdftest::QpdfCheck(path, report)) << report;
    for (const pdftest::FontRow& font : pdftest::Fonts(path)) {
      EXPECT_TRUE(font.embedded) << font.name;
      EXPECT_TRUE(font.subset) << font.name;
    }
  }
  TempFolder m_folder;
};

// Pages are kept in final order: an insertion moves the later pages on, suspended pages take
// more drawing when resumed, and the file shows each page's drawing on its page.
TEST_F(DocumentTest, InsertedAndResumedPagesKeepTheirOrder) {
  std::string path = m_folder / "order.pdf";
  PDFlib pdf;
  ASSERT_EQ(pdf.begin_document(path, ""), 1);
  for (const char* body : {"Alpha", "Bravo", "Charlie"}) {
    pdf.begin_page_ext(595, 842, "");
    Say(pdf, std::string("body ") + body);
    pdf.suspend_page("");
  }
  // Inserted as page 2, then as page 3 (after it): the old pages 2 and 3 become 4 and 5.
  pdf.begin_page_ext(595, 842, "pagenumber=2");
  Say(pdf, "body Contents1");
  pdf.suspend_page("");
  pdf.begin_page_ext(595, 842, "pagenumber=3");
  Say(pdf, "body Contents2");
  pdf.suspend_page("");
  EXPECT_EQ(pdf.get_value("pagecount", 0), 5);
  for (int n = 1; n <= 5; ++n) {
    pdf.resume_page("pagenumber=" + std::to_string(n));
    Say(pdf, "footer " + std::to_string(n), 100);
    pdf.end_page_ext("");
  }
  pdf.end_document("");

  ASSERT_EQ(pdftest::PageCount(path), 5);
  const char* bodies[] = {"Alpha", "Contents1", "Contents2", "Bravo", "Charlie"};
  for (int n = 1; n <= 5; ++n) {
    std::string text = pdftest::PageText(path, n);
    EXPECT_NE(text.find(std::string("body ") + bodies[n - 1]), std::string::npos) << n << ": " << text;
    EXPECT_NE(text.find("footer " + std::to_string(n)), std::string::npos) << n << ": " << text;
  }
  ExpectClean(path);
}

TEST_F(DocumentTest, PageMisuseIsAnException) {
  PDFlib pdf;
  struct Case {
    std::function<void()> call;
    const char* api;
    int number;
  } cases[] = {
      {[&] { pdf.begin_page_ext(595, 842, "pagenumber=3"); }, "begin_page_ext", PDFlib::kErrArgument},
      {[&] { pdf.begin_page_ext(0, 0, ""); }, "begin_page_ext", PDFlib::kErrArgument},
      {[&] { pdf.resume_page("pagenumber=2"); }, "resume_page", PDFlib::kErrArgument},
      {[&] { pdf.resume_page(""); }, "resume_page", PDFlib::kErrOptionList},
      {[&] { pdf.resume_page("pagenumber=1"); }, "resume_page", PDFlib::kErrScope},  // ended
      {[&] { pdf.rect(0, 0, 1, 1); }, "rect", PDFlib::kErrScope},                    // no page
      {[&] { pdf.fill(); }, "fill", PDFlib::kErrScope},
      {[&] { pdf.delete_textflow(99); }, "delete_textflow", PDFlib::kErrHandle},
      {[&] { pdf.get_value("imagewidth", 7); }, "get_value", PDFlib::kErrHandle},
  };
  ASSERT_EQ(pdf.begin_document(m_folder / "misuse.pdf", ""), 1);
  pdf.begin_page_ext(595, 842, "");
  pdf.end_page_ext("");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.api);
    try {
      c.call();
      ADD_FAILURE() << "no exception";
    } catch (const PDFlib::Exception& e) {
      EXPECT_EQ(e.get_apiname(), c.api);
      EXPECT_EQ(e.get_errnum(), c.number) << e.get_errmsg();
    }
  }
  pdf.begin_page_ext(595, 842, "");
  pdf.suspend_page("");
  try {
    pdf.end_document("");
    ADD_FAILURE() << "a suspended page was left open";
  } catch (const PDFlib::Exception& e) {
    EXPECT_NE(e.get_errmsg().find("page 2 has not been ended"), std::string::npos) << e.get_errmsg();
  }
}

// The file appears complete or not at all: nothing under the target's name until end_document,
// no temporary file left behind, an old report untouched when a document is abandoned.
TEST_F(DocumentTest, FileIsRenamedIntoPlaceOnlyWhenComplete) {
  std::string path = m_folder / "report.pdf";
  {
    std::ofstream old(path);
    old << "old report";
  }
  {
    PDFlib pdf;
    ASSERT_EQ(pdf.begin_document(path, ""), 1);
    pdf.begin_page_ext(595, 842, "");
    Say(pdf, "abandoned");
    pdf.end_page_ext("");
  }
  EXPECT_EQ(FolderEntries(m_folder.path()), std::vector<std::string>{"report.pdf"});
  std::ifstream old(path);
  std::string content((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "old report");

  PDFlib pdf;
  ASSERT_EQ(pdf.begin_document(path, ""), 1);
  pdf.begin_page_ext(595, 842, "");
  Say(pdf, "finished");
  pdf.end_page_ext("");
  pdf.end_document("");
  EXPECT_EQ(FolderEntries(m_folder.path()), std::vector<std::string>{"report.pdf"});
  EXPECT_NE(pdftest::PageText(path, 1).find("finished"), std::string::npos);
  ExpectClean(path);
}

// A write that fails part-way fails end_document with the file and the system's reason, and
// leaves the old report and no temporary file.
TEST_F(DocumentTest, FailedWriteLeavesTheOldReport) {
  // The write fails at the end of the document, or (with more pages than one block of output)
  // while the pages are drawn.
  for (const int nPages : {3, 400}) {
    SCOPED_TRACE(nPages);
    std::string path = m_folder / "report.pdf";
    {
      std::ofstream old(path);
      old << "old report";
    }
    PDFlib pdf;
    ASSERT_EQ(pdf.begin_document(path, ""), 1);
    for (int n = 0; n < nPages; ++n) {
      pdf.begin_page_ext(595, 842, "");
      Say(pdf, "a page of text that makes the file larger than the limit " + std::to_string(n));
      pdf.end_page_ext("");
    }
    FileSizeLimit limit(2000);
    ASSERT_TRUE(limit.active());
    try {
      pdf.end_document("");
      ADD_FAILURE() << "no exception";
    } catch (const PDFlib::Exception& e) {
      EXPECT_EQ(e.get_errnum(), PDFlib::kErrIO);
      EXPECT_EQ(e.get_apiname(), "end_document");
      EXPECT_NE(e.get_errmsg().find(path), std::string::npos) << e.get_errmsg();
      EXPECT_NE(e.get_errmsg().find("File too large"), std::string::npos) << e.get_errmsg();
    }
    EXPECT_EQ(FolderEntries(m_folder.path()), std::vector<std::string>{"report.pdf"});
    std::ifstream old(path);
    std::string content((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "old report");
  }
}

// Consecutive cells of the same colours are painted as one path: 10 white cells, a grey one and
// 10 white ones are painted with three fill-and-stroke operators, and every cell is in a path.
TEST_F(DocumentTest, SameColouredCellsArePaintedTogether) {
  std::string path = m_folder / "cells.pdf";
  PDFlib pdf;
  ASSERT_EQ(pdf.begin_document(path, ""), 1);
  pdf.begin_page_ext(595, 842, "");
  for (int n = 0; n < 21; ++n) {
    double grey = n == 10 ? 0.5 : 1;
    pdf.setcolor("fill", "rgb", grey, grey, grey, 0);
    pdf.rect(72, 700 - 10 * n, 100, 10);
    pdf.fill_stroke();
  }
  pdf.end_page_ext("");
  pdf.end_document("");
  std::string plain = m_folder / "plain.pdf";
  ASSERT_EQ(pdftest::RunTool({"qpdf", "--qdf", "--object-streams=disable", path, plain}).status, 0);
  std::ifstream in(plain, std::ios::binary);
  int paints = 0, rectangles = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.ends_with(" B")) ++paints;
    // cairo writes a rectangle of a longer path as a closed subpath, a lone one with "re".
    if (line.ends_with(" h") || line.ends_with(" re B")) ++rectangles;
  }
  EXPECT_EQ(paints, 3);
  EXPECT_EQ(rectangles, 21);
}

TEST_F(DocumentTest, UnwritableTargetGivesMinusOneWithTheReason) {
  PDFlib pdf;
  std::string missing = m_folder / "no/such/folder/report.pdf";
  EXPECT_EQ(pdf.begin_document(missing, ""), -1);
  EXPECT_NE(pdf.get_errmsg().find(missing), std::string::npos) << pdf.get_errmsg();
  EXPECT_NE(pdf.get_errmsg().find("No such file or directory"), std::string::npos) << pdf.get_errmsg();
  EXPECT_EQ(pdf.get_apiname(), "begin_document");
  EXPECT_EQ(pdf.begin_document(m_folder.path(), ""), -1);  // a folder
  // The object stays usable after a failed attempt.
  EXPECT_EQ(pdf.begin_document(m_folder / "ok.pdf", ""), 1);
}

// Information and text in Greek and Cyrillic read back as written; every font is embedded as a
// subset; text outside the face's coverage shows through pango's fallback.
TEST_F(DocumentTest, UnicodeInformationAndTextReadBack) {
  std::string path = m_folder / "unicode.pdf";
  PDFlib pdf;
  ASSERT_EQ(pdf.begin_document(path, ""), 1);
  pdf.set_info("Title", "Μοντέλο δεδομένων");
  pdf.set_info("Author", "Иван Петров");
  pdf.set_info("Subject", "Schéma");
  pdf.set_info("Creator", "Quillet");
  pdf.begin_page_ext(595, 842, "");
  Say(pdf, "Πελάτης Παραγγελία", 800);
  Say(pdf, "Заказчик Заказ", 700);
  int flow = pdf.create_textflow("Bold Ελληνικά", "fontname={Arial Bold Italic} encoding=auto fontsize=10");
  pdf.fit_textflow(flow, 72, 500, 500, 600, "");
  int fallback = pdf.create_textflow("Հայերեն שלום", "fontname={Courier New} encoding=auto fontsize=10");
  pdf.fit_textflow(fallback, 72, 400, 500, 500, "");
  pdf.fit_textline("Textline Ωμέγα", 72, 300, "fontname={Times New Roman} encoding=auto fontsize=10");
  pdf.setfont(pdf.load_font("Courier New", "auto", ""), 8);
  pdf.fit_textline("Current font", 72, 280, "");
  pdf.end_page_ext("");
  pdf.end_document("");

  EXPECT_EQ(pdftest::InfoField(path, "Title"), "Μοντέλο δεδομένων");
  EXPECT_EQ(pdftest::InfoField(path, "Author"), "Иван Петров");
  EXPECT_EQ(pdftest::InfoField(path, "Subject"), "Schéma");
  EXPECT_EQ(pdftest::InfoField(path, "Creator"), "Quillet");
  std::string text = pdftest::PageText(path, 1);
  for (const char* shown :
       {"Πελάτης Παραγγελία", "Заказчик Заказ", "Bold Ελληνικά", "Հայերեն", "Textline Ωμέγα", "Current font"})
    EXPECT_NE(text.find(shown), std::string::npos) << shown << " in " << text;
  std::vector<pdftest::FontRow> fonts = pdftest::Fonts(path);
  auto has = [&](const std::string& name) {
    for (const pdftest::FontRow& row : fonts)
      if (row.name.find(name) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has("LiberationSerif")) << "the metric-compatible face of Times New Roman";
  EXPECT_TRUE(has("LiberationSans-BoldItalic"));
  EXPECT_TRUE(has("DejaVu"));
  ExpectClean(path);
}

TEST(FontTest, FacesResolveByFamilyAndStyle) {
  PDFlib pdf;
  int times = pdf.load_font("Times New Roman", "auto", "fontwarning=false");
  int bold = pdf.load_font("Times New Roman Bold", "auto", "fontwarning=false");
  EXPECT_GT(times, 0);
  EXPECT_GT(bold, 0);
  EXPECT_NE(times, bold);
  EXPECT_EQ(pdf.load_font("Times New Roman", "auto", "fontwarning=false"), times);
  EXPECT_EQ(pdf.get_parameter("fontname", times), "Liberation Serif");
  EXPECT_EQ(pdf.get_parameter("fontname", pdf.load_font("Arial Italic", "host", "")), "Liberation Sans");
  EXPECT_EQ(pdf.get_parameter("fontname", pdf.load_font("DejaVu Sans Bold", "auto", "")), "DejaVu Sans");
  // A family that is not installed is not replaced by some other face.
  EXPECT_EQ(pdf.load_font("Tahoma", "auto", "fontwarning=false"), -1);
  EXPECT_EQ(pdf.get_errnum(), PDFlib::kErrFont);
  EXPECT_NE(pdf.get_errmsg().find("Tahoma"), std::string::npos);
  EXPECT_THROW(pdf.load_font("Tahoma", "auto", "fontwarning=true"), PDFlib::Exception);
  EXPECT_THROW(pdf.load_font("Times New Roman", "ebcdic", ""), PDFlib::Exception);
  EXPECT_GT(pdf.info_font(times, "ascender", ""), 0.8);
  EXPECT_LT(pdf.info_font(times, "descender", ""), -0.1);
}

// A JPEG file written by libjpeg, w x h pixels.
void WriteJpeg(const std::string& path, int width, int height) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      row[x * 3] = static_cast<unsigned char>(x * 255 / width);
      row[x * 3 + 1] = static_cast<unsigned char>(y * 255 / height);
      row[x * 3 + 2] = 128;
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  ASSERT_EQ(std::fclose(file), 0);
}

// JPEG files go in as they are, with the size from their header; a file that is missing or not
// an image gives -1; relative names are found through SearchPath.
TEST_F(DocumentTest, JpegImagesAreEmbeddedAsTheyAre) {
  std::string jpeg = m_folder / "picture.jpg";
  WriteJpeg(jpeg, 40, 20);
  std::string path = m_folder / "image.pdf";
  PDFlib pdf;
  ASSERT_EQ(pdf.begin_document(path, ""), 1);
  pdf.set_parameter("SearchPath", m_folder.path());
  int image = pdf.load_image("jpeg", "picture.jpg", "");
  ASSERT_GT(image, 0) << pdf.get_errmsg();
  EXPECT_EQ(pdf.get_value("imagewidth", image), 40);
  EXPECT_EQ(pdf.get_value("imageheight", image), 20);
  EXPECT_EQ(pdf.load_image("jpeg", m_folder / "missing.jpg", ""), -1);
  EXPECT_NE(pdf.get_errmsg().find("missing.jpg"), std::string::npos);
  EXPECT_EQ(pdf.load_image("auto", path.substr(0, path.size() - 9) + "picture.jpg.none", ""), -1);
  {
    std::ofstream text(m_folder / "not.jpg");
    text << "not a picture";
  }
  EXPECT_EQ(pdf.load_image("jpeg", m_folder / "not.jpg", ""), -1);
  EXPECT_NE(pdf.get_errmsg().find("is not a JPEG image"), std::string::npos) << pdf.get_errmsg();
  pdf.begin_page_ext(595, 842, "");
  pdf.fit_image(image, 72, 72, "boxsize={451 693} position={50 100} fitmethod=auto orientate=north");
  pdf.fit_image(image, 72, 400, "boxsize={10 10} position={0 0} fitmethod=auto orientate=east");
  pdf.close_image(image);
  EXPECT_THROW(pdf.fit_image(image, 0, 0, ""), PDFlib::Exception);
  pdf.end_page_ext("");
  pdf.end_document("");

  std::string json = pdftest::RunTool({"qpdf", "--json", path}).out;
  EXPECT_NE(json.find("/DCTDecode"), std::string::npos);
  EXPECT_NE(json.find("\"/Width\": 40"), std::string::npos);
  ExpectClean(path);
}

// The colour of pixel (x, y) of page 1 rendered at 72 dpi (one pixel per point, y from the top).
struct Pixel {
  int r, g, b;
};
Pixel PixelAt(const std::string& ppm, int x, int y) {
  // "P6\n<w> <h>\n255\n" and then rows of RGB bytes.
  std::istringstream header(ppm);
  std::string magic;
  int width = 0, height = 0, maximum = 0;
  header >> magic >> width >> height >> maximum;
  std::size_t start = static_cast<std::size_t>(header.tellg()) + 1;
  std::size_t at = start + (static_cast<std::size_t>(y) * width + x) * 3;
  if (magic != "P6" || at + 2 >= ppm.size()) return {-1, -1, -1};
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(ppm[i]); };
  return {byte(at), byte(at + 1), byte(at + 2)};
}

// orientate turns the picture so that its top edge points the way it says: the image's corners
// (red grows to the right, green downwards) land where the turn puts them.
TEST_F(DocumentTest, ImagesAreTurnedAsOrientateSays) {
  std::string jpeg = m_folder / "gradient.jpg";
  WriteJpeg(jpeg, 80, 40);
  std::string path = m_folder / "turned.pdf";
  PDFlib pdf;
  ASSERT_EQ(pdf.begin_document(path, ""), 1);
  int image = pdf.load_image("auto", jpeg, "");
  ASSERT_GT(image, 0) << pdf.get_errmsg();
  pdf.begin_page_ext(400, 400, "");
  // North at the top left; east below it: a box of 40 x 80 points from (100, 50) to (140, 130).
  pdf.fit_image(image, 100, 300, "orientate=north");
  pdf.fit_image(image, 100, 50, "boxsize={40 80} position={0 0} fitmethod=nofit orientate=east");
  pdf.end_page_ext("");
  pdf.end_document("");
  std::string ppm = pdftest::RunTool({"pdftoppm", "-r", "72", "-f", "1", "-l", "1", path}).out;
  auto near = [](Pixel p, int r, int g) { return std::abs(p.r - r) < 40 && std::abs(p.g - g) < 40; };
  // North: top left dark, top right red, bottom left green (page y 300..340 is rows 60..100).
  EXPECT_TRUE(near(PixelAt(ppm, 104, 64), 0, 0));
  EXPECT_TRUE(near(PixelAt(ppm, 175, 64), 255, 0));
  EXPECT_TRUE(near(PixelAt(ppm, 104, 95), 0, 255));
  // East (rows 270..350): the image's top left at the box's top right, its top right at the
  // bottom right, its bottom left at the top left.
  EXPECT_TRUE(near(PixelAt(ppm, 136, 274), 0, 0));
  EXPECT_TRUE(near(PixelAt(ppm, 136, 345), 255, 0));
  EXPECT_TRUE(near(PixelAt(ppm, 104, 274), 0, 255));
}

// With a trace file named and tracing on, each call adds one line; otherwise nothing is traced.
TEST_F(DocumentTest, TraceHasOneLinePerCallOnlyWhenOn) {
  std::string trace = m_folder / "pdflib_trace.trace";
  {
    PDFlib pdf;
    ASSERT_EQ(pdf.begin_document(m_folder / "quiet.pdf", ""), 1);
    pdf.begin_page_ext(595, 842, "");
    pdf.end_page_ext("");
    pdf.end_document("");
  }
  EXPECT_EQ(FolderEntries(m_folder.path()), std::vector<std::string>{"quiet.pdf"});
  {
    PDFlib pdf;
    pdf.set_parameter("tracefile", trace);
    pdf.set_parameter("trace", "true");
    pdf.set_parameter("warning", "false");
    ASSERT_EQ(pdf.begin_document(m_folder / "traced.pdf", ""), 1);
    pdf.begin_page_ext(595, 842, "");
    pdf.setcolor("fill", "rgb", 1, 0.5, 0, 0);
    int flow = pdf.create_textflow("say \"hi\"\n", kText);
    pdf.fit_textflow(flow, 72, 700, 300, 800, "blind=false");
    pdf.end_page_ext("");
    pdf.end_document("");
  }
  std::ifstream in(trace);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[7], "end_document(\"\")");
  EXPECT_EQ(lines[0], "set_parameter(\"warning\", \"false\")");
  EXPECT_EQ(lines[1], "begin_document(\"" + m_folder / "traced.pdf" + "\", \"\")");
  EXPECT_EQ(lines[3], "setcolor(\"fill\", \"rgb\", 1, 0.5, 0, 0)");
  EXPECT_EQ(lines[4], std::string("create_textflow(\"say \\\"hi\\\"\\n\", \"") + kText + "\")");
  EXPECT_EQ(lines[5], "fit_textflow(1, 72, 700, 300, 800, \"blind=false\")");
}

// Pages moved out of memory come back intact: the same document with a budget of nothing reads
// the same as with the default.
TEST_F(DocumentTest, PagesMovedOutOfMemoryComeBackIntact) {
  auto write = [&](const std::string& path, bool spill) {
    PDFlib pdf;
    if (spill) pdf.set_spill_budget(0);
    ASSERT_EQ(pdf.begin_document(path, ""), 1);
    for (int n = 1; n <= 4; ++n) {
      pdf.begin_page_ext(595, 842, n == 4 ? "pagenumber=1" : "");
      pdf.setcolor("fill", "rgb", 0.9, 0.9, 1, 0);
      pdf.rect(72, 700, 200, 20);
      pdf.fill_stroke();
      Say(pdf, "page body " + std::to_string(n));
      pdf.suspend_page("");
    }
    for (int n = 1; n <= 4; ++n) {
      pdf.resume_page("pagenumber=" + std::to_string(n));
      Say(pdf, "label " + std::to_string(n), 100);
      pdf.end_page_ext("");
    }
    pdf.end_document("");
  };
  write(m_folder / "memory.pdf", false);
  write(m_folder / "spilled.pdf", true);
  for (int n = 1; n <= 4; ++n)
    EXPECT_EQ(pdftest::PageText(m_folder / "memory.pdf", n), pdftest::PageText(m_folder / "spilled.pdf", n));
  EXPECT_NE(pdftest::PageText(m_folder / "spilled.pdf", 1).find("page body 4"), std::string::npos);
  ExpectClean(m_folder / "spilled.pdf");
}

TEST(Utf16Test, ConvertsToUtf8) {
  PDFlib pdf;
  std::string le("A\0\xb1\x03=\xd8\x00\xde", 8);  // A, alpha (U+03B1), U+1F600 as a surrogate pair
  EXPECT_EQ(pdf.utf16_to_utf8(le), "A\xce\xb1\xf0\x9f\x98\x80");
  EXPECT_EQ(pdf.utf16_to_utf8(std::string("\xfe\xff\x00\x41", 4)), "A");
  EXPECT_EQ(pdf.utf16_to_utf8(""), "");
  EXPECT_THROW(pdf.utf16_to_utf8("abc"), PDFlib::Exception);
}

}  // namespace

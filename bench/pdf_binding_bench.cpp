// The PDFlib binding on a report's worth of table cells: 2,000 tables of 31 rows and 6 columns
// (372,000 cells) laid out and written the way the PDF generator drives the binding: per cell an
// option list, a font load, blind fits while the row is measured, a filled and stroked rectangle
// and the final fit; a new page when the page is full; every page resumed at the end for its
// footer. Reports cells per second, pages, bytes, the peak resident memory, and the seconds spent
// before end_document (layout into display lists) and in it (replay onto cairo and writing).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "quillet/pdf/pdflib.h"

namespace {

// CPU seconds of this process: on a shared machine the wall clock also counts other work.
double CpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

constexpr int kTables = 2000;
constexpr int kRows = 31;
constexpr int kColumns = 6;
constexpr double kPageWidth = 595, kPageHeight = 842;
constexpr int kReserve = 45 + 2 * 10;

std::string CellText(int table, int row, int column) {
  switch (column) {
    case 0:
      return "column_" + std::to_string(row);
    case 1:
      return row % 3 == 0 ? "VARCHAR(40)" : row % 3 == 1 ? "INTEGER" : "NUMERIC(9)";
    case 2:
      return row % 2 == 0 ? "NOT NULL" : "";
    case 3:
      return row == 0 ? "PK" : "";
    case 4:
      return "'default " + std::to_string(table % 1000) + "'";
    default:
      // One row in five has a comment of two lines.
      return row % 5 == 0 ? "Comment of column " + std::to_string(row) : "Comment " + std::to_string(row);
  }
}

// The cursor and calls of the generator's table layout, reduced to what reaches the binding.
class Writer {
 public:
  explicit Writer(PDFlib& pdf) : m_pdf(pdf) {}

  std::string Options(bool bold) {
    int font =
        m_pdf.load_font(bold ? "Times New Roman Bold" : "Times New Roman", "auto", "fontwarning=false");
    m_pdf.setfont(font, 10);
    char options[256];
    std::snprintf(options, sizeof options,
                  "alignment=left fontname={%s} fontsize=10 underline=false strikeout=false encoding=auto "
                  "fillcolor={rgb %f %f %f} begoptlistchar=none textformat=utf8",
                  bold ? "Times New Roman Bold" : "Times New Roman", 0.0, 0.0, 0.0);
    return options;
  }

  void NewPage() {
    if (m_pages > 0) m_pdf.suspend_page("");
    m_pdf.begin_page_ext(kPageWidth, kPageHeight, "");
    ++m_pages;
    m_bottom = kPageHeight - 72;
  }

  std::string Fit(const std::string& text, const std::string& options, double left, double width,
                  double bottom, double height, bool blind) {
    int flow = m_pdf.create_textflow(text, options);
    std::string result = m_pdf.fit_textflow(flow, left + 5, bottom, left + width - 5, bottom + height,
                                            blind ? "blind=true" : "blind=false");
    m_pdf.delete_textflow(flow);
    return result;
  }

  void Row(const std::string* texts, int count, double width, bool bold, double r, double g, double b) {
    std::string options = Options(bold);
    int height = 10;
    for (int c = 0; c < count; ++c) {
      int h = height;
      while (Fit(texts[c], options, 72 + c * width, width, m_bottom - h, h, true) == "_boxfull") h += 10;
      height = std::max(height, h);
    }
    if (m_bottom - height <= kReserve) NewPage();
    m_bottom -= height;
    for (int c = 0; c < count; ++c) {
      m_pdf.setcolor("fill", "rgb", r, g, b, 0);
      m_pdf.rect(72 + c * width, m_bottom, width, height);
      m_pdf.fill_stroke();
      Fit(texts[c], options, 72 + c * width, width, m_bottom, height, false);
      ++m_cells;
    }
  }

  void Footers() {
    m_pdf.suspend_page("");
    std::string options = Options(false);
    for (int n = 1; n <= m_pages; ++n) {
      m_pdf.resume_page("pagenumber=" + std::to_string(n));
      Fit("Page " + std::to_string(n) + " of " + std::to_string(m_pages), options, 72, kPageWidth - 144, 10,
          20, false);
      m_pdf.end_page_ext("");
    }
  }

  int Pages() const { return m_pages; }
  long Cells() const { return m_cells; }

 private:
  PDFlib& m_pdf;
  int m_pages = 0;
  long m_cells = 0;
  double m_bottom = 0;
};

void BM_PdfBindingTables(benchmark::State& state) {
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("pdf-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::string path = (folder / "tables.pdf").string();
  long cells = 0;
  int pages = 0;
  double layout = 0, write = 0, layoutCpu = 0, writeCpu = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    double startCpu = CpuSeconds();
    PDFlib pdf;
    if (pdf.begin_document(path, "") != 1) {
      state.SkipWithError(pdf.get_errmsg().c_str());
      break;
    }
    Writer writer(pdf);
    writer.NewPage();
    const double width = 464.0 / kColumns;
    std::string texts[kColumns];
    for (int t = 0; t < kTables; ++t) {
      std::string title = "Table t" + std::to_string(t);
      writer.Row(&title, 1, 464, true, 0.8, 0.8, 0.9);
      const char* headings[kColumns] = {"Name", "Type", "Null", "Key", "Default", "Comment"};
      for (int c = 0; c < kColumns; ++c) texts[c] = headings[c];
      writer.Row(texts, kColumns, width, true, 0.9, 0.9, 0.9);
      for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) texts[c] = CellText(t, r, c);
        writer.Row(texts, kColumns, width, false, 1, 1, 1);
      }
    }
    writer.Footers();
    auto replay = std::chrono::steady_clock::now();
    double replayCpu = CpuSeconds();
    pdf.end_document("");
    auto done = std::chrono::steady_clock::now();
    layoutCpu = replayCpu - startCpu;
    writeCpu = CpuSeconds() - replayCpu;
    layout = std::chrono::duration<double>(replay - start).count();
    write = std::chrono::duration<double>(done - replay).count();
    cells = writer.Cells();
    pages = writer.Pages();
  }
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["cells"] = static_cast<double>(cells);
  state.counters["cells_per_second"] =
      benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kIsRate);
  state.counters["pages"] = pages;
  // Wall-clock and CPU seconds of the two halves: the calls up to end_document, and its replay and write.
  state.counters["layout_s"] = layout;
  state.counters["write_s"] = write;
  state.counters["layout_cpu_s"] = layoutCpu;
  state.counters["write_cpu_s"] = writeCpu;
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
  state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  std::filesystem::remove_all(folder);
}

BENCHMARK(BM_PdfBindingTables)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// One cell of a long text written as the generator writes a row taller than a page: blind fits
// that find the row's height (doubling, then halving back), then the text page after page.
// state.range(0) is the text's size; state.range(1) 0 for lines of words, 1 for one unbroken
// word. Time per megabyte stays the same as the text grows: it is broken into lines once.
void BM_PdfBindingLongCell(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  std::string text;
  if (state.range(1) == 0) {
    for (int line = 0; text.size() < size; ++line)
      text += "line " + std::to_string(line) + " of the long cell\n";
    text.resize(size);
  } else {
    text.assign(size, 'x');
  }
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("pdf-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "long-cell.pdf").string();
  int pages = 0;
  for (auto _ : state) {
    PDFlib pdf;
    if (pdf.begin_document(path, "") != 1) {
      state.SkipWithError(pdf.get_errmsg().c_str());
      break;
    }
    Writer writer(pdf);
    const std::string options = writer.Options(false);
    const int flow = pdf.create_textflow(text, options);
    auto fits = [&](double height) {
      return pdf.fit_textflow(flow, 77, 0, 531, height, "blind=true") != "_boxfull";
    };
    long high = 1;
    while (!fits(10.0 * static_cast<double>(high))) high *= 2;
    for (long low = high / 2; high - low > 1;) {
      const long middle = low + (high - low) / 2;
      if (fits(10.0 * static_cast<double>(middle)))
        high = middle;
      else
        low = middle;
    }
    std::string result = "_boxfull";
    while (result == "_boxfull") {
      writer.NewPage();
      result = pdf.fit_textflow(flow, 77, kReserve, 531, kPageHeight - 72, "blind=false");
    }
    pdf.delete_textflow(flow);
    writer.Footers();
    pdf.end_document("");
    pages = writer.Pages();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
  state.counters["pages"] = pages;
  std::filesystem::remove_all(folder);
}

BENCHMARK(BM_PdfBindingLongCell)
    ->Args({1 << 20, 0})
    ->Args({2 << 20, 0})
    ->Args({4 << 20, 0})
    ->Args({200 << 10, 1})
    ->Args({524289, 1})
    ->ArgNames({"bytes", "word"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

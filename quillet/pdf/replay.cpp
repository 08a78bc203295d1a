/*
 * Replays each page's recorded drawing operations onto one cairo PDF surface that streams its
 * bytes into an OutputFile, then adds the outline and finishes the file. Replay checks page
 * targets first, creates the surface at the first page's size and sets the metadata. For each page
 * it resizes the surface, writes a hidden destination if the page is a target, and runs a
 * PageReplay over the page's spilled chunks and then its in-memory operations. PageReplay keeps an
 * open batch of painted paths and an open run of glyphs and draws them only in Flush, so
 * operations that must keep their place (decorations, images) flush first. Failures surface as
 * std::runtime_error, from Check after each group of cairo calls or from the output's own write
 * error.
 */
#include "quillet/pdf/replay.h"

#include <cairo-pdf.h>

#include <cmath>
#include <map>
#include <stdexcept>
#include <string>

#include "quillet/pdf/text_layout.h"

namespace pdfbinding {

// Names the destination of a page by its 1-based position; the same name is written at the top of
// target pages and used by page links and bookmarks, e.g. page 3 gives "_page_3".
std::string PageDestName(int n) { return "_page_" + std::to_string(n); }

namespace {

// A value inside a cairo attribute string: single quotes, with quote and backslash escaped.
std::string AttributeString(const std::string& value) {
  std::string out = "'";
  for (char c : value) {
    // The backslash goes in before the character it escapes, e.g. it's becomes 'it\'s'.
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

// Fixed three decimals for attribute strings, e.g. 12.3456 becomes "12.346".
std::string Number(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.3f", v);
  return buffer;
}

// cairo's context status stays set once an error occurs, so one check after a group of calls
// reports a failure anywhere in that group.
void Check(cairo_t* cr, const char* what) {
  cairo_status_t status = cairo_status(cr);
  if (status != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error(std::string("cairo failed while drawing ") + what + ": " +
                             cairo_status_to_string(status));
}

enum class Paint : std::uint8_t { Fill, Stroke, FillStroke };

// One recorded path command, already in cairo's downward y: Move and Line use a, b as the point;
// Rect uses a, b as the top-left corner and c, d as width and height; Close uses none.
struct Segment {
  enum Kind : std::uint8_t { Move, Line, Close, Rect } kind;
  double a, b, c, d;
};

// The drawing of one page, with the merging of consecutive cells of the same colours.
class PageReplay {
 public:
  // Keeps references to the fonts and images, so both must outlive the replay; the page height is
  // only used to flip y.
  PageReplay(cairo_t* cr, const Page& page, FontStore& fonts, const std::vector<ImageInfo>& images)
      : m_cr(cr), m_height(page.height), m_fonts(fonts), m_images(images) {}

  // May be called several times for one page (spilled chunks, then the in-memory operations);
  // batches stay open between calls, so a merged path can span chunks.
  void Run(std::string_view ops) {
    DisplayReader in(ops);
    while (!in.done()) Step(in);
  }

  // Without this final Flush, the last open path batch or glyph run would never be drawn, because
  // the destructor only releases surfaces; Replay calls it before cairo_show_page.
  void Finish() {
    Flush();
    for (cairo_surface_t* surface : m_surfaces) cairo_surface_destroy(surface);
    m_surfaces.clear();
  }

  // Releases image surfaces when Finish was never reached, e.g. after an exception from Run.
  ~PageReplay() {
    for (cairo_surface_t* surface : m_surfaces) cairo_surface_destroy(surface);
  }

 private:
  // The display list measures y upward from the page bottom and cairo downward from the top: with
  // a height of 842, y 100 becomes 742.
  double Y(double y) const { return m_height - y; }

  // Reads one operation; its operands must be read in exactly the order they were written, or
  // every later operation is misread.
  void Step(DisplayReader& in) {
    switch (in.op()) {
      case Op::FillColor:
        m_fill = in.rgb();
        break;
      case Op::StrokeColor:
        m_stroke = in.rgb();
        break;
      case Op::LineWidth:
        m_lineWidth = in.f32();
        break;
      case Op::MoveTo: {
        double x = in.f32(), y = in.f32();
        // Segments are only recorded here; nothing reaches cairo until a paint operation moves
        // them into a batch and Flush draws it.
        m_pending.push_back({Segment::Move, x, Y(y), 0, 0});
        break;
      }
      case Op::LineTo: {
        double x = in.f32(), y = in.f32();
        m_pending.push_back({Segment::Line, x, Y(y), 0, 0});
        break;
      }
      case Op::ClosePath:
        m_pending.push_back({Segment::Close, 0, 0, 0, 0});
        break;
      case Op::Rect: {
        double x = in.f32(), y = in.f32(), w = in.f32(), h = in.f32();
        // y is the rectangle's bottom edge in display coordinates, so its top in cairo is Y(y) -
        // h: height 800, y 100, h 20 gives 680.
        m_pending.push_back({Segment::Rect, x, Y(y) - h, w, h});
        break;
      }
      case Op::Fill:
        AddPaint(Paint::Fill);
        break;
      case Op::Stroke:
        AddPaint(Paint::Stroke);
        break;
      case Op::FillStroke:
        AddPaint(Paint::FillStroke);
        break;
      case Op::TextRun: {
        std::uint32_t font = in.u32();
        Rgb color = in.rgb();
        double x = in.f32(), y = in.f32();
        std::string_view text = in.str();
        // Flushes the open run only when the font or colour changes, so consecutive runs of the
        // same style are drawn by one cairo_show_glyphs.
        StartGlyphs(font, color);
        // Both buffers are reused and FastGlyphs appends to them, so they are emptied first.
        m_xs.clear();
        m_ids.clear();
        // The glyphs are looked up again from the text and placed by nominal advances from x, the
        // way the fast layout measured them.
        TextEngine::FastGlyphs(m_fonts.Get(font), text, x, m_xs, m_ids);
        for (std::size_t i = 0; i < m_ids.size(); ++i) m_glyphs.push_back({m_ids[i], m_xs[i], Y(y)});
        break;
      }
      case Op::GlyphRun: {
        std::uint32_t font = in.u32();
        Rgb color = in.rgb();
        std::uint32_t count = in.u32();
        StartGlyphs(font, color);
        for (std::uint32_t i = 0; i < count; ++i) {
          std::uint32_t glyph = in.u32();
          double x = in.f32(), y = in.f32();
          m_glyphs.push_back({glyph, x, Y(y)});
        }
        break;
      }
      case Op::Decoration: {
        Rgb color = in.rgb();
        double x = in.f32(), y = in.f32(), w = in.f32(), h = in.f32();
        // Flushing first keeps paint order: the decoration lands above the paths and glyphs queued
        // before it.
        Flush();
        cairo_set_source_rgb(m_cr, color.r, color.g, color.b);
        cairo_rectangle(m_cr, x, Y(y) - h, w, h);
        cairo_fill(m_cr);
        break;
      }
      case Op::Image: {
        std::uint32_t image = in.u32();
        double x = in.f32(), y = in.f32(), scale = in.f32();
        // Quarter turns of the image, 0 to 3.
        int turns = in.u8();
        Flush();
        DrawImage(image, x, y, scale, turns);
        break;
      }
      case Op::Dest: {
        double x = in.f32(), y = in.f32();
        std::string name(in.str());
        // A named destination at a point inside the page, e.g. name a'b at (10, 100) on an
        // 800-point page gives name='a\'b' x=10.000 y=700.000.
        std::string attributes = "name=" + AttributeString(name) + " x=" + Number(x) + " y=" + Number(Y(y));
        cairo_tag_begin(m_cr, CAIRO_TAG_DEST, attributes.c_str());
        cairo_tag_end(m_cr, CAIRO_TAG_DEST);
        Check(m_cr, "a destination");
        break;
      }
      case Op::Link: {
        double llx = in.f32(), lly = in.f32(), urx = in.f32(), ury = in.f32();
        // Kind 2 is a URI, kind 1 a page by number (through its hidden destination), anything else
        // a named destination in target.
        int kind = in.u8();
        int page = static_cast<int>(in.u32());
        std::string target(in.str());
        std::string attributes = kind == 2   ? "uri=" + AttributeString(target)
                                 : kind == 1 ? "dest=" + AttributeString(PageDestName(page))
                                             : "dest=" + AttributeString(target);
        // cairo takes the rectangle as its top-left corner, width and height: llx 10, lly 100, urx
        // 60, ury 120 on an 800-point page gives rect=[10.000 680.000 50.000 20.000].
        attributes += " rect=[" + Number(llx) + " " + Number(Y(ury)) + " " + Number(urx - llx) + " " +
                      Number(ury - lly) + "]";
        // A link outside any structure element makes cairo 1.16 write a damaged file.
        cairo_tag_begin(m_cr, "Span", nullptr);
        cairo_tag_begin(m_cr, CAIRO_TAG_LINK, attributes.c_str());
        cairo_tag_end(m_cr, CAIRO_TAG_LINK);
        cairo_tag_end(m_cr, "Span");
        Check(m_cr, "a link");
        break;
      }
    }
  }

  // Compares only the state the mode uses: two fills with the same fill colour merge even if the
  // stroke colour or width changed in between.
  bool SamePaint(Paint mode) const {
    if (mode != m_paintMode) return false;
    bool fills = mode != Paint::Stroke, strokes = mode != Paint::Fill;
    return (!fills || m_batchFill == m_fill) &&
           (!strokes || (m_batchStroke == m_stroke && m_batchWidth == m_lineWidth));
  }

  // A paint with no pending segments does nothing and leaves the open batch as it is.
  void AddPaint(Paint mode) {
    if (m_pending.empty()) return;
    if (m_hasPaint && !SamePaint(mode)) Flush();
    // Flush draws paths before glyphs, so glyphs queued before a new batch opens are drawn now;
    // otherwise the new paths would cover text that came before them.
    if (!m_hasPaint && !m_glyphs.empty()) Flush();
    m_hasPaint = true;
    m_paintMode = mode;
    m_batchFill = m_fill;
    m_batchStroke = m_stroke;
    m_batchWidth = m_lineWidth;
    // Each painted subpath joins the batch's single path, and all of them are filled or stroked
    // together in Flush.
    m_path.insert(m_path.end(), m_pending.begin(), m_pending.end());
    m_pending.clear();
  }

  void StartGlyphs(std::uint32_t font, const Rgb& color) {
    if (!m_glyphs.empty() && (font != m_glyphFont || !(color == m_glyphColor))) Flush();
    m_glyphFont = font;
    m_glyphColor = color;
  }

  // Draws the path batch, then the glyph run, and empties both; with nothing queued it does
  // nothing.
  void Flush() {
    if (m_hasPaint) {
      cairo_new_path(m_cr);
      for (const Segment& s : m_path) {
        switch (s.kind) {
          case Segment::Move:
            cairo_move_to(m_cr, s.a, s.b);
            break;
          case Segment::Line:
            cairo_line_to(m_cr, s.a, s.b);
            break;
          case Segment::Close:
            cairo_close_path(m_cr);
            break;
          case Segment::Rect:
            cairo_rectangle(m_cr, s.a, s.b, s.c, s.d);
            break;
        }
      }
      // fill_preserve keeps the path so a FillStroke batch strokes exactly what it filled.
      if (m_paintMode != Paint::Stroke) {
        cairo_set_source_rgb(m_cr, m_batchFill.r, m_batchFill.g, m_batchFill.b);
        cairo_fill_preserve(m_cr);
      }
      if (m_paintMode != Paint::Fill) {
        cairo_set_source_rgb(m_cr, m_batchStroke.r, m_batchStroke.g, m_batchStroke.b);
        cairo_set_line_width(m_cr, m_batchWidth);
        cairo_stroke_preserve(m_cr);
      }
      // Clears the preserved path so the next cairo call starts empty.
      cairo_new_path(m_cr);
      m_path.clear();
      m_hasPaint = false;
      Check(m_cr, "paths");
    }
    if (!m_glyphs.empty()) {
      cairo_set_scaled_font(m_cr, m_fonts.Get(m_glyphFont).scaled);
      cairo_set_source_rgb(m_cr, m_glyphColor.r, m_glyphColor.g, m_glyphColor.b);
      cairo_show_glyphs(m_cr, m_glyphs.data(), static_cast<int>(m_glyphs.size()));
      m_glyphs.clear();
      Check(m_cr, "text");
    }
  }

  void DrawImage(std::uint32_t image, double x, double y, double scale, int turns) {
    // Image ids are 1-based; an id of 0 wraps to a very large index and at throws
    // std::out_of_range.
    const ImageInfo& info = m_images.at(image - 1);
    // A surface per placement: cairo 1.16 names a surface painted twice on one page twice in
    // the page's resources.
    cairo_surface_t* surface = OpenImageSurface(info);
    // Each surface is kept until Finish or the destructor releases it.
    m_surfaces.emplace_back(surface);
    // w and h are the placed size, with the sides swapped for odd turns: a 100 by 50 image at
    // scale 2 with one turn gives w 100, h 200.
    bool sideways = (turns % 2) == 1;
    double w = scale * (sideways ? info.height : info.width);
    double h = scale * (sideways ? info.width : info.height);
    cairo_save(m_cr);
    // Moves to the top-left corner of the placed box; each case below turns the image about that
    // corner so it still fills the box w by h.
    cairo_translate(m_cr, x, Y(y) - h);
    switch (turns) {
      case 1:
        cairo_translate(m_cr, w, 0);
        cairo_rotate(m_cr, M_PI / 2);
        break;
      case 2:
        cairo_translate(m_cr, w, h);
        cairo_rotate(m_cr, M_PI);
        break;
      case 3:
        cairo_translate(m_cr, 0, h);
        cairo_rotate(m_cr, -M_PI / 2);
        break;
      default:
        break;
    }
    // Scaling after the rotation makes one image pixel scale points along the image's own axes.
    cairo_scale(m_cr, scale, scale);
    cairo_set_source_surface(m_cr, surface, 0, 0);
    cairo_paint(m_cr);
    // Restores the transformation so later operations use plain page coordinates.
    cairo_restore(m_cr);
    Check(m_cr, "an image");
  }

  cairo_t* m_cr;
  double m_height;
  FontStore& m_fonts;
  const std::vector<ImageInfo>& m_images;
  std::vector<cairo_surface_t*> m_surfaces;

  Rgb m_fill, m_stroke;
  double m_lineWidth = 1;
  std::vector<Segment> m_pending;

  bool m_hasPaint = false;
  Paint m_paintMode = Paint::Fill;
  Rgb m_batchFill, m_batchStroke;
  double m_batchWidth = 1;
  std::vector<Segment> m_path;

  std::uint32_t m_glyphFont = 0;
  Rgb m_glyphColor;
  std::vector<cairo_glyph_t> m_glyphs;
  std::vector<float> m_xs;
  std::vector<std::uint32_t> m_ids;
};

// cairo's stream callback: closure is the OutputFile, and a failed write becomes a write error
// that sets the surface's status.
cairo_status_t WriteToFile(void* closure, const unsigned char* data, unsigned int length) {
  return static_cast<OutputFile*>(closure)->Write(data, length) ? CAIRO_STATUS_SUCCESS
                                                                : CAIRO_STATUS_WRITE_ERROR;
}

// Destroys the context before the surface on every way out of Replay, including exceptions; cr
// stays null until the context exists.
struct SurfaceGuard {
  cairo_surface_t* surface;
  cairo_t* cr = nullptr;
  ~SurfaceGuard() {
    if (cr != nullptr) cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
};

// std::map::at throws std::out_of_range for an information key missing from this table.
const std::map<std::string, cairo_pdf_metadata_t>& MetadataKeys() {
  static const std::map<std::string, cairo_pdf_metadata_t> keys = {
      {"Title", CAIRO_PDF_METADATA_TITLE},     {"Author", CAIRO_PDF_METADATA_AUTHOR},
      {"Subject", CAIRO_PDF_METADATA_SUBJECT}, {"Keywords", CAIRO_PDF_METADATA_KEYWORDS},
      {"Creator", CAIRO_PDF_METADATA_CREATOR}, {"CreationDate", CAIRO_PDF_METADATA_CREATE_DATE},
  };
  return keys;
}

}  // namespace

void Replay(Document& document, PageStore& store, FontStore& fonts, const std::vector<ImageInfo>& images,
            OutputFile& out) {
  if (document.pages.empty()) throw std::runtime_error("the document has no pages");
  // Maps each page object to its 1-based position, for bookmarks that point at a page rather than
  // a number.
  std::map<const Page*, int> positions;
  for (std::size_t i = 0; i < document.pages.size(); ++i)
    positions[document.pages[i].get()] = static_cast<int>(i + 1);
  // Every page target is checked before the surface exists, so a bad target stops the run before
  // anything is written.
  for (int target : document.pageTargets)
    if (target < 1 || target > static_cast<int>(document.pages.size()))
      throw std::runtime_error("a link or bookmark leads to page " + std::to_string(target) +
                               " of a document of " + std::to_string(document.pages.size()) + " pages");
  // The pages that get a hidden destination: the document's page targets plus the pages of
  // bookmarks that have neither a name nor a page number.
  std::set<int> targets = document.pageTargets;
  for (const Bookmark& bookmark : document.bookmarks)
    if (bookmark.destName.empty() && bookmark.page == 0) targets.insert(positions.at(bookmark.at));

  const Page& first = *document.pages.front();
  // The first page's size only starts the surface; each page sets its own size before it is drawn.
  SurfaceGuard guard{cairo_pdf_surface_create_for_stream(WriteToFile, &out, first.width, first.height)};
  cairo_surface_t* surface = guard.surface;
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error(std::string("cannot start the PDF: ") +
                             cairo_status_to_string(cairo_surface_status(surface)));
  for (const auto& [key, value] : document.info)
    cairo_pdf_surface_set_metadata(surface, MetadataKeys().at(key), value.c_str());
  guard.cr = cairo_create(surface);
  cairo_t* cr = guard.cr;

  std::string buffer;
  for (std::size_t i = 0; i < document.pages.size(); ++i) {
    Page& page = *document.pages[i];
    int position = static_cast<int>(i + 1);
    // Must come before any drawing on the page, since it sets the size of the page being started.
    cairo_pdf_surface_set_size(surface, page.width, page.height);
    if (targets.count(position) != 0) {
      // At x=0 y=0, which in cairo is the page's top-left corner.
      std::string attributes = "name=" + AttributeString(PageDestName(position)) + " x=0 y=0";
      cairo_tag_begin(cr, CAIRO_TAG_DEST, attributes.c_str());
      cairo_tag_end(cr, CAIRO_TAG_DEST);
    }
    PageReplay replay(cr, page, fonts, images);
    // Spilled chunks were written before the operations still in memory, so they are replayed
    // first; buffer is reused for each chunk.
    for (const PageStore::Chunk& chunk : page.spilled) {
      store.Read(chunk, buffer);
      replay.Run(buffer);
    }
    replay.Run(page.ops);
    replay.Finish();
    // Swapping with an empty string releases the capacity, so each page's memory is freed as soon
    // as the page is out.
    std::string().swap(page.ops);
    page.spilled.clear();
    cairo_show_page(cr);
    // A failed write of the file is told with the file and the system's reason, not as cairo's
    // general stream error.
    if (!out.WriteError().empty()) throw std::runtime_error(out.WriteError());
    Check(cr, "a page");
  }

  // cairo's outline ids in bookmark order; a parent is a 1-based index into earlier bookmarks, so
  // it must come before its children, or at throws.
  std::vector<int> outlineIds;
  for (const Bookmark& bookmark : document.bookmarks) {
    // A named destination wins; else the page number's hidden destination; else the position of
    // the page object.
    std::string dest = !bookmark.destName.empty() ? bookmark.destName
                       : bookmark.page != 0       ? PageDestName(bookmark.page)
                                                  : PageDestName(positions.at(bookmark.at));
    int parent = bookmark.parent == 0 ? CAIRO_PDF_OUTLINE_ROOT : outlineIds.at(bookmark.parent - 1);
    std::string attributes = "dest=" + AttributeString(dest);
    outlineIds.push_back(cairo_pdf_surface_add_outline(
        surface, parent, bookmark.text.c_str(), attributes.c_str(),
        bookmark.open ? CAIRO_PDF_OUTLINE_FLAG_OPEN : static_cast<cairo_pdf_outline_flags_t>(0)));
  }

  // The context goes before the surface is finished, and guard.cr is cleared so the guard does not
  // destroy it a second time.
  cairo_destroy(cr);
  guard.cr = nullptr;
  // Finishing writes the rest of the file through the callback, so the write error is checked
  // again after it.
  cairo_surface_finish(surface);
  cairo_status_t status = cairo_surface_status(surface);
  if (!out.WriteError().empty()) throw std::runtime_error(out.WriteError());
  if (status != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error(std::string("cannot finish the PDF: ") + cairo_status_to_string(status));
}

}  // namespace pdfbinding

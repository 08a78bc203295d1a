// A diagram becomes a Graphviz graph: one node per box, labelled with an HTML-like table (title
// row, then one row per field, key fields marked and in bold), one edge per line. Node names
// are numbers: no model text is ever parsed as graph syntax, and label text is escaped.
#include "modelhost/diagram/diagram_graph.h"

#include <gvc.h>
#include <gvcjob.h>
#include <gvplugin.h>
#include <gvplugin_device.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>

#include "modelhost/diagram/bounded_work.h"
#include "modelhost/diagram/diagram_files.h"

namespace modelhost {

namespace {

// Colours of a box: tests find the boxes in the image by them.
constexpr const char* kTitleColour = "#1F4E79";
constexpr const char* kBodyColour = "#FFF8DC";
constexpr const char* kFace = "DejaVu Sans";
constexpr const char* kBoldFace = "DejaVu Sans Bold";
// Room around the drawing, in inches: arrows and borders at the edge stay whole.
constexpr double kPadInches = 0.25;

// Messages Graphviz reports while one diagram is drawn.
std::string* g_pMessages = nullptr;
int CollectMessage(char* text) {
  if (g_pMessages && text && g_pMessages->size() < 4096) g_pMessages->append(text);
  return 0;
}
class MessageCapture {
 public:
  explicit MessageCapture(std::string& messages) : m_previous(agseterrf(CollectMessage)) {
    g_pMessages = &messages;
    agreseterrors();
  }
  ~MessageCapture() {
    agseterrf(m_previous);
    g_pMessages = nullptr;
  }
  MessageCapture(const MessageCapture&) = delete;
  MessageCapture& operator=(const MessageCapture&) = delete;

 private:
  agusererrf m_previous;
};

// A graph and its layout, both freed on every path.
class Graph {
 public:
  Graph(GVC_t* gvc) : m_gvc(gvc), m_g(agopen(const_cast<char*>("diagram"), Agdirected, nullptr)) {
    if (!m_g) throw std::runtime_error("Graphviz cannot make a graph");
  }
  ~Graph() {
    if (m_bLaidOut) gvFreeLayout(m_gvc, m_g);
    agclose(m_g);
  }
  Graph(const Graph&) = delete;
  Graph& operator=(const Graph&) = delete;
  Agraph_t* get() const { return m_g; }
  void LaidOut() { m_bLaidOut = true; }
  void FreeLayout() {
    if (m_bLaidOut) gvFreeLayout(m_gvc, m_g);
    m_bLaidOut = false;
  }

 private:
  GVC_t* m_gvc;
  Agraph_t* m_g;
  bool m_bLaidOut = false;
};

void Set(void* object, const char* name, const std::string& value) {
  agsafeset(object, const_cast<char*>(name), const_cast<char*>(value.c_str()), const_cast<char*>(""));
}

// Text for an HTML-like label: markup characters as entities, control characters as blanks,
// backslashes drawn as backslashes.
void AppendEscaped(std::string& out, const std::string& text) {
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      case '\\':
        // Graphviz reads \N, \G, \L, \E, \T and \H in a label's text as the node's or the graph's
        // name, and a backslash that ends the text as the start of one: a word joiner (drawn as
        // nothing) after every backslash keeps the text as it is.
        out += "\\&#8288;";
        break;
      default:
        out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
    }
  }
}

// Bold text comes from a bold face, not from <B>: Graphviz 2.42's text layout loses the text of
// every span it styles through markup (<B>, <U>, <I>).
std::string Label(const DiagramItem& item) {
  std::string label = "<TABLE BORDER=\"1\" CELLBORDER=\"0\" CELLSPACING=\"0\" CELLPADDING=\"3\" BGCOLOR=\"";
  label += kBodyColour;
  label += "\"><TR><TD COLSPAN=\"3\" BGCOLOR=\"";
  label += kTitleColour;
  label += "\"><FONT COLOR=\"white\" FACE=\"";
  label += kBoldFace;
  label += "\">";
  AppendEscaped(label, item.name.empty() ? std::string(" ") : item.name);
  label += "</FONT></TD></TR>";
  for (const DiagramField& field : item.fields) {
    label += "<TR><TD ALIGN=\"LEFT\">";
    label += field.key ? "PK" : field.reference ? "FK" : " ";
    label += "</TD><TD ALIGN=\"LEFT\">";
    if (field.key) label += std::string("<FONT FACE=\"") + kBoldFace + "\">";
    AppendEscaped(label, field.text.empty() ? std::string(" ") : field.text);
    if (field.key) label += "</FONT>";
    label += "</TD><TD ALIGN=\"LEFT\">";
    AppendEscaped(label, field.type.empty() ? std::string(" ") : field.type);
    label += "</TD></TR>";
  }
  label += "</TABLE>";
  return label;
}

// Characters (not bytes: UTF-8 sequences count once) of a text.
std::size_t Characters(const std::string& text) {
  std::size_t n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// Characters of the longest line of a box: what its width grows with.
std::size_t LongestLine(const DiagramItem& item) {
  std::size_t longest = Characters(item.name);
  for (const DiagramField& field : item.fields)
    longest = std::max(longest, Characters(field.text) + Characters(field.type) + 4);
  return longest;
}

std::int64_t Pixels(double points) {
  return static_cast<std::int64_t>(std::ceil(points * DiagramDrawer::kDpi / 72));
}

// The image's size from its PNG header (IHDR: width and height, big-endian, from byte 16).
bool PngSize(const char* data, unsigned length, int& width, int& height) {
  if (length < 24) return false;
  auto word = [&](int at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(data[at + i]);
    return v;
  };
  if (word(16) > 0x7FFFFFFF || word(20) > 0x7FFFFFFF) return false;
  width = static_cast<int>(word(16));
  height = static_cast<int>(word(20));
  return true;
}

// Every box has a position of the model's own: no layout moves them.
bool AllPlaced(const Diagram& diagram) {
  return !diagram.items.empty() && std::all_of(diagram.items.begin(), diagram.items.end(),
                                               [](const DiagramItem& item) { return item.placed; });
}

std::string WhyNot(const std::string& what, std::int64_t value, std::int64_t limit) {
  return what + " " + std::to_string(value) + " is beyond the limit of " + std::to_string(limit);
}

}  // namespace

// The estimates stay below what Graphviz draws (DejaVu Sans at 14 points: about 8 points a
// character and 19 points a line, with padding), so the pre-layout check refuses only diagrams
// that are surely too big.
double EstimatedBoxWidth(const DiagramItem& item) {
  return 7.0 * static_cast<double>(LongestLine(item)) + 10;
}
double EstimatedBoxHeight(const DiagramItem& item) {
  return 18.0 * static_cast<double>(item.fields.size() + 1) + 2;
}

namespace {

// A JPEG image straight from the cairo renderer's pixels: a Graphviz device whose output is the
// surface the renderer drew on (no PNG made and read back). The device hands the pixels to
// JpegOfPixels while the surface lives; the image goes where g_pJpeg points.
constexpr const char* kJpegDevice = "diagramjpeg:cairo";
struct JpegTarget {
  std::string bytes;
  int nWidth = 0, nHeight = 0;
  bool bMade = false;
};
JpegTarget* g_pJpeg = nullptr;

void FormatJpeg(GVJ_t* job) {
  if (!g_pJpeg || !job->imagedata || job->width == 0 || job->height == 0) return;
  const int width = static_cast<int>(job->width), height = static_cast<int>(job->height);
  try {
    g_pJpeg->bMade = JpegOfPixels(reinterpret_cast<const unsigned char*>(job->imagedata), width, height,
                                  width * 4, g_pJpeg->bytes);
    g_pJpeg->nWidth = width;
    g_pJpeg->nHeight = height;
  } catch (...) {
    // Nothing may leave through Graphviz's C code: the image is reported as not made.
    g_pJpeg->bMade = false;
  }
}

gvdevice_engine_t g_jpegEngine = {nullptr, FormatJpeg, nullptr};
gvdevice_features_t g_jpegFeatures = {GVDEVICE_BINARY_FORMAT | GVDEVICE_DOES_TRUECOLOR,
                                      {0., 0.},
                                      {0., 0.},
                                      {DiagramDrawer::kDpi, DiagramDrawer::kDpi}};
gvplugin_installed_t g_jpegDevices[] = {
    {0, const_cast<char*>(kJpegDevice), 0, &g_jpegEngine, &g_jpegFeatures},
    {0, nullptr, 0, nullptr, nullptr}};
gvplugin_api_t g_jpegApis[] = {{API_device, g_jpegDevices}, {static_cast<api_t>(0), nullptr}};
gvplugin_library_t g_jpegLibrary = {const_cast<char*>("diagramjpeg"), g_jpegApis};

// Graphviz's context, one for the process: its text layout keeps a pointer to the last font name
// it measured, which points into the context's font table, so a context made after another was
// freed would read freed memory (Graphviz 2.42). Freed at exit.
GVC_t* SharedContext() {
  static const std::unique_ptr<GVC_t, int (*)(GVC_t*)> context(
      [] {
        GVC_t* gvc = gvContext();
        if (gvc) gvAddLibrary(gvc, &g_jpegLibrary);
        return gvc;
      }(),
      gvFreeContext);
  if (!context) throw std::runtime_error("Graphviz cannot start");
  return context.get();
}

}  // namespace

namespace {

// The processors this process may run on (its affinity, which a container or taskset narrows).
int ProcessorsToUse() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
  const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

}  // namespace

// Each drawing process holds at most its largest image while it draws: four of them bound the
// memory a run's pictures take at four times the largest, whatever the machine.
DiagramDrawer::DiagramDrawer(int nProcesses)
    : m_gvc(SharedContext()),
      m_nProcesses(std::clamp(nProcesses > 0 ? nProcesses : ProcessorsToUse(), 1, 4)) {}

DiagramDrawer::~DiagramDrawer() = default;

int DiagramDrawer::ProcessesStarted() const { return m_pool ? m_pool->ChildrenStarted() : 0; }

// The layout's time grows with boxes and lines, and the image is at least as large as its boxes
// together.
bool WithinLimitsBeforeLayout(const Diagram& diagram, const DiagramLimits& limits, std::string& whyNot) {
  if (diagram.items.size() > limits.nMaxBoxes) {
    whyNot = WhyNot("the number of objects", static_cast<std::int64_t>(diagram.items.size()),
                    static_cast<std::int64_t>(limits.nMaxBoxes));
    return false;
  }
  if (diagram.lines.size() > limits.nMaxLines) {
    whyNot = WhyNot("the number of lines", static_cast<std::int64_t>(diagram.lines.size()),
                    static_cast<std::int64_t>(limits.nMaxLines));
    return false;
  }
  double area = 0;
  for (const DiagramItem& item : diagram.items) {
    const std::int64_t w = Pixels(EstimatedBoxWidth(item)), h = Pixels(EstimatedBoxHeight(item));
    if (w > limits.nMaxSide || h > limits.nMaxSide) {
      whyNot = WhyNot("the size of the box of " + item.name, std::max(w, h), limits.nMaxSide);
      return false;
    }
    area += static_cast<double>(w) * static_cast<double>(h);
  }
  if (area > static_cast<double>(limits.nMaxPixels)) {
    whyNot = WhyNot("the area of the boxes in pixels", static_cast<std::int64_t>(area), limits.nMaxPixels);
    return false;
  }
  // Boxes placed by the model: the image spans at least the distance between their centres.
  if (!AllPlaced(diagram)) return true;
  double minX = diagram.items.front().x, maxX = minX, minY = diagram.items.front().y, maxY = minY;
  for (const DiagramItem& item : diagram.items) {
    if (!std::isfinite(item.x) || !std::isfinite(item.y)) {
      whyNot = "the position of the box of " + item.name + " is not a finite number";
      return false;
    }
    minX = std::min(minX, item.x);
    maxX = std::max(maxX, item.x);
    minY = std::min(minY, item.y);
    maxY = std::max(maxY, item.y);
  }
  // Compared in points first: a distance of 1e308 points has no pixel count.
  const double limitPoints = static_cast<double>(limits.nMaxSide) * 72 / DiagramDrawer::kDpi;
  const double span = std::max(maxX - minX, maxY - minY);
  if (!(span <= limitPoints)) {
    whyNot = "the distance between the positions of the boxes (" +
             std::to_string(std::llround(std::min(span, 1e18))) + " points) is beyond the limit of " +
             std::to_string(limits.nMaxSide) + " pixels";
    return false;
  }
  return true;
}

namespace {

// The dot layout puts every table that only refers to one table side by side in the rank above
// it, and every box without lines side by side in the top rank: a schema's hubs and its loose
// tables make images many times wider than tall, and too wide to draw. So boxes whose only line
// goes to a box with several such are put on one of kStagger ranks in turn (longer edges), and
// boxes without lines are chained by invisible edges into columns of about the square root of
// their number.
constexpr int kStagger = 3;
// Diagrams of fewer boxes stay downward whatever their shape (a table and those next to it).
constexpr std::size_t kMinItemsToTurn = 12;
void Unflatten(Agraph_t* g, const Diagram& diagram, const std::vector<Agnode_t*>& nodes,
               const std::vector<Agedge_t*>& edges) {
  std::vector<int> degree(nodes.size(), 0), leaves(nodes.size(), 0);
  for (const DiagramLine& line : diagram.lines)
    if (line.from < nodes.size() && line.to < nodes.size() && line.from != line.to) {
      ++degree[line.from];
      ++degree[line.to];
    }
  for (std::size_t i = 0; i < diagram.lines.size(); ++i) {
    const DiagramLine& line = diagram.lines[i];
    if (!edges[i] || line.from == line.to) continue;
    std::uint32_t hub;
    if (degree[line.from] == 1)
      hub = line.to;
    else if (degree[line.to] == 1)
      hub = line.from;
    else
      continue;
    if (const int k = leaves[hub]++ % kStagger; k > 0) Set(edges[i], "minlen", std::to_string(k + 1));
  }
  std::vector<std::size_t> loose;
  for (std::size_t n = 0; n < nodes.size(); ++n)
    if (degree[n] == 0) loose.push_back(n);
  const auto column = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(loose.size()))));
  for (std::size_t i = 1; i < loose.size(); ++i)
    if (i % column != 0) Set(agedge(g, nodes[loose[i - 1]], nodes[loose[i]], nullptr, 1), "style", "invis");
}

// The layout and the drawing, in the drawing process.
DrawnDiagram LayOutAndDraw(GVC_t* gvc, const Diagram& diagram, const DiagramLimits& limits,
                           DiagramImage format) {
  DrawnDiagram drawn;
  std::string messages;
  MessageCapture capture(messages);
  Graph graph(gvc);
  Agraph_t* g = graph.get();
  const bool bPlaced = AllPlaced(diagram);
  // Placed boxes keep their distances from the top left box; the numbers Graphviz reads stay small.
  double originX = 0, originY = 0;
  if (bPlaced) {
    originX = diagram.items.front().x;
    originY = diagram.items.front().y;
    for (const DiagramItem& item : diagram.items) {
      originX = std::min(originX, item.x);
      originY = std::min(originY, item.y);
    }
  }
  char number[32];
  std::snprintf(number, sizeof number, "%g", DiagramDrawer::kDpi);
  Set(g, "dpi", number);
  std::snprintf(number, sizeof number, "%g", kPadInches);
  Set(g, "pad", number);
  Set(g, "bgcolor", "white");
  Set(g, "nodesep", "0.4");
  Set(g, "ranksep", "0.6");
  if (bPlaced) {
    Set(g, "overlap", "true");
    Set(g, "splines", "true");
  }
  std::vector<Agnode_t*> nodes;
  nodes.reserve(diagram.items.size());
  for (std::size_t i = 0; i < diagram.items.size(); ++i) {
    std::string name = "n" + std::to_string(i);
    Agnode_t* node = agnode(g, name.data(), 1);
    Set(node, "shape", "plain");
    Set(node, "fontname", kFace);
    Set(node, "fontsize", "14");
    std::string label = Label(diagram.items[i]);
    char* html = agstrdup_html(g, label.data());
    agsafeset(node, const_cast<char*>("label"), html, const_cast<char*>(""));
    agstrfree(g, html);
    if (bPlaced) {
      // The layout's y grows upward.
      std::snprintf(number, sizeof number, "%.2f,%.2f!", diagram.items[i].x - originX,
                    -(diagram.items[i].y - originY));
      Set(node, "pos", number);
    }
    nodes.push_back(node);
  }
  std::vector<Agedge_t*> edges(diagram.lines.size(), nullptr);
  for (std::size_t i = 0; i < diagram.lines.size(); ++i) {
    const DiagramLine& line = diagram.lines[i];
    if (line.from >= nodes.size() || line.to >= nodes.size()) continue;
    edges[i] = agedge(g, nodes[line.from], nodes[line.to], nullptr, 1);
  }
  if (!bPlaced) Unflatten(g, diagram, nodes, edges);

  // Processor time: what the drawing costs whatever else the machine runs.
  const std::clock_t start = std::clock();
  const auto layOut = [&] {
    if (gvLayout(gvc, g, bPlaced ? "nop" : "dot") != 0)
      throw std::runtime_error("Graphviz cannot lay out the diagram " + diagram.name + ": " + messages);
    graph.LaidOut();
  };
  const auto longerSide = [&] {
    return std::max(GD_bb(g).UR.x - GD_bb(g).LL.x, GD_bb(g).UR.y - GD_bb(g).LL.y);
  };
  layOut();
  // Many boxes in few ranks (tables that all refer to the same few): ranks from left to right
  // stack them, and the image is as many times less wide, when the first layout was flat.
  if (!bPlaced && diagram.items.size() > kMinItemsToTurn &&
      GD_bb(g).UR.x - GD_bb(g).LL.x > 2 * (GD_bb(g).UR.y - GD_bb(g).LL.y)) {
    const double downward = longerSide();
    graph.FreeLayout();
    Set(g, "rankdir", "LR");
    layOut();
    if (longerSide() > downward) {
      graph.FreeLayout();
      Set(g, "rankdir", "TB");
      layOut();
    }
  }
  const std::clock_t laidOut = std::clock();
  drawn.layoutSeconds = static_cast<double>(laidOut - start) / CLOCKS_PER_SEC;

  const boxf bb = GD_bb(g);
  const double pad = kPadInches * 72;
  const std::int64_t width = Pixels(bb.UR.x - bb.LL.x + 2 * pad),
                     height = Pixels(bb.UR.y - bb.LL.y + 2 * pad);
  if (width > limits.nMaxSide || height > limits.nMaxSide) {
    drawn.strWhyNot = WhyNot("the image's size in pixels", std::max(width, height), limits.nMaxSide);
    return drawn;
  }
  if (width * height > limits.nMaxPixels) {
    drawn.strWhyNot = WhyNot("the image's pixels", width * height, limits.nMaxPixels);
    return drawn;
  }

  char* data = nullptr;
  unsigned length = 0;
  bool bMade = false;
  if (format == DiagramImage::kJpeg) {
    JpegTarget jpeg;
    g_pJpeg = &jpeg;
    const int rc = gvRenderData(gvc, g, kJpegDevice, &data, &length);
    g_pJpeg = nullptr;
    bMade = rc == 0 && jpeg.bMade;
    drawn.image = std::move(jpeg.bytes);
    drawn.nWidth = jpeg.nWidth;
    drawn.nHeight = jpeg.nHeight;
  } else {
    const int rc = gvRenderData(gvc, g, "png:cairo", &data, &length);
    if (data) drawn.image.assign(data, length);
    bMade = rc == 0 && PngSize(drawn.image.data(), static_cast<unsigned>(drawn.image.size()), drawn.nWidth,
                               drawn.nHeight);
  }
  if (data) gvFreeRenderData(data);
  drawn.renderSeconds = static_cast<double>(std::clock() - laidOut) / CLOCKS_PER_SEC;
  if (!bMade) throw std::runtime_error("Graphviz cannot draw the diagram " + diagram.name + ": " + messages);

  // From the layout's points (y upward, the drawing's box at bb) to the image's pixels (y
  // downward, the drawing inside the pad).
  const double s = DiagramDrawer::kDpi / 72;
  auto px = [&](double x) { return static_cast<std::int32_t>(std::lround((x - bb.LL.x + pad) * s)); };
  auto py = [&](double y) { return static_cast<std::int32_t>(std::lround((bb.UR.y - y + pad) * s)); };
  drawn.rects.reserve(nodes.size());
  for (Agnode_t* node : nodes) {
    const double halfW = ND_width(node) * 72 / 2, halfH = ND_height(node) * 72 / 2;
    const pointf c = ND_coord(node);
    DiagramRect r;
    r.nLeft = std::clamp(px(c.x - halfW), 0, drawn.nWidth - 1);
    r.nRight = std::clamp(px(c.x + halfW), 0, drawn.nWidth - 1);
    r.nTop = std::clamp(py(c.y + halfH), 0, drawn.nHeight - 1);
    r.nBottom = std::clamp(py(c.y - halfH), 0, drawn.nHeight - 1);
    drawn.rects.push_back(r);
  }
  drawn.bDrawn = true;
  return drawn;
}

// A drawn diagram as bytes, from the drawing process to the caller.
void PutNumber(std::string& out, std::int64_t n) { out.append(reinterpret_cast<const char*>(&n), sizeof n); }
void PutText(std::string& out, const std::string& text) {
  PutNumber(out, static_cast<std::int64_t>(text.size()));
  out += text;
}

std::string Encode(const DrawnDiagram& drawn) {
  std::string out;
  PutNumber(out, drawn.bDrawn ? 1 : 0);
  PutText(out, drawn.strWhyNot);
  PutNumber(out, drawn.nWidth);
  PutNumber(out, drawn.nHeight);
  PutText(out, drawn.image);
  PutNumber(out, static_cast<std::int64_t>(drawn.rects.size()));
  for (const DiagramRect& r : drawn.rects)
    for (const std::int32_t v : {r.nLeft, r.nTop, r.nRight, r.nBottom}) PutNumber(out, v);
  PutNumber(out, std::llround(drawn.layoutSeconds * 1e6));
  PutNumber(out, std::llround(drawn.renderSeconds * 1e6));
  return out;
}

void PutReal(std::string& out, double x) { out.append(reinterpret_cast<const char*>(&x), sizeof x); }

// What the drawing process is asked: the diagram, its limits and the image's format.
std::string EncodeRequest(const Diagram& diagram, const DiagramLimits& limits, DiagramImage format) {
  std::string out;
  PutNumber(out, format == DiagramImage::kJpeg ? 1 : 0);
  PutNumber(out, limits.nMaxSide);
  PutNumber(out, limits.nMaxPixels);
  PutNumber(out, static_cast<std::int64_t>(limits.nMaxBoxes));
  PutNumber(out, static_cast<std::int64_t>(limits.nMaxLines));
  PutNumber(out, limits.nMaxSeconds);
  PutText(out, diagram.name);
  PutNumber(out, static_cast<std::int64_t>(diagram.items.size()));
  for (const DiagramItem& item : diagram.items) {
    PutNumber(out, item.typeId);
    PutNumber(out, item.object);
    PutText(out, item.name);
    PutNumber(out, item.placed ? 1 : 0);
    PutReal(out, item.x);
    PutReal(out, item.y);
    PutNumber(out, static_cast<std::int64_t>(item.fields.size()));
    for (const DiagramField& field : item.fields) {
      PutText(out, field.text);
      PutText(out, field.type);
      PutNumber(out, (field.key ? 1 : 0) | (field.reference ? 2 : 0));
    }
  }
  PutNumber(out, static_cast<std::int64_t>(diagram.lines.size()));
  for (const DiagramLine& line : diagram.lines) {
    PutNumber(out, line.from);
    PutNumber(out, line.to);
  }
  return out;
}

class Decoder {
 public:
  explicit Decoder(const std::string& bytes) : m_bytes(bytes) {}
  std::int64_t Number() {
    std::int64_t n = 0;
    if (m_bytes.size() - m_at < sizeof n) Fail();
    std::memcpy(&n, m_bytes.data() + m_at, sizeof n);
    m_at += sizeof n;
    return n;
  }
  std::string Text() {
    const std::int64_t n = Number();
    if (n < 0 || static_cast<std::uint64_t>(n) > m_bytes.size() - m_at) Fail();
    std::string text = m_bytes.substr(m_at, static_cast<std::size_t>(n));
    m_at += static_cast<std::size_t>(n);
    return text;
  }
  double Real() {
    const std::int64_t bits = Number();
    double x = 0;
    std::memcpy(&x, &bits, sizeof x);
    return x;
  }
  // A count of things each at least minBytes long: never more than the bytes left can hold.
  std::size_t Count(std::size_t minBytes) {
    const std::int64_t n = Number();
    if (n < 0 || static_cast<std::uint64_t>(n) > (m_bytes.size() - m_at) / minBytes) Fail();
    return static_cast<std::size_t>(n);
  }
  bool AtEnd() const { return m_at == m_bytes.size(); }
  [[noreturn]] static void Fail() { throw std::runtime_error("the drawing process sent a damaged result"); }

 private:
  const std::string& m_bytes;
  std::size_t m_at = 0;
};

struct DrawRequest {
  Diagram diagram;
  DiagramLimits limits;
  DiagramImage format = DiagramImage::kPng;
};

DrawRequest DecodeRequest(const std::string& bytes) {
  Decoder in(bytes);
  DrawRequest request;
  request.format = in.Number() == 1 ? DiagramImage::kJpeg : DiagramImage::kPng;
  request.limits.nMaxSide = static_cast<int>(in.Number());
  request.limits.nMaxPixels = in.Number();
  request.limits.nMaxBoxes = static_cast<std::size_t>(in.Number());
  request.limits.nMaxLines = static_cast<std::size_t>(in.Number());
  request.limits.nMaxSeconds = static_cast<int>(in.Number());
  Diagram& diagram = request.diagram;
  diagram.name = in.Text();
  diagram.items.resize(in.Count(6 * sizeof(std::int64_t)));
  for (DiagramItem& item : diagram.items) {
    item.typeId = static_cast<std::int32_t>(in.Number());
    item.object = static_cast<std::uint32_t>(in.Number());
    item.name = in.Text();
    item.placed = in.Number() != 0;
    item.x = in.Real();
    item.y = in.Real();
    item.fields.resize(in.Count(3 * sizeof(std::int64_t)));
    for (DiagramField& field : item.fields) {
      field.text = in.Text();
      field.type = in.Text();
      const std::int64_t marks = in.Number();
      field.key = (marks & 1) != 0;
      field.reference = (marks & 2) != 0;
    }
  }
  diagram.lines.resize(in.Count(2 * sizeof(std::int64_t)));
  for (DiagramLine& line : diagram.lines) {
    line.from = static_cast<std::uint32_t>(in.Number());
    line.to = static_cast<std::uint32_t>(in.Number());
  }
  if (!in.AtEnd()) Decoder::Fail();
  return request;
}

DrawnDiagram Decode(const std::string& bytes) {
  Decoder in(bytes);
  DrawnDiagram drawn;
  drawn.bDrawn = in.Number() != 0;
  drawn.strWhyNot = in.Text();
  drawn.nWidth = static_cast<int>(in.Number());
  drawn.nHeight = static_cast<int>(in.Number());
  drawn.image = in.Text();
  const std::int64_t nRects = in.Number();
  if (nRects < 0 || static_cast<std::uint64_t>(nRects) > bytes.size() / (4 * sizeof(std::int64_t)))
    Decoder::Fail();
  drawn.rects.resize(static_cast<std::size_t>(nRects));
  for (DiagramRect& r : drawn.rects)
    for (std::int32_t* v : {&r.nLeft, &r.nTop, &r.nRight, &r.nBottom})
      *v = static_cast<std::int32_t>(in.Number());
  drawn.layoutSeconds = static_cast<double>(in.Number()) / 1e6;
  drawn.renderSeconds = static_cast<double>(in.Number()) / 1e6;
  if (!in.AtEnd()) Decoder::Fail();
  return drawn;
}

// Loads the fonts and the renderer in this process once, by drawing a box of one line here: each
// drawing process then starts with them, instead of loading them again (most of a small diagram's
// time). A failure is left for the drawing process to report.
void WarmUpOnce(GVC_t* gvc) {
  static bool s_bDone = false;
  if (s_bDone) return;
  s_bDone = true;
  Diagram box;
  box.name = "warm-up";
  box.items.emplace_back().fields.push_back({"id", "INTEGER", true});
  try {
    LayOutAndDraw(gvc, box, {}, DiagramImage::kJpeg);
  } catch (const std::exception&) {
  }
}

}  // namespace

bool DiagramDrawer::Idle() const { return static_cast<int>(m_begun.size()) < m_nProcesses; }

void DiagramDrawer::Begin(std::size_t tag, const Diagram& diagram, const DiagramLimits& limits,
                          DiagramImage format) {
  if (!Idle()) throw std::logic_error("every drawing process is busy");
  DrawnDiagram refused;
  if (!WithinLimitsBeforeLayout(diagram, limits, refused.strWhyNot)) {
    m_ready.emplace_back(tag, std::move(refused));
    return;
  }
  if (!m_pool) {
    GVC_t* gvc = m_gvc;
    WarmUpOnce(gvc);
    m_pool = std::make_unique<BoundedPool>(
        [gvc](const std::string& bytes) {
          const DrawRequest request = DecodeRequest(bytes);
          return Encode(LayOutAndDraw(gvc, request.diagram, request.limits, request.format));
        },
        m_nProcesses);
  }
  m_pool->Begin(tag, EncodeRequest(diagram, limits, format), limits.nMaxSeconds);
  m_begun.push_back({tag, diagram.name, limits.nMaxSeconds});
}

void DiagramDrawer::StopAll() {
  if (m_pool) m_pool->CancelAll();
  m_begun.clear();
  m_ready.clear();
}

std::vector<std::pair<std::size_t, DrawnDiagram>> DiagramDrawer::Wait(
    const std::function<bool()>& cancelled) {
  std::vector<std::pair<std::size_t, DrawnDiagram>> drawn;
  drawn.swap(m_ready);
  if (!drawn.empty() || m_begun.empty()) return drawn;
  for (auto& [tag, result] : m_pool->Wait(cancelled)) {
    const auto begun =
        std::find_if(m_begun.begin(), m_begun.end(), [&](const Begun& b) { return b.tag == tag; });
    const Begun what = *begun;
    m_begun.erase(begun);
    switch (result.kind) {
      case BoundedResult::kDone: {
        // The drawing process returns a diagram it did not draw only when its layout was too large.
        DrawnDiagram done = Decode(result.bytes);
        done.bTooLargeAfterLayout = !done.bDrawn;
        drawn.emplace_back(tag, std::move(done));
        continue;
      }
      case BoundedResult::kOverBudget: {
        DrawnDiagram over;
        over.strWhyNot = "the layout and drawing took more than the limit of " +
                         std::to_string(what.nMaxSeconds) + " s of processor time";
        drawn.emplace_back(tag, std::move(over));
        continue;
      }
      case BoundedResult::kFailed: {
        // Graphviz failed, or the drawing process ended (a crash, the system's killer when memory
        // runs out): that diagram is not drawn, and the next one gets a new process.
        DrawnDiagram failed;
        failed.strWhyNot = result.why;
        drawn.emplace_back(tag, std::move(failed));
        continue;
      }
      case BoundedResult::kCancelled:
        StopAll();
        throw DrawCancelled("drawing the diagram " + what.name + " was cancelled");
    }
  }
  return drawn;
}

DrawnDiagram DiagramDrawer::Draw(const Diagram& diagram, const DiagramLimits& limits,
                                 const std::function<bool()>& cancelled, DiagramImage format) {
  if (!m_begun.empty() || !m_ready.empty()) throw std::logic_error("diagrams are in progress");
  constexpr std::size_t kTag = 0;
  Begin(kTag, diagram, limits, format);
  for (;;) {
    std::vector<std::pair<std::size_t, DrawnDiagram>> drawn = Wait(cancelled);
    if (!drawn.empty()) return std::move(drawn.front().second);
  }
}

}  // namespace modelhost

// Laying out and drawing one diagram with Graphviz: the dot layout (or the boxes' own positions),
// the cairo renderer to a PNG image in memory, and each box's rectangle in the image's pixels.
//
// Graphviz keeps process-wide state and is not known to be safe from several threads: every
// drawer uses the one Graphviz context of the process, and diagrams are drawn from one thread at
// a time. Graphviz cannot be stopped in the middle of a layout, so diagrams are laid out and
// drawn in child processes that can be: a drawer has one per processor (up to four), each draws
// one diagram after another and is replaced when a diagram overran its time or was cancelled.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "modelhost/diagram/diagram_model.h"

typedef struct GVC_s GVC_t;

namespace modelhost {

// What a diagram may cost. A diagram beyond them is not drawn. Boxes and lines bound the layout's
// input, and are checked before it; the processor seconds bound its work (a few hundred boxes with
// crossing lines can keep the layout busy for minutes), and the layout and drawing stop when they
// are spent. The pixels bound the image's memory (four bytes a pixel while it is drawn) and are
// checked before the layout from the boxes' own area (and, for boxes placed by the model, from
// their positions) and again after it from the layout's size. docs/diagrams.md says how the
// defaults were chosen.
struct DiagramLimits {
  int nMaxSide = 16000;                              // pixels, either side of the image
  std::int64_t nMaxPixels = std::int64_t{32} << 20;  // pixels of the whole image
  std::size_t nMaxBoxes = 400;
  std::size_t nMaxLines = 800;
  int nMaxSeconds = 10;  // processor time of one diagram's layout and drawing
};

// Thrown by Draw when its caller cancelled the drawing.
class DrawCancelled : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct DiagramRect {
  std::int32_t nLeft = 0, nTop = 0, nRight = 0, nBottom = 0;
};

// The image format a diagram is drawn in.
enum class DiagramImage { kPng, kJpeg };

class BoundedPool;

struct DrawnDiagram {
  bool bDrawn = false;
  std::string strWhyNot;                        // when not drawn: the limit it is beyond
  bool bTooLargeAfterLayout = false;            // not drawn because the layout was too large
  int nWidth = 0, nHeight = 0;                  // of the image, in pixels
  std::string image;                            // the image, in the format asked for
  std::vector<DiagramRect> rects;               // each item's box, in the items' order
  double layoutSeconds = 0, renderSeconds = 0;  // processor time of the layout and the drawing
};

class DiagramDrawer {
 public:
  // Pixels per inch of the images (a layout's point is 1/72 inch).
  static constexpr double kDpi = 96;

  // nProcesses: how many drawing processes the drawer runs at most, one diagram in each at a time;
  // 0 for one per processor the program may use, up to four.
  explicit DiagramDrawer(int nProcesses = 0);
  ~DiagramDrawer();
  DiagramDrawer(const DiagramDrawer&) = delete;
  DiagramDrawer& operator=(const DiagramDrawer&) = delete;

  // Lays out and draws diagram as a PNG or JPEG image, or says which limit it is beyond. The
  // layout and the drawing run in one of the drawer's child processes (bounded_work.h), which is
  // killed when they take more than the limit's seconds of processor time or when cancelled
  // (asked every tenth of a second) says so; then Draw throws DrawCancelled. When Graphviz fails
  // or the drawing process ends otherwise, the diagram is not drawn and strWhyNot says why (the
  // next diagram gets a new process). Throws std::runtime_error when no drawing process can be
  // started. Not while diagrams begun with Begin are in progress.
  DrawnDiagram Draw(const Diagram& diagram, const DiagramLimits& limits = {},
                    const std::function<bool()>& cancelled = {}, DiagramImage format = DiagramImage::kPng);

  // Draw for several diagrams at once, each in a process of its own. Begin starts diagram under
  // the caller's tag when Idle (a process is free); Wait waits until at least one diagram begun
  // is drawn (none when nothing is in progress) and returns them with their tags, as Draw would.
  // A cancel stops every diagram in progress before Wait throws as Draw does.
  bool Idle() const;
  void Begin(std::size_t tag, const Diagram& diagram, const DiagramLimits& limits, DiagramImage format);
  std::vector<std::pair<std::size_t, DrawnDiagram>> Wait(const std::function<bool()>& cancelled);
  // Stops every diagram in progress.
  void StopAll();
  // How many diagrams may be in progress at once.
  int Processes() const { return m_nProcesses; }

  // How many drawing processes this drawer started so far.
  int ProcessesStarted() const;

 private:
  struct Begun {
    std::size_t tag;
    std::string name;
    int nMaxSeconds;
  };
  GVC_t* m_gvc;
  int m_nProcesses;
  std::unique_ptr<BoundedPool> m_pool;
  std::vector<Begun> m_begun;                                 // in progress in the pool
  std::vector<std::pair<std::size_t, DrawnDiagram>> m_ready;  // refused before they reached it
};

// Whether a diagram is within the limits known before its layout (objects, lines, the boxes' own
// area and sides, the distance between placed boxes); when not, whyNot says which, with the
// numbers. Draw checks it first.
bool WithinLimitsBeforeLayout(const Diagram& diagram, const DiagramLimits& limits, std::string& whyNot);

// The size of a box before layout, in points: what the pre-layout check adds up.
double EstimatedBoxWidth(const DiagramItem& item);
double EstimatedBoxHeight(const DiagramItem& item);

}  // namespace modelhost

// Laying out and drawing one diagram with Graphviz: the dot layout (or the boxes' own positions),
// the cairo renderer to a PNG image in memory, and each box's rectangle in the image's pixels.
//
// Graphviz keeps process-wide state and is not known to be safe from several threads: every
// drawer uses the one Graphviz context of the process, and diagrams are drawn from one thread at
// a time. Graphviz cannot be stopped in the middle of a layout, so diagrams are laid out and
// drawn in a child process that can be: one per drawer, which draws one diagram after another
// and is replaced when a diagram overran its time or was cancelled.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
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

class BoundedWorker;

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

  DiagramDrawer();
  ~DiagramDrawer();
  DiagramDrawer(const DiagramDrawer&) = delete;
  DiagramDrawer& operator=(const DiagramDrawer&) = delete;

  // Lays out and draws diagram as a PNG or JPEG image, or says which limit it is beyond. The
  // layout and the drawing run in the drawer's child process (bounded_work.h), which is killed
  // when they take more than the limit's seconds of processor time or when cancelled (asked every
  // tenth of a second) says so; then Draw throws DrawCancelled. Throws std::runtime_error with
  // Graphviz's message when Graphviz fails.
  DrawnDiagram Draw(const Diagram& diagram, const DiagramLimits& limits = {},
                    const std::function<bool()>& cancelled = {}, DiagramImage format = DiagramImage::kPng);

  // How many drawing processes this drawer started so far.
  int ProcessesStarted() const;

 private:
  GVC_t* m_gvc;
  std::unique_ptr<BoundedWorker> m_worker;
};

// Whether a diagram is within the limits known before its layout (objects, lines, the boxes' own
// area and sides, the distance between placed boxes); when not, whyNot says which, with the
// numbers. Draw checks it first.
bool WithinLimitsBeforeLayout(const Diagram& diagram, const DiagramLimits& limits, std::string& whyNot);

// The size of a box before layout, in points: what the pre-layout check adds up.
double EstimatedBoxWidth(const DiagramItem& item);
double EstimatedBoxHeight(const DiagramItem& item);

}  // namespace modelhost

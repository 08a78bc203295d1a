// Line breaking and drawing of textflow text. Two paths give the same lines where both apply:
// - the fast path, for text that needs no complex shaping (Latin, Greek, Cyrillic, digits and
//   common punctuation, every character in the flow's font): nominal glyphs and advances cached
//   per font, pango's break opportunities for the text, and the greedy fill pango itself does;
//   drawn as one run of glyphs per line;
// - pango, for everything else (complex scripts, font fallback, bidirectional text, tabs).
// Both work at 72 dpi in pango units (1/1024 point), without hinting, rounded glyph positions,
// kerning, ligatures or inserted hyphens.
#pragma once

#include <pango/pangocairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "quillet/pdf/display_list.h"
#include "quillet/pdf/fonts.h"

namespace pdfbinding {

struct TextStyle {
  std::uint32_t id = 0;    // distinct per style: part of the layout cache's key
  int face = 0;            // FontStore handle
  double size = 0;         // points
  std::uint32_t font = 0;  // sized font id of face at size
  int align = 0;           // 0 left, 1 right, 2 center
  bool underline = false;
  bool strikeout = false;
  Rgb color;
};

struct Line {
  std::uint32_t start = 0, end = 0;  // bytes of the text shown on the line
  std::uint32_t next = 0;            // where the following line starts
  std::int32_t x = 0;                // offset of the line in the box (alignment), pango units
  std::int32_t width = 0;            // pango units
};

struct Layout {
  std::vector<Line> lines;
  // Set for text laid out by pango: the layout (shared by the cache and the textflows that keep
  // it) and its lines, one per entry of lines.
  std::shared_ptr<PangoLayout> pango;
  std::vector<PangoLayoutLine*> pangoLines;
};

class TextEngine {
 public:
  explicit TextEngine(FontStore& fonts) : m_fonts(fonts) {}
  TextEngine(const TextEngine&) = delete;
  TextEngine& operator=(const TextEngine&) = delete;

  // The lines of text in a box width points wide. A text ending with a line end has no empty
  // line after it; an empty text has no lines. The reference stays valid until the next call; a
  // copy stays valid for as long as it lives. Time and memory grow in step with the text: a text
  // is broken into lines once, and a line is never measured beyond the box.
  const Layout& Lay(std::string_view text, const TextStyle& style, double width);

  // Appends the drawing of lines [first, last) of layout (made by Lay for text) to ops: the box's
  // left edge at x0, the first baseline at baseline0, the following ones leading points apart.
  void Draw(const Layout& layout, std::string_view text, const TextStyle& style, std::size_t first,
            std::size_t last, double x0, double baseline0, double leading, std::string& ops);

  // Width in points of text set on one line.
  double Measure(std::string_view text, const TextStyle& style);

  // The two paths on their own, for tests: LayFast returns false when the text needs pango.
  bool LayFast(std::string_view text, const TextStyle& style, double width, std::vector<Line>& lines);
  void LayPango(std::string_view text, const TextStyle& style, double width, std::vector<Line>& lines);

  // Glyphs and advances of a fast-path line, for the replay.
  static void FastGlyphs(SizedFont& font, std::string_view text, double x, std::vector<float>& xs,
                         std::vector<std::uint32_t>& glyphs);

 private:
  // A text prepared for the fast path in one font.
  struct Prepared {
    bool fast = false;
    std::vector<std::uint32_t> offsets;  // byte offset of each character, and the end
    std::vector<std::int32_t> advances;  // pango units
    std::vector<std::uint8_t> ends;      // 1 a line end, 2 a CR followed by LF, else 0
    std::vector<PangoLogAttr> attrs;     // one more than characters
  };
  const Prepared& Prepare(std::string_view text, std::uint32_t font);
  PangoLayout* NewPangoLayout(std::string_view text, const TextStyle& style, int width) const;
  void Break(const Prepared& prepared, const TextStyle& style, std::int32_t width,
             std::vector<Line>& lines) const;

  FontStore& m_fonts;
  std::unordered_map<std::string, Prepared> m_prepared;
  std::size_t m_preparedBytes = 0;
  std::unordered_map<std::string, Layout> m_pangoLayouts;
  std::string m_key;
  Layout m_fast;
};

}  // namespace pdfbinding

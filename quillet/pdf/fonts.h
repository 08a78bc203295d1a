// Fonts of the PDFlib binding: faces loaded by name (family and style resolved through
// fontconfig as separate fields) and the sized fonts that glyph runs refer to, each with a cache
// of nominal glyphs and advances for the fast text path.
#pragma once

#include <cairo.h>
#include <hb.h>
#include <pango/pangocairo.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace pdfbinding {

// One load_font handle.
struct FontFace {
  std::string name;    // as given to load_font
  std::string family;  // the family that fontconfig resolved it to
  bool bold = false;
  bool italic = false;
};

// A pango font at one size: what the glyph runs of the display lists name by id.
struct SizedFont {
  struct Glyph {
    std::uint32_t id = 0;      // 0: the font has no glyph for the character
    std::int32_t advance = 0;  // pango units (1/1024 point)
  };

  PangoFont* font = nullptr;  // a reference we hold
  cairo_scaled_font_t* scaled = nullptr;
  hb_font_t* hb = nullptr;
  double size = 0;                                       // points
  double ascent = 0, descent = 0;                        // points, both positive
  double underlinePosition = 0, underlineThickness = 0;  // position: above the baseline, negative below
  double strikethroughPosition = 0, strikethroughThickness = 0;

  // The nominal glyph of a character and its advance, looked up once.
  Glyph Lookup(std::uint32_t codepoint);

 private:
  static constexpr std::uint32_t kDirect = 0x0530;  // Latin, Greek and Cyrillic: a plain table
  std::vector<Glyph> m_direct;
  std::vector<bool> m_known;
  std::unordered_map<std::uint32_t, Glyph> m_other;
};

class FontStore {
 public:
  FontStore();
  ~FontStore();
  FontStore(const FontStore&) = delete;
  FontStore& operator=(const FontStore&) = delete;

  // The handle for name ("Family [Bold] [Italic]"), or -1 with reason set when the family or
  // the style is not installed. The same name gives the same handle.
  int Load(const std::string& name, std::string& reason);
  bool IsFont(int handle) const { return handle >= 1 && handle <= static_cast<int>(m_faces.size()); }
  const FontFace& Face(int handle) const { return m_faces[handle - 1]; }

  // The sized font id of face handle at size points.
  std::uint32_t Sized(int handle, double size);
  // The sized font id of a font pango chose (font fallback included).
  std::uint32_t ForPangoFont(PangoFont* font);
  SizedFont& Get(std::uint32_t id) { return *m_sized[id]; }

  PangoContext* Context() const { return m_context; }
  // A new description of face handle at size points (the caller frees it).
  PangoFontDescription* Describe(int handle, double size) const;

 private:
  PangoFontMap* m_fontMap = nullptr;
  PangoContext* m_context = nullptr;
  std::vector<FontFace> m_faces;
  std::map<std::string, int> m_byName;
  std::vector<std::unique_ptr<SizedFont>> m_sized;
  std::map<std::pair<int, std::int64_t>, std::uint32_t> m_bySize;
  std::unordered_map<PangoFont*, std::uint32_t> m_byPangoFont;
};

}  // namespace pdfbinding

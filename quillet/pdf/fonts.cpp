/*
 * Resolves font names to faces and sized fonts for drawing. Load splits trailing style words off a
 * name and asks fontconfig for a match. It accepts the match only when it is the requested family,
 * or a strongly bound substitute, with the requested style, and gives each accepted name a 1-based
 * handle. Sized and ForPangoFont register each pango font once in a vector whose index is the id
 * that glyph runs store, with its metrics converted to points. Lookup caches nominal glyphs per
 * character so that repeated text skips harfbuzz calls.
 */
#include "quillet/pdf/fonts.h"

#include <fontconfig/fontconfig.h>

#include <cmath>
#include <stdexcept>

#include "quillet/pdf/option_list.h"

namespace pdfbinding {

// Codepoints below kDirect use a flat table allocated on first use, others a hash map; misses are
// cached too, so each codepoint reaches harfbuzz at most once per sized font.
SizedFont::Glyph SizedFont::Lookup(std::uint32_t codepoint) {
  if (codepoint < kDirect) {
    if (m_direct.empty()) {
      m_direct.resize(kDirect);
      m_known.resize(kDirect);
    }
    // m_known separates "looked up" from "never looked up", because a Glyph with id 0 and advance
    // 0 is both the default value and the cached result for a missing character.
    if (m_known[codepoint]) return m_direct[codepoint];
  } else if (auto it = m_other.find(codepoint); it != m_other.end()) {
    return it->second;
  }
  Glyph glyph;
  hb_codepoint_t id = 0;
  // A reported id of 0 is the font's missing-glyph slot and is treated as no glyph, leaving the
  // default Glyph with advance 0.
  if (hb_font_get_nominal_glyph(hb, codepoint, &id) && id != 0) {
    glyph.id = id;
    glyph.advance = hb_font_get_glyph_h_advance(hb, id);
  }
  if (codepoint < kDirect) {
    m_direct[codepoint] = glyph;
    m_known[codepoint] = true;
  } else {
    m_other.emplace(codepoint, glyph);
  }
  return glyph;
}

namespace {

// Splits trailing style words off a font name: "Times New Roman Bold Italic" is the family
// "Times New Roman", bold and italic.
void SplitStyle(std::string name, std::string& family, bool& bold, bool& italic) {
  // Words are dropped from the end while they are Bold or Italic in any case, or empty from a
  // trailing blank. Example: "Times New Roman Bold Italic" loses "Italic", then "Bold", and stops
  // at "Roman". A name without blanks, such as "Bold", stays the whole family with neither flag
  // set.
  bold = italic = false;
  while (true) {
    std::size_t blank = name.find_last_of(' ');
    if (blank == std::string::npos) break;
    std::string word = name.substr(blank + 1);
    if (EqualsNoCase(word, "Bold")) {
      bold = true;
    } else if (EqualsNoCase(word, "Italic")) {
      italic = true;
    } else if (!word.empty()) {
      break;
    }
    name.erase(blank);
  }
  family = name;
}

struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

// The family of fontconfig's best match for family and style when that match is the family
// itself or one of the substitutes the configuration binds strongly to it (the metric-compatible
// aliases); empty otherwise. The match must have the style as a real face.
std::string Resolve(const std::string& family, bool bold, bool italic, std::string& reason) {
  PatternPtr pattern(FcPatternCreate());
  if (!pattern) throw std::bad_alloc();
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());

  std::vector<std::string> accepted;
  FcValue value;
  FcValueBinding binding;
  // The first family value is the one requested and is always accepted; later ones only when the
  // configuration binds them strongly, so weakly bound fallbacks do not count as the family being
  // installed.
  for (int i = 0; FcPatternGetWithBinding(pattern.get(), FC_FAMILY, i, &value, &binding) == FcResultMatch;
       ++i)
    if (value.type == FcTypeString && (i == 0 || binding == FcValueBindingStrong))
      accepted.emplace_back(reinterpret_cast<const char*>(value.u.s));

  FcResult result = FcResultNoMatch;
  PatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
  if (!match) {
    reason = "no font matches '" + family + "'";
    return {};
  }
  std::string resolved;
  FcChar8* name = nullptr;
  // The match may list several family names; the first that equals an accepted family without
  // regard to case becomes the result, spelled as the match spells it.
  for (int i = 0; resolved.empty() && FcPatternGetString(match.get(), FC_FAMILY, i, &name) == FcResultMatch;
       ++i)
    for (const std::string& candidate : accepted)
      if (EqualsNoCase(candidate, reinterpret_cast<const char*>(name))) {
        resolved = reinterpret_cast<const char*>(name);
        break;
      }
  if (resolved.empty()) {
    reason = "font family '" + family + "' is not installed";
    return {};
  }
  int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
  FcPatternGetInteger(match.get(), FC_WEIGHT, 0, &weight);
  FcPatternGetInteger(match.get(), FC_SLANT, 0, &slant);
  // Demibold or heavier counts as bold and any non-roman slant as italic; a match whose face
  // differs from the request is rejected instead of being used for the wrong style.
  if ((weight >= FC_WEIGHT_DEMIBOLD) != bold || (slant != FC_SLANT_ROMAN) != italic) {
    reason = std::string("font family '") + family + "' has no " +
             (bold && italic ? "bold italic"
              : bold         ? "bold"
              : italic       ? "italic"
                             : "regular") +
             " face";
    return {};
  }
  return resolved;
}

}  // namespace

FontStore::FontStore() {
  m_fontMap = pango_cairo_font_map_new();
  // Points are the unit throughout: at 72 dpi a pango pixel is a point.
  pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(m_fontMap), 72.0);
  m_context = pango_font_map_create_context(m_fontMap);
  cairo_font_options_t* options = cairo_font_options_create();
  // With metric hinting off and glyph positions not rounded (below), advances and metrics stay
  // fractional rather than snapped to whole units.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(m_context, options);
  cairo_font_options_destroy(options);
  pango_context_set_round_glyph_positions(m_context, FALSE);
  pango_context_set_language(m_context, pango_language_from_string("en"));
}

FontStore::~FontStore() {
  for (auto& sized : m_sized) g_object_unref(sized->font);
  g_object_unref(m_context);
  g_object_unref(m_fontMap);
}

// Names are cached by the exact string, so "Arial Bold" and "arial bold" get separate handles.
// Failures are not cached, so a failing name is resolved again on each call.
int FontStore::Load(const std::string& name, std::string& reason) {
  if (auto it = m_byName.find(name); it != m_byName.end()) return it->second;
  FontFace face;
  face.name = name;
  std::string family;
  SplitStyle(name, family, face.bold, face.italic);
  if (family.empty()) {
    reason = "empty font name";
    return -1;
  }
  face.family = Resolve(family, face.bold, face.italic, reason);
  if (face.family.empty()) return -1;
  m_faces.push_back(face);
  int handle = static_cast<int>(m_faces.size());
  m_byName.emplace(name, handle);
  return handle;
}

PangoFontDescription* FontStore::Describe(int handle, double size) const {
  const FontFace& face = Face(handle);
  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(description, face.family.c_str());
  pango_font_description_set_weight(description, face.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(description, face.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_font_description_set_absolute_size(description, size * PANGO_SCALE);
  return description;
}

std::uint32_t FontStore::Sized(int handle, double size) {
  // The size is keyed in pango units rounded to the nearest whole unit, so sizes closer than
  // 1/1024 point share an id: 12 and 12.0004 both give 12288.
  auto key = std::make_pair(handle, static_cast<std::int64_t>(std::llround(size * PANGO_SCALE)));
  if (auto it = m_bySize.find(key); it != m_bySize.end()) return it->second;
  PangoFontDescription* description = Describe(handle, size);
  PangoFont* font = pango_font_map_load_font(m_fontMap, m_context, description);
  pango_font_description_free(description);
  if (font == nullptr) throw std::runtime_error("cannot load font '" + Face(handle).name + "'");
  std::uint32_t id = ForPangoFont(font);
  g_object_unref(font);
  m_bySize.emplace(key, id);
  return id;
}

std::uint32_t FontStore::ForPangoFont(PangoFont* font) {
  // Fonts are deduplicated by pointer, so the same font object reached through Sized and through
  // pango's fallback gets one id.
  if (auto it = m_byPangoFont.find(font); it != m_byPangoFont.end()) return it->second;
  auto sized = std::make_unique<SizedFont>();
  sized->font = PANGO_FONT(g_object_ref(font));
  sized->scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font));
  sized->hb = pango_font_get_hb_font(font);
  if (sized->scaled == nullptr || sized->hb == nullptr) {
    g_object_unref(sized->font);
    throw std::runtime_error("a font cannot be used for drawing");
  }
  PangoFontDescription* description = pango_font_describe_with_absolute_size(font);
  // The size comes from pango's own description of the font, since this method receives no
  // requested size.
  sized->size = static_cast<double>(pango_font_description_get_size(description)) / PANGO_SCALE;
  pango_font_description_free(description);
  PangoFontMetrics* metrics = pango_font_get_metrics(font, pango_language_from_string("en"));
  sized->ascent = static_cast<double>(pango_font_metrics_get_ascent(metrics)) / PANGO_SCALE;
  sized->descent = static_cast<double>(pango_font_metrics_get_descent(metrics)) / PANGO_SCALE;
  sized->underlinePosition =
      static_cast<double>(pango_font_metrics_get_underline_position(metrics)) / PANGO_SCALE;
  sized->underlineThickness =
      static_cast<double>(pango_font_metrics_get_underline_thickness(metrics)) / PANGO_SCALE;
  sized->strikethroughPosition =
      static_cast<double>(pango_font_metrics_get_strikethrough_position(metrics)) / PANGO_SCALE;
  sized->strikethroughThickness =
      static_cast<double>(pango_font_metrics_get_strikethrough_thickness(metrics)) / PANGO_SCALE;
  pango_font_metrics_unref(metrics);
  // Ids index m_sized from 0, unlike face handles. The map key is the pointer this entry holds a
  // reference to, so it stays valid while the entry exists.
  std::uint32_t id = static_cast<std::uint32_t>(m_sized.size());
  m_sized.push_back(std::move(sized));
  m_byPangoFont.emplace(m_sized.back()->font, id);
  return id;
}

}  // namespace pdfbinding

/*
 * Lays out text into lines by one of two routes and appends their drawing to display lists.
 * Prepare caches, per font and text, each character's byte offset, nominal advance and line-end
 * mark plus pango's break attributes; text with a character outside IsSimple or without a glyph in
 * the font is cached as not fast. Lay breaks fast text with Break into the reused m_fast, and
 * otherwise builds a pango layout cached by style id, width and text. Draw writes TextRun
 * operations for fast layouts, which the replay turns back into glyphs through FastGlyphs, and
 * GlyphRun operations with each glyph's position for pango layouts, plus underline and strikeout.
 * The caches share m_key as scratch and are dropped whole at their limits, so a returned reference
 * is only good until the next call.
 */
#include "quillet/pdf/text_layout.h"

#include <cmath>

namespace pdfbinding {

namespace {

// Caches are dropped whole when they grow past these sizes: cheap, and it bounds memory on
// reports of any length (and on a single cell of megabytes).
constexpr std::size_t kMaxPrepared = 1u << 14;
constexpr std::size_t kMaxPreparedBytes = std::size_t{64} << 20;
constexpr std::size_t kMaxPangoLayouts = 2048;

// Characters the fast path sets by itself: scripts without complex shaping, no combining marks,
// no controls other than line ends, no tabs, no soft hyphens, no special-width spaces.
bool IsSimple(std::uint32_t c) {
  if (c >= 0x20 && c <= 0x7E) return true;
  if (c == '\n' || c == '\r') return true;
  if (c >= 0xA0 && c <= 0x24F) return c != 0xAD;
  if (c >= 0x370 && c <= 0x3FF) return true;
  if (c >= 0x400 && c <= 0x52F) return c < 0x483 || c > 0x489;
  if (c >= 0x1E00 && c <= 0x1FFF) return true;
  if (c >= 0x2010 && c <= 0x2027) return true;
  if (c >= 0x2030 && c <= 0x205E) return true;
  if (c >= 0x20A0 && c <= 0x20BF) return true;
  return false;
}

// Decodes one character of valid UTF-8 at pos and moves pos past it.
std::uint32_t Decode(std::string_view s, std::size_t& pos) {
  // The lead byte gives the count of continuation bytes, e.g. C3 A9 yields (0x03 << 6) | 0x29 =
  // 0xE9.
  unsigned char c = static_cast<unsigned char>(s[pos]);
  int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
  std::uint32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
  ++pos;
  // Stops at the end of the text, so a truncated sequence is not read past its end.
  for (int i = 0; i < extra && pos < s.size(); ++i, ++pos)
    cp = (cp << 6) | (static_cast<unsigned char>(s[pos]) & 0x3F);
  return cp;
}

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

bool EndsWithLineEnd(std::string_view text) { return !text.empty() && IsLineEnd(text.back()); }

// Negative widths become 0; 10.5 points gives 10.5 * 1024 = 10752 units.
std::int32_t ToUnits(double points) {
  return static_cast<std::int32_t>(std::llround(std::max(points, 0.0) * PANGO_SCALE));
}

// e.g. box 100 and width 60 give 40 for right alignment and 20 for centre; a line wider than the
// box gives a negative offset.
std::int32_t AlignOffset(int align, std::int32_t box, std::int32_t width) {
  if (align == 1) return box - width;
  if (align == 2) return (box - width) / 2;
  return 0;
}

void AddDecorations(const SizedFont& font, const TextStyle& style, double x, double baseline, double width,
                    std::string& ops) {
  // A line with no visible width gets no decoration.
  if (width <= 0) return;
  DisplayWriter out(ops);
  if (style.underline)
    out.op(Op::Decoration)
        .rgb(style.color)
        .f32(x)
        .f32(baseline + font.underlinePosition - font.underlineThickness)
        .f32(width)
        .f32(font.underlineThickness);
  if (style.strikeout)
    out.op(Op::Decoration)
        .rgb(style.color)
        .f32(x)
        .f32(baseline + font.strikethroughPosition - font.strikethroughThickness)
        .f32(width)
        .f32(font.strikethroughThickness);
}

}  // namespace

const TextEngine::Prepared& TextEngine::Prepare(std::string_view text, std::uint32_t font) {
  // The key is the font id's raw bytes followed by the text, so the same text in two fonts gets
  // two entries.
  m_key.assign(reinterpret_cast<const char*>(&font), sizeof font);
  m_key.append(text);
  if (auto it = m_prepared.find(m_key); it != m_prepared.end()) return it->second;
  // What an entry holds: its key, and per character an offset, an advance, a line-end mark and
  // pango's break attributes.
  const std::size_t bytes = m_key.size() + text.size() * (sizeof(std::uint32_t) + sizeof(std::int32_t) +
                                                          sizeof(std::uint8_t) + sizeof(PangoLogAttr));
  // Dropping the whole cache invalidates every Prepared reference handed out earlier.
  if (m_prepared.size() >= kMaxPrepared || m_preparedBytes + bytes > kMaxPreparedBytes) {
    m_prepared.clear();
    m_preparedBytes = 0;
  }
  m_preparedBytes += bytes;
  // The entry exists before it is filled; a failed text below turns it into a not-fast entry, so
  // the check is not repeated.
  Prepared& prepared = m_prepared[m_key];
  SizedFont& sized = m_fonts.Get(font);
  prepared.fast = true;
  for (std::size_t pos = 0; pos < text.size();) {
    prepared.offsets.push_back(static_cast<std::uint32_t>(pos));
    std::uint32_t cp = Decode(text, pos);
    if (cp == '\n' || cp == '\r') {
      // A CR LF pair is one line end: the CR is marked 2 and the LF skipped with it.
      prepared.ends.push_back(cp == '\r' && pos < text.size() && text[pos] == '\n' ? 2 : 1);
      prepared.advances.push_back(0);
      continue;
    }
    prepared.ends.push_back(0);
    SizedFont::Glyph glyph = IsSimple(cp) ? sized.Lookup(cp) : SizedFont::Glyph{};
    // An id of 0 means the character is not simple or the font has no glyph for it; the whole text
    // then goes to pango.
    if (glyph.id == 0) {
      prepared = Prepared{};
      return prepared;
    }
    prepared.advances.push_back(glyph.advance);
  }
  prepared.offsets.push_back(static_cast<std::uint32_t>(text.size()));
  // pango fills one attribute per character plus one for the end of the text.
  prepared.attrs.resize(prepared.advances.size() + 1);
  pango_get_log_attrs(text.data(), static_cast<int>(text.size()), -1, pango_language_from_string("en"),
                      prepared.attrs.data(), static_cast<int>(prepared.attrs.size()));
  return prepared;
}

// The greedy fill pango does with its wrap mode "word, else character": a line ends at the last
// break opportunity whose text fits (a blank before the break does not count), else at the last
// character boundary that fits, with at least one character on every line. A line is looked for
// only as far as the box reaches: once the text so far is wider than the box, no later break can
// fit, so an unbroken word of any length costs its own length and no more.
void TextEngine::Break(const Prepared& p, const TextStyle& style, std::int32_t width,
                       std::vector<Line>& lines) const {
  lines.clear();
  const std::size_t n = p.advances.size();
  const std::vector<std::uint32_t>& off = p.offsets;
  const std::vector<std::int32_t>& adv = p.advances;
  const std::vector<PangoLogAttr>& attrs = p.attrs;
  std::size_t paragraph = 0;
  // Each paragraph runs up to a line-end entry and is filled on its own, so a line never crosses a
  // line end.
  while (paragraph < n) {
    std::size_t end = paragraph;
    while (end < n && p.ends[end] == 0) ++end;
    std::size_t after = end;
    if (end < n) after = p.ends[end] == 2 ? end + 2 : end + 1;
    // A paragraph with nothing before its line end gives one empty line: "a\n\nb" gives "a", ""
    // and "b", while "a\n" gives only "a", since no paragraph starts after the last line end.
    if (end == paragraph) {
      lines.push_back(Line{off[paragraph], off[paragraph], off[after], 0, 0});
    }
    for (std::size_t start = paragraph; start < end;) {
      std::size_t best = SIZE_MAX;
      std::int64_t total = 0;
      // q is a candidate end of the line, one past its last character.
      for (std::size_t q = start + 1; q <= end; ++q) {
        // Every later break leaves at least the text so far on the line.
        if (total > width) break;
        total += adv[q - 1];
        // Only pango's line-break positions, or the paragraph end, can end the line.
        if (q != end && !attrs[q].is_line_break) continue;
        std::int64_t fit = total - (attrs[q - 1].is_white ? adv[q - 1] : 0);
        // Once a break fails to fit, later ones cannot, since the width only grows.
        if (fit > width) break;
        best = q;
      }
      // No word fits: the line is filled character by character instead.
      if (best == SIZE_MAX) {
        total = 0;
        for (std::size_t q = start + 1; q <= end; ++q) {
          total += adv[q - 1];
          if (q != end && !attrs[q].is_char_break) continue;
          std::int64_t fit = total - (attrs[q - 1].is_white ? adv[q - 1] : 0);
          if (fit > width) {
            // Even the first character overflows: it is taken anyway, so every line gets at least
            // one character.
            if (best == SIZE_MAX) best = q;
            break;
          }
          best = q;
        }
      }
      // Trailing blanks stay in the line's bytes but not in its width or alignment: "aaa bbb" at
      // 10 units a character in a box of 50 gives "aaa " with width 30, then "bbb".
      std::size_t visible = best;
      while (visible > start && attrs[visible - 1].is_white) --visible;
      std::int32_t lineWidth = 0;
      for (std::size_t k = start; k < visible; ++k) lineWidth += adv[k];
      // The paragraph's last line continues after its line end; any other line continues at its
      // break.
      std::size_t next = best == end ? after : best;
      lines.push_back(
          Line{off[start], off[best], off[next], AlignOffset(style.align, width, lineWidth), lineWidth});
      start = best;
    }
    paragraph = after;
  }
}

bool TextEngine::LayFast(std::string_view text, const TextStyle& style, double width,
                         std::vector<Line>& lines) {
  const Prepared& prepared = Prepare(text, style.font);
  if (!prepared.fast) return false;
  Break(prepared, style, ToUnits(width), lines);
  return true;
}

// A width of -1 turns wrapping off, which Measure relies on.
PangoLayout* TextEngine::NewPangoLayout(std::string_view text, const TextStyle& style, int width) const {
  PangoLayout* layout = pango_layout_new(m_fonts.Context());
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  PangoFontDescription* description = m_fonts.Describe(style.face, style.size);
  pango_layout_set_font_description(layout, description);
  pango_font_description_free(description);
  pango_layout_set_width(layout, width);
  // Word-then-character wrapping, the same fill that Break copies.
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  pango_layout_set_alignment(layout, style.align == 1   ? PANGO_ALIGN_RIGHT
                                     : style.align == 2 ? PANGO_ALIGN_CENTER
                                                        : PANGO_ALIGN_LEFT);
  PangoAttrList* attrs = pango_attr_list_new();
  // No inserted hyphens and no kerning or ligatures, so pango's advances match the nominal ones of
  // the fast path.
  pango_attr_list_insert(attrs, pango_attr_insert_hyphens_new(FALSE));
  pango_attr_list_insert(attrs, pango_attr_font_features_new("kern 0, liga 0, clig 0"));
  pango_layout_set_attributes(layout, attrs);
  pango_attr_list_unref(attrs);
  return layout;
}

namespace {
// Copies pango's lines into Line records; x comes from each line's logical extents, so it includes
// pango's alignment offset.
void LinesOf(PangoLayout* layout, std::string_view text, std::vector<Line>& lines,
             std::vector<PangoLayoutLine*>* pangoLines = nullptr) {
  lines.clear();
  if (pangoLines) pangoLines->clear();
  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  do {
    PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(iter, nullptr, &logical);
    auto start = static_cast<std::uint32_t>(line->start_index);
    lines.push_back(
        Line{start, start + static_cast<std::uint32_t>(line->length), 0, logical.x, logical.width});
    if (pangoLines) pangoLines->push_back(line);
  } while (pango_layout_iter_next_line(iter));
  pango_layout_iter_free(iter);
  // next is the start of the following line, or the end of the text for the last line.
  for (std::size_t i = 0; i < lines.size(); ++i)
    lines[i].next = i + 1 < lines.size() ? lines[i + 1].start : static_cast<std::uint32_t>(text.size());
  // Drops pango's empty line for empty text and after a final line end, matching what the fast
  // path gives.
  if (text.empty() || (EndsWithLineEnd(text) && !lines.empty() && lines.back().start == text.size())) {
    lines.pop_back();
    if (pangoLines) pangoLines->pop_back();
  }
}
}  // namespace

void TextEngine::LayPango(std::string_view text, const TextStyle& style, double width,
                          std::vector<Line>& lines) {
  PangoLayout* layout = NewPangoLayout(text, style, ToUnits(width));
  LinesOf(layout, text, lines);
  g_object_unref(layout);
}

// Fast text is broken again on every call into m_fast, which the next call overwrites.
const Layout& TextEngine::Lay(std::string_view text, const TextStyle& style, double width) {
  std::int32_t units = ToUnits(width);
  const Prepared& prepared = Prepare(text, style.font);
  if (prepared.fast) {
    Break(prepared, style, units, m_fast.lines);
    return m_fast;
  }
  // Pango layouts are keyed by style id, width in units and text, so the same text at another
  // width is laid out anew.
  m_key.assign(reinterpret_cast<const char*>(&style.id), sizeof style.id);
  m_key.append(reinterpret_cast<const char*>(&units), sizeof units);
  m_key.append(text);
  if (auto it = m_pangoLayouts.find(m_key); it != m_pangoLayouts.end()) return it->second;
  // Clearing the map drops only the cache's share; copies of a Layout keep their pango layout
  // alive through the shared_ptr.
  if (m_pangoLayouts.size() >= kMaxPangoLayouts) m_pangoLayouts.clear();
  Layout& layout = m_pangoLayouts[m_key];
  layout.pango.reset(NewPangoLayout(text, style, units), g_object_unref);
  LinesOf(layout.pango.get(), text, layout.lines, &layout.pangoLines);
  return layout;
}

void TextEngine::Draw(const Layout& layout, std::string_view text, const TextStyle& style, std::size_t first,
                      std::size_t last, double x0, double baseline0, double leading, std::string& ops) {
  DisplayWriter out(ops);
  SizedFont& primary = m_fonts.Get(style.font);
  // Fast layouts have no pango layout: each line is written as text, and the replay finds its
  // glyphs again.
  if (layout.pango == nullptr) {
    for (std::size_t k = first; k < last; ++k) {
      const Line& line = layout.lines[k];
      std::string_view shown = text.substr(line.start, line.end - line.start);
      while (!shown.empty() && shown.back() == ' ') shown.remove_suffix(1);
      double x = x0 + static_cast<double>(line.x) / PANGO_SCALE;
      // Display-list y grows upward, so each following baseline is leading points lower.
      double baseline = baseline0 - static_cast<double>(k - first) * leading;
      if (!shown.empty())
        out.op(Op::TextRun).u32(style.font).rgb(style.color).f32(x).f32(baseline).str(shown);
      AddDecorations(primary, style, x, baseline, static_cast<double>(line.width) / PANGO_SCALE, ops);
    }
    return;
  }
  // The loop stops at the pango line count if last is past it.
  for (std::size_t k = first; k < last && k < layout.pangoLines.size(); ++k) {
    const PangoLayoutLine* line = layout.pangoLines[k];
    double baseline = baseline0 - static_cast<double>(k - first) * leading;
    double lineX = x0 + static_cast<double>(layout.lines[k].x) / PANGO_SCALE;
    // x runs across all runs of the line, in pango units from the line's start.
    std::int32_t x = 0;
    for (GSList* runs = line->runs; runs != nullptr; runs = runs->next) {
      auto* run = static_cast<PangoGlyphItem*>(runs->data);
      // Each run can use a different font (fallback), so each gets its own GlyphRun.
      std::uint32_t font = m_fonts.ForPangoFont(run->item->analysis.font);
      std::string glyphs;
      std::uint32_t count = 0;
      DisplayWriter g(glyphs);
      for (int i = 0; i < run->glyphs->num_glyphs; ++i) {
        const PangoGlyphInfo& info = run->glyphs->glyphs[i];
        // Empty and unknown glyphs are not drawn, but their widths still move x on.
        if (info.glyph != PANGO_GLYPH_EMPTY && (info.glyph & PANGO_GLYPH_UNKNOWN_FLAG) == 0) {
          g.u32(info.glyph)
              .f32(lineX + static_cast<double>(x + info.geometry.x_offset) / PANGO_SCALE)
              .f32(baseline - static_cast<double>(info.geometry.y_offset) / PANGO_SCALE);
          ++count;
        }
        x += info.geometry.width;
      }
      // The operand order matches what the replay reads: count, then for each glyph an id, x and
      // y.
      if (count > 0)
        out.op(Op::GlyphRun).u32(font).rgb(style.color).u32(count).raw(glyphs.data(), glyphs.size());
    }
    // The decoration covers the whole advance of the line's glyphs, skipped ones included.
    AddDecorations(primary, style, lineX, baseline, static_cast<double>(x) / PANGO_SCALE, ops);
  }
}

double TextEngine::Measure(std::string_view text, const TextStyle& style) {
  const Prepared& prepared = Prepare(text, style.font);
  // Fast text adds nominal advances, in which line ends count as 0.
  if (prepared.fast) {
    std::int64_t total = 0;
    for (std::int32_t advance : prepared.advances) total += advance;
    return static_cast<double>(total) / PANGO_SCALE;
  }
  PangoLayout* layout = NewPangoLayout(text, style, -1);
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  g_object_unref(layout);
  return static_cast<double>(logical.width) / PANGO_SCALE;
}

void TextEngine::FastGlyphs(SizedFont& font, std::string_view text, double x, std::vector<float>& xs,
                            std::vector<std::uint32_t>& glyphs) {
  // Advances are summed in pango units and turned into points per glyph, so rounding does not pile
  // up along the line.
  std::int64_t at = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    SizedFont::Glyph glyph = font.Lookup(Decode(text, pos));
    xs.push_back(static_cast<float>(x + static_cast<double>(at) / PANGO_SCALE));
    glyphs.push_back(glyph.id);
    at += glyph.advance;
  }
}

}  // namespace pdfbinding

// A page's drawing operations, kept as a compact byte stream in the order they were made, so that
// a page can be replayed later (and parked in a temporary file meanwhile). Coordinates are PDF
// points, origin at the bottom left.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace pdfbinding {

struct Rgb {
  float r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

enum class Op : std::uint8_t {
  FillColor,    // Rgb
  StrokeColor,  // Rgb
  LineWidth,    // float
  MoveTo,       // float x, y
  LineTo,       // float x, y
  ClosePath,    //
  Rect,         // float x, y, w, h
  Fill,         //
  Stroke,       //
  FillStroke,   //
  TextRun,      // u32 font, Rgb, float x, y (baseline start), string utf8 (one glyph per character)
  GlyphRun,     // u32 font, Rgb, u32 n, n x {u32 glyph, float x, float y}
  Decoration,   // Rgb, float x, y, w, h: a filled bar (underline, strike-out)
  Image,        // u32 image, float x, y (lower left of the placed image), float scale, u8 quarter turns
  Dest,         // float x, y, string name
  Link,         // float llx, lly, urx, ury, u8 kind (0 name, 1 page, 2 uri), u32 page, string target
};

class DisplayWriter {
 public:
  explicit DisplayWriter(std::string& out) : m_out(out) {}
  DisplayWriter& op(Op code) { return u8(static_cast<std::uint8_t>(code)); }
  DisplayWriter& u8(std::uint8_t v) { return raw(&v, sizeof v); }
  DisplayWriter& u32(std::uint32_t v) { return raw(&v, sizeof v); }
  DisplayWriter& f32(double v) {
    float f = static_cast<float>(v);
    return raw(&f, sizeof f);
  }
  DisplayWriter& rgb(const Rgb& c) { return raw(&c, sizeof c); }
  DisplayWriter& str(std::string_view s) {
    u32(static_cast<std::uint32_t>(s.size()));
    return raw(s.data(), s.size());
  }
  DisplayWriter& raw(const void* p, std::size_t n) {
    m_out.append(static_cast<const char*>(p), n);
    return *this;
  }

 private:
  std::string& m_out;
};

class DisplayReader {
 public:
  explicit DisplayReader(std::string_view in) : m_in(in) {}
  bool done() const { return m_pos >= m_in.size(); }
  Op op() { return static_cast<Op>(u8()); }
  std::uint8_t u8() { return get<std::uint8_t>(); }
  std::uint32_t u32() { return get<std::uint32_t>(); }
  float f32() { return get<float>(); }
  Rgb rgb() { return get<Rgb>(); }
  std::string_view str() {
    std::uint32_t n = u32();
    std::string_view s = m_in.substr(m_pos, n);
    m_pos += n;
    return s;
  }

 private:
  template <class T>
  T get() {
    T v;
    std::memcpy(&v, m_in.data() + m_pos, sizeof v);
    m_pos += sizeof v;
    return v;
  }
  std::string_view m_in;
  std::size_t m_pos = 0;
};

// The pages' streams that wait for the final replay: in memory up to a budget, the rest moved to
// an unnamed temporary file. Every write and read is checked (std::runtime_error with the reason).
class PageStore {
 public:
  struct Chunk {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
  };

  PageStore() = default;
  ~PageStore();
  PageStore(const PageStore&) = delete;
  PageStore& operator=(const PageStore&) = delete;

  // Moves ops to the temporary file and empties it; returns where it went.
  Chunk Spill(std::string& ops);
  // Reads a chunk back into out (replacing its contents).
  void Read(const Chunk& chunk, std::string& out);

 private:
  std::FILE* m_file = nullptr;
  std::uint64_t m_size = 0;
};

}  // namespace pdfbinding

/*
 * Paints the host's small pictures from character maps, one character a pixel, and hands out each
 * kind's icon and bitmap. All() builds both forms of all nine maps on its first call: icons get a
 * zero background, bitmaps a solid magenta one. IconKindOf chooses a kind from an object type;
 * HostIcon and HostBitmap index the arrays by the kind's numeric value, so IconKind must list its
 * kinds in kMaps's order.
 */
#include "modelhost/host/host_icons.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace modelhost {

namespace {

// Every map has kHeight rows of exactly kWidth characters: Draw copies characters in row order, so
// a short or long row would shift every later pixel.
constexpr int kWidth = 16, kHeight = 15;
using Map = std::array<std::string_view, kHeight>;

// Character maps, one character a pixel; '.' is the background.
// clang-format off
constexpr Map kFolder = {
    "................",
    "................",
    ".kkkkk..........",
    "kyyyyyk.........",
    "kyyyyyykkkkkkkk.",
    "kyyyyyyyyyyyyyyk",
    "kYYYYYYYYYYYYYYk",
    "kyyyyyyyyyyyyyyk",
    "kyyyyyyyyyyyyyyk",
    "kyyyyyyyyyyyyyyk",
    "kyyyyyyyyyyyyyyk",
    "kyyyyyyyyyyyyyyk",
    "kkkkkkkkkkkkkkkk",
    "................",
    "................"};
constexpr Map kTable = {
    "................",
    "kkkkkkkkkkkkkkkk",
    "kbbbbbbbbbbbbbbk",
    "kbbbbbbbbbbbbbbk",
    "kkkkkkkkkkkkkkkk",
    "kwwwwkwwwwwwwwwk",
    "kwwwwkwwwwwwwwwk",
    "kkkkkkkkkkkkkkkk",
    "kwwwwkwwwwwwwwwk",
    "kwwwwkwwwwwwwwwk",
    "kkkkkkkkkkkkkkkk",
    "kwwwwkwwwwwwwwwk",
    "kwwwwkwwwwwwwwwk",
    "kkkkkkkkkkkkkkkk",
    "................"};
constexpr Map kView = {
    "................",
    "kkkkkkkkkkkkkkkk",
    "kggggggggggggggk",
    "kggggggggggggggk",
    "kkkkkkkkkkkkkkkk",
    "kllllklllllllllk",
    "kllllklllllllllk",
    "kklklklklklklklk",
    "kllllklllllllllk",
    "kllllklllllllllk",
    "kklklklklklklklk",
    "kllllklllllllllk",
    "kllllklllllllllk",
    "kkkkkkkkkkkkkkkk",
    "................"};
constexpr Map kIndex = {
    "................",
    "................",
    "..kkkk..........",
    ".kyyyyk.........",
    "kyykkyyk........",
    "kyk..kykkkkkkkk.",
    "kyk..kyyyyyyyyyk",
    "kyykkyykkkykkyk.",
    ".kyyyyk...kk.kk.",
    "..kkkk..........",
    "................",
    "................",
    "................",
    "................",
    "................"};
constexpr Map kTrigger = {
    "................",
    ".........kkkk...",
    "........koook...",
    ".......koook....",
    "......koook.....",
    ".....koookkkk...",
    "....kooooooook..",
    "...kkkkkooook...",
    "......koook.....",
    ".....koook......",
    "....kook........",
    "...kok..........",
    "..kk............",
    "................",
    "................"};
constexpr Map kDiagram = {
    "................",
    "kkkkkk..........",
    "kbbbbk..........",
    "kwwwwk..........",
    "kwwwwkkkkkk.....",
    "kwwwwk....k.....",
    "kkkkkk....k.....",
    "..........k.....",
    "..........kkkkkk",
    "..........kbbbbk",
    "..........kwwwwk",
    "..........kwwwwk",
    "..........kwwwwk",
    "..........kkkkkk",
    "................"};
constexpr Map kSequence = {
    "................",
    "................",
    "..kk..kkk..kkk..",
    ".kkk.k...kk...k.",
    "..kk.....k...k..",
    "..kk....k.....k.",
    "..kk...k..k...k.",
    ".kkkk.kkkk.kkk..",
    "................",
    "kkkkkkkkkkkkkkkk",
    "kwwwwwwwwwwwwwwk",
    "kwwwwwwwwwwwwwok",
    "kkkkkkkkkkkkkkkk",
    "................",
    "................"};
constexpr Map kFunction = {
    "................",
    "......kkkk......",
    ".....k..........",
    ".....k....k...k.",
    "...kkkkk..k...k.",
    ".....k.....k.k..",
    ".....k......k...",
    ".....k.....k.k..",
    ".....k....k...k.",
    ".....k....k...k.",
    "....k...........",
    "..kk............",
    "................",
    "................",
    "................"};
constexpr Map kObject = {
    "................",
    "..kkkkkkkkk.....",
    "..kwwwwwwwkk....",
    "..kwwwwwwwkwk...",
    "..kwggggwwkkkk..",
    "..kwwwwwwwwwwk..",
    "..kwggggggggwk..",
    "..kwwwwwwwwwwk..",
    "..kwggggggggwk..",
    "..kwwwwwwwwwwk..",
    "..kwggggggggwk..",
    "..kwwwwwwwwwwk..",
    "..kkkkkkkkkkkk..",
    "................",
    "................"};
// clang-format on

constexpr std::array<const Map*, 9> kMaps = {&kFolder,  &kTable,    &kView,     &kIndex, &kTrigger,
                                             &kDiagram, &kSequence, &kFunction, &kObject};

// 0xAABBGGRR, as the platform's pictures hold their pixels.
constexpr std::uint32_t Opaque(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // Red sits in the low byte and blue in bits 16 to 23: Opaque(240, 200, 80) is 0xFF50C8F0 and
  // Opaque(255, 0, 255) is 0xFFFF00FF.
  return 0xFF000000u | (std::uint32_t{b} << 16) | (std::uint32_t{g} << 8) | r;
}

std::uint32_t Colour(char c) {
  switch (c) {
    case 'k':
      return Opaque(64, 64, 64);  // outline
    case 'y':
      return Opaque(240, 200, 80);  // folder, key
    case 'Y':
      return Opaque(200, 160, 40);  // folder's fold
    case 'b':
      return Opaque(60, 110, 190);  // a table's title
    case 'g':
      return Opaque(70, 150, 90);  // a view's title, a page's lines
    case 'l':
      return Opaque(235, 245, 235);  // a view's cells
    case 'o':
      return Opaque(245, 150, 30);  // lightning
    // Any character not listed above, not only 'w', paints white.
    default:
      return Opaque(255, 255, 255);  // 'w'
  }
}

QLTImage Draw(const Map& map, std::uint32_t background) {
  QLTImage image;
  image.nWidth = kWidth;
  image.nHeight = kHeight;
  // 16 × 15 = 240 pixels, top row first, left to right; '.' takes the caller's background instead
  // of a colour.
  image.pixels.reserve(kWidth * kHeight);
  for (std::string_view row : map)
    for (char c : row) image.pixels.push_back(c == '.' ? background : Colour(c));
  return image;
}

struct Pictures {
  std::array<QLTImage, kMaps.size()> icons, bitmaps;
  // HostBitmap hands out the address of a slot here, so each slot must point at its own bitmap
  // once the constructor has run.
  std::array<QLTImage*, kMaps.size()> bitmapHandles{};
  Pictures() {
    for (std::size_t i = 0; i < kMaps.size(); ++i) {
      // Background 0 has alpha 0, so an icon's background is fully transparent, while the bitmap's
      // is opaque magenta.
      icons[i] = Draw(*kMaps[i], 0);
      bitmaps[i] = Draw(*kMaps[i], Opaque(255, 0, 255));
      bitmapHandles[i] = &bitmaps[i];
    }
  }
};

Pictures& All() {
  // Built once, on first use, as a local static; its arrays live until the program ends, so the
  // pointers handed out stay valid and must not be freed.
  static Pictures pictures;
  return pictures;
}

std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  // Only A to Z change; every other byte, including those of non-ASCII letters, stays as it is.
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

}  // namespace

IconKind IconKindOf(const ObjectType& type) {
  // Picture types are checked before names, so a picture type named Table still gets the diagram
  // icon.
  if (type.picture) return IconKind::kDiagram;
  // Names compare without ASCII case: "Materialized View" and "VIEW" both give kView, and any name
  // not listed gives kObject.
  const std::string name = AsciiLower(type.name);
  if (name == "table") return IconKind::kTable;
  if (name == "view" || name == "materialized view") return IconKind::kView;
  if (name == "index") return IconKind::kIndex;
  if (name == "trigger") return IconKind::kTrigger;
  if (name == "sequence") return IconKind::kSequence;
  if (name == "function" || name == "procedure") return IconKind::kFunction;
  return IconKind::kObject;
}

// Returns an address into All(); the first call of either function builds every picture.
HICON HostIcon(IconKind kind) { return &All().icons[static_cast<std::size_t>(kind)]; }

HBITMAP* HostBitmap(IconKind kind) { return &All().bitmapHandles[static_cast<std::size_t>(kind)]; }

}  // namespace modelhost

/*
 * Builds the process-wide list of tree images. It holds three base pictures drawn from character
 * maps, then host icons and bitmaps scaled to one 16 x 15 cell, each cached by its identifier
 * pointer. Every picture passes through Add, which fits it to the cell and, when masked, makes
 * mask-coloured pixels transparent. Empty drops all images and cache entries and redraws the base
 * pictures, so indexes 0 to 2 stay fixed.
 */
#include "quillet/ui/object_image_list.h"

#include <array>
#include <string_view>

#include "quillet/platform/singletons.h"

namespace {

// The base images, drawn as 16 x 15 character maps: a folder (a category), a table (an object
// type) and a small bar (a property). '.' is the mask colour.
// clang-format off
constexpr std::array<std::string_view, 15> kFolder = {
    "................",
    "................",
    ".#####..........",
    "#yyyyy#.........",
    "#yyyyyy########.",
    "#yyyyyyyyyyyyyy#",
    "#yyyyyyyyyyyyyy#",
    "#yyyyyyyyyyyyyy#",
    "#yyyyyyyyyyyyyy#",
    "#yyyyyyyyyyyyyy#",
    "#yyyyyyyyyyyyyy#",
    "#yyyyyyyyyyyyyy#",
    "################",
    "................",
    "................"};
constexpr std::array<std::string_view, 15> kObject = {
    "................",
    ".##############.",
    ".#bbbbbbbbbbbb#.",
    ".#bbbbbbbbbbbb#.",
    ".##############.",
    ".#ww#wwwwwwwww#.",
    ".##############.",
    ".#ww#wwwwwwwww#.",
    ".##############.",
    ".#ww#wwwwwwwww#.",
    ".##############.",
    ".#ww#wwwwwwwww#.",
    ".##############.",
    "................",
    "................"};
constexpr std::array<std::string_view, 15> kProperty = {
    "................",
    "................",
    "................",
    "................",
    "................",
    "...##########...",
    "...#gggggggg#...",
    "...#gggggggg#...",
    "...#gggggggg#...",
    "...##########...",
    "................",
    "................",
    "................",
    "................",
    "................"};
// clang-format on

std::uint32_t Rgba(COLORREF c) { return 0xFF000000u | c; }

// Turns the map into opaque pixels row by row. Any character without a colour of its own, such as
// '.', becomes the mask colour, which Add later clears. The pixel count is right only when every
// row has 16 characters.
QLTImage Draw(const std::array<std::string_view, 15>& rows) {
  QLTImage image;
  image.nWidth = CQLTObjectImageList::kWidth;
  image.nHeight = CQLTObjectImageList::kHeight;
  for (auto row : rows) {
    for (char c : row) {
      switch (c) {
        case '#':
          image.pixels.push_back(Rgba(RGB(64, 64, 64)));
          break;
        case 'y':
          image.pixels.push_back(Rgba(RGB(240, 208, 96)));
          break;
        case 'b':
          image.pixels.push_back(Rgba(RGB(48, 96, 176)));
          break;
        case 'w':
          image.pixels.push_back(Rgba(RGB(255, 255, 255)));
          break;
        case 'g':
          image.pixels.push_back(Rgba(RGB(64, 160, 96)));
          break;
        default:
          image.pixels.push_back(Rgba(CQLTObjectImageList::kMaskColour));
          break;
      }
    }
  }
  return image;
}

// Fits any picture into the list's cell size (nearest pixel), as the list stores one size only.
QLTImage FitToCell(const QLTImage& src) {
  QLTImage out;
  out.nWidth = CQLTObjectImageList::kWidth;
  out.nHeight = CQLTObjectImageList::kHeight;
  // The output starts fully transparent (all zero), and that is what a source with no size or too
  // few pixels returns.
  out.pixels.assign(static_cast<size_t>(out.nWidth) * out.nHeight, 0);
  if (src.nWidth <= 0 || src.nHeight <= 0 ||
      src.pixels.size() < static_cast<size_t>(src.nWidth) * static_cast<size_t>(src.nHeight))
    return out;
  // Nearest-pixel sampling: from a 32 x 30 source, cell pixel (5, 7) takes source pixel (10, 14),
  // since 5*32/16 = 10 and 7*30/15 = 14.
  for (int y = 0; y < out.nHeight; ++y)
    for (int x = 0; x < out.nWidth; ++x)
      out.pixels[static_cast<size_t>(y) * out.nWidth + x] =
          src.pixels[static_cast<size_t>(y * src.nHeight / out.nHeight) * src.nWidth +
                     static_cast<size_t>(x * src.nWidth / out.nWidth)];
  return out;
}

}  // namespace

CQLTObjectImageList& CQLTObjectImageList::Instance() { return ProcessSingleton<CQLTObjectImageList>(); }

CQLTObjectImageList::CQLTObjectImageList() { AddBaseImages(); }

void CQLTObjectImageList::AddBaseImages() {
  Add(Draw(kFolder), true);
  Add(Draw(kObject), true);
  Add(Draw(kProperty), true);
}

int CQLTObjectImageList::Add(const QLTImage& image, bool bMasked) {
  QLTImage cell = FitToCell(image);
  // Only the colour bytes are compared, so a mask-coloured pixel matches whatever its alpha is,
  // and it becomes 0.
  if (bMasked)
    for (auto& px : cell.pixels)
      if ((px & 0x00FFFFFFu) == kMaskColour) px = 0;  // transparent
  m_images.push_back(std::move(cell));
  // An image's index is its position, so the base images hold 0, 1 and 2 after construction or
  // Empty.
  return static_cast<int>(m_images.size()) - 1;
}

int CQLTObjectImageList::GetImage(const ID_OBJECT* pID, HICON hIcon) {
  // A cached pointer returns its old index even when a different icon is passed now, because only
  // the pointer is the key.
  if (auto it = m_cache.find(pID); it != m_cache.end()) return it->second;
  // A null icon is not cached, so a later call with an icon for the same pointer still adds it.
  if (!hIcon) return -1;
  const int nIndex = Add(*hIcon, false);  // icons carry their own transparency
  m_cache[pID] = nIndex;
  return nIndex;
}

int CQLTObjectImageList::GetImage(const ID_OBJECT* pID, HBITMAP* phBitmap) {
  if (auto it = m_cache.find(pID); it != m_cache.end()) return it->second;
  if (!phBitmap || !*phBitmap) return -1;
  const int nIndex = Add(**phBitmap, true);
  m_cache[pID] = nIndex;
  return nIndex;
}

void CQLTObjectImageList::Empty() {
  m_images.clear();
  m_cache.clear();
  AddBaseImages();
}

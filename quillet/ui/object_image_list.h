// The process-wide image list that turns host icons and bitmaps into tree images (16 x 15 pixels).
// It starts with three base images of our own and caches one image per identifier pointer.
#pragma once

#include <map>
#include <vector>

#include "quillet/host_interface.h"

class CQLTObjectImageList {
 public:
  static constexpr int kWidth = 16;
  static constexpr int kHeight = 15;
  // The masking colour: pixels of a bitmap in this colour become transparent.
  static constexpr COLORREF kMaskColour = RGB(255, 0, 255);
  // Indexes of the three base images.
  enum { kImageFolder = 0, kImageObject = 1, kImageProperty = 2 };

  static CQLTObjectImageList& Instance();
  CQLTObjectImageList();

  // The image index for an identifier pointer: the cached one when this pointer was seen before,
  // else the icon (or the masked bitmap) is added and its index cached. -1 when there is no image
  // to add (a null icon or bitmap gives an item without an image).
  int GetImage(const ID_OBJECT* pID, HICON hIcon);
  int GetImage(const ID_OBJECT* pID, HBITMAP* phBitmap);

  // Removes every image and cached entry; the base images come back at once, since the next
  // tree to be built expects them at their fixed indexes.
  void Empty();

  int GetImageCount() const { return static_cast<int>(m_images.size()); }
  const QLTImage& GetImageAt(int nIndex) const { return m_images.at(nIndex); }

 private:
  void AddBaseImages();
  int Add(const QLTImage& image, bool bMasked);

  std::vector<QLTImage> m_images;
  std::map<const ID_OBJECT*, int> m_cache;
};

// The pictures a run has drawn, kept so that each picture type is drawn once per run however many
// sections show it. JPEG images stay the files written into the run's folder; PNG images, which
// the picture lists carry as bytes, are kept in a temporary file, not in memory, and read back for
// each list that needs them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "modelhost/diagram/diagram_graph.h"

namespace modelhost {

// Bytes appended to an unlinked temporary file and read back by their place.
class ImageStore {
 public:
  struct Slice {
    std::uint64_t offset = 0, size = 0;
  };
  ImageStore() = default;
  ~ImageStore();
  ImageStore(const ImageStore&) = delete;
  ImageStore& operator=(const ImageStore&) = delete;

  // Throw std::runtime_error naming the temporary file and the system's reason.
  Slice Put(const std::string& bytes);
  std::string Get(const Slice& slice) const;
  // Forgets everything kept (the file is emptied).
  void Clear();

 private:
  void Open();
  int m_fd = -1;
  std::string m_path;  // what the file was called before it was unlinked, for messages
  std::uint64_t m_end = 0;
};

// One diagram as drawn: the name its entry carries, its image and its boxes' rectangles.
struct DrawnPicture {
  std::string name;
  bool bDrawn = false;
  std::string fileName;   // a JPEG image: the file in the folder's images subfolder
  ImageStore::Slice png;  // a PNG image: its bytes in the store
  std::vector<DiagramRect> rects;
};

// The drawn pictures of a run. A request for another folder or picture format is another run's:
// what was kept is forgotten.
class PictureCache {
 public:
  // The pictures kept under key for folder and format; null when there are none, or when a file
  // of theirs is no longer in the folder.
  const std::vector<DrawnPicture>* Find(const std::string& folder, int nFormat, const std::string& key);
  void Keep(const std::string& key, std::vector<DrawnPicture> pictures);
  ImageStore& Store() { return m_store; }

 private:
  struct Kept {
    std::string key;
    std::vector<DrawnPicture> pictures;
  };
  std::string m_folder;
  int m_nFormat = -1;
  std::vector<Kept> m_kept;
  ImageStore m_store;
};

}  // namespace modelhost

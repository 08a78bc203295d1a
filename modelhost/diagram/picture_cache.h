// The pictures a run has drawn, kept so that each picture type is drawn once per run however many
// sections show it. The images are the files written into the run's folder (JPEG or PNG); what is
// kept in memory is their names and the boxes' rectangles.
#pragma once

#include <string>
#include <vector>

#include "modelhost/diagram/diagram_graph.h"

namespace modelhost {

// One diagram as drawn: the name its entry carries, its image and its boxes' rectangles.
struct DrawnPicture {
  std::string name;
  bool bDrawn = false;
  std::string fileName;  // the image: the file in the folder's images subfolder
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

 private:
  struct Kept {
    std::string key;
    std::vector<DrawnPicture> pictures;
  };
  std::string m_folder;
  int m_nFormat = -1;
  std::vector<Kept> m_kept;
};

}  // namespace modelhost

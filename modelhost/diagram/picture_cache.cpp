/*
 * Keeps the pictures drawn for one folder and picture format, found by key; a lookup for another
 * folder or format forgets everything kept, and a hit whose image file has left the folder's
 * images subfolder is dropped so the caller draws again.
 */
#include "modelhost/diagram/picture_cache.h"

#include <sys/stat.h>

#include <utility>

namespace modelhost {

const std::vector<DrawnPicture>* PictureCache::Find(const std::string& folder, int nFormat,
                                                    const std::string& key) {
  if (folder != m_folder || nFormat != m_nFormat) {
    m_kept.clear();
    m_folder = folder;
    m_nFormat = nFormat;
    return nullptr;
  }
  for (auto it = m_kept.begin(); it != m_kept.end(); ++it) {
    if (it->key != key) continue;
    // A report that took the files already, or someone else: draw them again.
    for (const DrawnPicture& picture : it->pictures) {
      struct stat st {};
      if (!picture.fileName.empty() &&
          (::lstat((folder + "/images/" + picture.fileName).c_str(), &st) != 0 || !S_ISREG(st.st_mode))) {
        m_kept.erase(it);
        return nullptr;
      }
    }
    // The pointer is into m_kept: a later Keep may reallocate it, and a Find that changes folder
    // or format or erases an entry leaves it dangling.
    return &it->pictures;
  }
  return nullptr;
}

void PictureCache::Keep(const std::string& key, std::vector<DrawnPicture> pictures) {
  m_kept.push_back({key, std::move(pictures)});
}

}  // namespace modelhost

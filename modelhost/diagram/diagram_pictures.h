// The picture list of a picture section: one entry per diagram of the picture type, each with its
// image (a JPEG or PNG file in the run's folder), its objects with their rectangles, and the record sets of
// the object types the template shows.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "modelhost/core/model.h"
#include "modelhost/diagram/diagram_graph.h"
#include "modelhost/diagram/picture_cache.h"
#include "quillet/host_interface.h"

namespace modelhost {

// What the picture list of one section needs.
struct PictureRequest {
  std::shared_ptr<const Model> model;
  const ObjectType* pictureType = nullptr;
  CQLTModelObjectProperty* pQuery = nullptr;  // the root of the picture type's marked tree
  int nPictureFormat = 0;                     // 2 JPEG files, 1 PNG files, 0 nothing
  std::string folder;                         // where the images subfolder is
  DiagramLimits limits;
  std::function<bool()> cancelled;  // asked while a diagram is drawn: true stops the list
};

// The picture list of a request, caller-owned (QLTDestroyPictureList); null for format 0. Every
// diagram has an entry; a diagram beyond the limits, or one whose drawing failed, has a null
// picture (and why is added to notDrawn, one line per diagram, when it is first drawn). Each
// picture owns its record sets and identifiers. The diagrams are drawn once: a later request for
// the same folder, format, picture type and ticked types gets the images cache kept. Throws
// ModelError when the model's values cannot be read, std::runtime_error when no drawing process
// can be started or an image cannot be written (naming the file and the reason), DrawCancelled
// when request.cancelled stopped a drawing; the images written before stay in the folder.
QLTPictureList* MakePictureList(const PictureRequest& request, DiagramDrawer& drawer, PictureCache& cache,
                                std::string& notDrawn);

// The diagrams of a picture type: listed by the model, or drawn from its schema.
std::vector<Diagram> DiagramsOf(const Model& model, const ObjectType& pictureType);

}  // namespace modelhost

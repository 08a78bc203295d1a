#include "modelhost/diagram/diagram_pictures.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include "modelhost/diagram/diagram_detail.h"
#include "modelhost/diagram/diagram_files.h"
#include "modelhost/diagram/diagram_schema.h"
#include "modelhost/host/host.h"

namespace modelhost {

namespace {

// A picture of ours: it owns what its entry and its objects point at (Quillet frees the entry's
// arrays but never their elements), and is deleted through QLTPicture's virtual destructor.
class DiagramPicture final : public QLTPicture {
 public:
  std::vector<std::unique_ptr<CQLTRecordSet>> ownedRecordSets;
  std::vector<std::unique_ptr<ID_OBJECTLong>> ownedIds;
};

// An entry not yet handed over.
struct EntryDeleter {
  void operator()(QLTPictureEntry* p) const {
    if (p) delete p->pPicture;
    delete p;
  }
};
using EntryPtr = std::unique_ptr<QLTPictureEntry, EntryDeleter>;

// A shown object type the template ticked: its node in the marked tree.
struct ShownType {
  const ObjectType* type;
  CQLTModelObjectProperty* node;
};

std::vector<ShownType> TickedTypes(const Model& model, CQLTModelObjectProperty* pQuery) {
  std::vector<ShownType> ticked;
  for (CQLTModelObjectProperty* child = pQuery->GetFirstChild(); child; child = pQuery->GetNextChild()) {
    if (!child->IsSelected()) continue;
    const auto* id = dynamic_cast<const ID_OBJECTLong*>(child->GetID());
    if (const ObjectType* type = id ? model.FindType(id->m_lValue) : nullptr) ticked.push_back({type, child});
  }
  return ticked;
}

// A diagram's items in an order by type, so that each type's records follow its objects' order:
// the ticked types (typeOrder's start) first, in the tree's order, then the others. typeOrder
// gains the others.
Diagram Ordered(const Diagram& diagram, std::vector<std::int32_t>& typeOrder) {
  for (const DiagramItem& item : diagram.items)
    if (std::find(typeOrder.begin(), typeOrder.end(), item.typeId) == typeOrder.end())
      typeOrder.push_back(item.typeId);
  Diagram ordered;
  ordered.name = diagram.name;
  std::vector<std::uint32_t> newIndex(diagram.items.size());
  for (std::int32_t typeId : typeOrder)
    for (std::size_t i = 0; i < diagram.items.size(); ++i)
      if (diagram.items[i].typeId == typeId) {
        newIndex[i] = static_cast<std::uint32_t>(ordered.items.size());
        ordered.items.push_back(diagram.items[i]);
      }
  for (const DiagramLine& line : diagram.lines)
    if (line.from < newIndex.size() && line.to < newIndex.size())
      ordered.lines.push_back({newIndex[line.from], newIndex[line.to]});
  return ordered;
}

// The image format of a request: JPEG for format 2, PNG for format 1.
DiagramImage ImageFormatOf(const PictureRequest& request) {
  return request.nPictureFormat == 2 ? DiagramImage::kJpeg : DiagramImage::kPng;
}

// Keeps one diagram's drawing (its items already ordered) as a file in the folder: a JPEG for
// format 2, a PNG for format 1. The program reads a PNG back when it embeds it, so a run holds one
// image at a time, not every picture of its sections.
DrawnPicture Keep(const PictureRequest& request, const Diagram& ordered, DrawnDiagram&& drawn,
                  DiagramDetail detail, int& nNextFile, std::string& notDrawn) {
  DrawnPicture picture;
  picture.name = ordered.name;
  if (!drawn.bDrawn) {
    notDrawn += ordered.name + ": " + drawn.strWhyNot + "\n";
    return picture;
  }
  picture.bDrawn = true;
  picture.name = NameAtDetail(ordered.name, detail);
  picture.fileName =
      WriteImageFile(request.folder, picture.name, ImageFormatOf(request), drawn.image, nNextFile);
  picture.rects = std::move(drawn.rects);
  return picture;
}

// The entry of one drawn diagram.
EntryPtr MakeEntry(const PictureRequest& request, const Diagram& ordered, const DrawnPicture& drawn,
                   const std::vector<std::int32_t>& typeOrder, const std::vector<ShownType>& ticked) {
  EntryPtr entry(new QLTPictureEntry);
  entry->nKind = request.nPictureFormat == 2 ? 2 : 1;
  entry->strName = drawn.name;
  if (!drawn.bDrawn) return entry;

  auto picture = std::make_unique<DiagramPicture>();
  picture->strFileName = drawn.fileName;

  for (std::int32_t typeId : typeOrder) picture->ownedIds.push_back(std::make_unique<ID_OBJECTLong>(typeId));
  auto idOf = [&](std::int32_t typeId) {
    for (const auto& id : picture->ownedIds)
      if (id->m_lValue == typeId) return id.get();
    return static_cast<ID_OBJECTLong*>(nullptr);
  };
  for (std::size_t i = 0; i < ordered.items.size() && i < drawn.rects.size(); ++i) {
    const DiagramItem& item = ordered.items[i];
    QLTDiagramObject object;
    object.strDisplayName = item.name;
    object.strName = item.name;
    object.pTypeID = idOf(item.typeId);
    object.nLeft = drawn.rects[i].nLeft;
    object.nTop = drawn.rects[i].nTop;
    object.nRight = drawn.rects[i].nRight;
    object.nBottom = drawn.rects[i].nBottom;
    picture->objects.push_back(std::move(object));
  }

  for (const ShownType& shown : ticked) {
    std::vector<std::uint32_t> objects;
    for (const DiagramItem& item : ordered.items)
      if (item.typeId == shown.type->id) objects.push_back(item.object);
    std::unique_ptr<CQLTRecordSet> records(
        MakePickedRecordSet(request.model, shown.node, *shown.type, std::move(objects)));
    if (!records) continue;
    entry->recordSets.push_back(records.get());
    entry->typeIDs.push_back(idOf(shown.type->id));
    picture->ownedRecordSets.push_back(std::move(records));
  }
  entry->pPicture = picture.release();
  return entry;
}

}  // namespace

std::vector<Diagram> DiagramsOf(const Model& model, const ObjectType& pictureType) {
  if (!pictureType.schemaShape) return pictureType.diagrams;
  return pictureType.schemaPictures == SchemaPictures::kEachTable
             ? TableDiagrams(model, *pictureType.schemaShape)
             : SchemaDiagrams(model, *pictureType.schemaShape);
}

QLTPictureList* MakePictureList(const PictureRequest& request, DiagramDrawer& drawer, PictureCache& cache,
                                std::string& notDrawn) {
  if (request.nPictureFormat != 1 && request.nPictureFormat != 2) return nullptr;
  const std::vector<Diagram> diagrams = DiagramsOf(*request.model, *request.pictureType);
  const std::vector<ShownType> ticked = TickedTypes(*request.model, request.pQuery);
  // The order of the boxes follows the ticked types, and the layout follows the order of the
  // boxes: pictures are shared by the sections that tick the same types.
  std::vector<std::int32_t> tickedOrder;
  for (const ShownType& shown : ticked) tickedOrder.push_back(shown.type->id);
  std::string key = std::to_string(request.pictureType->id);
  for (std::int32_t typeId : tickedOrder) key += "," + std::to_string(typeId);

  // Each diagram's type order starts with the ticked types and gains the others in its own order.
  std::vector<Diagram> ordered;
  std::vector<std::vector<std::int32_t>> typeOrders;
  ordered.reserve(diagrams.size());
  for (const Diagram& diagram : diagrams) {
    typeOrders.push_back(tickedOrder);
    ordered.push_back(Ordered(diagram, typeOrders.back()));
  }

  const std::vector<DrawnPicture>* kept = cache.Find(request.folder, request.nPictureFormat, key);
  std::vector<DrawnPicture> drawn;
  if (!kept || kept->size() != diagrams.size()) {
    drawn.reserve(diagrams.size());
    int nNextFile = 1;
    DrawEachAtDetailThatFits(
        drawer, ordered, request.limits, request.cancelled, ImageFormatOf(request),
        [&](std::size_t i, DrawnDiagram&& one, DiagramDetail detail) {
          drawn.push_back(Keep(request, ordered[i], std::move(one), detail, nNextFile, notDrawn));
        });
    cache.Keep(key, drawn);
    kept = &drawn;
  }

  std::vector<EntryPtr> entries;
  entries.reserve(diagrams.size());
  for (std::size_t i = 0; i < diagrams.size(); ++i)
    entries.push_back(MakeEntry(request, ordered[i], (*kept)[i], typeOrders[i], ticked));

  auto list = std::make_unique<QLTPictureList>();
  list->ppEntries = new QLTPictureEntry*[entries.size() ? entries.size() : 1];
  list->nCount = static_cast<std::int32_t>(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) list->ppEntries[i] = entries[i].release();
  return list.release();
}

}  // namespace modelhost

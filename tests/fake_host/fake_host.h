// A small in-memory host for tests: categories, object types with property trees, objects with
// values and nested collections, and pictures. It counts every creation, Release and deletion so
// that tests can check who owns what across the host boundary.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quillet/exports.h"
#include "quillet/host_interface.h"

namespace fake {

struct Counters {
  int idsCreated = 0, idsDeleted = 0;
  int listsCreated = 0, listsReleased = 0;
  int treesCreated = 0, treesReleased = 0;
  int recordSetsCreated = 0, recordSetsDeleted = 0;  // top-level record sets only
  int pictureListsCreated = 0, picturesDeleted = 0;
  int recordSetRequests = 0;
  std::vector<std::string> calls;  // interface operations in call order
};
Counters& counters();
void ResetCounters();

// The host's identifiers: ID_OBJECTLong values whose deletions are counted.
class FakeID : public ID_OBJECTLong {
 public:
  explicit FakeID(std::int32_t v = 0);
  ~FakeID() override;
  ID_OBJECT* Clone() const override;
};

// A node of an object type's property tree. valueType is what a selected leaf's column holds.
struct Property {
  std::string name;
  std::int32_t id = 0;
  enum Kind { Leaf, Nested, Group } kind = Leaf;
  bool exclusive = false;
  int valueType = 2;
  std::vector<Property> children;
};

// A value of an object, or a nested collection (for a Nested property).
struct Value {
  bool null = false;
  std::string text;
  std::vector<struct Object> nested;
};
struct Object {
  std::map<std::int32_t, Value> values;  // by property id
};

// An object shown on a picture: its names, the id of the picture type's child property that
// stands for its object type, and its rectangle in image pixels.
struct DiagramObject {
  std::string displayName, name;
  std::int32_t typeId = 0;
  int left = 0, top = 0, right = 0, bottom = 0;
};

// A picture of a picture type. One not drawn has a null picture in its entry.
struct Picture {
  std::string name;
  std::vector<DiagramObject> objects;
  bool drawn = true;
};

struct ObjectType {
  std::string name;
  std::int32_t id = 0;
  Property root;  // root.id is the host's root id; its children are the type's properties
  bool picture = false;
  std::vector<Object> objects;
  // For picture types: the pictures, then one picture without objects per name of pictureNames.
  std::vector<Picture> pictures;
  std::vector<std::string> pictureNames;
  // For picture types: a child property of the root (by id) that stands for an object type the
  // pictures show → the type whose objects its record set lists. Its children are the shown
  // type's properties (with that type's ids).
  std::map<std::int32_t, std::int32_t> shownTypes;
};

struct Category {
  std::string name;
  std::int32_t id = 0;
  std::vector<std::int32_t> typeIds;
};

struct Model {
  std::string name = "Fake Model";
  std::vector<Category> categories;
  std::vector<ObjectType> types;
  const ObjectType* FindType(std::int32_t id) const;
};

// A small model: one category "Tables" with "Table" (Name, Comment, nested Columns with Name and
// Type, a group Physical with Owner) holding two objects, and "Diagram", a picture type.
Model SampleModel();

constexpr std::int32_t kRootId = 0;        // GetRootID
constexpr std::int32_t kPrototypeId = -1;  // GetIDPrototype / null separator

class FakeInterface : public CQLTModelObjectInterface {
 public:
  explicit FakeInterface(Model model);

  CQLTModelCategories* GetCategories() override;
  CQLTModelObjects* GetModelObjects(ID_OBJECT* pCategory) override;
  CQLTModelObjectProperty* GetObjectProperties(ID_OBJECT* pObjectType) override;
  CQLTRecordSet* GetRecordSet(CQLTModelObjectProperty* pQuery, int nOutputType) override;
  ID_OBJECT* GetRootID() override;
  ID_OBJECT* GetIDPrototype() override;
  ID_OBJECT* CreateID() override;
  BOOL IsPictureObject(CArray<ID_OBJECT*, ID_OBJECT*>& path) override;
  // Pictures as a real host draws them: for format 2 a JPEG per picture (white, a grey box with a
  // black frame over each object's rectangle) written into strFolder + "/images/" under a new
  // name of [a-z0-9-] (the bare name when strFolder is empty, and no file); for format 1 the
  // same picture as PNG bytes in the entry; for 0 nothing drawn. The record sets of the shown
  // types (their ticked properties) and their type ids are host-owned.
  QLTPictureList* GeneratePictures(CQLTModelObjectProperty* pQuery, int nPictureFormat,
                                   const CString& strFolder, BOOL bForPdf) override;
  CMapStringToString* GetForeignReportTypes() override;
  CString GetModelName() override;
  void SetCurrentTemplate(const CString& strPath) override;
  void SetReportDirectory(const CString& strFolder) override;
  CString GetReportDirectory() override;

  Model model;
  std::string currentTemplate;
  std::string reportDirectory;
  CMapStringToString foreignTypes;
  bool failRecordSets = false;  // GetRecordSet returns null
  int nPictureWriteError = 0;   // non-zero: GeneratePictures throws the file error of this errno

 private:
  FakeID m_root{kRootId};
  FakeID m_prototype{kPrototypeId};
  // Record sets nested in the top-level ones, and those of pictures, live as long as the
  // interface (host-owned); so do the type ids of pictures and their objects.
  std::vector<std::unique_ptr<CQLTRecordSet>> m_nested;
  std::vector<std::unique_ptr<FakeID>> m_pictureIds;
};

// The picture of a list of objects: width and height in pixels, then RGB rows (white, a grey box
// with a black frame over each object's rectangle). Every rectangle fits inside it.
std::vector<std::uint8_t> DrawPicture(const std::vector<DiagramObject>& objects, int& nWidth, int& nHeight);
// Encodings of a drawn picture.
std::string EncodeJpeg(const std::vector<std::uint8_t>& rgb, int nWidth, int nHeight);
std::vector<std::uint8_t> EncodePng(const std::vector<std::uint8_t>& rgb, int nWidth, int nHeight);

// The interface a factory hands out; tests set it before StartQLT.
FakeInterface*& CurrentInterface();
CQLTModelObjectInterface* Factory();
CQLTModelObjectInterface* NullFactory();

}  // namespace fake

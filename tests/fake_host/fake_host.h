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

struct ObjectType {
  std::string name;
  std::int32_t id = 0;
  Property root;  // root.id is the host's root id; its children are the type's properties
  bool picture = false;
  std::vector<Object> objects;
  std::vector<std::string> pictureNames;  // for picture types: one picture per name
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

 private:
  FakeID m_root{kRootId};
  FakeID m_prototype{kPrototypeId};
  // Record sets nested in the top-level ones live as long as the interface (host-owned).
  std::vector<std::unique_ptr<CQLTRecordSet>> m_nested;
};

// The interface a factory hands out; tests set it before StartQLT.
FakeInterface*& CurrentInterface();
CQLTModelObjectInterface* Factory();
CQLTModelObjectInterface* NullFactory();

}  // namespace fake

/*
 * Provides an in-memory host for tests: a Model of categories, object types, property trees and
 * objects, served through the public host interfaces. Tests tick nodes in a tree from
 * GetObjectProperties and pass its root back. GetRecordSet and GeneratePictures then read those
 * ticks through CollectWanted and build record sets of the model's objects. Nested record sets and
 * picture ids stay owned by FakeInterface in m_nested and m_pictureIds, while top-level sets,
 * lists and trees go to the caller. A process-wide Counters records creations, releases and call
 * names so tests can check balance and order.
 */
#include "fake_host.h"  // beside it: the fake host sees only the public headers

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "quillet/exceptions.h"

namespace fake {

// The function-local static exists from first use and is shared by every fake in the process.
Counters& counters() {
  static Counters s_counters;
  return s_counters;
}
// Assigning a value-initialised Counters zeroes every count and empties the call list.
void ResetCounters() { counters() = Counters{}; }

// Clone also goes through this constructor, so idsCreated minus idsDeleted gives the ids still
// alive.
FakeID::FakeID(std::int32_t v) : ID_OBJECTLong(v) { ++counters().idsCreated; }
FakeID::~FakeID() { ++counters().idsDeleted; }
ID_OBJECT* FakeID::Clone() const { return new FakeID(m_lValue); }

// This is a linear search in which the first type with the id wins; it returns null when none
// matches.
const ObjectType* Model::FindType(std::int32_t id) const {
  for (const auto& t : types)
    if (t.id == id) return &t;
  return nullptr;
}

namespace {

// Anything that is not an ID_OBJECTLong gives -2, which then matches only a model id of -2.
std::int32_t ValueOf(const ID_OBJECT* p) {
  const auto* l = dynamic_cast<const ID_OBJECTLong*>(p);
  return l ? l->m_lValue : -2;
}

// The categories list and an object-types list behave alike.
template <class Base>
class FakeList : public Base {
 public:
  explicit FakeList(std::vector<std::pair<std::string, std::int32_t>> entries)
      : m_entries(std::move(entries)) {
    ++counters().listsCreated;
  }
  // Restarting at 0 lets a list be walked again from the beginning.
  BOOL GetFirst(CString& name, ID_OBJECT* pID) override {
    m_next = 0;
    return GetNext(name, pID);
  }
  BOOL GetNext(CString& name, ID_OBJECT* pID) override {
    // At the end of the list the caller's name and id are left as they were.
    if (m_next >= m_entries.size()) return FALSE;
    name = m_entries[m_next].first;
    pID->Assign(ID_OBJECTLong(m_entries[m_next].second));
    ++m_next;
    return TRUE;
  }
  // Both the icon and the bitmap point into this list, so they stay valid only until Release.
  HICON GetIcon(ID_OBJECT*) override { return &m_image; }
  HBITMAP* GetBitmap(ID_OBJECT*) override {
    m_bitmap = &m_image;
    return &m_bitmap;
  }
  // Each list deletes itself here and must not be touched afterwards.
  void Release() override {
    ++counters().listsReleased;
    delete this;
  }

 private:
  std::vector<std::pair<std::string, std::int32_t>> m_entries;
  std::size_t m_next = 0;
  QLTImage m_image{2, 2, {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFF00FFu}};
  HBITMAP m_bitmap = nullptr;
};

class FakeNode : public CQLTModelObjectProperty {
 public:
  // The whole subtree is built at once. m_property refers into the Model, so the FakeInterface
  // must outlive the tree.
  FakeNode(const Property& p, bool bRoot) : m_property(p), m_id(p.id), m_bRoot(bRoot) {
    for (const auto& c : p.children) m_children.push_back(std::make_unique<FakeNode>(c, false));
  }
  CQLTModelObjectProperty* GetFirstChild() override {
    m_next = 0;
    return GetNextChild();
  }
  CQLTModelObjectProperty* GetNextChild() override {
    return m_next < m_children.size() ? m_children[m_next++].get() : nullptr;
  }
  HICON GetIcon() override { return nullptr; }
  HBITMAP* GetBitmap() override { return nullptr; }
  CString GetName() override { return m_property.name; }
  ID_OBJECT* GetID() override { return &m_id; }
  // The flag is what CollectWanted reads to decide which properties a query wants.
  void Select() override { m_bSelected = true; }
  void Deselect() override { m_bSelected = false; }
  BOOL IsProperty() override { return m_property.kind == Property::Leaf; }
  BOOL IsGroup() override { return m_property.kind == Property::Group; }
  BOOL IsExclusive() override { return m_property.exclusive; }
  BOOL IsSelected() override { return m_bSelected; }
  void Release() override {
    // Children are owned by their parent's unique_ptrs, so releasing the root frees the whole tree
    // and counts it once.
    if (!m_bRoot) return;  // children die with their root
    ++counters().treesReleased;
    delete this;
  }

  const Property& m_property;
  FakeID m_id;
  bool m_bRoot;
  bool m_bSelected = false;
  std::vector<std::unique_ptr<FakeNode>> m_children;
  std::size_t m_next = 0;
};

struct Cell {
  bool null = true;
  std::string text;
  // This is a non-owning pointer; the set it points to lives in the interface's m_nested.
  CQLTRecordSet* nested = nullptr;
};

struct Column {
  std::unique_ptr<FakeID> id;
  int type = 2;
};

class FakeRecordSet;

class FakeRecord : public CQLTRecord {
 public:
  FakeRecord(FakeRecordSet* pSet, std::vector<Cell> cells) : m_pSet(pSet), m_cells(std::move(cells)) {}
  // An out-of-range column gives an empty string, and IsNull reports it as null.
  CString GetValue(int col) override { return Valid(col) ? m_cells[col].text : CString(); }
  void GetData(void*& out, int col) override;
  BOOL IsNull(int col) override { return !Valid(col) || m_cells[col].null; }
  int GetValueCount() override { return static_cast<int>(m_cells.size()); }
  int GetValueType(int col) override;
  ID_OBJECT* GetColumnID(int col) override;

 private:
  bool Valid(int col) const { return col >= 0 && col < static_cast<int>(m_cells.size()); }
  FakeRecordSet* m_pSet;
  std::vector<Cell> m_cells;
};

class FakeRecordSet : public CQLTRecordSet {
 public:
  // Only top-level sets are counted, because the caller deletes those; nested ones die with the
  // interface.
  explicit FakeRecordSet(bool bTopLevel) : m_bTopLevel(bTopLevel) {
    if (m_bTopLevel) ++counters().recordSetsCreated;
  }
  ~FakeRecordSet() override {
    if (m_bTopLevel) ++counters().recordSetsDeleted;
  }
  int GetColumnCount() override { return static_cast<int>(columns.size()); }
  int GetColumnType(int col) override { return Valid(col) ? columns[col].type : -1; }
  ID_OBJECT* GetColumnID(int col) override { return Valid(col) ? columns[col].id.get() : nullptr; }
  CQLTRecord* GetFirstRecord() override {
    m_next = 0;
    return GetNextRecord();
  }
  CQLTRecord* GetNextRecord() override { return m_next < records.size() ? records[m_next++].get() : nullptr; }
  bool Valid(int col) const { return col >= 0 && col < static_cast<int>(columns.size()); }

  std::vector<Column> columns;
  std::vector<std::unique_ptr<FakeRecord>> records;

 private:
  bool m_bTopLevel;
  std::size_t m_next = 0;
};

void FakeRecord::GetData(void*& out, int col) {
  out = nullptr;
  if (!Valid(col)) return;
  // Column type 5 yields the nested record set. Any other type yields a pointer into the cell's
  // text, valid while the record lives, and a bad column yields null.
  if (m_pSet->GetColumnType(col) == 5)
    out = m_cells[col].nested;
  else
    out = const_cast<char*>(m_cells[col].text.c_str());
}
int FakeRecord::GetValueType(int col) { return m_pSet->GetColumnType(col); }
ID_OBJECT* FakeRecord::GetColumnID(int col) { return m_pSet->GetColumnID(col); }

// What a selected query tree asks for: leaves (through groups) and nested nodes with theirs.
struct Wanted {
  const Property* property;
  std::vector<Wanted> below;  // for nested nodes
};

// Groups are transparent, so their ticked leaves join the parent's list even when the group itself
// is unticked. Ticking Name, Columns with Column Name, and Owner under Physical gives [Name,
// Columns{Column Name}, Owner], in child order.
void CollectWanted(FakeNode& node, std::vector<Wanted>& out) {
  for (auto& child : node.m_children) {
    switch (child->m_property.kind) {
      case Property::Group:
        CollectWanted(*child, out);
        break;
      case Property::Leaf:
        if (child->m_bSelected) out.push_back({&child->m_property, {}});
        break;
      case Property::Nested:
        if (child->m_bSelected) {
          Wanted w{&child->m_property, {}};
          CollectWanted(*child, w.below);
          out.push_back(std::move(w));
        }
        break;
    }
  }
}

class PictureCounting : public QLTPicture {
 public:
  ~PictureCounting() override { ++counters().picturesDeleted; }
};

// A record set of objects for the wanted columns; nested sets are kept by the host in nested.
FakeRecordSet* BuildRecordSet(std::vector<std::unique_ptr<CQLTRecordSet>>& nested,
                              const std::vector<Object>& objects, const std::vector<Wanted>& cols,
                              bool bTop) {
  auto* set = new FakeRecordSet(bTop);
  // There is one column per wanted property, in order: nested ones get type 5 and the others the
  // property's valueType.
  for (const auto& w : cols)
    set->columns.push_back({std::make_unique<FakeID>(w.property->id),
                            w.property->kind == Property::Nested ? 5 : w.property->valueType});
  for (const auto& o : objects) {
    std::vector<Cell> cells;
    for (const auto& w : cols) {
      Cell cell;
      auto it = o.values.find(w.property->id);
      // A nested cell is never null. Customers gets a 2-record Columns set, and Orders, which has
      // no value 110, gets an empty set, hence "Orders,<unknown>,," in the CSV.
      if (w.property->kind == Property::Nested) {
        auto* pNested = BuildRecordSet(
            nested, it == o.values.end() ? std::vector<Object>{} : it->second.nested, w.below, false);
        nested.emplace_back(pNested);
        cell.nested = pNested;
        cell.null = false;
      } else if (it != o.values.end()) {
        cell.null = it->second.null;
        cell.text = it->second.text;
      }
      cells.push_back(std::move(cell));
    }
    // Each record keeps its set so that column types and ids are looked up in one place.
    set->records.push_back(std::make_unique<FakeRecord>(set, std::move(cells)));
  }
  return set;
}

// A file name of only [a-z0-9-]: other characters become '-'.
std::string SafeName(const std::string& name) {
  std::string out;
  for (const char c : name) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
      out += c;
    else if (c >= 'A' && c <= 'Z')
      out += static_cast<char>(c - 'A' + 'a');
    else
      out += '-';
  }
  return out.substr(0, 40);
}

// Writes bytes as a new file of folder/images named "diagram-<n>-<name>.jpeg", never replacing
// one: the first n whose name is free. The bare name; empty when it cannot be written.
std::string WriteNewPicture(const std::string& folder, const std::string& name, const std::string& bytes) {
  const std::string images = folder + "/images";
  ::mkdir(images.c_str(), 0777);
  for (int n = 1; n < 10000; ++n) {
    const std::string file = "diagram-" + std::to_string(n) + "-" + SafeName(name) + ".jpeg";
    // O_EXCL makes open fail with EEXIST when the name is taken. If diagram-1-main.jpeg exists,
    // diagram-2-main.jpeg is tried next.
    const int fd = ::open((images + "/" + file).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return std::string();
    }
    // A short write counts as failure, and so does a failing close.
    const bool bOk = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    return ::close(fd) == 0 && bOk ? file : std::string();
  }
  // Every n from 1 to 9999 was taken.
  return std::string();
}

}  // namespace

FakeInterface::FakeInterface(Model m) : model(std::move(m)) {}

CQLTModelCategories* FakeInterface::GetCategories() {
  // Each entry point records its name so that tests can check the order of calls.
  counters().calls.push_back("GetCategories");
  std::vector<std::pair<std::string, std::int32_t>> entries;
  for (const auto& c : model.categories) entries.emplace_back(c.name, c.id);
  return new FakeList<CQLTModelCategories>(std::move(entries));
}

// An unknown category gives an empty list, not null, and type ids missing from the model are
// skipped.
CQLTModelObjects* FakeInterface::GetModelObjects(ID_OBJECT* pCategory) {
  counters().calls.push_back("GetModelObjects");
  std::vector<std::pair<std::string, std::int32_t>> entries;
  for (const auto& c : model.categories)
    if (c.id == ValueOf(pCategory))
      for (auto typeId : c.typeIds)
        if (const auto* t = model.FindType(typeId)) entries.emplace_back(t->name, t->id);
  return new FakeList<CQLTModelObjects>(std::move(entries));
}

CQLTModelObjectProperty* FakeInterface::GetObjectProperties(ID_OBJECT* pObjectType) {
  counters().calls.push_back("GetObjectProperties");
  const ObjectType* t = model.FindType(ValueOf(pObjectType));
  if (!t) return nullptr;
  ++counters().treesCreated;
  // The root property's id is what GetRecordSet and GeneratePictures use later to find the type
  // again.
  return new FakeNode(t->root, true);
}

CQLTRecordSet* FakeInterface::GetRecordSet(CQLTModelObjectProperty* pQuery, int) {
  counters().calls.push_back("GetRecordSet");
  // The request is counted before any failure, so refused calls count too.
  ++counters().recordSetRequests;
  auto* root = dynamic_cast<FakeNode*>(pQuery);
  if (failRecordSets || !root) return nullptr;
  const ObjectType* t = model.FindType(root->m_property.id);
  if (!t) return nullptr;
  std::vector<Wanted> wanted;
  CollectWanted(*root, wanted);

  // The caller owns the top-level set, and the nested sets built along the way go into m_nested.
  return BuildRecordSet(m_nested, t->objects, wanted, true);
}

// The root and prototype ids are members; only CreateID hands out an id for the caller to Release.
ID_OBJECT* FakeInterface::GetRootID() { return &m_root; }
ID_OBJECT* FakeInterface::GetIDPrototype() { return &m_prototype; }
ID_OBJECT* FakeInterface::CreateID() { return new FakeID(0); }

BOOL FakeInterface::IsPictureObject(CArray<ID_OBJECT*, ID_OBJECT*>& path) {
  counters().calls.push_back("IsPictureObject");
  if (path.empty()) return FALSE;
  // The last id on the path chooses the type, and an empty path is never a picture.
  const ObjectType* t = model.FindType(ValueOf(path.back()));
  return t && t->picture;
}

QLTPictureList* FakeInterface::GeneratePictures(CQLTModelObjectProperty* pQuery, int nPictureFormat,
                                                const CString& strFolder, BOOL) {
  counters().calls.push_back("GeneratePictures");
  // A nonzero nPictureWriteError simulates a failed write by throwing before anything is built.
  if (nPictureWriteError != 0)
    throw CFileException(strFolder + "/images/diagram.jpeg: " + std::strerror(nPictureWriteError),
                         nPictureWriteError);
  auto* root = dynamic_cast<FakeNode*>(pQuery);
  const ObjectType* t = root ? model.FindType(root->m_property.id) : nullptr;
  if (!t) return nullptr;
  std::vector<Picture> pictures = t->pictures;
  // Each name in pictureNames becomes a drawn picture with no objects.
  for (const std::string& name : t->pictureNames) pictures.push_back({name, {}, true});
  if (pictures.empty()) return nullptr;

  // The record sets of the shown types, with their ticked properties, and their ids.
  std::vector<std::pair<CQLTRecordSet*, ID_OBJECT*>> sets;
  // A child contributes only if it is ticked and shownTypes maps it to a known type; its set is
  // built from that type's objects.
  for (auto& child : root->m_children) {
    auto shown = t->shownTypes.find(child->m_property.id);
    const ObjectType* pShown = shown == t->shownTypes.end() ? nullptr : model.FindType(shown->second);
    if (!pShown || !child->m_bSelected) continue;
    std::vector<Wanted> wanted;
    CollectWanted(*child, wanted);
    FakeRecordSet* pSet = BuildRecordSet(m_nested, pShown->objects, wanted, false);
    m_nested.emplace_back(pSet);
    m_pictureIds.push_back(std::make_unique<FakeID>(child->m_property.id));
    sets.emplace_back(pSet, m_pictureIds.back().get());
  }

  ++counters().pictureListsCreated;
  auto* list = new QLTPictureList;
  list->nCount = static_cast<std::int32_t>(pictures.size());
  list->ppEntries = new QLTPictureEntry*[pictures.size()];
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const Picture& spec = pictures[i];
    auto* entry = new QLTPictureEntry;
    list->ppEntries[i] = entry;
    entry->nKind = nPictureFormat;
    entry->strName = spec.name;
    // Every entry gets the same record sets and type ids.
    for (const auto& [pSet, pId] : sets) {
      entry->recordSets.push_back(pSet);
      entry->typeIDs.push_back(pId);
    }
    // Entries that are not drawn get no picture object here.
    if (!spec.drawn) continue;
    auto* picture = new PictureCounting;
    entry->pPicture = picture;
    for (const DiagramObject& o : spec.objects) {
      m_pictureIds.push_back(std::make_unique<FakeID>(o.typeId));
      picture->objects.push_back(
          {o.displayName, o.name, m_pictureIds.back().get(), o.left, o.top, o.right, o.bottom});
    }
    int nWidth = 0, nHeight = 0;
    const std::vector<std::uint8_t> rgb = DrawPicture(spec.objects, nWidth, nHeight);
    // Format 1 stores PNG bytes, format 2 writes a JPEG file, and any other format keeps the
    // objects without image data.
    if (nPictureFormat == 1) {
      picture->metafile = EncodePng(rgb, nWidth, nHeight);
    } else if (nPictureFormat == 2) {
      // With an empty folder only a name is made and nothing is written.
      picture->strFileName = strFolder.empty()
                                 ? SafeName(spec.name) + ".jpeg"
                                 : WriteNewPicture(strFolder, spec.name, EncodeJpeg(rgb, nWidth, nHeight));
      // A failed write deletes the picture, which counts in picturesDeleted, and leaves the entry
      // without one.
      if (picture->strFileName.empty()) entry->pPicture = (delete picture, nullptr);
    }
  }
  return list;
}

CMapStringToString* FakeInterface::GetForeignReportTypes() { return &foreignTypes; }
CString FakeInterface::GetModelName() { return model.name; }
void FakeInterface::SetCurrentTemplate(const CString& strPath) {
  counters().calls.push_back("SetCurrentTemplate");
  currentTemplate = strPath;
}
void FakeInterface::SetReportDirectory(const CString& strFolder) {
  counters().calls.push_back("SetReportDirectory");
  reportDirectory = strFolder;
}
CString FakeInterface::GetReportDirectory() { return reportDirectory; }

Model SampleModel() {
  Model m;
  ObjectType table;
  table.name = "Table";
  table.id = 100;
  // Fields run name, id, kind, exclusive, valueType, children.
  table.root = {
      "Table",
      100,
      Property::Nested,
      false,
      5,
      {{"Name", 101, Property::Leaf, false, 2, {}},
       {"Comment", 102, Property::Leaf, false, 2, {}},
       {"Columns",
        110,
        Property::Nested,
        false,
        5,
        {{"Column Name", 111, Property::Leaf, false, 2, {}},
         {"Data Type", 112, Property::Leaf, false, 0, {}}}},
       {"Physical", 120, Property::Group, false, 5, {{"Owner", 121, Property::Leaf, false, 0, {}}}}}};
  Object customers;
  customers.values[101] = {false, "Customers", {}};
  // Customers' comment is null, which gives an empty CSV field, while Orders' comment is the text
  // "<unknown>".
  customers.values[102] = {true, "", {}};
  customers.values[121] = {false, "sales", {}};
  Object col1, col2;
  col1.values[111] = {false, "id", {}};
  col1.values[112] = {false, "INTEGER", {}};
  col2.values[111] = {false, "name", {}};
  col2.values[112] = {false, "TEXT", {}};
  // The third field carries the nested objects of Columns.
  customers.values[110] = {false, "", {col1, col2}};
  Object orders;
  orders.values[101] = {false, "Orders", {}};
  orders.values[102] = {false, "<unknown>", {}};
  orders.values[121] = {false, "sales", {}};
  table.objects = {customers, orders};

  ObjectType diagram;
  diagram.name = "Diagram";
  diagram.id = 200;
  diagram.picture = true;
  diagram.root = {
      "Diagram",
      200,
      Property::Nested,
      false,
      5,
      {{"Name", 201, Property::Leaf, false, 2, {}}, {"Table", 202, Property::Nested, false, 5, {}}}};
  // These two names give picture entries that are drawn but have no objects.
  diagram.pictureNames = {"Main", "Detail"};

  m.types = {table, diagram};
  // Each category is listed as name, id and type ids.
  m.categories = {{"Tables", 10, {100}}, {"Diagrams", 20, {200}}};
  return m;
}

// Returning a reference lets tests set and clear the current host that Factory hands out.
FakeInterface*& CurrentInterface() {
  static FakeInterface* s_pInterface = nullptr;
  return s_pInterface;
}
CQLTModelObjectInterface* Factory() { return CurrentInterface(); }
// This lets tests pass a factory that yields no host.
CQLTModelObjectInterface* NullFactory() { return nullptr; }

}  // namespace fake

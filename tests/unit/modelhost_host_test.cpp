// The reference host through the host interface: lists, identifiers, property trees and their
// marks, record sets with groups, nested sets and nulls, the reports folder; and a whole TEXT run
// over a JSON model in which every object handed to Quillet comes back exactly once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "modelhost/core/loaders.h"
#include "modelhost/host/host.h"
#include "modelhost/host/host_icons.h"
#include "quillet/exports.h"
#include "quillet/host/model_host.h"
#include "quillet/platform/shell.h"
#include "quillet/template/preferences.h"
#include "quillet/template/template.h"
#include "tests/fake_ui/scripted_ui.h"
#include "tests/unit/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using modelhost::Cell;
using modelhost::ModelInterface;
using modelhost::ObjectStore;
using modelhost::ObjectType;
using modelhost::Property;

Property Leaf(const char* name, std::int32_t id, int valueType, bool exclusive = false) {
  return {name, id, Property::Leaf, exclusive, valueType, {}};
}
Property Node(const char* name, std::int32_t id, Property::Kind kind, std::vector<Property> children) {
  return {name, id, kind, false, modelhost::kValueNested, std::move(children)};
}

// Tram (10): Name, Seats, group Dimensions (two exclusive lengths), nested Inspections (Date and a
// group Result with Passed). Two trams: one with every value, one with nulls and no inspections.
// Network map (90) is a picture type. Category Diagrams also lists a type the model lacks.
std::shared_ptr<const modelhost::Model> SampleModel() {
  auto model = std::make_shared<modelhost::Model>();
  model->name = "Ribera Tramways";
  ObjectType tram;
  tram.name = "Tram";
  tram.id = 10;
  tram.root =
      Node("Tram", 10, Property::Nested,
           {Leaf("Name", 11, modelhost::kValueText), Leaf("Seats", 12, modelhost::kValueInteger),
            Node("Dimensions", 20, Property::Group,
                 {Leaf("Length (m)", 21, modelhost::kValueReal, true),
                  Leaf("Length (ft)", 22, modelhost::kValueReal, true)}),
            Node("Inspections", 30, Property::Nested,
                 {Leaf("Date", 31, modelhost::kValueDate),
                  Node("Result", 35, Property::Group, {Leaf("Passed", 32, modelhost::kValueBoolean)})})});
  ObjectType map;
  map.name = "Network map";
  map.id = 90;
  map.picture = true;
  map.root = Node("Network map", 90, Property::Nested, {Leaf("Name", 91, modelhost::kValueText)});

  model->types = {tram, map};
  model->categories = {{"Fleet", 1, {10}}, {"Diagrams", 2, {90, 999}}};
  model->Finish();

  // Athena with every value and two inspections, one passed and one with a null result; Belka
  // with nulls and no inspections.
  ObjectStore& trams = model->Objects(model->types[0]);
  ObjectStore& inspections = *model->NestedStore(model->types[0], 30);
  const auto set = [](ObjectStore& store, std::size_t o, std::int32_t id, Cell cell) {
    store.Set(o, store.SlotOf(id), cell);
  };
  const auto text = [](ObjectStore& store, std::size_t o, std::int32_t id, const char* value) {
    store.SetText(o, store.SlotOf(id), value);
  };
  const std::size_t march = inspections.AddObject(), september = inspections.AddObject();
  text(inspections, march, 31, "2024-03-02");
  set(inspections, march, 32, Cell::Boolean(true));
  text(inspections, september, 31, "2024-09-14");
  const std::size_t athena = trams.AddObject(), belka = trams.AddObject();
  text(trams, athena, 11, "Αθηνά");
  set(trams, athena, 12, Cell::Integer(64));
  text(trams, athena, 21, "29.5");
  set(trams, athena, 30, Cell::Nested(static_cast<std::uint32_t>(march), 2));
  text(trams, belka, 11, "Белка");
  return model;
}

std::int32_t IdValue(const ID_OBJECT* id) {
  const auto* p = dynamic_cast<const ID_OBJECTLong*>(id);
  return p ? p->m_lValue : -99;
}

// The child of node with the given name, or null.
CQLTModelObjectProperty* Child(CQLTModelObjectProperty* node, const std::string& name) {
  for (auto* c = node->GetFirstChild(); c; c = node->GetNextChild())
    if (c->GetName() == name) return c;
  return nullptr;
}
// Selects the node at a '/'-separated path of names below root (the path's nodes above it are
// left as they are).
void SelectPath(CQLTModelObjectProperty* root, const std::string& path) {
  CQLTModelObjectProperty* node = root;
  std::size_t start = 0;
  while (node) {
    const std::size_t slash = path.find('/', start);
    node = Child(node, path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  ASSERT_NE(node, nullptr) << path;
  node->Select();
}

// Names, ids and flags of a whole tree: P property, G group, X exclusive, * selected.
std::string Describe(CQLTModelObjectProperty* node) {
  std::string s = node->GetName() + "(" + std::to_string(IdValue(node->GetID())) + ")";
  if (node->IsProperty()) s += "P";
  if (node->IsGroup()) s += "G";
  if (node->IsExclusive()) s += "X";
  if (node->IsSelected()) s += "*";
  std::string children;
  for (auto* c = node->GetFirstChild(); c; c = node->GetNextChild())
    children += (children.empty() ? "" : ", ") + Describe(c);
  return children.empty() ? s : s + "[" + children + "]";
}

// Column ids and types of a record set; a nested column shows the columns of the first record's
// nested set.
std::string Columns(CQLTRecordSet* rs) {
  std::string s;
  for (int c = 0; c < rs->GetColumnCount(); ++c) {
    if (c) s += ",";
    s += std::to_string(IdValue(rs->GetColumnID(c))) + ":" + std::to_string(rs->GetColumnType(c));
    if (rs->GetColumnType(c) == 5) {
      CQLTRecord* first = rs->GetFirstRecord();
      void* nested = nullptr;
      if (first) first->GetData(nested, c);
      s += "{" + (nested ? Columns(static_cast<CQLTRecordSet*>(nested)) : std::string("?")) + "}";
    }
  }
  return s;
}

const char* Text(CQLTRecord* r, int col) {
  void* p = nullptr;
  r->GetData(p, col);
  return static_cast<const char*>(p);
}
CQLTRecordSet* Nested(CQLTRecord* r, int col) {
  void* p = nullptr;
  r->GetData(p, col);
  return static_cast<CQLTRecordSet*>(p);
}

class ModelHost : public ::testing::Test {
 protected:
  ModelHost() : model(SampleModel()), host(model, "") {}

  // The names and ids of a list, walked as the editor walks it.
  template <class List>
  std::string Entries(List* list) {
    std::string s;
    ID_OBJECT* id = host.CreateID();
    CString name;
    for (BOOL more = list->GetFirst(name, id); more; more = list->GetNext(name, id)) {
      s += (s.empty() ? "" : ", ") + name + "=" + std::to_string(IdValue(id));
    }
    id->Release();
    list->Release();
    return s;
  }

  std::shared_ptr<const modelhost::Model> model;
  ModelInterface host;
};

TEST_F(ModelHost, ListsOfCategoriesAndObjectTypes) {
  EXPECT_EQ(Entries(host.GetCategories()), "Fleet=1, Diagrams=2");
  const ID_OBJECTLong fleet(1), diagrams(2), unknown(5);
  EXPECT_EQ(Entries(host.GetModelObjects(const_cast<ID_OBJECTLong*>(&fleet))), "Tram=10");
  // A listed type the model lacks is left out.
  EXPECT_EQ(Entries(host.GetModelObjects(const_cast<ID_OBJECTLong*>(&diagrams))), "Network map=90");
  EXPECT_EQ(Entries(host.GetModelObjects(const_cast<ID_OBJECTLong*>(&unknown))), "");
  EXPECT_EQ(Entries(host.GetModelObjects(nullptr)), "");
}

TEST_F(ModelHost, CategoriesAndTypesHaveTheHostsPictures) {
  using modelhost::IconKind;
  ID_OBJECTLong fleet(1), diagrams(2), tram(10), map(90), unknown(5);
  CQLTModelCategories* categories = host.GetCategories();
  EXPECT_EQ(categories->GetIcon(&fleet), modelhost::HostIcon(IconKind::kCategory));
  EXPECT_EQ(categories->GetBitmap(&diagrams), modelhost::HostBitmap(IconKind::kCategory));
  EXPECT_EQ(categories->GetIcon(&unknown), nullptr);
  categories->Release();
  CQLTModelObjects* fleetTypes = host.GetModelObjects(&fleet);
  EXPECT_EQ(fleetTypes->GetIcon(&tram), modelhost::HostIcon(IconKind::kObject));
  EXPECT_EQ(fleetTypes->GetBitmap(&tram), modelhost::HostBitmap(IconKind::kObject));
  EXPECT_EQ(fleetTypes->GetIcon(&map), nullptr);  // not in this list
  fleetTypes->Release();
  CQLTModelObjects* diagramTypes = host.GetModelObjects(&diagrams);
  EXPECT_EQ(diagramTypes->GetBitmap(&map), modelhost::HostBitmap(IconKind::kDiagram));
  diagramTypes->Release();

  struct Case {
    const char* name;
    bool picture;
    IconKind kind;
  } cases[] = {{"Table", false, IconKind::kTable},
               {"TABLE", false, IconKind::kTable},
               {"Materialized View", false, IconKind::kView},
               {"View", false, IconKind::kView},
               {"Index", false, IconKind::kIndex},
               {"Trigger", false, IconKind::kTrigger},
               {"Sequence", false, IconKind::kSequence},
               {"Procedure", false, IconKind::kFunction},
               {"Tables", false, IconKind::kObject},
               {"Table", true, IconKind::kDiagram}};
  for (const Case& c : cases) {
    modelhost::ObjectType type;
    type.name = c.name;
    type.picture = c.picture;
    EXPECT_EQ(modelhost::IconKindOf(type), c.kind) << c.name;
  }

  // The same drawing both ways: around it the icon is transparent, the bitmap the masking colour.
  const QLTImage& icon = *modelhost::HostIcon(IconKind::kTable);
  const QLTImage& bitmap = **modelhost::HostBitmap(IconKind::kTable);
  ASSERT_EQ(icon.nWidth, 16);
  ASSERT_EQ(icon.nHeight, 15);
  ASSERT_EQ(icon.pixels.size(), 16u * 15u);
  ASSERT_EQ(bitmap.pixels.size(), icon.pixels.size());
  int background = 0;
  for (std::size_t i = 0; i < icon.pixels.size(); ++i) {
    if (icon.pixels[i] == 0) {
      ++background;
      EXPECT_EQ(bitmap.pixels[i] & 0x00FFFFFFu, static_cast<std::uint32_t>(RGB(255, 0, 255)));
    } else {
      EXPECT_EQ(icon.pixels[i] >> 24, 0xFFu);
      EXPECT_EQ(bitmap.pixels[i], icon.pixels[i]);
    }
  }
  EXPECT_GT(background, 0);
  EXPECT_LT(background, 16 * 15);
  EXPECT_NE(modelhost::HostIcon(IconKind::kView)->pixels, icon.pixels);
}

TEST_F(ModelHost, IdentifiersAndModelAnswers) {
  EXPECT_EQ(IdValue(host.GetRootID()), 0);
  EXPECT_EQ(IdValue(host.GetIDPrototype()), -1);
  ID_OBJECT* fresh = host.CreateID();
  EXPECT_EQ(IdValue(fresh), 0);
  fresh->Release();

  ID_OBJECTLong tram(10), map(90), missing(7);
  struct Case {
    std::vector<ID_OBJECT*> path;
    BOOL picture;
  } cases[] = {{{&map}, TRUE}, {{&tram}, FALSE}, {{&missing}, FALSE}, {{}, FALSE}, {{&tram, &map}, TRUE}};
  for (auto& c : cases) EXPECT_EQ(host.IsPictureObject(c.path), c.picture) << c.path.size();

  EXPECT_EQ(host.GetModelName(), "Ribera Tramways");
  ASSERT_NE(host.GetForeignReportTypes(), nullptr);
  // Older reports: the conversion library by its absolute path, next to the program.
  ASSERT_EQ(host.GetForeignReportTypes()->size(), 1u);
  const std::string library = host.GetForeignReportTypes()->at("kvx");
  EXPECT_EQ(std::filesystem::path(library).parent_path(),
            std::filesystem::read_symlink("/proc/self/exe").parent_path());
  EXPECT_EQ(std::filesystem::path(library).filename(), "libquillet-kvx.so");
  host.SetCurrentTemplate("/reports/fleet.qlt");
  EXPECT_EQ(host.GetCurrentTemplate(), "/reports/fleet.qlt");

  // A picture type without diagrams has none to give (modelhost_diagram_test.cpp draws some).
  CQLTModelObjectProperty* root = host.GetObjectProperties(&map);
  QLTPictureList* pictures = host.GeneratePictures(root, 2, "/tmp", FALSE);
  ASSERT_NE(pictures, nullptr);
  EXPECT_EQ(pictures->nCount, 0);
  QLTDestroyPictureList(pictures);
  root->Release();
}

TEST_F(ModelHost, PropertyTreeIsFreshEveryTime) {
  ID_OBJECTLong tram(10), missing(7);
  EXPECT_EQ(host.GetObjectProperties(&missing), nullptr);

  CQLTModelObjectProperty* first = host.GetObjectProperties(&tram);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Describe(first),
            "Tram(10)[Name(11)P, Seats(12)P, Dimensions(20)G[Length (m)(21)PX, Length (ft)(22)PX], "
            "Inspections(30)[Date(31)P, Result(35)G[Passed(32)P]]]");
  EXPECT_TRUE(first->GetID()->IsEqual(ID_OBJECTLong(10)));
  SelectPath(first, "Inspections/Result/Passed");
  SelectPath(first, "Name");
  Child(first, "Name")->Release();  // a child's Release does nothing: the node stays usable
  EXPECT_TRUE(Child(first, "Name")->IsSelected());

  CQLTModelObjectProperty* second = host.GetObjectProperties(&tram);
  EXPECT_NE(second, first);
  EXPECT_EQ(Describe(second).find('*'), std::string::npos);  // nothing selected in a fresh tree
  // Iteration restarts at GetFirstChild and ends with null.
  EXPECT_EQ(second->GetFirstChild()->GetName(), "Name");
  while (second->GetNextChild()) {
  }
  EXPECT_EQ(second->GetNextChild(), nullptr);
  EXPECT_EQ(second->GetFirstChild()->GetName(), "Name");
  first->Release();
  second->Release();
}

// Which columns the marks give: leaves in tree order; a nested node or a group only when marked
// itself, as a value-type-5 column with the columns marked below it.
TEST_F(ModelHost, ColumnsFollowTheMarks) {
  struct Case {
    std::vector<std::string> selected;
    std::string columns;
  } cases[] = {
      {{}, ""},
      {{"Seats", "Name"}, "11:2,12:0"},
      {{"Dimensions/Length (ft)", "Name"}, "11:2"},
      {{"Dimensions", "Dimensions/Length (ft)", "Dimensions/Length (m)"}, "20:5{21:1,22:1}"},
      {{"Dimensions"}, "20:5{}"},
      {{"Inspections/Date"}, ""},
      {{"Inspections"}, "30:5{}"},
      {{"Inspections", "Inspections/Result", "Inspections/Result/Passed", "Inspections/Date", "Name"},
       "11:2,30:5{31:4,35:5{32:3}}"},
  };
  ID_OBJECTLong tram(10);
  for (const auto& c : cases) {
    CQLTModelObjectProperty* root = host.GetObjectProperties(&tram);
    for (const auto& path : c.selected) SelectPath(root, path);
    CQLTRecordSet* rs = host.GetRecordSet(root, 3);
    root->Release();
    ASSERT_NE(rs, nullptr);
    EXPECT_EQ(Columns(rs), c.columns) << ::testing::PrintToString(c.selected);
    delete rs;
  }
}

// Values, nulls, text pointers, nested sets and group sets; the record set lives on after the
// tree, the interface and every other holder of the model are gone.
TEST_F(ModelHost, RecordSetValuesOutliveTreeAndInterface) {
  auto owned = std::make_unique<ModelInterface>(SampleModel(), "");
  ID_OBJECTLong tram(10);
  CQLTModelObjectProperty* root = owned->GetObjectProperties(&tram);
  for (const char* path : {"Name", "Seats", "Dimensions", "Dimensions/Length (m)", "Inspections",
                           "Inspections/Date", "Inspections/Result", "Inspections/Result/Passed"})
    SelectPath(root, path);
  CQLTRecordSet* rs = owned->GetRecordSet(root, 1);
  Child(root, "Name")->Deselect();  // marks are read when the record set is made
  root->Release();
  owned.reset();
  ASSERT_NE(rs, nullptr);
  ASSERT_EQ(Columns(rs), "11:2,12:0,20:5{21:1},30:5{31:4,35:5{32:3}}");

  CQLTRecord* athena = rs->GetFirstRecord();
  ASSERT_NE(athena, nullptr);
  EXPECT_EQ(athena->GetValueCount(), 4);
  EXPECT_EQ(athena->GetValueType(3), 5);
  EXPECT_EQ(athena->GetColumnID(2), rs->GetColumnID(2));
  EXPECT_STREQ(Text(athena, 0), "Αθηνά");
  EXPECT_EQ(athena->GetValue(0), "Αθηνά");
  EXPECT_EQ(athena->GetValue(1), "64");
  EXPECT_FALSE(athena->IsNull(0));
  EXPECT_FALSE(athena->IsNull(2));
  EXPECT_FALSE(athena->IsNull(3));
  const char* name = Text(athena, 0);
  CQLTRecordSet* dimensions = Nested(athena, 2);  // the group: one record, the tram itself
  ASSERT_NE(dimensions, nullptr);
  ASSERT_NE(dimensions->GetFirstRecord(), nullptr);
  EXPECT_EQ(dimensions->GetFirstRecord()->GetValue(0), "29.5");
  EXPECT_EQ(dimensions->GetNextRecord(), nullptr);
  CQLTRecordSet* inspections = Nested(athena, 3);
  ASSERT_NE(inspections, nullptr);
  EXPECT_EQ(Nested(athena, 3), inspections);  // the same set every time

  CQLTRecord* belka = rs->GetNextRecord();
  ASSERT_NE(belka, nullptr);
  EXPECT_EQ(rs->GetNextRecord(), nullptr);
  EXPECT_EQ(belka->GetValue(0), "Белка");
  EXPECT_TRUE(belka->IsNull(1));  // given as null
  EXPECT_EQ(belka->GetValue(1), "");
  EXPECT_STREQ(Text(belka, 1), "");
  EXPECT_FALSE(belka->IsNull(2));  // a group is always there
  ASSERT_NE(Nested(belka, 2)->GetFirstRecord(), nullptr);
  EXPECT_TRUE(Nested(belka, 2)->GetFirstRecord()->IsNull(0));  // not given
  EXPECT_TRUE(belka->IsNull(3));                               // no inspections
  CQLTRecordSet* none = Nested(belka, 3);                      // an empty set that still has its columns
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->GetFirstRecord(), nullptr);
  EXPECT_EQ(Columns(none), "31:4,35:5{?}");

  // Cells out of range.
  EXPECT_TRUE(belka->IsNull(4));
  EXPECT_EQ(belka->GetColumnID(-1), nullptr);
  EXPECT_EQ(belka->GetValueType(9), -1);
  EXPECT_EQ(Text(belka, 4), nullptr);

  // A second walk gives the same records, text and nested sets.
  EXPECT_EQ(rs->GetFirstRecord(), athena);
  EXPECT_EQ(Text(athena, 0), name);
  EXPECT_EQ(Nested(athena, 3), inspections);

  std::string rows;
  for (int walk = 0; walk < 2; ++walk)
    for (CQLTRecord* r = inspections->GetFirstRecord(); r; r = inspections->GetNextRecord()) {
      CQLTRecord* result = Nested(r, 1)->GetFirstRecord();
      rows += r->GetValue(0) + "/" + (result->IsNull(0) ? "null" : result->GetValue(0)) + ";";
    }
  EXPECT_EQ(rows, "2024-03-02/true;2024-09-14/null;2024-03-02/true;2024-09-14/null;");
  delete rs;
}

TEST_F(ModelHost, RecordSetOnlyForItsOwnTrees) {
  ID_OBJECTLong tram(10);
  CQLTModelObjectProperty* root = host.GetObjectProperties(&tram);
  SelectPath(root, "Inspections");
  EXPECT_EQ(host.GetRecordSet(nullptr, 3), nullptr);
  EXPECT_EQ(host.GetRecordSet(Child(root, "Inspections"), 3), nullptr);  // not a root
  root->Release();
  CQLTModelObjectProperty* choices = BuildDocumentChoices();  // Quillet's own tree
  EXPECT_EQ(host.GetRecordSet(choices, 3), nullptr);
  choices->Release();
}

// Every source lists a type's objects in name order, letters without regard to case and equal
// names as the source gave them; the columns of a table keep the table's order.
TEST(ModelHostNameOrder, EverySourceListsObjectsByName) {
  struct SCase {
    const char* where;
    std::function<modelhost::Model()> load;
    std::int32_t table, name, columns, columnName;
    const char* expected;
  };
  const std::string document = R"({"types": [{"name": "Table", "id": 10, "properties": [
      {"name": "Name", "id": 11},
      {"name": "Columns", "id": 20, "kind": "nested", "properties": [{"name": "Name", "id": 21}]}],
    "objects": [{"Name": "beta", "Columns": [{"Name": "z"}, {"Name": "a"}]},
                {"Name": "\u00e4rger"}, {"Name": "Alpha"}, {"Name": "Gamma"}, {"Name": "alpha"},
                {"Name": "_x"}, {}]}]})";
  const std::string script =
      "CREATE TABLE beta (z, a); CREATE TABLE \"Gamma\" (g); CREATE TABLE _x (x); CREATE TABLE \"Alpha\" "
      "(y);";
  const SCase cases[] = {
      // A null name sorts as an empty one; "_" (0x5F) comes before letters only when they are
      // compared as small letters; a character beyond ASCII after every ASCII one.
      {"model.json", [&] { return modelhost::LoadJsonText(document, "model.json"); }, 10, 11, 20, 21,
       "|_x|Alpha|alpha|beta(z,a)|Gamma|\u00e4rger"},
      {"schema.sql", [&] { return modelhost::LoadSqlScriptText(script, "schema.sql"); }, 10, 101, 110, 111,
       "_x(x)|Alpha(y)|beta(z,a)|Gamma(g)"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.where);
    const auto model = std::make_shared<const modelhost::Model>(c.load());
    ModelInterface host(model, "");
    ID_OBJECTLong table(c.table);
    CQLTModelObjectProperty* root = host.GetObjectProperties(&table);
    ASSERT_NE(root, nullptr);
    for (auto* p = root->GetFirstChild(); p; p = root->GetNextChild()) {
      if (IdValue(p->GetID()) == c.name) p->Select();
      if (IdValue(p->GetID()) != c.columns) continue;
      p->Select();
      for (auto* q = p->GetFirstChild(); q; q = p->GetNextChild())
        if (IdValue(q->GetID()) == c.columnName) q->Select();
    }
    CQLTRecordSet* rs = host.GetRecordSet(root, 3);
    root->Release();
    ASSERT_NE(rs, nullptr);
    std::string listed;
    int nRecord = 0;
    for (CQLTRecord* r = rs->GetFirstRecord(); r; r = rs->GetNextRecord()) {
      listed += (nRecord++ ? "|" : "") + r->GetValue(0);
      std::string columns;
      if (CQLTRecordSet* nested = Nested(r, 1))
        for (CQLTRecord* n = nested->GetFirstRecord(); n; n = nested->GetNextRecord())
          columns += (columns.empty() ? "" : ",") + n->GetValue(0);
      if (!columns.empty()) listed += "(" + columns + ")";
    }
    delete rs;
    EXPECT_EQ(listed, c.expected);
  }
}

TEST_F(ModelHost, ReportsFolderIsRememberedInTheSettingsFolder) {
  const TempFolder temp;
  const fs::path dir = temp.path();
  const fs::path settings = dir / "config" / "quillet";
  {
    ModelInterface first(model, settings.string());
    EXPECT_EQ(first.GetReportDirectory(), "");
    first.SetReportDirectory("/home/zoë/Reports/");
    EXPECT_EQ(first.GetReportDirectory(), "/home/zoë/Reports/");
  }
  ModelInterface next(model, settings.string());
  EXPECT_EQ(next.GetReportDirectory(), "/home/zoë/Reports/");

  // Without a settings folder, or with one that cannot be made, the folder lasts the session.
  std::ofstream(dir / "file") << "x";
  for (const std::string& folder : {std::string(), (dir / "file" / "sub").string()}) {
    ModelInterface session(model, folder);
    EXPECT_EQ(session.GetReportDirectory(), "");
    session.SetReportDirectory("/srv/reports/");
    EXPECT_EQ(session.GetReportDirectory(), "/srv/reports/");
  }
}

// --- A whole run through the entry point, with every host object accounted for -------------------

struct Counts {
  int listsGiven = 0, listsReleased = 0;
  int treesGiven = 0, treesReleased = 0;
  int recordSetsGiven = 0, recordSetsDeleted = 0;
  int idsGiven = 0, idsReleased = 0;
};

class CountedID : public ID_OBJECTLong {
 public:
  explicit CountedID(Counts& counts) : m_counts(counts) { ++m_counts.idsGiven; }
  void Release() override {
    ++m_counts.idsReleased;
    delete this;
  }

 private:
  Counts& m_counts;
};

template <class Base>
class CountedList : public Base {
 public:
  CountedList(Base* inner, Counts& counts) : m_inner(inner), m_counts(counts) { ++m_counts.listsGiven; }
  BOOL GetFirst(CString& name, ID_OBJECT* id) override { return m_inner->GetFirst(name, id); }
  BOOL GetNext(CString& name, ID_OBJECT* id) override { return m_inner->GetNext(name, id); }
  HICON GetIcon(ID_OBJECT* id) override { return m_inner->GetIcon(id); }
  HBITMAP* GetBitmap(ID_OBJECT* id) override { return m_inner->GetBitmap(id); }
  void Release() override {
    ++m_counts.listsReleased;
    m_inner->Release();
    delete this;
  }

 private:
  Base* m_inner;
  Counts& m_counts;
};

// Stands for the root of a host tree; its children are the host's own.
class CountedTree : public CQLTModelObjectProperty {
 public:
  CountedTree(CQLTModelObjectProperty* inner, Counts& counts) : inner(inner), m_counts(counts) {
    ++m_counts.treesGiven;
  }
  CQLTModelObjectProperty* GetFirstChild() override { return inner->GetFirstChild(); }
  CQLTModelObjectProperty* GetNextChild() override { return inner->GetNextChild(); }
  HICON GetIcon() override { return inner->GetIcon(); }
  HBITMAP* GetBitmap() override { return inner->GetBitmap(); }
  CString GetName() override { return inner->GetName(); }
  ID_OBJECT* GetID() override { return inner->GetID(); }
  void Select() override { inner->Select(); }
  void Deselect() override { inner->Deselect(); }
  BOOL IsProperty() override { return inner->IsProperty(); }
  BOOL IsGroup() override { return inner->IsGroup(); }
  BOOL IsExclusive() override { return inner->IsExclusive(); }
  BOOL IsSelected() override { return inner->IsSelected(); }
  void Release() override {
    ++m_counts.treesReleased;
    inner->Release();
    delete this;
  }
  CQLTModelObjectProperty* inner;

 private:
  Counts& m_counts;
};

class CountedRecordSet : public CQLTRecordSet {
 public:
  CountedRecordSet(CQLTRecordSet* inner, Counts& counts) : m_inner(inner), m_counts(counts) {
    ++m_counts.recordSetsGiven;
  }
  ~CountedRecordSet() override {
    ++m_counts.recordSetsDeleted;
    delete m_inner;
  }
  int GetColumnCount() override { return m_inner->GetColumnCount(); }
  int GetColumnType(int c) override { return m_inner->GetColumnType(c); }
  ID_OBJECT* GetColumnID(int c) override { return m_inner->GetColumnID(c); }
  CQLTRecord* GetFirstRecord() override { return m_inner->GetFirstRecord(); }
  CQLTRecord* GetNextRecord() override { return m_inner->GetNextRecord(); }

 private:
  CQLTRecordSet* m_inner;
  Counts& m_counts;
};

// Hands out the host's objects wrapped so that what Quillet gives back is counted.
class CountingInterface : public CQLTModelObjectInterface {
 public:
  explicit CountingInterface(ModelInterface& host) : host(host) {}
  CQLTModelCategories* GetCategories() override {
    return new CountedList<CQLTModelCategories>(host.GetCategories(), counts);
  }
  CQLTModelObjects* GetModelObjects(ID_OBJECT* category) override {
    return new CountedList<CQLTModelObjects>(host.GetModelObjects(category), counts);
  }
  CQLTModelObjectProperty* GetObjectProperties(ID_OBJECT* type) override {
    CQLTModelObjectProperty* tree = host.GetObjectProperties(type);
    return tree ? new CountedTree(tree, counts) : nullptr;
  }
  CQLTRecordSet* GetRecordSet(CQLTModelObjectProperty* query, int outputType) override {
    auto* counted = dynamic_cast<CountedTree*>(query);
    CQLTRecordSet* rs = host.GetRecordSet(counted ? counted->inner : query, outputType);
    return rs ? new CountedRecordSet(rs, counts) : nullptr;
  }
  ID_OBJECT* GetRootID() override { return host.GetRootID(); }
  ID_OBJECT* GetIDPrototype() override { return host.GetIDPrototype(); }
  ID_OBJECT* CreateID() override {
    host.CreateID()->Release();
    return new CountedID(counts);
  }
  BOOL IsPictureObject(CArray<ID_OBJECT*, ID_OBJECT*>& path) override { return host.IsPictureObject(path); }
  QLTPictureList* GeneratePictures(CQLTModelObjectProperty* query, int format, const CString& folder,
                                   BOOL forPdf) override {
    auto* counted = dynamic_cast<CountedTree*>(query);
    return host.GeneratePictures(counted ? counted->inner : query, format, folder, forPdf);
  }
  CMapStringToString* GetForeignReportTypes() override { return host.GetForeignReportTypes(); }
  CString GetModelName() override { return host.GetModelName(); }
  void SetCurrentTemplate(const CString& path) override { host.SetCurrentTemplate(path); }
  void SetReportDirectory(const CString& folder) override { host.SetReportDirectory(folder); }
  CString GetReportDirectory() override { return host.GetReportDirectory(); }

  ModelInterface& host;
  Counts counts;
};

CountingInterface* g_pCounting = nullptr;
CQLTModelObjectInterface* CountingFactory() { return g_pCounting; }
CQLTModelObjectInterface* NoInterface() { return nullptr; }

constexpr const char* kRunModel = R"json({
  "name": "Ribera Tramways",
  "categories": [{"name": "Fleet", "id": 1, "types": [10]}, {"name": "Diagrams", "id": 2, "types": [90]}],
  "types": [
    {"name": "Tram", "id": 10, "properties": [
      {"name": "Name", "id": 11},
      {"name": "Seats", "id": 12, "valueType": "integer"},
      {"name": "Dimensions", "id": 20, "kind": "group", "properties": [
        {"name": "Length (m)", "id": 21, "valueType": "real", "exclusive": true},
        {"name": "Length (ft)", "id": 22, "valueType": "real", "exclusive": true}]},
      {"name": "Inspections", "id": 30, "kind": "nested", "properties": [
        {"name": "Date", "id": 31, "valueType": "date"},
        {"name": "Passed", "id": 32, "valueType": "boolean"}]}],
     "objects": [
      {"Name": "Αθηνά", "Seats": 64, "Length (m)": 29.5, "Inspections": [
        {"Date": "2024-03-02", "Passed": true}, {"Date": "2024-09-14", "Passed": null}]},
      {"Name": "Белка", "Seats": null, "Inspections": []}]},
    {"name": "Network map", "id": 90, "picture": true, "objects": [
      {"name": "Fleet", "shows": [{"type": 10, "name": "Αθηνά"}, {"type": 10, "name": "Белка"}]}]}
  ]
})json";

class ModelHostRun : public ::testing::Test {
 protected:
  void SetUp() override {
    savedReports = g_strReportDirectory;
    savedSettings = g_strSettingsFolder;
    previousUI = SetUIServices(std::unique_ptr<CUIServices>(ui = new CScriptedUIServices));
    SetShellOpenEnabled(false);
    CQLTPreferences::Instance().SetDefaults();
  }
  void TearDown() override {
    CQLTTemplate::Instance().Clear();
    CQLTModelHost::Instance().Connect(&NoInterface);
    g_pCounting = nullptr;
    SetUIServices(std::move(previousUI));
    g_strReportDirectory = savedReports;
    g_strSettingsFolder = savedSettings;
  }

  TempFolder temp;
  const fs::path dir{temp.path()};
  CString savedReports, savedSettings;
  CScriptedUIServices* ui = nullptr;
  std::unique_ptr<CUIServices> previousUI;
};

// What the editor's property tree page does for a tick: the path from the ticked property up to
// the root goes into the template, each position selected unless it is a group.
void Tick(CQLTTemplateItem& item, CQLTModelObjectProperty* root, const std::string& names) {
  std::vector<CQLTModelObjectProperty*> nodes{root};
  std::size_t start = 0;
  for (std::size_t slash = 0; slash != std::string::npos; start = slash + 1) {
    slash = names.find('/', start);
    nodes.push_back(
        Child(nodes.back(), names.substr(start, slash == std::string::npos ? slash : slash - start)));
    ASSERT_NE(nodes.back(), nullptr) << names;
  }
  QLTPath path;
  std::vector<SPathEntry> entries;
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    path.push_back((*it)->GetID());
    entries.push_back({(*it)->GetName(), !(*it)->IsGroup()});
  }
  item.AddPath(path, entries);
}

// The editor's steps (walk the lists, add a section, tick properties of the host's tree into the
// template), a saved template, then the direct run of it: the TEXT report shows the group's and
// the nested inspections' columns, and everything comes back once.
TEST_F(ModelHostRun, TextTemplateOverJsonModel) {
  const fs::path modelPath = dir / "trams.json";
  std::ofstream(modelPath) << kRunModel;
  ModelInterface host(
      std::make_shared<const modelhost::Model>(modelhost::LoadJsonDocument(modelPath.string())),
      (dir / "settings").string());
  CountingInterface counting(host);
  g_pCounting = &counting;
  ASSERT_TRUE(CQLTModelHost::Instance().Connect(&CountingFactory));

  // The tree of available objects, as the editor fills it.
  CQLTModelCategories* categories = counting.GetCategories();
  ID_OBJECT* category = counting.CreateID();
  CString name;
  std::vector<ID_OBJECT*> kept;
  for (BOOL more = categories->GetFirst(name, category); more; more = categories->GetNext(name, category)) {
    CQLTModelObjects* types = counting.GetModelObjects(category);
    ID_OBJECT* type = counting.CreateID();
    for (BOOL t = types->GetFirst(name, type); t; t = types->GetNext(name, type)) {
      kept.push_back(type);
      type = counting.CreateID();
    }
    type->Release();
    types->Release();
    kept.push_back(category);
    category = counting.CreateID();
  }
  category->Release();
  categories->Release();
  for (ID_OBJECT* id : kept) id->Release();

  auto& t = CQLTTemplate::Instance();
  g_strReportDirectory = dir.string() + "/";
  t.Clear();
  t.SetFileName("fleet", "qlt");
  t.AddDocument();
  t.SetOutputType(QLT_OUTPUT_TEXT);
  const ID_OBJECTLong tram(10);
  const int item = t.AddSection(&tram, "Tram");
  EXPECT_FALSE(t.GetItem(item)->HasTree());  // nothing is ticked in a fresh tree
  CQLTModelObjectProperty* mop = counting.GetObjectProperties(const_cast<ID_OBJECTLong*>(&tram));
  for (const char* path : {"Name", "Dimensions/Length (m)", "Inspections/Date", "Inspections/Passed"})
    Tick(*t.GetItem(item), mop, path);
  mop->Release();
  ASSERT_TRUE(t.Save(1));
  t.Clear();

  const CString templatePath = (dir / "fleet.qlt").string();
  EXPECT_EQ(StartQLT(&CountingFactory, TRUE, templatePath, (dir / "settings").string()), 1);
  EXPECT_EQ(QLTLastRunResult(), 1);
  EXPECT_TRUE(ui->messages.empty());
  EXPECT_EQ(host.GetCurrentTemplate(), templatePath);
  EXPECT_EQ(host.GetReportDirectory(), dir.string() + "/");

  std::ifstream in(dir / "fleet" / "fleet.csv", std::ios::binary);
  const std::string csv((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(csv,
            "\"Tram Name\",\"Dimensions Length (m)\",\"Inspections Date\",\"Inspections Passed\"\r\n"
            "Αθηνά,29.5,2024-03-02,true\r\n"
            "Αθηνά,29.5,2024-09-14,\r\n"
            "Белка,,,\r\n\r\n\r\n");

  const Counts& c = counting.counts;
  EXPECT_EQ(c.listsGiven, 3);
  EXPECT_EQ(c.listsReleased, c.listsGiven);
  EXPECT_EQ(c.treesGiven, 3);  // AddSection, the ticks, the run
  EXPECT_EQ(c.treesReleased, c.treesGiven);
  EXPECT_EQ(c.recordSetsGiven, 1);
  EXPECT_EQ(c.recordSetsDeleted, c.recordSetsGiven);
  EXPECT_EQ(c.idsReleased, c.idsGiven);
}

// The same accounting over a model read from an SQL script, run as an HTML site: every tree and
// record set Quillet was given comes back once, whatever the model's source and the output.
TEST_F(ModelHostRun, HtmlTemplateOverSqlScriptModel) {
  const fs::path script = dir / "shop.sql";
  std::ofstream(script) << "CREATE TABLE customer (id INTEGER PRIMARY KEY, name TEXT NOT NULL);\n"
                           "CREATE TABLE purchase (id INTEGER PRIMARY KEY,\n"
                           "  customer_id INTEGER REFERENCES customer (id), total REAL);\n";
  ModelInterface host(std::make_shared<const modelhost::Model>(modelhost::LoadSqlScript(script.string())),
                      (dir / "settings").string());
  CountingInterface counting(host);
  g_pCounting = &counting;
  ASSERT_TRUE(CQLTModelHost::Instance().Connect(&CountingFactory));

  auto& t = CQLTTemplate::Instance();
  g_strReportDirectory = dir.string() + "/";
  t.Clear();
  t.SetFileName("shop", "qlt");
  t.AddDocument();
  t.SetOutputType(QLT_OUTPUT_HTML);
  const ID_OBJECTLong table(10);
  const int item = t.AddSection(&table, "Tables");
  CQLTModelObjectProperty* mop = counting.GetObjectProperties(const_cast<ID_OBJECTLong*>(&table));
  for (const char* path : {"Name", "Columns/Name", "Columns/Declared Type"})
    Tick(*t.GetItem(item), mop, path);
  mop->Release();
  ASSERT_TRUE(t.Save(2));
  t.Clear();

  EXPECT_EQ(StartQLT(&CountingFactory, TRUE, (dir / "shop.qlt").string(), (dir / "settings").string()), 1);
  EXPECT_EQ(QLTLastRunResult(), 1);
  EXPECT_TRUE(ui->messages.empty());
  EXPECT_TRUE(fs::exists(dir / "shop" / "shop.htm"));

  const Counts& c = counting.counts;
  EXPECT_EQ(c.treesReleased, c.treesGiven);
  EXPECT_EQ(c.recordSetsGiven, 1);
  EXPECT_EQ(c.recordSetsDeleted, c.recordSetsGiven);
  EXPECT_EQ(c.idsReleased, c.idsGiven);
}

}  // namespace

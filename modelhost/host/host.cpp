// The model interface of the reference host: the lists of the editor's tree, identifiers, the
// reports folder; property trees and record sets come from host_records.cpp.
#include "modelhost/host/host.h"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>
#include <vector>

#include "modelhost/diagram/diagram_pictures.h"
#include "modelhost/host/foreign_reports.h"
#include "modelhost/host/host_icons.h"
#include "quillet/exceptions.h"

namespace modelhost {

namespace {

// The value of one of our identifiers; nothing for an identifier of another kind.
bool ValueOf(const ID_OBJECT* pID, std::int32_t& value) {
  const auto* p = dynamic_cast<const ID_OBJECTLong*>(pID);
  if (!p) return false;
  value = p->m_lValue;
  return true;
}

// A list of named entries. Base is CQLTModelCategories or CQLTModelObjects, which have the same
// operations. Entry points at the category or object type of the model the list keeps alive.
template <class Base, class Entry>
class EntryList : public Base {
 public:
  EntryList(std::shared_ptr<const Model> model, std::vector<const Entry*> entries)
      : m_model(std::move(model)), m_entries(std::move(entries)) {}

  BOOL GetFirst(CString& strName, ID_OBJECT* pID) override {
    m_next = 0;
    return GetNext(strName, pID);
  }
  BOOL GetNext(CString& strName, ID_OBJECT* pID) override {
    if (m_next >= m_entries.size()) return FALSE;
    const Entry* entry = m_entries[m_next++];
    strName = entry->name;
    if (pID) pID->Assign(ID_OBJECTLong(entry->id));
    return TRUE;
  }
  HICON GetIcon(ID_OBJECT* pID) override {
    const Entry* entry = Find(pID);
    return entry ? HostIcon(KindOf(*entry)) : nullptr;
  }
  HBITMAP* GetBitmap(ID_OBJECT* pID) override {
    const Entry* entry = Find(pID);
    return entry ? HostBitmap(KindOf(*entry)) : nullptr;
  }
  void Release() override { delete this; }

 private:
  static IconKind KindOf(const Category&) { return IconKind::kCategory; }
  static IconKind KindOf(const ObjectType& type) { return IconKindOf(type); }

  // The listed entry an identifier names; null for another.
  const Entry* Find(const ID_OBJECT* pID) const {
    std::int32_t id = 0;
    if (!ValueOf(pID, id)) return nullptr;
    for (const Entry* entry : m_entries)
      if (entry->id == id) return entry;
    return nullptr;
  }

  std::shared_ptr<const Model> m_model;
  std::vector<const Entry*> m_entries;
  std::size_t m_next = 0;
};

using CategoryList = EntryList<CQLTModelCategories, Category>;
using TypeList = EntryList<CQLTModelObjects, ObjectType>;

constexpr const char* kReportsFolderFile = "reports-folder";

}  // namespace

ModelInterface::ModelInterface(std::shared_ptr<const Model> model, std::string settingsFolder)
    : m_model(std::move(model)), m_settingsFolder(std::move(settingsFolder)) {
  // The first of equal ids wins, as it does in the lists.
  m_typeIndex.reserve(m_model->types.size());
  for (const ObjectType& type : m_model->types) m_typeIndex.emplace(type.id, &type);
  m_categoryIndex.reserve(m_model->categories.size());
  for (const Category& category : m_model->categories) m_categoryIndex.emplace(category.id, &category);
  // Older reports: ".kvx" files, converted by the library built beside the program.
  m_foreignTypes.emplace(kKvxExtension, KvxConversionLibrary());
}

ModelInterface::~ModelInterface() = default;

const ObjectType* ModelInterface::FindType(const ID_OBJECT* pID) const {
  std::int32_t id = 0;
  if (!ValueOf(pID, id)) return nullptr;
  auto it = m_typeIndex.find(id);
  return it == m_typeIndex.end() ? nullptr : it->second;
}

const Category* ModelInterface::FindCategory(const ID_OBJECT* pID) const {
  std::int32_t id = 0;
  if (!ValueOf(pID, id)) return nullptr;
  auto it = m_categoryIndex.find(id);
  return it == m_categoryIndex.end() ? nullptr : it->second;
}

CQLTModelCategories* ModelInterface::GetCategories() {
  std::vector<const Category*> entries;
  entries.reserve(m_model->categories.size());
  for (const Category& category : m_model->categories) entries.push_back(&category);
  return new CategoryList(m_model, std::move(entries));
}

CQLTModelObjects* ModelInterface::GetModelObjects(ID_OBJECT* pCategory) {
  std::vector<const ObjectType*> entries;
  if (const Category* category = FindCategory(pCategory)) {
    entries.reserve(category->typeIds.size());
    for (std::int32_t typeId : category->typeIds) {
      auto it = m_typeIndex.find(typeId);
      if (it != m_typeIndex.end()) entries.push_back(it->second);
    }
  }
  return new TypeList(m_model, std::move(entries));
}

CQLTModelObjectProperty* ModelInterface::GetObjectProperties(ID_OBJECT* pObjectType) {
  const ObjectType* type = FindType(pObjectType);
  return type ? MakePropertyTree(m_model, *type) : nullptr;
}

CQLTRecordSet* ModelInterface::GetRecordSet(CQLTModelObjectProperty* pQuery, int) {
  try {
    return MakeRecordSet(pQuery);
  } catch (const ModelError& e) {
    // Quillet reports the run as failed; the host can say why.
    m_loadError = e.what();
    throw;
  }
}

ID_OBJECT* ModelInterface::GetRootID() { return &m_rootId; }
ID_OBJECT* ModelInterface::GetIDPrototype() { return &m_prototype; }
ID_OBJECT* ModelInterface::CreateID() { return new ID_OBJECTLong(0); }

BOOL ModelInterface::IsPictureObject(CArray<ID_OBJECT*, ID_OBJECT*>& path) {
  if (path.empty()) return FALSE;
  const ObjectType* type = FindType(path.back());
  return type && type->picture;
}

QLTPictureList* ModelInterface::GeneratePictures(CQLTModelObjectProperty* pQuery, int nPictureFormat,
                                                 const CString& strFolder, BOOL) {
  const ObjectType* type = pQuery ? FindType(pQuery->GetID()) : nullptr;
  if (!type || !type->picture) return nullptr;
  try {
    if (!m_drawer) m_drawer = std::make_unique<DiagramDrawer>();
    if (!m_pictures) m_pictures = std::make_unique<PictureCache>();
    PictureRequest request;
    request.model = m_model;
    request.pictureType = type;
    request.pQuery = pQuery;
    request.nPictureFormat = nPictureFormat;
    request.folder = strFolder;
    request.cancelled = m_cancelled;
    return MakePictureList(request, *m_drawer, *m_pictures, m_diagramNotes);
  } catch (const DrawCancelled&) {
    // Nothing failed: the run notices the cancel itself.
    return nullptr;
  } catch (const CFileException&) {
    // A picture file that could not be written fails the run, which names the file.
    throw;
  } catch (const std::exception& e) {
    // The run records the section as failed; the host can say why.
    m_loadError = e.what();
    return nullptr;
  }
}

CMapStringToString* ModelInterface::GetForeignReportTypes() { return &m_foreignTypes; }
CString ModelInterface::GetModelName() { return m_model->name; }
void ModelInterface::SetCurrentTemplate(const CString& strPath) { m_currentTemplate = strPath; }

void ModelInterface::SetReportDirectory(const CString& strFolder) {
  m_reportDirectory = strFolder;
  m_bReportDirectorySet = true;
  if (m_settingsFolder.empty()) return;
  // Remembering the folder for the next session is a convenience: failures are ignored.
  std::error_code ec;
  const std::filesystem::path folder(m_settingsFolder);
  std::filesystem::create_directories(folder, ec);
  std::ofstream out(folder / kReportsFolderFile, std::ios::binary | std::ios::trunc);
  out << strFolder << '\n';
}

CString ModelInterface::GetReportDirectory() {
  if (m_bReportDirectorySet || m_settingsFolder.empty()) return m_reportDirectory;
  std::ifstream in(std::filesystem::path(m_settingsFolder) / kReportsFolderFile, std::ios::binary);
  std::string line;
  if (!in || !std::getline(in, line)) return {};
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

namespace {
ModelInterface* g_pFactoryInterface = nullptr;
}

void SetFactoryInterface(ModelInterface* pInterface) { g_pFactoryInterface = pInterface; }
CQLTModelObjectInterface* Factory() { return g_pFactoryInterface; }

}  // namespace modelhost

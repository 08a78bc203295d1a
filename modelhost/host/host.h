// The seven host classes over a model in memory: what the quillet program hands to Quillet.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "modelhost/core/model.h"
#include "quillet/host_interface.h"

namespace modelhost {

class DiagramDrawer;
class PictureCache;

// The model interface of one model. Picture types draw their diagrams (diagram_pictures.h). Lists and
// property trees it returns are released by Quillet; top-level record sets are deleted by Quillet and own
// their records and nested record sets, which Quillet never deletes. The reports folder is remembered in the
// settings folder, in the file "reports-folder".
class ModelInterface final : public CQLTModelObjectInterface {
 public:
  ModelInterface(std::shared_ptr<const Model> model, std::string settingsFolder);
  ~ModelInterface();
  ModelInterface(const ModelInterface&) = delete;
  ModelInterface& operator=(const ModelInterface&) = delete;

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

  const Model& GetModel() const { return *m_model; }
  // Asked while diagrams are drawn: true (the user cancelled the run) stops the drawing at once,
  // and GeneratePictures returns no list. It should not take the cancel away from the run, which
  // still has to notice it.
  void SetCancelCheck(std::function<bool()> cancelled) { m_cancelled = std::move(cancelled); }
  // Why the last record set could not be made: the values it needed could not be read from the
  // model's source (GetRecordSet then threw). Empty when nothing failed.
  const std::string& GetLoadError() const { return m_loadError; }
  const std::string& GetCurrentTemplate() const { return m_currentTemplate; }
  // Why diagrams were not drawn, for every GeneratePictures of this interface (one line each: the
  // diagram and the limit it is beyond). Empty when every diagram was drawn.
  const std::string& GetDiagramNotes() const { return m_diagramNotes; }
  // The object type or category of an identifier; null when the model has none.
  const ObjectType* FindType(const ID_OBJECT* pID) const;
  const Category* FindCategory(const ID_OBJECT* pID) const;

 private:
  std::shared_ptr<const Model> m_model;
  std::string m_settingsFolder;
  std::string m_currentTemplate;
  CMapStringToString m_foreignTypes;
  ID_OBJECTLong m_rootId{0};
  ID_OBJECTLong m_prototype{-1};
  // Built once from the model: lookups by id in constant time.
  std::unordered_map<std::int32_t, const ObjectType*> m_typeIndex;
  std::unordered_map<std::int32_t, const Category*> m_categoryIndex;
  // The reports folder set in this session; the settings file serves until one is set.
  std::string m_reportDirectory;
  bool m_bReportDirectorySet = false;
  std::string m_loadError;
  std::string m_diagramNotes;
  // What draws the diagrams, made when the first one is drawn.
  std::unique_ptr<DiagramDrawer> m_drawer;
  std::unique_ptr<PictureCache> m_pictures;  // the pictures drawn in the current run
  std::function<bool()> m_cancelled;
};

// A fresh property tree of one object type (host_records.cpp): nothing selected, children made
// when first asked for. Release on the root deletes the whole tree; Release on a child does
// nothing. The tree keeps the model alive.
CQLTModelObjectProperty* MakePropertyTree(std::shared_ptr<const Model> model, const ObjectType& type);
// The record set of the marks on a tree made by MakePropertyTree: selected leaves become columns
// in tree order; a selected nested node becomes a value-type-5 column whose nested record sets
// hold the objects of its collection with the columns selected below it; a selected group becomes
// a value-type-5 column whose nested record set holds one record, the object itself, with the
// columns selected in the group. Every object of the type is a record, in name order (the type's
// first plain property, compared without regard to case; equal names in the source's order);
// nested collections keep their own order. Null when pQuery is not the root of such a tree. The
// record set owns its records and nested record sets and keeps the model alive. The values it
// shows are read from the model's source first: throws ModelError when that fails.
CQLTRecordSet* MakeRecordSet(CQLTModelObjectProperty* pQuery);

// The record set of some objects of a type, in the given order (indexes among the type's
// objects), with the columns selected below pNode: a node of a picture type's tree that stands for
// `shown` (ShownTypeNode). The type's first plain property, its name, is always the first column.
// Null when pNode is not a node of a tree made by MakePropertyTree or an index is beyond the
// type's objects; otherwise as MakeRecordSet.
CQLTRecordSet* MakePickedRecordSet(std::shared_ptr<const Model> model, CQLTModelObjectProperty* pNode,
                                   const ObjectType& shown, std::vector<std::uint32_t> objects);
// The first plain property among level's own children (not looking into groups); null for none.
const Property* FirstLeaf(const Property& level);

// The interface the factory hands out: set before StartQLT, cleared after.
void SetFactoryInterface(ModelInterface* pInterface);
CQLTModelObjectInterface* Factory();

}  // namespace modelhost

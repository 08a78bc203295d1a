// The seven host classes over a model in memory: what the quillet program hands to Quillet.
#pragma once

#include <memory>
#include <string>

#include "modelhost/model.h"
#include "quillet/host/host_interface.h"

namespace modelhost {

// The model interface of one model. Lists and property trees it returns are released by Quillet;
// top-level record sets are deleted by Quillet and own their records and nested record sets, which
// Quillet never deletes. The reports folder is remembered in the settings folder, in the file
// "reports-folder".
class ModelInterface : public CQLTModelObjectInterface {
 public:
  ModelInterface(std::shared_ptr<const Model> model, std::string settingsFolder);
  ~ModelInterface();

  CQLTModelCategories* GetCategories() override;
  CQLTModelObjects* GetModelObjects(ID_OBJECT* pCategory) override;
  CQLTModelObjectProperty* GetObjectProperties(ID_OBJECT* pObjectType) override;
  CQLTRecordSet* GetRecordSet(CQLTModelObjectProperty* pQuery, int nOutputType) override;
  ID_OBJECT* GetRootID() override;
  ID_OBJECT* GetIDPrototype() override;
  ID_OBJECT* CreateID() override;
  BOOL IsPictureObject(CArray<ID_OBJECT*, ID_OBJECT*>& path) override;
  QLTPictureList* GeneratePictures(CQLTModelObjectProperty* pQuery, int nPictureFormat, const CString& strFolder,
                                   BOOL bForPdf) override;
  CMapStringToString* GetForeignReportTypes() override;
  CString GetModelName() override;
  void SetCurrentTemplate(const CString& strPath) override;
  void SetReportDirectory(const CString& strFolder) override;
  CString GetReportDirectory() override;

  const Model& GetModel() const { return *m_model; }
  const std::string& GetCurrentTemplate() const { return m_currentTemplate; }

 private:
  std::shared_ptr<const Model> m_model;
  std::string m_settingsFolder;
  std::string m_currentTemplate;
  CMapStringToString m_foreignTypes;
  ID_OBJECTLong m_rootId{0};
  ID_OBJECTLong m_prototype{-1};
};

// The interface the factory hands out: set before StartQLT, cleared after.
void SetFactoryInterface(ModelInterface* pInterface);
CQLTModelObjectInterface* Factory();

}  // namespace modelhost

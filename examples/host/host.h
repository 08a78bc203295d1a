// The example host's side of the boundary: the model interface that Quillet calls. Only the
// installed public headers are used (<quillet/...>).
#pragma once

#include <quillet/host_interface.h>

#include <string>

#include "model.h"

namespace example {

class ModelInterface : public CQLTModelObjectInterface {
 public:
  explicit ModelInterface(Model model);

  CQLTModelCategories* GetCategories() override;
  CQLTModelObjects* GetModelObjects(ID_OBJECT* pCategory) override;
  CQLTModelObjectProperty* GetObjectProperties(ID_OBJECT* pObjectType) override;
  CQLTRecordSet* GetRecordSet(CQLTModelObjectProperty* pQuery, int nOutputType) override;
  ID_OBJECT* GetRootID() override { return &m_rootID; }
  ID_OBJECT* GetIDPrototype() override { return &m_prototype; }
  ID_OBJECT* CreateID() override { return new ID_OBJECTLong(); }
  BOOL IsPictureObject(CArray<ID_OBJECT*, ID_OBJECT*>& path) override;
  QLTPictureList* GeneratePictures(CQLTModelObjectProperty* pQuery, int nPictureFormat,
                                   const CString& strFolder, BOOL bForPdf) override;
  CMapStringToString* GetForeignReportTypes() override { return &m_foreignTypes; }
  CString GetModelName() override { return m_model.name; }
  void SetCurrentTemplate(const CString& strPath) override { m_currentTemplate = strPath; }
  void SetReportDirectory(const CString& strFolder) override { m_reportDirectory = strFolder; }
  CString GetReportDirectory() override { return m_reportDirectory; }

 private:
  Model m_model;
  // This host's identifiers are ID_OBJECTLong values: the ids of model.h (never 0, the root's
  // id, nor -1). The prototype, -1, is what template files store where no identifier is.
  ID_OBJECTLong m_rootID{0};
  ID_OBJECTLong m_prototype{-1};
  CMapStringToString m_foreignTypes;  // no conversion libraries
  std::string m_currentTemplate;
  std::string m_reportDirectory;
};

}  // namespace example

// The exported constructors, assignment operators and destructors of the host classes. They only
// set the virtual table pointer; defining them here puts the classes' virtual tables and type
// information in the library, where hosts link against them.
#include "quillet/host_interface.h"

ID_OBJECT::ID_OBJECT() = default;
ID_OBJECT::ID_OBJECT(const ID_OBJECT&) {}
ID_OBJECT::~ID_OBJECT() = default;

CQLTRecord::CQLTRecord() = default;
CQLTRecord::CQLTRecord(const CQLTRecord&) {}
CQLTRecord& CQLTRecord::operator=(const CQLTRecord&) { return *this; }
CQLTRecord::~CQLTRecord() = default;

CQLTRecordSet::CQLTRecordSet() = default;
CQLTRecordSet::CQLTRecordSet(const CQLTRecordSet&) {}
CQLTRecordSet& CQLTRecordSet::operator=(const CQLTRecordSet&) { return *this; }
CQLTRecordSet::~CQLTRecordSet() = default;

CQLTModelObjects::CQLTModelObjects() = default;
CQLTModelObjects::CQLTModelObjects(const CQLTModelObjects&) {}
CQLTModelObjects& CQLTModelObjects::operator=(const CQLTModelObjects&) { return *this; }
CQLTModelObjects::~CQLTModelObjects() = default;

CQLTModelCategories::CQLTModelCategories() = default;
CQLTModelCategories::CQLTModelCategories(const CQLTModelCategories&) {}
CQLTModelCategories& CQLTModelCategories::operator=(const CQLTModelCategories&) { return *this; }
CQLTModelCategories::~CQLTModelCategories() = default;

CQLTModelObjectProperty::CQLTModelObjectProperty() = default;
CQLTModelObjectProperty::CQLTModelObjectProperty(const CQLTModelObjectProperty&) {}
CQLTModelObjectProperty& CQLTModelObjectProperty::operator=(const CQLTModelObjectProperty&) { return *this; }
CQLTModelObjectProperty::~CQLTModelObjectProperty() = default;

CQLTModelObjectInterface::CQLTModelObjectInterface() = default;
CQLTModelObjectInterface::CQLTModelObjectInterface(const CQLTModelObjectInterface&) {}
CQLTModelObjectInterface& CQLTModelObjectInterface::operator=(const CQLTModelObjectInterface&) {
  return *this;
}

QLTPicture::QLTPicture() = default;
QLTPicture::~QLTPicture() = default;

void QLTDestroyPictureList(QLTPictureList* pList) {
  if (!pList) return;
  if (pList->ppEntries) {
    for (std::int32_t i = 0; i < pList->nCount; ++i) {
      QLTPictureEntry* pEntry = pList->ppEntries[i];
      if (!pEntry) continue;
      delete pEntry->pPicture;
      delete pEntry;  // frees both arrays and the name; their elements belong to the host
    }
    delete[] pList->ppEntries;
  }
  delete pList;
}

#include "quillet/generate/gen_data.h"

#include <algorithm>

#include "quillet/platform/exceptions.h"

CGenData::CGenData(const CString& strTitle) : m_strTitle(strTitle) {}

CGenData::~CGenData() {
  for (const SGenDataType& entry : m_arrData) {
    if (entry.nType == QLT_DATA_RECORDSET)
      delete static_cast<CQLTRecordSet*>(entry.pData);
    else if (entry.nType == QLT_DATA_PICTURES)
      QLTDestroyPictureList(static_cast<QLTPictureList*>(entry.pData));
  }
}

void CGenData::AddRecordSet(CQLTRecordSet* pRecordSet) {
  m_arrData.push_back({QLT_DATA_RECORDSET, pRecordSet});
}

void CGenData::AddPictures(QLTPictureList* pPictures) { m_arrData.push_back({QLT_DATA_PICTURES, pPictures}); }

void CGenData::AddEmpty() {
  m_arrTitles.emplace_back();
  m_arrData.push_back({QLT_DATA_NONE, nullptr});
}

void CGenData::AddTitle(const CString& strTitle) { m_arrTitles.push_back(strTitle); }

namespace {
template <class V>
const auto& At(const V& v, int i) {
  if (i < 0 || i >= static_cast<int>(v.size())) throw CInvalidArgException("run data index out of range");
  return v[static_cast<size_t>(i)];
}
}  // namespace

int CGenData::GetType(int i) const { return At(m_arrData, i).nType; }

CQLTRecordSet* CGenData::GetRecordSet(int i) const {
  const SGenDataType& entry = At(m_arrData, i);
  return entry.nType == QLT_DATA_RECORDSET ? static_cast<CQLTRecordSet*>(entry.pData) : nullptr;
}

QLTPictureList* CGenData::GetPictures(int i) const {
  const SGenDataType& entry = At(m_arrData, i);
  return entry.nType == QLT_DATA_PICTURES ? static_cast<QLTPictureList*>(entry.pData) : nullptr;
}

CString CGenData::GetTitle(int i) const { return At(m_arrTitles, i); }

CString CGenData::GetAnchor(int i) const {
  CString anchor = At(m_arrTitles, i);
  std::erase_if(anchor, [](char c) { return c == ' ' || c == '\'' || c == '.' || c == '/' || c == '\\'; });
  return anchor;
}

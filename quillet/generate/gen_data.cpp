/*
 * Keeps a run's sections as variants beside a separate list of headings, and reads them back by
 * index through At, which throws on an index outside its list. AddEmpty pushes to both lists at
 * once. AddRecordSet and AddPictures push only data, and AddTitle only a heading, so callers pair
 * them to keep the two lists aligned.
 */
#include "quillet/generate/gen_data.h"

#include <algorithm>

#include "quillet/exceptions.h"

CGenData::CGenData(const CString& strTitle) : m_strTitle(strTitle) {}

void CGenData::AddRecordSet(CQLTRecordSet* pRecordSet) {
  m_arrData.emplace_back(std::unique_ptr<CQLTRecordSet>(pRecordSet));
}

void CGenData::AddPictures(QLTPictureList* pPictures) { m_arrData.emplace_back(PicturesPtr(pPictures)); }

void CGenData::AddEmpty() {
  m_arrTitles.emplace_back();
  m_arrData.emplace_back(std::monostate{});
}

void CGenData::AddTitle(const CString& strTitle) { m_arrTitles.push_back(strTitle); }

namespace {
template <class V>
const auto& At(const V& v, int i) {
  if (i < 0 || i >= static_cast<int>(v.size())) throw CInvalidArgException("run data index out of range");
  return v[static_cast<size_t>(i)];
}
}  // namespace

// The variant lists monostate, record set, then pictures, so this index equals QLT_DATA_NONE,
// QLT_DATA_RECORDSET or QLT_DATA_PICTURES.
int CGenData::GetType(int i) const { return static_cast<int>(At(m_arrData, i).index()); }

CQLTRecordSet* CGenData::GetRecordSet(int i) const {
  // get_if gives null when the section holds another kind, so a wrong type returns null rather
  // than throwing.
  const auto* p = std::get_if<std::unique_ptr<CQLTRecordSet>>(&At(m_arrData, i));
  return p ? p->get() : nullptr;
}

QLTPictureList* CGenData::GetPictures(int i) const {
  const auto* p = std::get_if<PicturesPtr>(&At(m_arrData, i));
  return p ? p->get() : nullptr;
}

CString CGenData::GetTitle(int i) const { return At(m_arrTitles, i); }

CString CGenData::GetAnchor(int i) const {
  CString anchor = At(m_arrTitles, i);
  // For example, "Sales 2.0/Q1's" becomes "Sales20Q1s".
  std::erase_if(anchor, [](char c) { return c == ' ' || c == '\'' || c == '.' || c == '/' || c == '\\'; });
  return anchor;
}

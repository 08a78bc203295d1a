/*
 * Manages what the two tree payloads own. CQueryInfo holds a cloned identifier, given back through
 * Release, and a format record, which it deletes. CMOPInfo holds an ID_OBJECTLong of its own, made
 * fresh from the source's value. Copies clone, and copy assignment builds every copy before giving
 * up the old members. Moves take the pointers and leave nulls behind, so the emptied source frees
 * nothing.
 */
#include "quillet/template/query_info.h"

#include <memory>
#include <utility>

#include "quillet/host/host_ptr.h"

namespace {

ID_OBJECT* CloneID(const ID_OBJECT* p) { return p ? p->Clone() : nullptr; }
CQLTFormat* CloneFormat(const CQLTFormat* p) { return p ? p->Clone() : nullptr; }

// Assign copies p's value into the new object; if Assign throws, the unique_ptr deletes it.
ID_OBJECTLong* FreshLong(const ID_OBJECT* p) {
  if (!p) return nullptr;
  auto pID = std::make_unique<ID_OBJECTLong>();
  pID->Assign(*p);
  return pID.release();
}

}  // namespace

CQueryInfo::CQueryInfo(const CString& strName, const ID_OBJECT* pID, CQLTFormat* pFormat, BOOL bSelected)
    : m_strName(strName), m_bSelected(bSelected), m_pFormat(pFormat) {
  // m_pFormat already holds pFormat, and a constructor that throws never runs its destructor, so
  // the catch below deletes it by hand.
  try {
    m_pID = CloneID(pID);
  } catch (...) {
    delete pFormat;  // adopted even when the identifier cannot be kept
    throw;
  }
}

CQueryInfo::CQueryInfo(const CQueryInfo& other) : m_strName(other.m_strName), m_bSelected(other.m_bSelected) {
  // The id is held in IdPtr until the format is cloned, so a throwing CloneFormat still gives the
  // id back.
  IdPtr pID(CloneID(other.m_pID));
  m_pFormat = CloneFormat(other.m_pFormat);
  m_pID = pID.release();
}

CQueryInfo& CQueryInfo::operator=(const CQueryInfo& other) {
  if (this == &other) return *this;
  // Copies first, so that a failing clone leaves this node as it was.
  IdPtr pID(CloneID(other.m_pID));
  std::unique_ptr<CQLTFormat> pFormat(CloneFormat(other.m_pFormat));
  CString strName = other.m_strName;
  // Identifiers go back through Release, formats through delete, matching the destructor.
  if (m_pID) m_pID->Release();
  delete m_pFormat;
  m_pID = pID.release();
  m_pFormat = pFormat.release();
  m_strName = std::move(strName);
  m_bSelected = other.m_bSelected;
  return *this;
}

CQueryInfo::CQueryInfo(CQueryInfo&& other) noexcept
    : m_strName(std::move(other.m_strName)),
      m_pID(std::exchange(other.m_pID, nullptr)),
      m_bSelected(other.m_bSelected),
      m_pFormat(std::exchange(other.m_pFormat, nullptr)) {}

CQueryInfo& CQueryInfo::operator=(CQueryInfo&& other) noexcept {
  // Without this check a self-move would release the id and format it is about to take.
  if (this == &other) return *this;
  if (m_pID) m_pID->Release();
  delete m_pFormat;
  m_strName = std::move(other.m_strName);
  m_pID = std::exchange(other.m_pID, nullptr);
  m_bSelected = other.m_bSelected;
  m_pFormat = std::exchange(other.m_pFormat, nullptr);
  return *this;
}

CQueryInfo::~CQueryInfo() {
  delete m_pFormat;
  if (m_pID) m_pID->Release();
}

CMOPInfo::CMOPInfo(const CString& strName, const ID_OBJECT* pID, BOOL bSelected, BOOL bExclusive)
    : m_strName(strName), m_pID(FreshLong(pID)), m_bSelected(bSelected), m_bExclusive(bExclusive) {}

CMOPInfo::CMOPInfo(const CMOPInfo& other)
    : m_strName(other.m_strName),
      m_pID(FreshLong(other.m_pID)),
      m_bSelected(other.m_bSelected),
      m_bExclusive(other.m_bExclusive) {}

CMOPInfo& CMOPInfo::operator=(const CMOPInfo& other) {
  if (this == &other) return *this;
  ID_OBJECTLong* pID = FreshLong(other.m_pID);
  // Plain delete, not Release: the ID_OBJECTLong was made here by FreshLong.
  delete m_pID;
  m_pID = pID;
  m_strName = other.m_strName;
  m_bSelected = other.m_bSelected;
  m_bExclusive = other.m_bExclusive;
  return *this;
}

CMOPInfo::CMOPInfo(CMOPInfo&& other) noexcept
    : m_strName(std::move(other.m_strName)),
      m_pID(std::exchange(other.m_pID, nullptr)),
      m_bSelected(other.m_bSelected),
      m_bExclusive(other.m_bExclusive) {}

CMOPInfo& CMOPInfo::operator=(CMOPInfo&& other) noexcept {
  if (this == &other) return *this;
  delete m_pID;
  m_strName = std::move(other.m_strName);
  m_pID = std::exchange(other.m_pID, nullptr);
  m_bSelected = other.m_bSelected;
  m_bExclusive = other.m_bExclusive;
  return *this;
}

CMOPInfo::~CMOPInfo() { delete m_pID; }

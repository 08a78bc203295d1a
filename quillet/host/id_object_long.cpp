#include <string>

#include "quillet/host_interface.h"

namespace {
// The argument of a comparison must be one of ours; anything else is a caller's mistake that would
// otherwise read memory that is not there.
const ID_OBJECTLong& AsLong(const ID_OBJECT& other) {
  const auto* p = dynamic_cast<const ID_OBJECTLong*>(&other);
  if (!p) throw CInvalidArgException("identifier is not an ID_OBJECTLong");
  return *p;
}
}  // namespace

ID_OBJECTLong::ID_OBJECTLong() : m_lValue(0) {}
ID_OBJECTLong::ID_OBJECTLong(std::int32_t lValue) : m_lValue(lValue) {}
ID_OBJECTLong::ID_OBJECTLong(const ID_OBJECTLong& other) : ID_OBJECT(other), m_lValue(other.m_lValue) {}
ID_OBJECTLong& ID_OBJECTLong::operator=(const ID_OBJECTLong& other) {
  m_lValue = other.m_lValue;
  return *this;
}
ID_OBJECTLong::~ID_OBJECTLong() = default;

ID_OBJECT& ID_OBJECTLong::Assign(const ID_OBJECT& other) {
  m_lValue = AsLong(other).m_lValue;
  return *this;
}

BOOL ID_OBJECTLong::IsNotEqual(const ID_OBJECT& other) const { return m_lValue != AsLong(other).m_lValue; }

BOOL ID_OBJECTLong::IsEqual(const ID_OBJECT& other) const { return m_lValue == AsLong(other).m_lValue; }

void ID_OBJECTLong::Serialize(CArchive& ar) {
  if (ar.IsLoading())
    ar >> m_lValue;
  else
    ar << m_lValue;
}

ID_OBJECT* ID_OBJECTLong::Clone() const { return new ID_OBJECTLong(m_lValue); }

void ID_OBJECTLong::Release() { delete this; }

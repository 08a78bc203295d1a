// The payloads of the template's trees: CQueryInfo (a section's query tree) and CMOPInfo (the
// document's property-choice tree).
#pragma once

#include "quillet/host_interface.h"
#include "quillet/template/format.h"
#include "quillet/template/tree.h"

class CQueryInfo {
 public:
  CQueryInfo() = default;
  // Copies the name, keeps a clone of pID (null stays null) and adopts pFormat.
  CQueryInfo(const CString& strName, const ID_OBJECT* pID, CQLTFormat* pFormat, BOOL bSelected);
  // Clones both the identifier and the format.
  CQueryInfo(const CQueryInfo& other);
  // Releases the old identifier and format first; assigning a node to itself changes nothing.
  CQueryInfo& operator=(const CQueryInfo& other);
  // Takes the identifier and the format over; other keeps neither.
  CQueryInfo(CQueryInfo&& other) noexcept;
  CQueryInfo& operator=(CQueryInfo&& other) noexcept;
  // Deletes the format and releases the identifier.
  ~CQueryInfo();

  CString m_strName;
  ID_OBJECT* m_pID = nullptr;  // owned (Release)
  BOOL m_bSelected = 1;
  CQLTFormat* m_pFormat =
      nullptr;  // owned; CQLTTabFormat for the root and inner nodes, CQLTColFormat for leaves
};

class CMOPInfo {
 public:
  CMOPInfo() = default;
  // A fresh ID_OBJECTLong given the value of pID (which must be an ID_OBJECTLong; null stays null).
  CMOPInfo(const CString& strName, const ID_OBJECT* pID, BOOL bSelected, BOOL bExclusive);
  CMOPInfo(const CMOPInfo& other);
  CMOPInfo& operator=(const CMOPInfo& other);
  CMOPInfo(CMOPInfo&& other) noexcept;
  CMOPInfo& operator=(CMOPInfo&& other) noexcept;
  ~CMOPInfo();

  CString m_strName;
  ID_OBJECTLong* m_pID = nullptr;  // owned
  BOOL m_bSelected = 0;
  BOOL m_bExclusive = 0;
};

using CQueryTree = CMTree<CQueryInfo>;
using CQueryNode = CMTreeNode<CQueryInfo>;
using CChoiceTree = CMTree<CMOPInfo>;
using CChoiceNode = CMTreeNode<CMOPInfo>;

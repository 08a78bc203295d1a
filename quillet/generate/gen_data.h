// The sections gathered by one run: a record set, a picture list or nothing per section, and
// the section headings, kept aligned.
#pragma once

#include <memory>
#include <variant>
#include <vector>

#include "quillet/host/host_ptr.h"
#include "quillet/host_interface.h"

enum { QLT_DATA_NONE = 0, QLT_DATA_RECORDSET = 1, QLT_DATA_PICTURES = 2 };

// One gathered section. The alternative's index is the section's type: none (0), a record set (1)
// or a picture list (2); the section owns what it holds.
using SGenDataType = std::variant<std::monostate, std::unique_ptr<CQLTRecordSet>, PicturesPtr>;

class CGenData {
 public:
  explicit CGenData(const CString& strTitle);
  CGenData(const CGenData&) = delete;
  CGenData& operator=(const CGenData&) = delete;

  void AddRecordSet(CQLTRecordSet* pRecordSet);  // adopted
  void AddPictures(QLTPictureList* pPictures);   // adopted
  // A skipped section: no data and the heading "".
  void AddEmpty();
  void AddTitle(const CString& strTitle);

  int GetCount() const { return static_cast<int>(m_arrData.size()); }
  // Entry accessors; an index outside the entries throws CInvalidArgException.
  int GetType(int i) const;
  CQLTRecordSet* GetRecordSet(int i) const;
  QLTPictureList* GetPictures(int i) const;
  int GetTitleCount() const { return static_cast<int>(m_arrTitles.size()); }
  CString GetTitle(int i) const;
  // Heading i without blanks, apostrophes, full stops, slashes and backslashes: link targets.
  CString GetAnchor(int i) const;

  CString m_strTitle;
  std::vector<SGenDataType> m_arrData;
  std::vector<CString> m_arrTitles;
};

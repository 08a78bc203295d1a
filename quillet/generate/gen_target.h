// The base of every report generator: the gathered data, the output file and the progress
// window, and the two operations the run driver calls.
#pragma once

#include <ctime>
#include <memory>
#include <vector>

#include "quillet/generate/gen_data.h"
#include "quillet/platform/file_io.h"
#include "quillet/template/query_info.h"
#include "quillet/template/template.h"
#include "quillet/ui/run_progress.h"

class CGenTarget {
 public:
  // Adopts pData; pProgress is the run's and is not owned.
  CGenTarget(CGenData* pData, CQLTRunProgress* pProgress);
  virtual ~CGenTarget();
  CGenTarget(const CGenTarget&) = delete;
  CGenTarget& operator=(const CGenTarget&) = delete;

  // Writes the whole document into the current template's output folder, one progress text per
  // step of its output type. Non-zero on success.
  virtual BOOL Generate() = 0;
  // Opens what Generate wrote with the desktop's viewer; shows the output type's message when
  // that fails. The progress window is gone by then.
  virtual BOOL Open() = 0;

 protected:
  std::unique_ptr<CGenData> m_pData;
  std::unique_ptr<CTextFile> m_pFile;
  CQLTRunProgress* m_pProgress;
  // The moment of the run, for date and time macros: taken once, so a document never mixes two.
  std::time_t m_tNow;
};

// Replaces every macro of text in place (see macros.h), at the moment now.
void ExpandMacros(CString& text, std::time_t now);
// TRUE when every character is white space (so TRUE for the empty string).
BOOL IsBlank(const char* s);
// The number of cell positions a record set needs when nested record sets are laid out one
// indentation step deeper. A nested column whose first record has no nested set counts as 1.
int GetLayoutWidth(CQLTRecordSet* pRecordSet);
int CountRecords(CQLTRecordSet* pRecordSet);
// The record-set column of the template column that names a row ("Name" when there is one);
// -1 when none.
int FindKeyColumn(const CQueryNode* pNode, CQLTRecordSet* pRecordSet);
// The first record-set column whose identifier the template node's matches; -1 when none does.
// Output columns follow the template, never the record set.
int FindColumn(CQLTRecordSet* pRecordSet, const CQueryNode* pNode);
// FindColumn of every child of pNode, in child order: the columns of a record set are the same in
// every record, so a table looks them up once rather than once per record.
std::vector<int> FindColumns(CQLTRecordSet* pRecordSet, const CQueryNode* pNode);
// The nested record set of a value-type-5 cell (host-owned; null when there is none).
CQLTRecordSet* NestedRecordSet(CQLTRecord* pRecord, int nCol);

// Section i of a run's data is template item i + 1 (item 0 is the document); null when the
// template has no such item.
const CQLTTemplateItem* SectionItem(int i);
// The root of section i's query tree; null when it has none.
const CQueryNode* SectionRoot(int i);

// The base of every report generator: the gathered data, the run's context, the files it writes
// and the two operations the run driver calls.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "quillet/generate/gen_data.h"
#include "quillet/generate/run_context.h"
#include "quillet/template/query_info.h"

class CGenTarget {
 public:
  // Adopts pData; the context's progress window and sink are the caller's. A run of the current
  // template passes SRunContext::Current.
  CGenTarget(CGenData* pData, const SRunContext& context);
  virtual ~CGenTarget();
  CGenTarget(const CGenTarget&) = delete;
  CGenTarget& operator=(const CGenTarget&) = delete;

  // Writes the whole document into the output folder, one progress text per step of its output
  // type. Non-zero on success; nothing of the report is in place otherwise.
  virtual BOOL Generate() = 0;
  // Opens what Generate wrote with the desktop's viewer; shows the output type's message when
  // that fails. The progress window is gone by then.
  virtual BOOL Open() = 0;
  // The file the user opens: the report, or the main page of a site.
  virtual CString ReportPath() const = 0;

  // Why the last Generate failed (the file and the system's reason); empty when it did not fail
  // on a file, or when the user cancelled.
  const CString& FailureReason() const { return m_strFailure; }
  // True when the user was shown that reason in a message box while the report was written, so
  // that the run does not say it a second time.
  bool FailureShown() const { return m_bFailureShown; }

 protected:
  // Shows a status text and lets the progress window handle what is waiting; false when the
  // user has cancelled. Without a progress window, always true.
  bool Step(const CString& strStatus);
  // Hands ReportPath to the desktop's viewer; shows message nCannotRunId when that fails.
  BOOL OpenInViewer(unsigned nCannotRunId) const;
  // Where files go: the context's sink, or a folder sink over the output folder made on first use.
  COutputSink& Sink();
  // The end of Generate: when bOk, moves the report's files into place (false, with the reason
  // recorded, when that fails); otherwise removes what was written, so that an earlier report
  // stays as it was. A cancel asked for until now is honoured: nothing is put in place then.
  BOOL FinishFiles(BOOL bOk);
  // The full path of a picture's image file in the run's staging folder; empty when the host gave
  // a name that could reach outside its "images" subfolder, or none (the picture is then treated
  // as one that was not generated).
  CString PicturePath(const QLTPicture& picture) const;
  // Makes a picture's image file part of the report, as "images/<file name>" beside its pages, put
  // in place with them. FALSE, with the failure recorded, when it cannot.
  BOOL KeepPicture(const QLTPicture& picture);
  // Records the first failure; bShown when the caller has put it in a message box itself.
  void SetFailure(const CString& strReason, bool bShown = false);

  // One level of nested tables, counted while it lives. Entered() is false beyond
  // kMaxNestingDepth levels: the walk writes nothing more of this level, and the report fails
  // with one reason that names it.
  class CNestingLevel {
   public:
    explicit CNestingLevel(CGenTarget& target);
    ~CNestingLevel() { --m_target.m_nNesting; }
    CNestingLevel(const CNestingLevel&) = delete;
    CNestingLevel& operator=(const CNestingLevel&) = delete;
    bool Entered() const { return m_bEntered; }

   private:
    CGenTarget& m_target;
    bool m_bEntered;
  };
  // True once a table nested deeper than a report follows: the walks write nothing more, and the
  // report is not put in place.
  bool TooDeep() const { return m_bTooDeep; }

  const CQLTTemplate& Template() const { return *m_context.pTemplate; }
  const CQLTPreferences& Preferences() const { return *m_context.pPreferences; }
  const CString& OutputFolder() const { return m_context.strOutputFolder; }

  std::unique_ptr<CGenData> m_pData;
  SRunContext m_context;
  CQLTRunProgress* m_pProgress;
  std::time_t m_tNow;
  std::unique_ptr<COutputSink> m_pOwnSink;
  CString m_strFailure;

 private:
  bool m_bFailureShown = false;
  int m_nNesting = 0;
  bool m_bTooDeep = false;
};

// Replaces every macro of text in place (see macros.h) with its value in the run of context.
void ExpandMacros(CString& text, const SRunContext& context);
// TRUE when every character is white space (so TRUE for the empty string).
BOOL IsBlank(const char* s);
// The number of cell positions a record set needs when nested record sets are laid out one
// indentation step deeper. A nested column whose first record has no nested set counts as 1.
int GetLayoutWidth(CQLTRecordSet* pRecordSet);
int CountRecords(CQLTRecordSet* pRecordSet);
// The record-set column of the template column that names a row ("Name" when there is one);
// -1 when none.
int FindKeyColumn(const CQueryNode* pNode, CQLTRecordSet* pRecordSet);

// Section i of a run's data is template item i + 1 (item 0 is the document); null when the
// template has no such item.
const CQLTTemplateItem* SectionItem(const CQLTTemplate& tmpl, int i);
// The root of section i's query tree; null when it has none.
const CQueryNode* SectionRoot(const CQLTTemplate& tmpl, int i);

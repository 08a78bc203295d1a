// The Markdown generator: a folder site for a repository or any Markdown viewer. "README.md" holds
// the title, the definition, the header and footer texts and the contents (a line per section
// linking to its page, and with the contents switch on a line per table); every section has a page
// "<stem>.md" (the stem rule of the HTML pages) with a heading per table and the table as a
// GitHub-flavoured pipe table; a picture section's page shows each picture (kept under "images/")
// with the list of its diagram objects, each linking to its properties further down.
//
// Link columns link to the linked table's heading on the same page (the anchor GitHub gives the
// heading); each linked table follows its table under a caption heading that names the record, as
// in the other formats. A hierarchical section writes a heading per record of a level that has
// nested tables, with the record's own values as a one-row table below it, and a table for a level
// without nested tables (the leaves): the headings make the outline of the hierarchy that viewers
// show, and the leaves, often long lists of columns, stay compact.
//
// Fonts, colours and widths do not exist in Markdown and are left out; alignment does, and a
// column's alignment is kept. Pages are UTF-8 with LF line ends.
#pragma once

#include <vector>

#include "quillet/generate/gen_target.h"
#include "quillet/generate/record_walk.h"
#include "quillet/markdown/markdown_text.h"

class CGenMarkdownTarget : public CGenTarget {
 public:
  CGenMarkdownTarget(CGenData* pData, const SRunContext& context);
  ~CGenMarkdownTarget() override;

  // Writes the section pages and then "README.md", one progress text each; the files are put in
  // place only when all of them are complete. Then the pages of the last run that this one did not
  // write again are removed, by the trace of the HTML sites (generate/site_manifest.h) kept as
  // ".quillet-markdown-pages".
  BOOL Generate() override;
  // Opens "README.md" with the desktop's viewer for Markdown files.
  BOOL Open() override;
  // The site's "README.md".
  CString ReportPath() const override;

 private:
  // A page being built: its text and its headings' anchors.
  struct SPage {
    CString text;
    CHeadingAnchors anchors;
  };
  // A heading of a contents entry: its text and anchor on its section's page.
  struct SContentsEntry {
    CString strText;
    CString strAnchor;
  };

  // Writes a heading of the level (1 to 6) and returns its anchor.
  static CString WriteHeading(SPage& page, int nLevel, const CString& strText);
  // A paragraph of the template's text (macros expanded); nothing when it is blank.
  void WriteParagraph(SPage& page, const CString& strText) const;

  bool WriteReadme();
  bool WriteSectionPage(int i);
  // Writes the page's file; false (failure recorded) when it cannot.
  bool WritePage(const CString& strName, const SPage& page);

  // A table under its heading (level nLevel), followed by the linked tables its link cells lead
  // to. strCaption names the record a linked table belongs to (empty for a table of its own).
  // Returns the heading's anchor.
  CString WriteTabularTable(SPage& page, CQLTRecordSet* pRecordSet, const CQueryNode* pTable,
                            const CString& strCaption, int nLevel);
  // The records of a level of a hierarchical section, under headings of level nLevel.
  void WriteHierarchicalLevel(SPage& page, CQLTRecordSet* pRecordSet, const CQueryNode* pTable, int nLevel);
  // The pictures of a picture section with their objects.
  void WritePictureSection(SPage& page, int i);

  // The header row and the delimiter row of a table of the plain and link columns.
  static void WriteTableHead(SPage& page, const CQueryNode* pTable, const std::vector<SBoundColumn>& bound);
  // The text of a plain cell by the shared cell rule, escaped for a cell.
  static CString CellText(CQLTRecord* pRecord, int nColumn);

  std::vector<std::vector<SContentsEntry>> m_contents;  // per section: its tables
  bool m_bPagesOk = true;
};

// The HTML generator: a small frame-based web site in the template's output folder. The main page
// T.htm (T the template title) is a frame set with the index "Components.htm" on the left and the
// start page "Title.htm" on the right (the frame REPWINDOW); every data section gets a tabular page
// (stem + "TabLkd.htm") and a hierarchical one (stem + "LS.htm"); a picture section a page per
// picture with its image in "images/" and a page per diagram object ("PictureTabLkd" + n);
// "link.jpeg" and the logo sit beside them.
//
// Every page is written in text mode (each line feed stored as CR LF) and as pure ASCII (see
// html_text.h). Every text is escaped wherever it reaches a page, whoever typed it: the model's
// values and names, and the template's titles, header, footer, section, table and column names
// (which default to the model's names when a template is made). A title reads the same in every
// output type, and no model can put markup into a page.
#pragma once

#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "quillet/generate/gen_target.h"
#include "quillet/generate/table_binding.h"
#include "quillet/template/format.h"

// The caption of a table that is not a linked table.
inline constexpr std::string_view kNoCaption = "--**--";

class CGenHTMLTarget : public CGenTarget {
 public:
  // The value types the cell writers know: 0 to 4 plain values (2 a text read through GetData),
  // 5 a nested record set, 6 a filler cell without a value.
  static constexpr int kTextValue = QLT_VALUE_TEXT;
  static constexpr int kNestedValue = QLT_VALUE_NESTED;
  static constexpr int kFillerCell = 6;

  CGenHTMLTarget(CGenData* pData, const SRunContext& context);
  // Abandons the page being written, if any.
  ~CGenHTMLTarget() override;

  // Writes the whole site: the pictures, the main page, the index, the title page and the section
  // pages, one progress text each. The pages are moved into place only when all of them are
  // complete; then the pages an earlier run wrote and this one did not are removed.
  BOOL Generate() override;
  // Opens the main page in the user's browser.
  BOOL Open() override;
  // The main page: the frame set named after the template title.
  CString ReportPath() const override;

  // Page primitives --------------------------------------------------------------------------
  // Makes name.htm the page being written (closing the previous one); shows 32805 with the bare
  // name when it cannot be created.
  BOOL OpenPage(const CString& strName);
  // Closes the page being written; false (and the run's failure recorded) when a write or the
  // close failed.
  bool ClosePage();
  void WritePageHead(BOOL bBody);
  void WritePageTail();
  // The text in font and style markup; wrapped in <PRE> when it holds a line feed, a tab or two
  // blanks in a row. The text is not escaped here.
  static CString FormatText(const CString& text, const LOGFONT* pFont, COLORREF cr);
  // The markup that opens and closes a text in a font and colour (kept for the whole process: a
  // report has few fonts).
  struct SFontMarkup {
    CString open, close;
  };
  static const SFontMarkup& FontMarkup(const LOGFONT* pFont, COLORREF cr);
  // FormatText appended to out, with the font's markup looked up before; with bEscape the text is
  // escaped on the way (as HtmlEscape does).
  static void AppendFormatted(CString& out, std::string_view text, const SFontMarkup& markup,
                              bool bEscape = false);
  // The HTML font size 1 to 7 of a point size.
  static int HtmlFontSize(int nPoints);
  // A cell text: wrapped at the document's column width, then escaped.
  CString EscapeText(const CString& text) const;
  // EscapeText appended to out.
  void AppendEscapedText(CString& out, std::string_view text) const;
  // True when path is absent or writable; else shows 32805 with the path.
  BOOL CanWriteFile(const CString& strPath) const;

  // The fixed pages and pictures -------------------------------------------------------------
  void WriteLinkPicture();
  // The logo block of the index page, and the logo file it shows.
  void WriteLogo();
  BOOL WriteFrameSetPage();
  BOOL WriteComponentsPage();
  BOOL WriteTitlePage();

  // The section pages ------------------------------------------------------------------------
  // False only when the user cancelled.
  BOOL WriteSectionPages();
  void WriteTabularPage(int i);
  void WriteHierarchicalPage(int i);
  // The stem of section i's page names: its anchor without the characters that are unsafe in a
  // file name or a URL (control characters and # ? % " < > | * :), and, when that is too long for
  // a file name, a prefix of it and a short hash of the whole, so that every page exists and every
  // link to it agrees. Stems within the limit keep their bytes.
  CString PageStem(int i) const;
  // The FORMATS bar: links to both views, the current one (0 tabular, 1 hierarchical) in red.
  void WriteViewBar(const CString& strStem, int nView);
  void WriteDocHeader();
  void WriteDocFooter();
  void WriteSectionTitle(int i);
  // The title bar of a table; a caption other than kNoCaption names the record the table belongs to.
  void WriteTableTitle(const CQueryNode* pTable, const CString& strCaption);
  void WriteHeaderCell(const CQueryNode* pTable, int k, int nWidth, int nType, BOOL bPrefix);
  // The same with the width as written ("33%").
  void WriteHeaderCell(const CQueryNode* pTable, int k, std::string_view width, int nType, BOOL bPrefix);
  // One data cell; pColumn is the column's record (nothing is written unless it is a column record).
  void WriteCell(const CString& text, const CQLTFormat* pColumn, int nType);
  void WriteLinkCell(const CString& strAnchor);
  void WriteEmptyLinkCell();
  // A table and, below it on the same page, the linked tables its link cells lead to.
  void WriteTabularTable(CQLTRecordSet* pRecordSet, const CQueryNode* pTable, const CString& strCaption,
                         const CString& strPrefix);
  // Rows of a record set with its nested record sets below each row, indented one cell per level.
  void WriteHierarchicalRows(CQLTRecordSet* pRecordSet, const CQueryNode* pTable, int nDepth, int nWidth);

  // The picture reports ----------------------------------------------------------------------
  // The pages of picture section i: a page per picture ("%s%d" of the section's stem and the
  // picture's index), each followed by the pages of its diagram objects.
  void WritePictureSection(int i);
  // A picture's page (the image and its map) and its objects' pages; nothing unless the entry is
  // an image file (kind 2). The image is kept with the site.
  void WritePicturePage(const CString& strPage, const QLTPictureEntry& entry, int i);
  // The page(s) of diagram object number n: in pop-up mode a frame set with the shared button bar
  // ("PictureFrame.htm") and a content page n + "_2", else one page. The content is the object's
  // record (found by strName) as a property table with its nested tables below.
  void WriteObjectPages(const CQueryNode* pNode, CQLTRecordSet* pRecordSet, const CString& strName, int n);
  // The body of an object page for an object without data.
  void WriteNoInformation();

  // The file name of the link picture ("link.jpeg" once Generate has started).
  CString m_strLinkPicture;
  // Set by the picture reports once their shared frame page is written.
  bool m_bPictureFramePage = false;
  // The number of the next diagram object's pages. It counts on across the picture sections of a
  // run, so that no section's object pages replace another's.
  int m_nObjectBase = 0;

 private:
  // Writes markup or text to the page being written, as ASCII.
  void Write(std::string_view text);
  // Writes a picture file beside the pages; false (failure recorded) when it cannot.
  bool WritePicture(const CString& strName, const QLTImage& image);
  // Writes the trace of the site's files (see generate/site_manifest.h) with the rest of the
  // report, and gives the names it lists in written.
  bool WriteManifest(std::set<CString>& written);
  // The title of every page: the company name, the product and the template title.
  CString PageTitle() const;
  // The text of record column c of a record, as a cell shows it.
  CString CellText(CQLTRecord* pRecord, int c) const;
  // The markup of a bound column's data cells, made once per table: the cell's opening for a text
  // and for any other value (they differ only where the column's alignment is the default), and
  // the cell font's markup. A column without a column record has no data cells.
  struct SCellStyle {
    bool bCells = false;
    CString openText, openOther;
    const SFontMarkup* pFont = nullptr;
  };
  static std::vector<SCellStyle> CellStyles(const std::vector<SBoundColumn>& columns);
  // Appends to m_strRow the cell of a bound column of a record (a link cell takes the next anchor
  // of counter). Nothing for a value type the cells do not know.
  // pPicture, when set, is the picture page that the cell's value links to.
  void AppendRecordCell(CQLTRecord* pRecord, const SBoundColumn& col, const SCellStyle& style,
                        const CString& strPrefix, int& nCounter, bool bLinks,
                        const CString* pPicture = nullptr);
  // "<TD ALIGN=... VALIGN=TOP BGCOLOR=#" for an alignment code; empty for an unknown one.
  static CString AlignedCellStart(int nAlign);

  // Whether object pages open in a pop-up window (picture mode 0) rather than in the right-hand
  // frame (1).
  bool PopUpMode() const;
  // The object page of each diagram object of a picture, in object order: its type's node in
  // section i's tree and the record set of that type; a null record set where the object gets no
  // page. Empty when the section's tree shows no object types.
  struct SObjectPage {
    const CQueryNode* pNode = nullptr;
    CQLTRecordSet* pRecordSet = nullptr;
  };
  std::vector<SObjectPage> ObjectPages(const QLTPictureEntry& entry, int i) const;

  // The picture pages drawn for one object each, found once per run: a picture section whose
  // every picture shows its object first and is named after it (the name, or the name and a
  // blank and a parenthesis) gives that object, by type and name, its picture's page; of two
  // such pictures of one object the first in the run. The tables of a record-set section link
  // each record's key value to its object's page, so that a table's row is one click from its
  // diagram, as the diagram's box is from the table's page.
  void FindObjectPictures();
  // The page (without ".htm") of the picture of the object of type pType named strName; null
  // when there is none.
  const CString* ObjectPicture(const ID_OBJECT* pType, std::string_view strName) const;
  // The picture page that the key value of a record of a section's top table links to; null for
  // a nested table, a table without a key value, or an object without a picture.
  const CString* RecordPicture(CQLTRecord* pRecord, const CQueryNode* pTable, int nKey) const;
  struct SObjectPicture {
    const ID_OBJECT* pType = nullptr;
    CString strPage;
  };
  std::unordered_map<CString, std::vector<SObjectPicture>> m_objectPictures;
  // The root of the section whose pages are being written: the top table of its walks.
  const CQueryNode* m_pSectionRoot = nullptr;

  std::unique_ptr<COutputFile> m_pPage;
  // Buffers reused from row to row, so that a data row allocates nothing once they have grown:
  // the row being built, a cell's value (when the host does not hold it), a wrapped value and a
  // value with its link.
  CString m_strRow;
  CString m_strValue;
  CString m_strWrapped;
  CString m_strEscaped;
  // Whether every page so far was written completely.
  bool m_bPagesOk = true;
};

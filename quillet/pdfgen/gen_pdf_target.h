// The PDF generator: one PDF file, "<title>.pdf" in the output folder, written through the
// program's own PDFlib binding. A title page, then one block per section (tables or indented
// property lists), an index of names and phrases at the end, and the table of contents inserted
// right after the title page; an outline of bookmarks, contents lines that link to their
// bookmarks, index page numbers that link to their pages; a header on every page and a footer
// with the page label.
//
// Pages are begun one after the other (the contents pages inserted at positions 2, 3, ...), each
// suspended when the next begins, and all ended in page order at the end, when footers (which
// need the page total) are written. The binding writes the file itself: under a temporary name
// beside it, renamed over the old report only when the document is complete, so a failed or
// cancelled run leaves the earlier report as it was. The run's output sink is not used.
//
// Every text reaches the binding as UTF-8 text, never as markup or an inline option list.
#pragma once

#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "quillet/generate/gen_target.h"
#include "quillet/generate/record_walk.h"
#include "quillet/pdf/pdflib.h"
#include "quillet/pdfgen/pdf_page_list.h"
#include "quillet/template/format.h"

class CIndexCollator;

// A font as the generator hands it to the binding: the family in UTF-8 and the style fields.
struct SPdfFont {
  CString strFace;  // empty: the document's first face, else "Times New Roman"
  int nSize = 10;
  int nWeight = FW_NORMAL;
  bool bItalic = false;
  bool bUnderline = false;
  bool bStrikeOut = false;

  // The font of a format record: the face from its Windows-1252 bytes; a size of 0 is 10, a
  // negative size its amount, and no size is above 1000 points.
  static SPdfFont From(const LOGFONT* pFont);
  bool operator<(const SPdfFont& other) const;
};

class CGenPDFTarget : public CGenTarget {
 public:
  // One entry per page in final order: its position and whether it shows a diagram picture.
  using PAGEINF = CPdfPageList::PAGEINF;
  // A contents record: one per bookmark, in creation order.
  struct TOC {
    bool bTopLevel = false;
    int nParent = 0;  // handle of the parent bookmark, 0 at the top level
    CString strText;
    CString strDest;  // the named destination of the bookmark
    int nPage = 0;    // the page begun when it was made
  };
  // One cell of a table row as the row writer lays it out.
  struct SRowCell {
    int nWidth = 0;
    bool bBlank = false;  // an indentation or filler cell: white, without text
    int nAlign = QLT_ALIGN_LEFT;
    SPdfFont font;
    COLORREF crFore = 0;
    COLORREF crBack = 0;
    CString strText;
    int nType = QLT_VALUE_TEXT;
    bool bIndexTerm = false;  // the text is recorded as an index term of the page it starts on
    int nFlow = -1;           // the textflow while the row is written
  };

  // The page size table: width and height in points of index 0 ("A0") to 10 ("11x17"); 0 by 0
  // for any other index.
  static void PageSize(int nIndex, int& nWidth, int& nHeight);

  CGenPDFTarget(CGenData* pData, const SRunContext& context);
  ~CGenPDFTarget() override;

  // Writes the document: the stages in order, each stopping the run when it fails or the user
  // cancels. A failure of the binding shows message 32928 and records its text as the failure.
  BOOL Generate() override;
  BOOL Open() override;
  CString ReportPath() const override;

  // ---- document setup ------------------------------------------------------------------------
  void LoadPageSize();
  int GetPageWidth() const { return m_nPageWidth; }
  int GetPageHeight() const { return m_nPageHeight; }
  // Our text is UTF-8 already; the binding replaces bytes that are not.
  static CString ToUtf8(const CString& text) { return text; }
  // Selects the font (with its fallbacks) and builds the textflow options for an alignment code,
  // a font and a colour; m_nFont is the font's handle (-1 when no face could be loaded).
  void MakeTextOptions(int nAlign, const LOGFONT* pFont, COLORREF cr, CString& options);
  void MakeTextOptions(int nAlign, const SPdfFont& font, COLORREF cr, CString& options);
  int CreateTextflow(const CString& text, const CString& options);
  // Options for a text taken as written: a "<" in it never begins an inline option list.
  static CString AsWritten(CString options);
  // Leaves the current page (suspended) and begins the next, appended or inserted at
  // nInsertAt; or, with bFinish, resumes every page in order, writes its footer and ends it.
  void NewPage(bool bFinish, bool bPicturePage, int nInsertAt, bool bIndexPage);
  void WriteHeader();
  void WriteFooter(int nPage);

  // ---- stages of Generate --------------------------------------------------------------------
  BOOL BeginDocument();
  BOOL WriteTitlePage();
  BOOL WriteSections();
  BOOL WriteIndex();
  BOOL WriteContents();
  BOOL EndDocument();

  // ---- sections and tables -------------------------------------------------------------------
  void WriteSectionHeading(int i);
  void WriteTableTitle(const CQueryNode* pTable, const CString* pParentName);
  // The header cells of the band of plain columns [nFirst, nEnd): one line tall, or wrapped like
  // a row of values when a title does not fit its column.
  void WriteHeaderRow(const std::vector<SBoundColumn>& columns, int nFirst, int nEnd, int nReserve);
  // Moves the cursor to the next cell; true when the page is full (the caller begins a page).
  bool NextCell(int nWidth, int nHeight, int nColumn, bool bNewRow);
  // Draws a cell with its own textflow at the cursor; the result of the fit.
  CString DrawCell(int nAlign, const LOGFONT* pFont, COLORREF crText, COLORREF crBack, const CString& text,
                   int nValueType, bool bBlind);
  void DrawBlankCell();
  // The height a row needs for every cell's text, nFirstHeight at the least: m_nMeasuredHeight.
  void MeasureRow(std::vector<SRowCell>& cells, int nFirstHeight = 10);
  void ComputeColumnWidths(const std::vector<SBoundColumn>& columns, int nDefaultWidth, bool bMeasure);
  bool NeedsNewPage(const CQueryNode* pTable, const CQLTTabFormat* pFormat) const;
  void WriteTableSection(CQLTRecordSet* pRecordSet, const CQueryNode* pTable, const CString* pParentName);
  void WriteTreeSection(CQLTRecordSet* pRecordSet, const CQueryNode* pTable, int nLevel, int nDepth);
  // Writes one record's row: on a new page when the last one is full, split across pages when
  // it is taller than the room left above the reserve. A split row continues with the cells
  // whose text goes on; with bKeepRow every cell keeps its place, those done drawn empty. A text
  // that no page can hold stops the run (Stop). The row is nFirstHeight tall at the least.
  void WriteRow(std::vector<SRowCell>& cells, int nReserve, bool bKeepRow = false, int nFirstHeight = 10);

  // ---- diagram pictures ----------------------------------------------------------------------
  // A diagram object's area on its picture's page, in points.
  struct SAreaRect {
    double dLeft = 0, dBottom = 0, dRight = 0, dTop = 0;
  };
  // The pictures of section i, each on a page of its own, the section's bookmark on the first.
  void WritePictureSection(const QLTPictureList* pPictures, const CString& strTitle, int i);
  // One picture's page (caption and image) and the property pages of its objects;
  // strSectionTitle, when not empty, is the section's bookmark, made on the picture's page.
  void WritePicture(const QLTPictureEntry& entry, int i, const CString& strSectionTitle);
  // The block of one diagram object (area nArea of its picture): its record's properties as
  // label and value rows, or the no-information page when the record set has no record of it.
  void WriteObjectProperties(CQLTRecordSet* pRecordSet, const CQueryNode* pType,
                             const QLTDiagramObject& object, int nArea);
  // One label and value row, continued over pages (the label cell left empty) when the value
  // needs more room than the page has left.
  void WritePropertyRow(const CQLTColFormat& format, const CString& strValue, int nValueType, int nLabelWidth,
                        int nValueWidth);
  void WriteNoInformation();
  // A text in the document's first face, 12 points bold and black, fitted into the current cell.
  void FitBoldText(const CString& text, int nAlign);
  // The links of the picture shown on the page being finished: each object area leads to its
  // object's block.
  void WritePictureLinks(int nPicture);
  // Pictures with object areas are numbered by one counter for as long as the program runs.
  static int NextPictureNumber();

  // ---- bookmarks, contents and index ---------------------------------------------------------
  void AddBookmark(bool bTopLevel, const CString& text, bool bGroup);
  void AddIndexTerm(const CString& term, int nPage);
  void WriteIndexLetter(const CString& term, const CString& previous);
  // The pages the table of contents takes (every contents record laid out as WriteContents
  // lays it out, without drawing).
  int CountContentsPages(int nLineStep);
  // Where a page begun as nPage ends up: pages after the title page move on by the contents.
  int FinalPage(int nPage) const { return nPage >= 2 ? nPage + m_nContentsPages : nPage; }

  // ---- state (the layout cursor in whole points, origin at the bottom left) --------------------
  PDFlib m_pdf;
  int m_nPageCount = 0;
  // The position of the page being written in the page list as it stands.
  int m_nPagePosition = 0;
  int m_nParentBookmark = 0;
  int m_nCellBottom = 0;
  int m_nRowTop = 0;
  int m_nCellLeft = 0;
  int m_nCellRight = 0;
  int m_nCellWidth = 0;
  int m_nRowHeight = 0;
  int m_nMeasuredHeight = 20;
  int m_nHeaderRows = 0;
  bool m_bPicturePage = false;
  int m_nBookmarkCount = 0;
  int m_nContentsPages = 0;
  CString m_strFontFace;
  std::vector<int> m_arrParents;
  CPdfPageList m_arrPages;
  std::vector<TOC> m_arrToc;
  // The widths of the current table's plain columns in output order, and the first column of
  // every band after the first, then the column count.
  std::vector<int> m_arrColWidths;
  std::vector<int> m_arrBands;
  // Index terms with the pages they occur on (in the order the pages were begun); ordered by
  // collation when the index is written.
  std::unordered_map<CString, std::vector<int>> m_mapIndex;
  bool m_bNoIndex = false;
  bool m_bIndex = true;
  int m_nIndexPages = 0;
  int m_nIndexLabel = 0;
  int m_nFont = -1;
  int m_nPageSize = 4;
  int m_nOrientation = 1;
  int m_nPageWidth = 0;
  int m_nPageHeight = 0;
  // The picture link store: the object areas of every picture that has some, by picture number
  // and area number; the target pages of the current picture's objects, by area number; and the
  // target pages of every picture once it is done. Pages are numbered as begun.
  std::map<int, std::map<int, SAreaRect>> m_mapPictureAreas;
  std::map<int, int> m_mapAreaTargets;
  std::map<int, std::map<int, int>> m_mapPictureTargets;

 private:
  struct STextOptions {
    CString strOptions;
    int nFont = -1;
  };
  // Loads a face with the fallbacks; -1 when none loads. strUsed: the name that loaded.
  int LoadFace(const SPdfFont& font, CString& strUsed);
  void ResetCursor();
  void FillRect(COLORREF crBack, int nLeft, int nBottom, int nWidth, int nHeight);
  // Draws a row cell with its textflow at the cursor (the flow stays).
  CString DrawRowCell(const SRowCell& cell);
  void SplitRow(std::vector<SRowCell>& cells, int nReserve, bool bKeepRow);
  void RecordIndexTerms(const std::vector<SRowCell>& cells);
  // Moves the cursor down a line; a new page (an index page when bIndexPage) when it reaches
  // the bottom margin.
  void LineDown(int nStep, bool bIndexPage);
  // Lays the contents out; draws them (pages inserted from position 2) when bDraw, else only
  // counts the pages they take.
  int LayOutContents(bool bDraw);
  // The rows a top-level record of the hierarchical layout produces.
  int CountTreeRows(CQLTRecord* pRecord, const CQueryNode* pTable, CQLTRecordSet* pRecordSet);
  const CQLTDocFormat& DocFormat() const;
  // Ends the run as failed with strReason (the first reason stays); the layout writes nothing
  // more once m_bStopped is set.
  void Stop(const CString& strReason);

  std::map<std::tuple<int, SPdfFont, COLORREF>, STextOptions> m_mapTextOptions;
  // The index's order, while the index is written.
  std::unique_ptr<CIndexCollator> m_pCollator;
  CString m_strBlindTrue;
  CString m_strBlindFalse;
  bool m_bStopped = false;
};

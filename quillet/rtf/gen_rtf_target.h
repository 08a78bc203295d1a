// The RTF generator: one Rich Text Format document, T.rtf in the template's output folder (T the
// template title): the header group with the information group and the font and colour tables,
// the page header and footer, a title page, the table-of-contents field, then one block per section
// (a title bar, a hidden contents entry and the section's tables), and the closing brace.
//
// The file is written in text mode (each line feed stored as CR LF) and is 7-bit: every text goes
// through EscapeRtf (rtf_text.h), whoever typed it, and every other byte written passes the same
// transport encoding. A picture section writes a page per diagram: its title bar, the picture
// embedded as PNG (the host's bytes, or its file read a piece at a time), and a property table
// per diagram object.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "quillet/generate/gen_target.h"
#include "quillet/generate/table_binding.h"
#include "quillet/template/format.h"

// One entry of the font table. A font is identified by these three values; size, weight, italic,
// underline and strike-out are written with each run.
struct SFonts {
  CString strFaceName;  // the LOGFONT's face name, as its Windows-1252 bytes
  BYTE nCharSet = 0;
  BYTE nPitchAndFamily = 0;
};

// What a run writes of a font and a colour, looked up once: a table looks its columns' formats up
// before its rows, not once per cell.
struct SRunFormat {
  int nFont = -1;  // FindFont
  int nHalfPoints = 0;
  int nColor = -1;  // FindColor
  bool bBold = false, bItalic = false, bUnderline = false, bStrikeOut = false;
};

class CGenRTFTarget : public CGenTarget {
 public:
  // The width every table spreads over, and the border width of tables and title bars (twips).
  static constexpr int kTableWidth = 9000;
  static constexpr int kBorderWidth = 15;
  static constexpr COLORREF kWhite = 0x00FFFFFF;

  CGenRTFTarget(CGenData* pData, const SRunContext& context);
  ~CGenRTFTarget() override;

  // Writes the whole document, one progress text per part and per section. The file replaces an
  // earlier report only once it is complete; a cancelled or failed run leaves the earlier one.
  BOOL Generate() override;
  // Opens the document in the user's word processor; says so (IDS_CANNOT_RUN_RTF_READER) when
  // none starts.
  BOOL Open() override;
  CString ReportPath() const override;
  // The document's name in the output folder: the template title and ".rtf".
  CString GetBaseName() const;

  // The file ----------------------------------------------------------------------------------
  // Creates the document as the file being written, asking Retry or Cancel
  // (IDS_CANNOT_OPEN_FOR_WRITING) while it cannot. False on Cancel.
  bool CreateFile();
  // Finishes the file being written; false (the reason recorded) when a write or the close failed.
  bool CloseFile();

  // Font and colour tables ----------------------------------------------------------------------
  // The colour's number in the colour table (its index + 1), or -1 when it was not collected.
  int FindColor(COLORREF cr) const;
  void AddColor(COLORREF cr);
  // The index of the font with the same face name (exact), character set and pitch-and-family
  // byte, or -1 (also for a record without a font).
  int FindFont(const LOGFONT* pFont) const;
  void AddFont(const LOGFONT* pFont);
  // Fills both tables from the template: the document's fonts and colours, then each section's
  // with its tables in template order. The order decides the numbers written everywhere.
  void CollectFontsAndColors();
  // The fonts and colours of one table and the tables and columns under it.
  void CollectTableFonts(const CQueryNode* pNode);
  // Entry k of the font table: "{\fk", the family keyword of the high four bits of the
  // pitch-and-family byte, the character set, the pitch (its low two bits) and the face name.
  static CString FontTableEntry(int k, const SFonts& font);

  // The document -------------------------------------------------------------------------------
  // Each part shows its progress text first and returns false at once when the user cancelled.
  // The header group, the information group and the font and colour tables.
  BOOL BeginDocument();
  BOOL WriteHeaderFooter();
  BOOL WriteTitle();
  // The contents field when the template asks for one; nothing otherwise.
  BOOL WriteTableOfContents();
  // One block per section of the run data; false only when the user cancelled (or the model nests
  // deeper than a report follows, or a picture's file could not be read: the reason recorded).
  BOOL WriteSections();
  BOOL EndDocument();
  // One formatted run: the paragraph prefix (alignment, bold, italic, underline, strike-out),
  // then the font, size, colour and the text in a group. Tabs become \tab and line feeds \par;
  // the text is otherwise written as it is (callers escape it).
  void WriteRun(int nAlign, const LOGFONT* pFont, COLORREF cr, std::string_view text);
  void WriteRun(int nAlign, const SRunFormat& format, std::string_view text);
  SRunFormat RunFormat(const LOGFONT* pFont, COLORREF cr) const;

  // Table primitives ---------------------------------------------------------------------------
  void WriteRowDef(bool bHeader, int nBorder);
  void WriteCellDef(int nRight, int nColor, int nBorder);
  // One cell with its text. Alignment 3 (the default) is left for texts (value type 2) and right
  // for every other value.
  void WriteCellText(int nAlign, const LOGFONT* pFont, COLORREF cr, std::string_view text, int nType);
  void WriteCellText(int nAlign, const SRunFormat& format, std::string_view text, int nType);
  void WriteEmptyCell();
  void EndRow();

  // Title bars and tables ------------------------------------------------------------------------
  void WriteSectionTitle(int i);
  // A table's contents entry (at level nLevel) and title bar. A linked table (pCaption not null)
  // is titled after the record it belongs to.
  void WriteTableTitle(const CQueryNode* pTable, const CString* pCaption, int nLevel);
  // The cells of a table's plain columns: mode 0 the header cell definitions, 1 the header texts,
  // 2 the data cell definitions. Link columns have no cells.
  void WriteColumnRow(CQLTRecordSet* pRecordSet, const CQueryNode* pTable, int nWidth, int nMode);
  // A table, then the linked tables of its records below it (captioned with each record's key).
  void WriteTabularTable(CQLTRecordSet* pRecordSet, const CQueryNode* pTable, const CString* pCaption,
                         int nLevel);
  // One row of the hierarchical view at nDepth: indentation cells, the plain columns and white
  // fillers up to nWidth positions of nCellWidth each. Mode 0 the header cell definitions, 1 the
  // header texts, 2 the data cell definitions. Returns the number of plain columns.
  int WriteHierarchyRow(CQLTRecordSet* pRecordSet, const CQueryNode* pTable, int nWidth, int nDepth,
                        int nCellWidth, int nMode);
  // The rows of a record set, each followed by its nested record sets one indentation step deeper.
  void WriteHierarchicalRows(CQLTRecordSet* pRecordSet, const CQueryNode* pTable, int nDepth, int nWidth);

  // Pictures ------------------------------------------------------------------------------------
  // One diagram of picture section i: its contents entry and title bar, the embedded picture and
  // a property table per diagram object. Nothing unless the entry is an embedded picture (kind 1).
  // The picture is its bytes when the host gave any, else its file (PicturePath); neither says
  // the picture was not generated. False, with the file and the system's reason recorded, when
  // the file cannot be read: the document is then not put in place.
  bool WritePicture(const QLTPictureEntry& entry, int i);
  // The contents entry and property sheet of one diagram object (found in pRecordSet by its name),
  // then its nested tables. Nothing when no record matches.
  void WritePictureObject(const CQueryNode* pNode, CQLTRecordSet* pRecordSet, const QLTDiagramObject& object);
  // The picture group of a diagram's bytes: scale, size (when the bytes are a PNG: its pixels, and
  // its size on the page at 96 pixels per inch, made smaller to fit the page) and the bytes in hex.
  static CString PictureBlock(const QLTPicture& picture);
  // The same group for the picture file at strPath, written a piece at a time as it is read; false
  // (the reason recorded) when the file cannot be read.
  bool WritePictureFile(const QLTPicture& picture, const CString& strPath);

  // The tables, filled once per run before anything is written.
  std::vector<COLORREF> m_arrColors;
  std::vector<SFonts> m_arrFonts;

 private:
  // Writes bytes of the document; a byte above 127 is encoded (rtf_text.h).
  void Write(std::string_view text);
  void WriteFontTable();
  void WriteColorTable();
  // Shows a status text; false when the user cancelled.
  bool Step(unsigned nStatusId);
  // The selected columns of a table that the record set has, with their cells' run format.
  struct SColumn;
  std::vector<SColumn> TableColumns(const STableBinding& table) const;
  // WriteColumnRow over columns bound before.
  void WriteColumnCells(const std::vector<SBoundColumn>& columns, int nWidth, int nMode);
  // The data cells of one record of a tabular table.
  void WriteTabularRecord(CQLTRecord* pRecord, const std::vector<SColumn>& columns);
  // WriteHierarchyRow over columns looked up before.
  int WriteHierarchyCells(const std::vector<SColumn>& columns, const CQueryNode* pTable, int nWidth,
                          int nDepth, int nCellWidth, int nMode);
  // The level-1 contents entry of section i.
  void WriteSectionEntry(int i);
  // False when a picture's file could not be read (WritePicture).
  bool WritePictureSection(int i);
  // The title of a table node: its record's name, escaped.
  static CString TableTitle(const CQueryNode* pTable);
  std::unique_ptr<COutputFile> m_pFile;
  // Buffers reused from cell to cell, so that writing a cell allocates nothing once they have grown.
  CString m_strRun;
  CString m_strCell;
  CString m_strText;
  CString m_strEscaped;
};

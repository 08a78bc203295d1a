// The format records of a template: how the document, each section, each table and each column
// look in a report. Records are created empty (to be filled by loading) or named (every visual
// field copied from the preferences).
#pragma once

#include <memory>

#include "quillet/archive.h"
#include "quillet/template/text_export.h"
#include "quillet/win_types.h"

// Alignment codes shared by every record.
enum { QLT_ALIGN_LEFT = 0, QLT_ALIGN_RIGHT = 1, QLT_ALIGN_CENTER = 2, QLT_ALIGN_DEFAULT = 3 };
// Section layouts.
enum { QLT_LAYOUT_TABULAR = 0, QLT_LAYOUT_HIERARCHICAL = 1 };
// Orientation of a PDF report's pictures: 1 draws them as they are, 0 turns them by 90 degrees.
enum { QLT_ORIENT_ROTATED = 0, QLT_ORIENT_DEFAULT = 1 };
// Record types (GetType).
enum { QLT_FORMAT_DOCUMENT = 1, QLT_FORMAT_SECTION = 2, QLT_FORMAT_TABLE = 3, QLT_FORMAT_COLUMN = 4 };
// Preference groups (ApplyPreferences), shared with the preference pages.
enum {
  QLT_PREF_ALL = 0,
  QLT_PREF_TITLE = 1,
  QLT_PREF_HEADER = 2,
  QLT_PREF_FOOTER = 3,
  QLT_PREF_EXPORT = 4,
  QLT_PREF_SECTION = 5,
  QLT_PREF_TABLE = 6,
  QLT_PREF_COLUMN_HEADER = 7,
  QLT_PREF_COLUMN_CELL = 8
};

class CQLTFormat {
 public:
  virtual ~CQLTFormat();
  // Writes the record's block when ar is storing, reads it (allocating fresh font blocks) when
  // loading. The base does nothing.
  virtual void Serialize(CArchive& ar);
  virtual CString GetDescription() const = 0;
  // The record's main text: the title of a document, the name of the others.
  virtual CString& GetName() = 0;
  // A new record of the same class with every field copied, caller-owned; null for documents and
  // sections.
  virtual CQLTFormat* Clone() const = 0;
  virtual int GetType() const = 0;
  // Copies the fields of one preference group from the preferences; other fields stay.
  virtual void ApplyPreferences(int nGroup) = 0;
};

// Fonts are owned 60-byte blocks; setters copy into the block the record already has.
using QLTFontBlock = std::unique_ptr<LOGFONT>;

class CQLTDocFormat : public CQLTFormat {
 public:
  CQLTDocFormat();
  explicit CQLTDocFormat(const CString& strTitle);

  void Serialize(CArchive& ar) override;
  CString GetDescription() const override;
  CString& GetName() override { return m_strTitle; }
  CQLTFormat* Clone() const override { return nullptr; }
  int GetType() const override { return QLT_FORMAT_DOCUMENT; }
  void ApplyPreferences(int nGroup) override;

  // The folder reports are written to: the reports folder and the template title when the
  // default is in use, else the folder the user set.
  CString GetOutputFolder() const;

  CString GetTitle() const { return m_strTitle; }
  void SetTitle(const CString& s) { m_strTitle = s; }
  LOGFONT* GetTitleFont() const { return m_pTitleFont.get(); }
  void SetTitleFont(const LOGFONT& lf);
  COLORREF GetTitleColor() const { return m_crTitle; }
  void SetTitleColor(COLORREF cr) { m_crTitle = cr; }

  void SetHeader(const CString& s) { m_strHeader = s; }
  LOGFONT* GetHeaderFont() const { return m_pHeaderFont.get(); }
  void SetHeaderFont(const LOGFONT& lf);
  COLORREF GetHeaderColor() const { return m_crHeader; }
  void SetHeaderColor(COLORREF cr) { m_crHeader = cr; }
  void SetHeaderAlign(int n) { m_nHeaderAlign = n; }

  void SetFooter(const CString& s) { m_strFooter = s; }
  LOGFONT* GetFooterFont() const { return m_pFooterFont.get(); }
  void SetFooterFont(const LOGFONT& lf);
  COLORREF GetFooterColor() const { return m_crFooter; }
  void SetFooterColor(COLORREF cr) { m_crFooter = cr; }
  void SetFooterAlign(int n) { m_nFooterAlign = n; }

  CString& GetDefinition() { return m_strDefinition; }
  const CString& GetDefinition() const { return m_strDefinition; }
  void SetDefinition(const CString& s) { m_strDefinition = s; }

  QLTTextExport& GetTextExport() { return m_TextExport; }
  const QLTTextExport& GetTextExport() const { return m_TextExport; }
  void SetTextExport(const QLTTextExport& t) { m_TextExport = t; }

  CString GetOutputFolderSetting() const { return m_strOutputFolder; }
  // Setting a folder turns the default folder off.
  void SetOutputFolder(const CString& s) {
    m_strOutputFolder = s;
    m_bDefaultOutputFolder = false;
  }
  bool IsDefaultOutputFolder() const { return m_bDefaultOutputFolder; }
  void SetDefaultOutputFolder(bool b) { m_bDefaultOutputFolder = b; }

  int GetPictureMode() const { return m_nPictureMode; }
  void SetPictureMode(int n) { m_nPictureMode = n; }
  int GetMaxColumnWidth() const { return m_nMaxColumnWidth; }
  void SetMaxColumnWidth(int n) { m_nMaxColumnWidth = n; }
  int GetOrientation() const { return m_nOrientation; }
  void SetOrientation(int n) { m_nOrientation = n; }
  int GetPageSize() const { return m_nPageSize; }
  void SetPageSize(int n) { m_nPageSize = n; }

  CString m_strTitle;
  QLTFontBlock m_pTitleFont;
  COLORREF m_crTitle = 0;
  CString m_strHeader;
  QLTFontBlock m_pHeaderFont;
  COLORREF m_crHeader = 0;
  int m_nHeaderAlign = 0;
  CString m_strFooter;
  QLTFontBlock m_pFooterFont;
  COLORREF m_crFooter = 0;
  int m_nFooterAlign = 0;
  CString m_strDefinition;
  QLTTextExport m_TextExport;
  CString m_strOutputFolder;
  bool m_bDefaultOutputFolder = true;
  int m_nPictureMode = 0;
  int m_nMaxColumnWidth = 0;
  int m_nOrientation = 0;
  int m_nPageSize = 0;
};

class CQLTRepFormat : public CQLTFormat {
 public:
  CQLTRepFormat();
  explicit CQLTRepFormat(const CString& strName);

  void Serialize(CArchive& ar) override;
  CString GetDescription() const override;  // 'Name' section
  CString& GetName() override { return m_strName; }
  CQLTFormat* Clone() const override { return nullptr; }
  int GetType() const override { return QLT_FORMAT_SECTION; }
  void ApplyPreferences(int nGroup) override;

  void SetName(const CString& s) { m_strName = s; }
  LOGFONT* GetFont() const { return m_pFont.get(); }
  void SetFont(const LOGFONT& lf);
  COLORREF GetForeColor() const { return m_crFore; }
  void SetForeColor(COLORREF cr) { m_crFore = cr; }
  COLORREF GetBackColor() const { return m_crBack; }
  void SetBackColor(COLORREF cr) { m_crBack = cr; }
  int GetAlign() const { return m_nAlign; }
  void SetAlign(int n) { m_nAlign = n; }
  int GetLayout() const { return m_nLayout; }
  void SetLayout(int n) { m_nLayout = n; }

  CString m_strName;
  QLTFontBlock m_pFont;
  COLORREF m_crFore = 0;
  COLORREF m_crBack = 0;
  int m_nAlign = 0;
  int m_nLayout = 0;
};

class CQLTTabFormat : public CQLTFormat {
 public:
  CQLTTabFormat();
  explicit CQLTTabFormat(const CString& strName);

  void Serialize(CArchive& ar) override;
  CString GetDescription() const override;  // 'Name' table
  CString& GetName() override { return m_strName; }
  CQLTFormat* Clone() const override;
  int GetType() const override { return QLT_FORMAT_TABLE; }
  void ApplyPreferences(int nGroup) override;

  void SetName(const CString& s) { m_strName = s; }
  LOGFONT* GetFont() const { return m_pFont.get(); }
  void SetFont(const LOGFONT& lf);
  COLORREF GetForeColor() const { return m_crFore; }
  void SetForeColor(COLORREF cr) { m_crFore = cr; }
  COLORREF GetBackColor() const { return m_crBack; }
  void SetBackColor(COLORREF cr) { m_crBack = cr; }
  int GetAlign() const { return m_nAlign; }
  void SetAlign(int n) { m_nAlign = n; }

  CString m_strName;
  QLTFontBlock m_pFont;
  COLORREF m_crFore = 0;
  COLORREF m_crBack = 0;
  int m_nAlign = 0;
};

class CQLTColFormat : public CQLTFormat {
 public:
  CQLTColFormat();
  explicit CQLTColFormat(const CString& strName);

  void Serialize(CArchive& ar) override;
  CString GetDescription() const override;  // 'Name' column
  CString& GetName() override { return m_strName; }
  CQLTFormat* Clone() const override;
  int GetType() const override { return QLT_FORMAT_COLUMN; }
  void ApplyPreferences(int nGroup) override;

  void SetName(const CString& s) { m_strName = s; }
  LOGFONT* GetHeaderFont() const { return m_pHeaderFont.get(); }
  void SetHeaderFont(const LOGFONT& lf);
  COLORREF GetHeaderForeColor() const { return m_crHeaderFore; }
  void SetHeaderForeColor(COLORREF cr) { m_crHeaderFore = cr; }
  void SetHeaderBackColor(COLORREF cr) { m_crHeaderBack = cr; }
  int GetAlign() const { return m_nAlign; }
  void SetAlign(int n) { m_nAlign = n; }
  LOGFONT* GetCellFont() const { return m_pCellFont.get(); }
  void SetCellFont(const LOGFONT& lf);
  COLORREF GetCellForeColor() const { return m_crCellFore; }
  void SetCellForeColor(COLORREF cr) { m_crCellFore = cr; }
  void SetCellBackColor(COLORREF cr) { m_crCellBack = cr; }

  CString m_strName;
  QLTFontBlock m_pHeaderFont;
  COLORREF m_crHeaderFore = 0;
  COLORREF m_crHeaderBack = 0;
  int m_nAlign = 0;
  QLTFontBlock m_pCellFont;
  COLORREF m_crCellFore = 0;
  COLORREF m_crCellBack = 0;
};

// The version word written into every template file.
constexpr WORD kTemplateFileVersion = 6;

// Set while a template file is being read: the document block reads its later fields only from
// files new enough to hold them. kTemplateFileVersion when nothing is being read.
void SetReadingFileVersion(WORD nVersion);
WORD GetReadingFileVersion();

// The title of the open template (its file name without extension), which default output folders
// end in. The template sets it whenever its title changes; empty until then.
const CString& CurrentTemplateTitle();
void SetCurrentTemplateTitle(const CString& strTitle);

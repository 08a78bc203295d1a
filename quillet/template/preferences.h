// The user's preferences: the default of every visual field of the format records, the preferred
// output type, the TEXT export settings, author, organization and logo. One record per process,
// kept in "QLTPreferences.pref" in the settings folder.
#pragma once

#include <cstdint>
#include <vector>

#include "quillet/win_types.h"
#include "quillet/template/text_export.h"

class CQLTPreferences {
 public:
  static CQLTPreferences& Instance();

  // Strings empty, text export at its defaults, orientation 1, page size 4; fonts, colours and
  // the rest zero until SetDefaults or Load.
  CQLTPreferences();

  // The factory values.
  void SetDefaults();
  // -1 when the file cannot be opened, 0 when it starts with the magic, 1 otherwise.
  static int CheckMagic(const CString& strPath);
  BOOL Load(const CString& strPath);
  // The reader behind Load, over the file's bytes (with Load's messages).
  BOOL LoadBytes(const std::uint8_t* pData, std::size_t nSize);
  // The whole file as Save writes it.
  std::vector<std::uint8_t> ToBytes() const;
  // Writes the whole file, replacing the old one only once the new one is complete.
  BOOL Save(const CString& strPath);
  // Load; when that fails, the factory values, saved to strPath.
  BOOL LoadOrDefault(const CString& strPath);

  // The preferences file of the settings folder (empty when no settings folder is set).
  static CString GetPreferencesPath();
  // Finds the preferences file for the browser or a direct run: the settings folder's file,
  // seeded from the machine-wide folder when it has none (an existing file is never
  // overwritten), then LoadOrDefault. FALSE (after a message) when that is not possible.
  BOOL Prepare();

  // Getters and setters for what the pages edit; fonts are copied as 60 bytes.
  const LOGFONT* GetTitleFont() const { return &m_lfTitle; }
  void SetTitleFont(const LOGFONT& lf) { m_lfTitle = lf; }
  // ... every field is public below, in the order of the file's record.

  LOGFONT m_lfTitle{};
  COLORREF m_crTitle = 0;
  LOGFONT m_lfHeader{};
  COLORREF m_crHeader = 0;
  int m_nHeaderAlign = 0;
  LOGFONT m_lfFooter{};
  COLORREF m_crFooter = 0;
  int m_nFooterAlign = 0;
  QLTTextExport m_TextExport;
  int m_nOutputType = 0;
  int m_nPictureMode = 0;
  int m_nOrientation = 1;
  int m_nPageSize = 4;
  CString m_strAuthor;
  CString m_strOrganization;
  CString m_strLogoLink;
  CString m_strLogoFile;
  int m_bLogo = 0;
  int m_bInternalLogo = 0;
  LOGFONT m_lfSection{};
  COLORREF m_crSectionFore = 0;
  COLORREF m_crSectionBack = 0;
  int m_nSectionAlign = 0;
  int m_nSectionLayout = 0;
  LOGFONT m_lfTable{};
  COLORREF m_crTableFore = 0;
  COLORREF m_crTableBack = 0;
  int m_nTableAlign = 0;
  LOGFONT m_lfColHeader{};
  COLORREF m_crColHeaderFore = 0;
  COLORREF m_crColHeaderBack = 0;
  int m_nColAlign = 0;
  LOGFONT m_lfColCell{};
  COLORREF m_crColCellFore = 0;
  COLORREF m_crColCellBack = 0;
};

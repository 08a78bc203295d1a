// The template file: a version word, the item count, then each item with its identifier, its
// format block and its query tree in one of two layouts.
#pragma once

#include "quillet/archive.h"
#include "quillet/template/template.h"

// Files with this version word or a newer one are refused (kTemplateFileVersion: format.h).
constexpr WORD kFirstUnsupportedVersion = kTemplateFileVersion + 1;

// The host application whose older templates use identifiers that changed since.
constexpr const char* kRenumberingHostName = "Gantry Tarn Data Modeler";

// Writes the whole file of a template into ar.
void WriteTemplateFile(CArchive& ar, const CQLTTemplate& tmpl);
// Writes / reads one item. The document item (index 0) and its tree use our own identifiers;
// sections and their trees use the host's (ours when no host is connected). The tree is written in
// layout; reading one sets *pLayout (when given) to the layout it was read in.
void WriteTemplateItem(CArchive& ar, const CQLTTemplateItem& item, bool bDocument, QLTTreeLayout layout);
std::unique_ptr<CQLTTemplateItem> ReadTemplateItem(CArchive& ar, bool bDocument,
                                                   QLTTreeLayout* pLayout = nullptr);

// Loads a whole template file from memory into tmpl (its items are replaced), with the messages
// of Open. The reader behind Open, and what the fuzzer drives.
BOOL LoadTemplateBytes(CQLTTemplate& tmpl, const std::uint8_t* pData, std::size_t nSize,
                       const CString& strPath = CString());

// Shows the string-table message nId as an error and, on the next line, what went wrong where
// (when known).
void ShowMessage(unsigned nId, const CString& strCause = CString());

// The template file of a name in the reports folder.
CString ReportFolderPath(const CString& strFileName);

// The picture block of a diagram section: each diagram embedded as a PNG picture under its title
// bar, then a property table per diagram object with the object's nested tables. The PNG is the
// picture's bytes when the host gave them, else its file in the run's picture folder, read and
// written a piece at a time so that a document of many pictures holds one piece in memory.
#include <algorithm>
#include <cstdint>
#include <span>

#include "quillet/exceptions.h"
#include "quillet/generate/record_walk.h"
#include "quillet/platform/file_io.h"
#include "quillet/platform/ui_services.h"
#include "quillet/resources/string_ids.h"
#include "quillet/resources/string_table.h"
#include "quillet/rtf/gen_rtf_target.h"
#include "quillet/rtf/rtf_nodes.h"
#include "quillet/rtf/rtf_text.h"
#include "quillet/template/template.h"

namespace {

// Twips per pixel of a picture shown at 96 pixels per inch.
constexpr int kTwipsPerPixel = 15;
// The most a picture takes on the page before its scale (twips): the tables' width, and the
// height of a Letter page's text (12,960 twips between the default margins) less the room of the
// empty lines and the title bar above the picture, so that a tall picture stays on the page of
// its title instead of leaving the title alone on one page.
constexpr int kMaxPictureWidth = CGenRTFTarget::kTableWidth;
constexpr int kMaxPictureHeight = 11200;
// The right edge of a property sheet's name column (twips).
constexpr int kPropertyNameWidth = 2250;
// How much of a picture file is read and written at a time.
constexpr std::size_t kPictureReadSize = 64 * 1024;

// The pixel size of a PNG from its header chunk; false when the bytes do not start like a PNG.
bool PngSize(std::span<const std::uint8_t> bytes, std::uint32_t& nWidth, std::uint32_t& nHeight) {
  static const std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() < 24 || !std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin()))
    return false;
  if (!std::equal(bytes.begin() + 12, bytes.begin() + 16, "IHDR")) return false;
  auto be32 = [&](std::size_t i) {
    return (std::uint32_t{bytes[i]} << 24) | (std::uint32_t{bytes[i + 1]} << 16) |
           (std::uint32_t{bytes[i + 2]} << 8) | std::uint32_t{bytes[i + 3]};
  };
  nWidth = be32(16);
  nHeight = be32(20);
  return nWidth > 0 && nHeight > 0 && nWidth < 0x80000000u && nHeight < 0x80000000u;
}

// The picture group up to its data: the scale, and the size when the bytes (the whole picture or
// its first piece) start like a PNG: its pixels, and the size it takes on the page at 96 pixels
// per inch, made smaller to fit the page when it would not (the scale applies on top).
CString PictureGroupStart(int nScale, std::span<const std::uint8_t> head) {
  CString block = "{\\pict\\picscalex";
  AppendRtfNumber(block, nScale);
  block += "\\picscaley";
  AppendRtfNumber(block, nScale);
  std::uint32_t nWidth = 0, nHeight = 0;
  if (PngSize(head, nWidth, nHeight)) {
    const double fFit =
        std::min({1.0, static_cast<double>(kMaxPictureWidth) / (double(nWidth) * kTwipsPerPixel),
                  static_cast<double>(kMaxPictureHeight) / (double(nHeight) * kTwipsPerPixel)});
    const int nGoalWidth = std::max(1, static_cast<int>(double(nWidth) * kTwipsPerPixel * fFit));
    const int nGoalHeight = std::max(1, static_cast<int>(double(nHeight) * kTwipsPerPixel * fFit));
    block += "\\picw";
    AppendRtfNumber(block, static_cast<int>(nWidth));
    block += "\\pich";
    AppendRtfNumber(block, static_cast<int>(nHeight));
    block += "\\picwgoal";
    AppendRtfNumber(block, nGoalWidth);
    block += "\\pichgoal";
    AppendRtfNumber(block, nGoalHeight);
  }
  block += "\\pngblip ";
  return block;
}

// The bytes in lower-case hexadecimal, appended to out.
void AppendHex(CString& out, std::span<const std::uint8_t> bytes) {
  static const char kHex[] = "0123456789abcdef";
  out.reserve(out.size() + 2 * bytes.size());
  for (const std::uint8_t b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
  }
}

// The text of a plain cell as the property sheet shows it.
CString PlainText(CQLTRecord* pRecord, int c) {
  if (c < 0 || c >= pRecord->GetValueCount() || !QLTIsPlainValue(pRecord->GetValueType(c))) return CString();
  CString text;
  ReadCellText(pRecord, c, text);
  return text;
}

}  // namespace

CString CGenRTFTarget::PictureBlock(const QLTPicture& picture) {
  CString block = PictureGroupStart(picture.nScale, picture.metafile);
  block.reserve(block.size() + 2 * picture.metafile.size() + 2);
  AppendHex(block, picture.metafile);
  block += "}\n";
  return block;
}

bool CGenRTFTarget::WritePictureFile(const QLTPicture& picture, const CString& strPath) {
  // The same bytes as PictureBlock of the file's contents, written as they are read.
  CString piece;
  bool bStarted = false;
  try {
    ReadFileInPieces(strPath, kPictureReadSize, [&](const std::uint8_t* pBytes, std::size_t nSize) {
      piece.clear();
      if (!bStarted) piece = PictureGroupStart(picture.nScale, {pBytes, nSize});
      bStarted = true;
      AppendHex(piece, {pBytes, nSize});
      Write(piece);
    });
  } catch (const CFileException& e) {
    SetFailure(strPath + ": " + SystemErrorText(e.m_nErrno));
    return false;
  }
  if (!bStarted) Write(PictureGroupStart(picture.nScale, {}));
  Write("}\n");
  return true;
}

bool CGenRTFTarget::WritePictureSection(int i) {
  // A page per picture, the section's contents entry before the first.
  const QLTPictureList* pPictures = m_pData->GetPictures(i);
  const int nCount = pPictures && pPictures->ppEntries ? pPictures->nCount : 0;
  for (int j = 0; j < nCount && !TooDeep(); ++j) {
    Write("\\page\\pard\\par\n");
    if (j == 0) WriteSectionEntry(i);
    const QLTPictureEntry* pEntry = pPictures->ppEntries[j];
    if (pEntry && !WritePicture(*pEntry, i)) return false;
  }
  return true;
}

bool CGenRTFTarget::WritePicture(const QLTPictureEntry& entry, int i) {
  // Only embedded pictures; one the host could not draw keeps its entry and title bar, and says so
  // where the picture would be.
  if (entry.nKind != 1) return true;
  const CString name = EscapeRtf(entry.strName);
  Write(ContentsEntry(2, name));

  // The title bar in the section defaults of the preferences.
  const CQLTPreferences& prefs = Preferences();
  WriteRowDef(true, kBorderWidth);
  WriteCellDef(kTableWidth, FindColor(prefs.m_crSectionBack), kBorderWidth);
  WriteCellText(prefs.m_nSectionAlign, &prefs.m_lfSection, prefs.m_crSectionFore, name, QLT_VALUE_TEXT);
  EndRow();
  Write("\\pard\\par\\par\n");
  // A picture given neither as bytes nor as a file of the run's picture folder is one the host
  // did not draw, as for the reports that link their pictures.
  const QLTPicture* pPicture = entry.pPicture;
  const CString strPath = pPicture && pPicture->metafile.empty() ? PicturePath(*pPicture) : CString();
  if (!pPicture || (pPicture->metafile.empty() && strPath.empty())) {
    Write("\\pard " + EscapeRtf(LoadString(IDS_PICTURE_NOT_GENERATED)) + "\\par\n");
    return true;
  }
  const QLTPicture& picture = *pPicture;

  if (!picture.metafile.empty())
    Write(PictureBlock(picture));
  else if (!WritePictureFile(picture, strPath))
    return false;
  if (picture.objects.empty()) return true;
  Write("\\pard\\par\\par\n");

  // A property table per object whose type the section shows and whose records the host gave.
  // A tree of two or more columns closes the block even when none of them is an object type.
  const CQueryNode* pRoot = SectionRoot(Template(), i);
  const bool bObjects = ShowsAnObjectType(pRoot);
  if (!bObjects && (!pRoot || pRoot->GetChildCount() < 2)) return true;
  for (const QLTDiagramObject& object : picture.objects) {
    if (TooDeep()) return true;
    const CQueryNode* pNode = bObjects ? PictureTypeNode(pRoot, object.pTypeID) : nullptr;
    CQLTRecordSet* pRecordSet = pNode ? PictureRecordSetOf(entry, object.pTypeID) : nullptr;
    if (pRecordSet) WritePictureObject(pNode, pRecordSet, object);
  }
  Write("\\pard\\par\\par\n");
  return true;
}

void CGenRTFTarget::WritePictureObject(const CQueryNode* pNode, CQLTRecordSet* pRecordSet,
                                       const QLTDiagramObject& object) {
  if (!pNode || !pRecordSet || pNode->GetChildCount() == 0) return;
  // The name column: the ticked leaf named "Name", else the first child.
  const CQueryNode* pNameNode = pNode->GetChild(0);
  for (const CQueryNode* pChild : pNode->m_arrChildren) {
    if (pChild->IsLeaf() && pChild->m_info.m_bSelected && pChild->m_info.m_strName == "Name") {
      pNameNode = pChild;
      break;
    }
  }
  const int m = FindColumn(pRecordSet, pNameNode);

  // The object's record: by its name column under the Mallow host, else by the text of its first
  // column.
  CQLTRecord* pFound = nullptr;
  for (CQLTRecord* pRecord = pRecordSet->GetFirstRecord(); pRecord && !pFound;
       pRecord = pRecordSet->GetNextRecord()) {
    if (m_context.bMallowHost) {
      if (m >= 0 && QLTIsPlainValue(pRecord->GetValueType(m)) && pRecord->GetValue(m) == object.strName)
        pFound = pRecord;
    } else if (pRecordSet->GetColumnCount() > 0 && pRecord->GetValueType(0) == QLT_VALUE_TEXT) {
      const char* pText = TextData(pRecord, 0);
      if (pText && object.strName == pText) pFound = pRecord;
    }
  }
  if (!pFound) return;

  const CString value = m >= 0 && QLTIsPlainValue(pFound->GetValueType(m)) ? pFound->GetValue(m) : CString();
  const CString title = TableTitle(pNode);
  Write(ContentsEntry(3, EscapeRtf(m_context.bMallowHost ? object.strDisplayName : value) + " " + title));

  // A two-column property sheet: the property's name, its value by the cell rule of the tables.
  const std::vector<SBoundColumn> bound = BindColumns(pRecordSet, pNode);
  for (const SBoundColumn& col : bound) {
    if (!col.pNode->IsLeaf() || !QLTIsPlainValue(pFound->GetValueType(col.nColumn))) continue;
    const CQLTColFormat& format = ColumnOf(col.pNode);
    WriteRowDef(false, kBorderWidth);
    WriteCellDef(kPropertyNameWidth, FindColor(format.m_crHeaderBack), kBorderWidth);
    WriteCellDef(kTableWidth, FindColor(format.m_crCellBack), kBorderWidth);
    WriteCellText(format.m_nAlign, format.GetHeaderFont(), format.m_crHeaderFore, EscapeRtf(format.m_strName),
                  QLT_VALUE_TEXT);
    WriteCellText(format.m_nAlign, format.GetCellFont(), format.m_crCellFore,
                  EscapeRtf(PlainText(pFound, col.nColumn)), pFound->GetValueType(col.nColumn));
    EndRow();
  }
  Write("\\pard\\par\n");

  // The object's nested tables, captioned with its name.
  for (const SBoundColumn& col : bound) {
    if (col.pNode->IsLeaf() || TooDeep()) continue;
    if (CQLTRecordSet* pNested = NestedRecordSetOf(pFound, col.nColumn))
      WriteTabularTable(pNested, col.pNode, &value, 3);
  }
  Write("\\pard\\par\n");
}

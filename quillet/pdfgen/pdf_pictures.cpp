// Diagram pictures: each picture on a page of its own under a caption bar, scaled into the free
// area of the page; the areas of its objects kept for the links laid over them when the pages
// are finished; and each object's properties as label and value rows, the target of its link.
#include <fmt/printf.h>

#include <algorithm>
#include <cmath>

#include "quillet/generate/record_walk.h"
#include "quillet/pdf/option_list.h"
#include "quillet/pdfgen/gen_pdf_target.h"
#include "quillet/pdfgen/pdf_formats.h"
#include "quillet/resources/string_ids.h"
#include "quillet/resources/string_table.h"

namespace {

using pdfgen::kTextWidth;
using pdfgen::LineHeight;
using pdfgen::TableName;

// A property row: the label and the value column, together the text width.
constexpr int kLabelWidth = 116;
constexpr int kValueWidth = kTextWidth - kLabelWidth;

// The first child of the section's root that stands for the object's type.
const CQueryNode* FindTypeNode(const CQueryNode* pRoot, const ID_OBJECT* pType) {
  if (!pRoot || !pType) return nullptr;
  for (const CQueryNode* pChild : pRoot->m_arrChildren)
    if (pChild->m_info.m_bSelected && pChild->m_info.m_pID && pChild->m_info.m_pID->IsEqual(*pType))
      return pChild;
  return nullptr;
}

// The object's record: under the process-modelling host the first whose key column holds the
// object's display name, case ignored; otherwise the first whose first column is its name.
CQLTRecord* FindObjectRecord(CQLTRecordSet* pRecordSet, const CQueryNode* pType,
                             const QLTDiagramObject& object, bool bMallowHost) {
  if (!pRecordSet || pRecordSet->GetColumnCount() < 1) return nullptr;
  if (bMallowHost) {
    const int nKey = FindKeyColumn(pType, pRecordSet);
    if (nKey == -1 || pRecordSet->GetColumnType(nKey) == QLT_VALUE_NESTED) return nullptr;
    for (CQLTRecord* pRecord = pRecordSet->GetFirstRecord(); pRecord; pRecord = pRecordSet->GetNextRecord())
      if (!pRecord->IsNull(nKey) && pdfbinding::EqualsNoCase(pRecord->GetValue(nKey), object.strDisplayName))
        return pRecord;
    return nullptr;
  }
  if (pRecordSet->GetColumnType(0) == QLT_VALUE_NESTED) return nullptr;
  CString text;
  for (CQLTRecord* pRecord = pRecordSet->GetFirstRecord(); pRecord; pRecord = pRecordSet->GetNextRecord())
    if (ReadCellText(pRecord, 0, text) == CellText::kValue && text == object.strName) return pRecord;
  return nullptr;
}

}  // namespace

int CGenPDFTarget::NextPictureNumber() {
  static int s_nPictures = 0;
  return ++s_nPictures;
}

void CGenPDFTarget::WritePictureSection(const QLTPictureList* pPictures, const CString& strTitle, int i) {
  const int nCount = pPictures && pPictures->ppEntries ? pPictures->nCount : 0;
  // Without pictures the section still has its place in the outline and the contents.
  if (nCount <= 0) {
    AddBookmark(true, strTitle, true);
    return;
  }
  for (int j = 0; j < nCount; ++j)
    if (const QLTPictureEntry* pEntry = pPictures->ppEntries[j])
      WritePicture(*pEntry, i, j == 0 ? strTitle : CString());
}

void CGenPDFTarget::WritePicture(const QLTPictureEntry& entry, int i, const CString& strSectionTitle) {
  const CQLTPreferences& prefs = Preferences();
  NewPage(false, true, -1, false);
  // The section's entry leads to its first picture.
  if (!strSectionTitle.empty()) AddBookmark(true, strSectionTitle, true);
  AddBookmark(false, entry.strName, true);
  AddIndexTerm(entry.strName, m_nPageCount);

  const int nCaption = LineHeight(&prefs.m_lfSection, 20);
  NextCell(kTextWidth, nCaption, -1, false);
  DrawCell(prefs.m_nSectionAlign, &prefs.m_lfSection, prefs.m_crSectionFore, prefs.m_crSectionBack,
           entry.strName, QLT_VALUE_TEXT, false);
  m_nRowTop -= nCaption + 10;
  m_nCellBottom = 72;

  // A picture the host did not draw, whose file is not one of the run's pictures, or that cannot
  // be read keeps its page with the caption only.
  const CString strPath = entry.pPicture ? PicturePath(*entry.pPicture) : CString();
  const int nImage = strPath.empty() ? -1 : m_pdf.load_image("jpeg", strPath, "");
  int nPicture = 0;
  if (nImage > 0) {
    const double dImageWidth = m_pdf.get_value("imagewidth", nImage);
    const double dImageHeight = m_pdf.get_value("imageheight", nImage);
    const int nBoxWidth = m_nPageWidth - 144;
    const int nBoxHeight = m_nPageHeight - 149;
    // Turned a quarter ("east"), the image's width runs up the page.
    const bool bTurned = m_nOrientation == 0;
    const double dPlacedWidth = bTurned ? dImageHeight : dImageWidth;
    const double dPlacedHeight = bTurned ? dImageWidth : dImageHeight;
    // An image smaller than the box keeps its size; a larger one is scaled down into it.
    const bool bNoFit = dPlacedWidth < nBoxWidth && dPlacedHeight < nBoxHeight;
    const double dScale = std::min({1.0, nBoxWidth / dPlacedWidth, nBoxHeight / dPlacedHeight});
    const CString options =
        fmt::sprintf(LoadString(IDS_PDF_FIT_IMAGE), nBoxWidth, nBoxHeight, 50, 100,
                     LoadString(bNoFit ? IDS_PDF_NO_FIT : IDS_PDF_AUTO), bTurned ? "east" : "north");
    m_pdf.fit_image(nImage, 72, 72, options);
    m_pdf.close_image(nImage);
    m_nRowTop = m_nPageHeight - static_cast<int>(dPlacedHeight * dScale) - 62;
    m_nCellBottom = m_nRowTop - 10;

    // The object areas as page rectangles: the image is centred across the box and hangs from
    // its top edge. Only an upright image gets links.
    if (!bTurned) {
      const double dLeft = 72 + (nBoxWidth - dImageWidth * dScale) / 2;
      const double dTop = 72 + nBoxHeight;
      std::map<int, SAreaRect> areas;
      const auto& objects = entry.pPicture->objects;
      for (std::size_t k = 0; k < objects.size(); ++k) {
        const QLTDiagramObject& object = objects[k];
        // Within the image: a rectangle reaching outside it never covers the page around it.
        const double l = std::clamp<double>(object.nLeft, 0, dImageWidth);
        const double r = std::clamp<double>(object.nRight, 0, dImageWidth);
        const double t = std::clamp<double>(object.nTop, 0, dImageHeight);
        const double b = std::clamp<double>(object.nBottom, 0, dImageHeight);
        if (r <= l || b <= t) continue;
        areas[static_cast<int>(k)] = {dLeft + l * dScale, dTop - b * dScale, dLeft + r * dScale,
                                      dTop - t * dScale};
      }
      if (!areas.empty()) {
        nPicture = NextPictureNumber();
        m_mapPictureAreas[nPicture] = std::move(areas);
      }
    }
  }
  // Only a picture with stored areas marks its page for the links, so that the picture pages
  // and the stored pictures pair up in order whatever pictures lack areas.
  if (nPicture == 0) m_bPicturePage = false;

  // The blocks of the picture's objects whose type the template shows; their pages become the
  // areas' targets.
  if (!entry.pPicture) return;
  const CQueryNode* pRoot = SectionRoot(Template(), i);
  m_mapAreaTargets.clear();
  const auto& objects = entry.pPicture->objects;
  for (std::size_t k = 0; k < objects.size(); ++k) {
    const CQueryNode* pType = FindTypeNode(pRoot, objects[k].pTypeID);
    CQLTRecordSet* pRecordSet = PictureRecordSetOf(entry, objects[k].pTypeID);
    if (pType && pRecordSet) WriteObjectProperties(pRecordSet, pType, objects[k], static_cast<int>(k));
  }
  if (nPicture != 0) m_mapPictureTargets[nPicture] = m_mapAreaTargets;
}

void CGenPDFTarget::WriteObjectProperties(CQLTRecordSet* pRecordSet, const CQueryNode* pType,
                                          const QLTDiagramObject& object, int nArea) {
  CQLTRecord* pRecord = FindObjectRecord(pRecordSet, pType, object, m_context.bMallowHost);
  if (!pRecord) {
    WriteNoInformation();
    m_mapAreaTargets[nArea] = m_nPageCount;
    return;
  }
  // Each object begins a page of its own, except under the process-modelling host, whose
  // objects follow one another.
  if (!m_context.bMallowHost) NewPage(false, false, -1, false);
  CString strFirst;
  if (pRecordSet->GetColumnType(0) != QLT_VALUE_NESTED) ReadCellText(pRecord, 0, strFirst);
  AddBookmark(false, strFirst + " " + TableName(pType), false);
  m_mapAreaTargets[nArea] = m_nPageCount;
  m_nHeaderRows = 1;
  WriteTableTitle(pType, nullptr);

  for (const SBoundColumn& col : BindColumns(pRecordSet, pType)) {
    const CQLTColFormat* pFormat = col.pFormat;
    if (!pFormat || !col.pNode->IsLeaf() || col.nColumnType == QLT_VALUE_NESTED) continue;
    CString strValue;
    ReadCellText(pRecord, col.nColumn, strValue);
    WritePropertyRow(*pFormat, strValue, pRecord->GetValueType(col.nColumn), kLabelWidth, kValueWidth);
  }
}

void CGenPDFTarget::WritePropertyRow(const CQLTColFormat& format, const CString& strValue, int nValueType,
                                     int nLabelWidth, int nValueWidth) {
  const int nReserve = 45 + 2 * SPdfFont::From(DocFormat().m_pFooterFont.get()).nSize;
  auto cell = [](int nWidth, int nAlign, const LOGFONT* pFont, COLORREF crFore, COLORREF crBack,
                 const CString& text, int nType) {
    SRowCell c;
    c.nWidth = nWidth;
    c.nAlign = nAlign;
    c.font = SPdfFont::From(pFont);
    c.crFore = crFore;
    c.crBack = crBack;
    c.strText = text;
    c.nType = nType;
    return c;
  };
  std::vector<SRowCell> cells = {
      cell(nLabelWidth, format.m_nAlign, format.m_pHeaderFont.get(), format.m_crHeaderFore,
           format.m_crHeaderBack, format.m_strName, QLT_VALUE_TEXT),
      cell(nValueWidth, format.m_nAlign, format.m_pCellFont.get(), format.m_crCellFore, format.m_crCellBack,
           strValue, nValueType)};
  WriteRow(cells, nReserve, true);
}

void CGenPDFTarget::WriteNoInformation() {
  NewPage(false, false, -1, false);
  FitBoldText(LoadString(IDS_NO_INFORMATION), QLT_ALIGN_CENTER);
}

void CGenPDFTarget::FitBoldText(const CString& text, int nAlign) {
  SPdfFont font;
  font.strFace = m_strFontFace.substr(0, LF_FACESIZE - 1);
  font.nSize = 12;
  font.nWeight = FW_BOLD;
  CString options;
  MakeTextOptions(nAlign, font, 0, options);
  const int nFlow = CreateTextflow(text, AsWritten(options));
  m_pdf.fit_textflow(nFlow, m_nCellLeft, m_nCellBottom, m_nCellRight, m_nRowTop, "");
  m_pdf.delete_textflow(nFlow);
}

void CGenPDFTarget::WritePictureLinks(int nPicture) {
  const auto areas = m_mapPictureAreas.find(nPicture);
  const auto targets = m_mapPictureTargets.find(nPicture);
  if (areas == m_mapPictureAreas.end() || targets == m_mapPictureTargets.end()) return;
  const CString strAction = LoadString(IDS_PDF_ACTIVATE) + " highlight=push linewidth=0";
  const CString strDestination = LoadString(IDS_PDF_PAGE_DESTINATION);
  // An area whose object has no block (its type is not in the template) has no link.
  for (const auto& [nArea, rect] : areas->second) {
    const auto target = targets->second.find(nArea);
    if (target == targets->second.end()) continue;
    const int nAction = m_pdf.create_action("GoTo", fmt::sprintf(strDestination, FinalPage(target->second)));
    m_pdf.create_annotation(rect.dLeft, rect.dBottom, rect.dRight, rect.dTop, "link",
                            fmt::sprintf(strAction, nAction));
  }
}

// Fonts and textflow options: the face with its fallbacks, the option list of a text's alignment,
// font and colour, and textflows over UTF-8 text.
#include <fmt/printf.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <tuple>

#include "quillet/pdfgen/gen_pdf_target.h"
#include "quillet/platform/codepage.h"
#include "quillet/resources/string_ids.h"
#include "quillet/resources/string_table.h"

namespace {

constexpr int kMaxFontSize = 1000;

const char* AlignmentWord(int nAlign) {
  switch (nAlign) {
    case QLT_ALIGN_RIGHT:
      return "right";
    case QLT_ALIGN_CENTER:
      return "center";
    default:  // left, and the default alignment
      return "left";
  }
}

}  // namespace

SPdfFont SPdfFont::From(const LOGFONT* pFont) {
  SPdfFont font;
  if (pFont == nullptr) return font;
  font.strFace = Cp1252ToUtf8(std::string_view(pFont->lfFaceName, strnlen(pFont->lfFaceName, LF_FACESIZE)));
  // A record keeps the size in points; 0 means the default of 10.
  const long nSize = std::labs(static_cast<long>(pFont->lfHeight));
  font.nSize = nSize == 0 ? 10 : static_cast<int>(std::min<long>(nSize, kMaxFontSize));
  font.nWeight = pFont->lfWeight;
  font.bItalic = pFont->lfItalic != 0;
  font.bUnderline = pFont->lfUnderline != 0;
  font.bStrikeOut = pFont->lfStrikeOut != 0;
  return font;
}

bool SPdfFont::operator<(const SPdfFont& other) const {
  return std::tie(strFace, nSize, nWeight, bItalic, bUnderline, bStrikeOut) <
         std::tie(other.strFace, other.nSize, other.nWeight, other.bItalic, other.bUnderline,
                  other.bStrikeOut);
}

int CGenPDFTarget::LoadFace(const SPdfFont& font, CString& strUsed) {
  // Only a weight of exactly 700 is bold.
  CString strSuffix;
  if (font.nWeight == FW_BOLD) strSuffix += " Bold";
  if (font.bItalic) strSuffix += " Italic";
  const CString strFallback = m_strFontFace.empty() ? LoadString(IDS_FONT_FACE_NAME) : m_strFontFace;
  const CString strFace = font.strFace.empty() ? strFallback : font.strFace;

  // The face in its style, the plain face, the fallback face in the style, the plain fallback.
  const CString attempts[] = {strFace + strSuffix, strFace, strFallback + strSuffix, strFallback};
  const CString strEncoding = LoadString(IDS_PDF_AUTO);
  const CString strOptions = LoadString(IDS_PDF_FONT_WARNING);
  for (std::size_t i = 0; i < std::size(attempts); ++i) {
    // Without style words some names repeat: each is tried once.
    if (std::find(attempts, attempts + i, attempts[i]) != attempts + i) continue;
    const int nHandle = m_pdf.load_font(ToUtf8(attempts[i]), strEncoding, strOptions);
    if (nHandle != -1) {
      strUsed = attempts[i];
      return nHandle;
    }
  }
  strUsed = attempts[0];
  return -1;
}

void CGenPDFTarget::MakeTextOptions(int nAlign, const LOGFONT* pFont, COLORREF cr, CString& options) {
  MakeTextOptions(nAlign, SPdfFont::From(pFont), cr, options);
}

void CGenPDFTarget::MakeTextOptions(int nAlign, const SPdfFont& font, COLORREF cr, CString& options) {
  // The same alignment, font and colour give the same options: the fonts are loaded once.
  const auto key = std::make_tuple(nAlign, font, cr);
  if (auto it = m_mapTextOptions.find(key); it != m_mapTextOptions.end()) {
    options = it->second.strOptions;
    m_nFont = it->second.nFont;
    return;
  }

  const double r = static_cast<double>(cr & 0xFF) / 255.0;
  const double g = static_cast<double>((cr >> 8) & 0xFF) / 255.0;
  const double b = static_cast<double>((cr >> 16) & 0xFF) / 255.0;
  CString strUsed;
  const int nHandle = LoadFace(font, strUsed);
  if (nHandle != -1) m_pdf.setfont(nHandle, font.nSize);
  if (m_strFontFace.empty()) {
    CString strFace = strUsed;
    for (const char* pWord : {" Italic", " Bold"})
      if (strFace.ends_with(pWord)) strFace.erase(strFace.size() - std::strlen(pWord));
    m_strFontFace = strFace;
  }
  options = fmt::sprintf(LoadString(IDS_PDF_ALIGNMENT), AlignmentWord(nAlign));
  options += ' ';
  options += fmt::sprintf(LoadString(IDS_PDF_FONT), ToUtf8(strUsed), font.nSize,
                          font.bUnderline ? "true" : "false", font.bStrikeOut ? "true" : "false");
  options += ' ';
  options += fmt::sprintf(LoadString(IDS_PDF_FILL_COLOR), r, g, b);
  m_nFont = nHandle;
  m_mapTextOptions.emplace(key, STextOptions{options, nHandle});
}

CString CGenPDFTarget::AsWritten(CString options) {
  options += ' ';
  options += LoadString(IDS_PDF_NO_INLINE_OPTIONS);
  return options;
}

int CGenPDFTarget::CreateTextflow(const CString& text, const CString& options) {
  return m_pdf.create_textflow(ToUtf8(text), options + " textformat=utf8");
}

/*
 * Turns size texts into sizes the current face can show, and moves face names into and out of the
 * LOGFONT's fixed face block. CFontColourGroup changes lfHeight first and then rewrites the size
 * text from it. Scalability is asked of the catalogue each time, so without a catalogue only
 * listed sizes count.
 */
#include "quillet/editor/font_colour_group.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "quillet/platform/codepage.h"

bool IsValidSize(int nSize, bool bScalable) {
  if (std::find(kFontSizes.begin(), kFontSizes.end(), nSize) != kFontSizes.end()) return true;
  return bScalable && nSize >= 1 && nSize <= kLargestTypedSize;
}

int SizeFromTypedText(const CString& strText, bool bScalable, int nPrevious) {
  if (const int nListed = ListedSize(strText)) return nListed;
  // For a scalable face, any letter refuses the text ("12pt" keeps the previous size); otherwise
  // the leading number counts, so "15.5" gives 15.
  const bool bLetters = std::any_of(strText.begin(), strText.end(),
                                    [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
  if (bScalable && !bLetters) {
    // The number the text starts with, as the C library reads it; out of range counts as none.
    errno = 0;
    const long nValue = std::strtol(strText.c_str(), nullptr, 10);
    if (errno == 0 && nValue >= 1 && nValue <= kLargestTypedSize) return static_cast<int>(nValue);
  }
  // A previous size the face cannot show, such as 15 on a face that does not scale, becomes 10.
  return IsValidSize(nPrevious, bScalable) ? nPrevious : kFallbackSize;
}

int SizeAfterFaceChange(const CString& strSizeText, bool bScalable, int nCurrent) {
  if (!bScalable && !ListedSize(strSizeText)) return kFallbackSize;
  return nCurrent;
}

CString FaceName(const LOGFONT& lf) {
  return Cp1252ToUtf8(std::string_view(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE)));
}

bool SetFaceName(LOGFONT& lf, const CString& strFace) {
  const std::optional<std::string> bytes = Utf8ToCp1252(strFace);
  // The >= keeps room for the terminating zero; memset clears what an earlier, longer name left
  // behind.
  if (!bytes || bytes->size() >= LF_FACESIZE) return false;
  std::memset(lf.lfFaceName, 0, LF_FACESIZE);
  std::memcpy(lf.lfFaceName, bytes->data(), bytes->size());
  return true;
}

bool CFontColourGroup::FaceIsScalable() const {
  return m_pCatalogue && m_pCatalogue->IsScalable(FaceName(m_lf));
}

bool CFontColourGroup::ChooseFace(const CString& strFace) {
  if (!SetFaceName(m_lf, strFace)) return false;
  // The face is set first, so the scalability asked for is the new face's.
  m_lf.lfHeight = SizeAfterFaceChange(m_strSizeText, FaceIsScalable(), m_lf.lfHeight);
  m_strSizeText = SizeText(m_lf.lfHeight);
  return true;
}

void CFontColourGroup::ChooseSize(int nSize) {
  m_lf.lfHeight = nSize;
  m_strSizeText = SizeText(nSize);
}

void CFontColourGroup::TypeSize(const CString& strText) {
  m_lf.lfHeight = SizeFromTypedText(strText, FaceIsScalable(), m_lf.lfHeight);
  m_strSizeText = SizeText(m_lf.lfHeight);
}

// The font and colour group of the property and preference pages: the sizes offered, the rules for
// a size typed or a face chosen, and the LOGFONT edits of the check boxes. Sizes are in points;
// the working LOGFONT keeps the size in points in lfHeight, as the format records do.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "quillet/template/font_heights.h"
#include "quillet/win_types.h"

inline constexpr std::array<int, 21> kFontSizes = {6,  8,  9,  10, 11, 12, 13, 14, 16, 18, 20,
                                                   22, 24, 26, 28, 30, 36, 42, 48, 60, 72};
// The largest size a typed number may give: beyond it the previous size stays.
inline constexpr int kLargestTypedSize = kLargestFontHeight;
inline constexpr int kFallbackSize = 10;

// The listed size the text names exactly ("12"), or 0.
inline int ListedSize(const CString& strText) {
  for (int n : kFontSizes)
    if (strText == std::to_string(n)) return n;
  return 0;
}
// Whether nSize may stand for a face: a listed size always, any size from 1 for a scalable face.
bool IsValidSize(int nSize, bool bScalable);
// The size after the user typed strText into the size box (see the page rules).
int SizeFromTypedText(const CString& strText, bool bScalable, int nPrevious);
// The size after a face was chosen while the size box shows strSizeText.
int SizeAfterFaceChange(const CString& strSizeText, bool bScalable, int nCurrent);
// The size box's text for a size.
inline CString SizeText(int nSize) { return std::to_string(nSize); }

// The font families the system offers. The desktop asks its font enumerator; tests give a list.
class IFontCatalogue {
 public:
  virtual ~IFontCatalogue() = default;
  // Family names, each once, without symbol fonts (their characters are not letters).
  virtual std::vector<CString> Families() = 0;
  // Whether the family scales to any size (an outline font).
  virtual bool IsScalable(const CString& strFamily) = 0;
};

// The system's families (fontconfig), read once when made.
std::unique_ptr<IFontCatalogue> NewSystemFontCatalogue();

// The face name of a LOGFONT as UTF-8, and back (a name the block cannot hold is refused).
CString FaceName(const LOGFONT& lf);
bool SetFaceName(LOGFONT& lf, const CString& strFace);

// The working copy of a font and what the group's controls do to it.
class CFontColourGroup {
 public:
  explicit CFontColourGroup(IFontCatalogue* pCatalogue = nullptr) : m_pCatalogue(pCatalogue) {}
  void SetCatalogue(IFontCatalogue* pCatalogue) { m_pCatalogue = pCatalogue; }
  IFontCatalogue* Catalogue() const { return m_pCatalogue; }

  void SetFont(const LOGFONT& lf) { m_lf = lf; }
  const LOGFONT& GetFont() const { return m_lf; }
  int GetSize() const { return m_lf.lfHeight; }
  // The size box's text, which may differ from the size while the user types.
  const CString& GetSizeText() const { return m_strSizeText; }
  void SetSizeText(const CString& s) { m_strSizeText = s; }

  bool IsBold() const { return m_lf.lfWeight >= FW_BOLD; }
  void SetBold(bool b) { m_lf.lfWeight = b ? FW_BOLD : FW_NORMAL; }
  void SetItalic(bool b) { m_lf.lfItalic = b ? 1 : 0; }
  void SetUnderline(bool b) { m_lf.lfUnderline = b ? 1 : 0; }
  void SetStrikeOut(bool b) { m_lf.lfStrikeOut = b ? 1 : 0; }
  // A face chosen from the list; false when its name does not fit the font block.
  bool ChooseFace(const CString& strFace);
  void ChooseSize(int nSize);
  // The size box lost its text to typing: applies the typed-size rules, shows the result.
  void TypeSize(const CString& strText);
  // The font a preview shows: the working font with its height set to -(size + 3).
  LOGFONT PreviewFont() const {
    LOGFONT lf = m_lf;
    lf.lfHeight = -(m_lf.lfHeight + 3);
    return lf;
  }

 private:
  bool FaceIsScalable() const;
  IFontCatalogue* m_pCatalogue;
  LOGFONT m_lf{};
  CString m_strSizeText;
};

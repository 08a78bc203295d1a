// The system's font families through fontconfig: every family once, sorted, without symbol fonts
// (families none of whose fonts has the Latin capital letters), and whether a family scales.
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <map>
#include <memory>

#include "quillet/editor/font_colour_group.h"

namespace {

bool HasLatinLetters(FcCharSet* pCharset) {
  if (!pCharset) return false;
  for (FcChar32 c = 'A'; c <= 'Z'; ++c)
    if (!FcCharSetHasChar(pCharset, c)) return false;
  return true;
}

class CFontconfigCatalogue : public IFontCatalogue {
 public:
  CFontconfigCatalogue() { Load(); }
  std::vector<CString> Families() override {
    std::vector<CString> names;
    for (const auto& [strName, family] : m_families)
      if (family.bLetters) names.push_back(strName);
    return names;
  }
  bool IsScalable(const CString& strFamily) override {
    const auto it = m_families.find(strFamily);
    return it != m_families.end() && it->second.bScalable;
  }

 private:
  struct SFamily {
    bool bLetters = false;   // some font of the family has the Latin letters
    bool bScalable = false;  // some font of the family is an outline font
  };
  void Load() {
    // A configuration of our own, given back when done: the process-wide one would stay allocated.
    std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> pConfig(FcInitLoadConfigAndFonts(),
                                                                  &FcConfigDestroy);
    if (!pConfig) return;
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pPattern(FcPatternCreate(), &FcPatternDestroy);
    std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> pObjects(
        FcObjectSetBuild(FC_FAMILY, FC_CHARSET, FC_SCALABLE, nullptr), &FcObjectSetDestroy);
    if (!pPattern || !pObjects) return;
    std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> pFonts(
        FcFontList(pConfig.get(), pPattern.get(), pObjects.get()), &FcFontSetDestroy);
    if (!pFonts) return;
    for (int i = 0; i < pFonts->nfont; ++i) {
      FcPattern* pFont = pFonts->fonts[i];
      FcChar8* pszFamily = nullptr;
      // A font may name its family in several languages; the first name is the one shown.
      if (FcPatternGetString(pFont, FC_FAMILY, 0, &pszFamily) != FcResultMatch || !pszFamily) continue;
      SFamily& family = m_families[reinterpret_cast<const char*>(pszFamily)];
      FcCharSet* pCharset = nullptr;
      if (FcPatternGetCharSet(pFont, FC_CHARSET, 0, &pCharset) == FcResultMatch && HasLatinLetters(pCharset))
        family.bLetters = true;
      FcBool bScalable = FcFalse;
      if (FcPatternGetBool(pFont, FC_SCALABLE, 0, &bScalable) == FcResultMatch && bScalable)
        family.bScalable = true;
    }
  }
  std::map<CString, SFamily> m_families;
};

}  // namespace

std::unique_ptr<IFontCatalogue> NewSystemFontCatalogue() { return std::make_unique<CFontconfigCatalogue>(); }

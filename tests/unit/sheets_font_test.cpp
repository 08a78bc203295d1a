// The font group of the property and preference pages: the sizes offered and the rules for a size
// typed or a face chosen.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "quillet/editor/font_colour_group.h"

namespace {

TEST(SheetsFontTest, TwentyOneSizesAreOffered) {
  EXPECT_EQ(kFontSizes.size(), 21u);
  EXPECT_EQ(kFontSizes.front(), 6);
  EXPECT_EQ(kFontSizes.back(), 72);
  EXPECT_EQ(ListedSize("13"), 13);
  EXPECT_EQ(ListedSize("15"), 0);
  EXPECT_EQ(ListedSize(" 12"), 0);
}

TEST(SheetsFontTest, TypedSizes) {
  struct SCase {
    const char* pszText;
    bool bScalable;
    int nPrevious;
    int nExpected;
  };
  const SCase cases[] = {
      {"15", true, 10, 15},   // any number from 1 for a scalable face
      {"15", false, 12, 12},  // not listed, not scalable: the previous size stays
      {"15", false, 15, 10},  // ... unless it is no size of the face either
      {"16", false, 11, 16},  // listed sizes always
      {"12pt", true, 9, 9},   // letters never change the size
      {"abc", true, 72, 72},  // ...
      {"abc", false, 7, 10},  // ... and an invalid previous size becomes 10
      {"", true, 8, 8},       // nothing typed
      {"0", true, 8, 8},      // below 1
      {"-4", true, 8, 8},     // ...
      {"1", true, 8, 1},      // the smallest
      {" 20", true, 8, 20},   // read as the C library reads a number
      {"1.5", true, 8, 1},    // ...
      {"2000", true, 8, 8},   // beyond the largest size a font is given
      {"99999999999999999999", true, 8, 8},
  };
  for (const SCase& c : cases)
    EXPECT_EQ(SizeFromTypedText(c.pszText, c.bScalable, c.nPrevious), c.nExpected)
        << "'" << c.pszText << "' scalable " << c.bScalable << " previous " << c.nPrevious;
}

class FakeCatalogue : public IFontCatalogue {
 public:
  std::vector<CString> Families() override { return {"Outline Sans", "Bitmap Fixed"}; }
  bool IsScalable(const CString& strFamily) override { return strFamily == "Outline Sans"; }
};

TEST(SheetsFontTest, ChoosingAFaceKeepsOnlySizesItCanShow) {
  FakeCatalogue fonts;
  CFontColourGroup group(&fonts);
  LOGFONT lf{};
  ASSERT_TRUE(SetFaceName(lf, "Outline Sans"));
  lf.lfHeight = 15;
  group.SetFont(lf);
  group.SetSizeText("15");
  group.TypeSize("15");
  EXPECT_EQ(group.GetSize(), 15);
  // A bitmap face cannot show 15 points.
  EXPECT_TRUE(group.ChooseFace("Bitmap Fixed"));
  EXPECT_EQ(group.GetSize(), 10);
  EXPECT_EQ(group.GetSizeText(), "10");
  EXPECT_EQ(FaceName(group.GetFont()), "Bitmap Fixed");
  group.TypeSize("15");
  EXPECT_EQ(group.GetSize(), 10);
  // A listed size survives a change of face.
  group.ChooseSize(12);
  EXPECT_TRUE(group.ChooseFace("Outline Sans"));
  EXPECT_TRUE(group.ChooseFace("Bitmap Fixed"));
  EXPECT_EQ(group.GetSize(), 12);
  // A name the 32-byte block cannot hold is refused and changes nothing.
  EXPECT_FALSE(group.ChooseFace(CString(40, 'x')));
  EXPECT_EQ(FaceName(group.GetFont()), "Bitmap Fixed");
}

TEST(SheetsFontTest, StyleBoxesAndPreview) {
  CFontColourGroup group;
  LOGFONT lf{};
  lf.lfHeight = 10;
  lf.lfWeight = FW_NORMAL;
  group.SetFont(lf);
  group.SetBold(true);
  group.SetItalic(true);
  group.SetUnderline(true);
  group.SetStrikeOut(true);
  EXPECT_EQ(group.GetFont().lfWeight, FW_BOLD);
  EXPECT_TRUE(group.IsBold());
  EXPECT_EQ(group.GetFont().lfItalic + group.GetFont().lfUnderline + group.GetFont().lfStrikeOut, 3);
  group.SetBold(false);
  EXPECT_EQ(group.GetFont().lfWeight, FW_NORMAL);
  EXPECT_EQ(group.PreviewFont().lfHeight, -13);
  EXPECT_EQ(group.GetFont().lfHeight, 10);
}

TEST(SheetsFontTest, SystemFamiliesLeaveSymbolFontsOut) {
  const std::unique_ptr<IFontCatalogue> pFonts = NewSystemFontCatalogue();
  const std::vector<CString> families = pFonts->Families();
  // The fonts every machine of ours has (install-deps), listed once each and scalable.
  ASSERT_EQ(std::count(families.begin(), families.end(), "DejaVu Sans"), 1);
  EXPECT_TRUE(pFonts->IsScalable("DejaVu Sans"));
  EXPECT_FALSE(pFonts->IsScalable("No Such Family"));
  EXPECT_TRUE(std::is_sorted(families.begin(), families.end()));
  // A font of symbols only (LibreOffice's, when present) is not offered.
  EXPECT_EQ(std::count(families.begin(), families.end(), "OpenSymbol"), 0);
}

}  // namespace

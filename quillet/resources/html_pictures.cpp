/*
 * Builds the logo and link pictures as in-memory images from text maps, in which each row is a
 * string and each character picks a colour through a small palette. FromMap walks a map row by row
 * and looks each character up in its palette. A character the palette lacks takes a background
 * shade that Blend computes for that row, between a top and a bottom colour. HtmlLogoPicture and
 * HtmlLinkPicture each build their picture on the first call and return a reference to that same
 * object on every later call.
 */
#include "quillet/resources/html_pictures.h"

#include <cstddef>
#include <span>
#include <string_view>

namespace {

// One entry of a picture's palette: a character of the map and its colour.
struct SPaletteEntry {
  // The map character this entry matches; FromMap compares it byte for byte, so case matters.
  char ch;
  // The colour given to every pixel whose map character equals ch; FromMap later adds a full top
  // byte to it.
  COLORREF cr;
};

// The logo. A blank is the background, shaded from top to bottom; '.' is outside the rounded frame
// and takes the index page's background colour so that the corners disappear into the page.
constexpr SPaletteEntry kLogoPalette[] = {
    {'.', RGB(0xFF, 0xFF, 0x99)},  // index page background
    {'N', RGB(0x1F, 0x3A, 0x68)},  // frame, lettering, quill outline
    {'W', RGB(0xFF, 0xFD, 0xF0)},  // quill vane, light side
    {'L', RGB(0xD8, 0xE4, 0xF0)},  // quill vane, shaded side
    {'G', RGB(0x7A, 0x8F, 0xB0)},  // quill shaft and barbs
    {'K', RGB(0x20, 0x20, 0x20)},  // nib and small lettering
    {'R', RGB(0xC0, 0x39, 0x2B)},  // ink stroke
};
// The shade of the logo's first row of blanks; FromMap blends each later row's blanks from here
// toward kLogoBottom.
constexpr COLORREF kLogoTop = RGB(0xF4, 0xF8, 0xFD);
// The colour the blank background shades toward as the rows go down; only blanks use it, because
// every other character of the logo map is in kLogoPalette.
constexpr COLORREF kLogoBottom = RGB(0xB8, 0xD2, 0xEC);

// clang-format off
constexpr std::string_view kLogoMap[] = {
    ".......NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN.......",
    ".....NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN.....",
    "...NNNN                                                                                                                                        NNNN...",
    "..NNN                                                                                                                                            NNN..",
    "..NN                                                                                                                                              NN..",
    ".NN                                                                                                                                                NN.",
    ".NN                                                                                                                                                NN.",
    "NN                                                                                                                                                  NN",
    "NN                                                                                                                                                  NN",
    "NN                                           G                                                                                                      NN",
    "NN                                          GG                                                                                                      NN",
    "NN                                         NGN                                                                                                      NN",
    "NN                                        NGGN                                                                                                      NN",
    "NN                                        NGWN                                                                                                      NN",
    "NN                                       NGGWN                                                                                                      NN",
    "NN                                      NLGWNN                                                                                                      NN",
    "NN                                     NLLGWN                                                                                                       NN",
    "NN                                    NNLGWWN                                                                                                       NN",
    "NN                                   NNLLGWWN       NNNNNN                        NN          NNNN          NNNN                          NN        NN",
    "NN                                  NNLLGWLLN       NNNNNN                        NN          NNNN          NNNN                          NN        NN",
    "NN                                  NLLLGWWWN     NN      NN                                    NN            NN                          NN        NN",
    "NN                                 NLLLGGWWWN     NN      NN                                    NN            NN                          NN        NN",
    "NN                                NGLLLGWWWWN     NN      NN    NN      NN      NNNN            NN            NN          NNNNNN      NNNNNNNNNN    NN",
    "NN                               NNLGLGGWWWWN     NN      NN    NN      NN      NNNN            NN            NN          NNNNNN      NNNNNNNNNN    NN",
    "NN                               NLLLLGWLWWWN     NN      NN    NN      NN        NN            NN            NN        NN      NN        NN        NN",
    "NN                              NLLLLGGWLLLNN     NN      NN    NN      NN        NN            NN            NN        NN      NN        NN        NN",
    "NN                             NNLLLLGWWWWLN      NN  NN  NN    NN      NN        NN            NN            NN        NNNNNNNNNN        NN        NN",
    "NN                            NNGLLLGGWWWWWN      NN  NN  NN    NN      NN        NN            NN            NN        NNNNNNNNNN        NN        NN",
    "NN                            NLLGGLGWWWWWWN      NN    NN      NN    NNNN        NN            NN            NN        NN                NN  NN    NN",
    "NN                           NNLLLLGGWWWWWWN      NN    NN      NN    NNNN        NN            NN            NN        NN                NN  NN    NN",
    "NN                           NLLLLLGWLLWWWWN        NNNN  NN      NNNN  NN      NNNNNN        NNNNNN        NNNNNN        NNNNNN            NN      NN",
    "NN                          NLLLLLLGWWWLLWNN        NNNN  NN      NNNN  NN      NNNNNN        NNNNNN        NNNNNN        NNNNNN            NN      NN",
    "NN                         NNLLLLLGWWWWWWLN                                                                                                         NN",
    "NN                         NLGGLLLGWWWWWWWN                                                                                                         NN",
    "NN                        NNLLLGLGWWWWWWWWN                                                                                                         NN",
    "NN                        NLLLLLLGWLWWWWWNN                                                                                                         NN",
    "NN                       NNLLLLLGGWWLLWWWN                                                                                                          NN",
    "NN                       NLLLLLLGWWWWWLLWN                                                                                                          NN",
    "NN                       NGGLLLGGWWWWWWWNN                                                                                                          NN",
    "NN                      NLLLGGLGWWWWWWWWN                                                 RRRRRR                                                    NN",
    "NN                      NLLLLLGGWWWWWWWWN                                         RRRRRRRRRRRRRRRRRRRRRR                                  RRRRRR    NN",
    "NN                     NNLLLLLGWLLWWWWWN          RRR                       RRRRRRRRRRRRRR      RRRRRRRRRRRRRR                      RRRRRRRRRRRR    NN",
    "NN                     NLLLLLGGWWWLLLWWN          RRRRRRRRRRR       RRRRRRRRRRRRRR                      RRRRRRRRRRRRRR      RRRRRRRRRRRRRR          NN",
    "NN                     NGLLLLGWWWWWWLLN              RRRRRRRRRRRRRRRRRRRRRRR                                  RRRRRRRRRRRRRRRRRRRRRR                NN",
    "NN                     NGGGLGGWWWWWWWWN                      RRRRRRR                                                  RRRRRR                        NN",
    "NN                    NNLLGLGWWWWWWWWN                                                                                                              NN",
    "NN                    NLLLLGGWLWWWWWNN                                                                                                              NN",
    "NN                    NLLLLGWWWLLWWWN                                                                                                               NN",
    "NN                    NLLLLGWWWWWLLN                                                                                                                NN",
    "NN                    NLLLGWWWWWWWNN                                                                                                                NN",
    "NN                    NGGLGWWWWWWNN                                                                                                                 NN",
    "NN                   NNLLGWWWWWWNN                                                                                                                  NN",
    "NN                   NLLLGWLLLWNN                                     KKKK    KKKKK   KKKK     KKK    KKKK    KKKKK    KKKK                         NN",
    "NN                   NLLGGWWWLNN                                      K   K   K       K   K   K   K   K   K     K     K                             NN",
    "NN                   NLLGWWWWNN                                       K   K   K       K   K   K   K   K   K     K     K                             NN",
    "NN                   NLGGWWWNN                                        KKKK    KKKK    KKKK    K   K   KKKK      K      KKK                          NN",
    "NN                   NLGWWWN                                          K K     K       K       K   K   K K       K         K                         NN",
    "NN                   NGGWNN                                           K  K    K       K       K   K   K  K      K         K                         NN",
    "NN                    GNN                                             K   K   KKKKK   K        KKK    K   K     K     KKKK                          NN",
    "NN                   KG                                                                                                                             NN",
    "NN                   K                                                                                                                              NN",
    "NN                  KK                                                                                                                              NN",
    "NN                  K                                                                                                                               NN",
    "NN                  K                                                                                                                               NN",
    "NN                 K                                                                                                                                NN",
    "NN                 K                                                                                                                                NN",
    "NN                K                                                                                                                                 NN",
    "NN                K                                                                                                                                 NN",
    "NN               KK                                                                                                                                 NN",
    "NN              KK                                                                                                                                  NN",
    "NN              KK                                                                                                                                  NN",
    "NN             KKK                                                                                                                                  NN",
    "NN             KK                                                                                                                                   NN",
    "NN             KK                                                                                                                                   NN",
    "NN                                                                                                                                                  NN",
    "NN                                                                                                                                                  NN",
    "NN                                                                                                                                                  NN",
    "NN                                                                                                                                                  NN",
    ".NN                                                                                                                                                NN.",
    ".NN                                                                                                                                                NN.",
    "..NN                                                                                                                                              NN..",
    "..NNN                                                                                                                                            NNN..",
    "...NNNN                                                                                                                                        NNNN...",
    ".....NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN.....",
    ".......NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN.......",
};
// clang-format on

// The link picture: a blue button with a white arrow, in colours of the 16-colour palette.
constexpr SPaletteEntry kLinkPalette[] = {
    {'.', RGB(0xFF, 0xFF, 0xFF)},  // white
    {'N', RGB(0x00, 0x00, 0x80)},  // navy
    {'B', RGB(0x00, 0x00, 0xFF)},  // blue
    {'W', RGB(0xFF, 0xFF, 0xFF)},  // white
};

// clang-format off
constexpr std::string_view kLinkMap[] = {
    "...NNNNNNNNNNNNNNNNNNNN...",
    "..NBBBBBBBBBBBBBBBBBBBBN..",
    ".NBBBBBBBBBBBBBWBBBBBBBBN.",
    "NBBBBBBBBBBBBBBWWBBBBBBBBN",
    "NBBBBBBBBBBBBBBWWWBBBBBBBN",
    "NBBBWWWWWWWWWWWWWWWBBBBBBN",
    "NBBBWWWWWWWWWWWWWWWWBBBBBN",
    "NBBBWWWWWWWWWWWWWWWBBBBBBN",
    "NBBBBBBBBBBBBBBWWWBBBBBBBN",
    "NBBBBBBBBBBBBBBWWBBBBBBBBN",
    ".NBBBBBBBBBBBBBWBBBBBBBBN.",
    "..NBBBBBBBBBBBBBBBBBBBBN..",
    "...NNNNNNNNNNNNNNNNNNNN...",
};
// clang-format on

COLORREF Blend(COLORREF a, COLORREF b, int nNum, int nDen) {
  // Each channel is moved from a toward b by the fraction nNum/nDen; nDen must not be zero, and
  // FromMap always passes at least 1.
  auto mix = [&](BYTE x, BYTE y) {
    // Adding nDen / 2 before the division rounds a rising step to the nearest value rather than
    // down: with x = 16, y = 48, nNum = 1 and nDen = 3, the step is (32 + 1) / 3 = 11, giving 27
    // where plain division would give 26. With nNum = 0 the result is x exactly.
    return static_cast<BYTE>(x + ((static_cast<int>(y) - x) * nNum + nDen / 2) / nDen);
  };
  // The red, green and blue channels are split out, blended one by one, and packed again with RGB,
  // so no channel's rounding carries into its neighbour.
  return RGB(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)),
             mix(GetBValue(a), GetBValue(b)));
}

// A picture from its map: each character through the palette; a character the palette lacks
// (only the logo's blank) takes the background shade of its row.
QLTImage FromMap(std::span<const std::string_view> map, std::span<const SPaletteEntry> palette,
                 COLORREF crTop, COLORREF crBottom) {
  // The image is filled row by row, left to right, so pixel (x, y) ends up at index y * nWidth +
  // x.
  QLTImage image;
  // One image row per map string; the map must have at least one row, because the width is read
  // from the first row.
  image.nHeight = static_cast<int>(map.size());
  // The width comes from the first row alone, so every row must have the same length, or the pixel
  // count will not match nWidth * nHeight.
  image.nWidth = static_cast<int>(map.front().size());
  // The product is taken in std::size_t rather than int, so a large map cannot overflow the
  // reservation's size.
  image.pixels.reserve(static_cast<std::size_t>(image.nWidth) * static_cast<std::size_t>(image.nHeight));
  for (int y = 0; y < image.nHeight; ++y) {
    // Row y takes the fraction y / (nHeight - 1) of the way from crTop toward crBottom, so the
    // first row gets crTop exactly. A one-row map uses 1 as the denominator instead of 0, which
    // would divide by zero in Blend.
    const COLORREF crShade = Blend(crTop, crBottom, y, image.nHeight > 1 ? image.nHeight - 1 : 1);
    // Each character of the row becomes exactly one pixel, with no scaling.
    for (char ch : map[static_cast<std::size_t>(y)]) {
      // The row's shade is the default, so a character missing from the palette (the logo's blank)
      // shows the background.
      COLORREF cr = crShade;
      // The loop does not stop at the first match, so when a character appears twice in a palette
      // the later entry wins. Each shown palette lists every character only once; in kLinkPalette,
      // '.' and 'W' are separate entries that happen to share the same colour.
      for (const SPaletteEntry& entry : palette)
        if (entry.ch == ch) cr = entry.cr;
      // Every pixel gets 0xFF in its top byte on top of the palette or shade colour, whose RGB
      // value leaves that byte empty.
      image.pixels.push_back(0xFF000000u | cr);
    }
  }
  // The image is returned by value; the two accessors below keep the only copies that outlive the
  // call.
  return image;
}

}  // namespace

// Both the callers and the later calls share one image; nothing rebuilds or changes it after the
// first call.
const QLTImage& HtmlLogoPicture() {
  // A function-local static is built once, on the first call, with initialization that C++ makes
  // thread-safe, and it lives until the program ends.
  static const QLTImage s_image = FromMap(kLogoMap, kLogoPalette, kLogoTop, kLogoBottom);
  return s_image;
}

// Every character of kLinkMap is in kLinkPalette, so no pixel of this picture falls back to a row
// shade.
const QLTImage& HtmlLinkPicture() {
  // Top and bottom are both white, so Blend returns white for every row; a character missing from
  // the palette would come out white.
  static const QLTImage s_image =
      FromMap(kLinkMap, kLinkPalette, RGB(0xFF, 0xFF, 0xFF), RGB(0xFF, 0xFF, 0xFF));
  // The same reference is returned on every call.
  return s_image;
}

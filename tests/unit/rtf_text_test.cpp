// Text as it goes into an RTF document: the escaping of awkward inputs, the 7-bit encoding of
// characters above 127 (Unicode with the Windows-1252 byte or "?" as the fallback), and the
// entries of the font table.
#include "quillet/rtf/rtf_text.h"

#include <gtest/gtest.h>

#include <string>

#include "quillet/rtf/gen_rtf_target.h"

namespace {

TEST(RtfText, EscapeRtf) {
  struct Case {
    const char* label;
    std::string text, expected;
  } const cases[] = {
      {"empty", "", ""},
      {"plain ASCII keeps its bytes", "Plain text 123, ;:'\"!?%$#@&*()[]|~`^_=+-./",
       "Plain text 123, ;:'\"!?%$#@&*()[]|~`^_=+-./"},
      {"control characters are ASCII too", "a\tb\nc\rd\x01", "a\tb\nc\rd\x01"},
      {"backslash", "C:\\temp", "C:\\\\temp"},
      {"braces", "{x}", "\\{x\\}"},
      {"what looks like a control word", "\\par{\\b bold}", "\\\\par\\{\\\\b bold\\}"},
      {"angle brackets", "a<b>c", "a\\<<b\\>>c"},
      {"an escape is not escaped again", "\\{", "\\\\\\{"},
      {"Windows-1252 letters", "café Ñandú", "caf\\u233\\'e9 \\u209\\'d1and\\u250\\'fa"},
      {"Windows-1252 above 0x7F and below 0xA0", "€ „Œ“ ™ Ÿ",
       "\\u8364\\'80 \\u8222\\'84\\u338\\'8c\\u8220\\'93 \\u8482\\'99 \\u376\\'9f"},
      {"no-break space and ÿ", "\xC2\xA0ÿ", "\\u160\\'a0\\u255\\'ff"},
      {"a C1 control of an undefined slot", "\xC2\x81", "\\u129\\'81"},
      {"Greek", "αβγ Ω", "\\u945?\\u946?\\u947? \\u937?"},
      {"Cyrillic", "Жук", "\\u1046?\\u1091?\\u1082?"},
      {"CJK", "中文", "\\u20013?\\u25991?"},
      {"above 32767 is negative", "\xEF\xBC\xA1", "\\u-223?"},
      {"an emoji is a surrogate pair", "\xF0\x9F\x98\x80!", "\\u-10179?\\u-8704?!"},
      {"the last plane", "\xF4\x8F\xBF\xBF", "\\u-9217?\\u-8193?"},
      {"a digit after an encoded character", "α1", "\\u945?1"},
      {"malformed UTF-8",
       "a\xFF"
       "b\xC3",
       "a\\u-3?b\\u-3?"},
      {"an encoded surrogate is malformed", "\xED\xA0\x80", "\\u-3?\\u-3?\\u-3?"},
      {"a NUL is the replacement character", std::string("a\0b", 3), "a\\u-3?b"},
      {"everything at once", "{é}\\<Ж>", "\\{\\u233\\'e9\\}\\\\\\<<\\u1046?\\>>"},
  };
  // Every case goes through both entry points. The appended result must keep the leading "x", so
  // AppendEscapedRtf adds to the string rather than replacing it.
  for (const Case& c : cases) {
    EXPECT_EQ(EscapeRtf(c.text), c.expected) << c.label;
    CString appended = "x";
    AppendEscapedRtf(appended, c.text);
    EXPECT_EQ(appended, "x" + c.expected) << c.label;
  }
}

// The raw variant leaves RTF's specials alone and only encodes what is above 127.
TEST(RtfText, RawKeepsMarkup) {
  struct Case {
    std::string text, expected;
  } const cases[] = {
      {"{\\b bold}", "{\\b bold}"},
      {"{\\title Caf\xC3\xA9 }", "{\\title Caf\\u233\\'e9 }"},
      {"<\xCE\xB1>", "<\\u945?>"},
      {std::string("{\0}", 3), "{\\u-3?}"},
  };
  for (const Case& c : cases) {
    CString out;
    AppendRawRtf(out, c.text);
    EXPECT_EQ(out, c.expected) << c.text;
    // NeedsRtfEncoding must report true exactly for the inputs whose raw output differs from the
    // input. In these cases that means an input holding a byte above 127 or a NUL.
    EXPECT_EQ(NeedsRtfEncoding(c.text), c.text != c.expected) << c.text;
  }
}

// Family keyword from the high four bits of pitch-and-family, the pitch from its low two bits,
// the character set in decimal, the face name encoded (it is stored as Windows-1252).
TEST(RtfText, FontTableEntries) {
  struct Case {
    std::string face;
    BYTE nCharSet, nPitchAndFamily;
    std::string expected;
  } const cases[] = {
      {"Arial", 0, 0x22, "{\\f0\\fswiss\\fcharset0\\fprq2 Arial;}\n"},
      {"Any", 0, 0x00, "{\\f0\\fnil\\fcharset0\\fprq0 Any;}\n"},
      {"Times New Roman", 0, 0x12, "{\\f0\\froman\\fcharset0\\fprq2 Times New Roman;}\n"},
      {"Courier New", 0, 0x31, "{\\f0\\fmodern\\fcharset0\\fprq1 Courier New;}\n"},
      {"Script", 0, 0x43, "{\\f0\\fscript\\fcharset0\\fprq3 Script;}\n"},
      {"Decor", 0, 0x50, "{\\f0\\fdecor\\fcharset0\\fprq0 Decor;}\n"},
      {"Other", 0, 0x62, "{\\f0\\fnil\\fcharset0\\fprq2 Other;}\n"},
      {"High", 0, 0xF3, "{\\f0\\fnil\\fcharset0\\fprq3 High;}\n"},
      {"Greek", 161, 0x22, "{\\f0\\fswiss\\fcharset161\\fprq2 Greek;}\n"},
      {"Cyrillic", 204, 0x22, "{\\f0\\fswiss\\fcharset204\\fprq2 Cyrillic;}\n"},
      {"Gill Sans \xDCn\xEF"
       "code",
       0, 0x22, "{\\f0\\fswiss\\fcharset0\\fprq2 Gill Sans \\u220\\'dcn\\u239\\'efcode;}\n"},
      {"Odd{Face}", 0, 0x22, "{\\f0\\fswiss\\fcharset0\\fprq2 Odd\\{Face\\};}\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CGenRTFTarget::FontTableEntry(0, {c.face, c.nCharSet, c.nPitchAndFamily}), c.expected)
        << c.face;
  // The first argument is the font number written after \f, so 12 yields \f12. The cases above all
  // use 0.
  EXPECT_EQ(CGenRTFTarget::FontTableEntry(12, {"Arial", 0, 0x22}),
            "{\\f12\\fswiss\\fcharset0\\fprq2 Arial;}\n");
}

}  // namespace

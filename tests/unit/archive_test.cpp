/*
 * Tests CArchive's little-endian binary format: fixed-width integers, strings whose length prefix
 * grows from one byte to a word, a double word or eight bytes, a wide UTF-16 form behind the
 * marker 0xFF 0xFE 0xFF for text Windows-1252 cannot hold, and 60-byte LOGFONT records. Most tests
 * write into a default (storing) archive, compare the exact bytes, then wrap those bytes in a
 * loading archive, read them back in the same order and check that Remaining() reaches zero.
 * Malformed input must end in CArchiveException. ID_OBJECTLong serialization and the code-page
 * helpers the string forms rely on are checked here too.
 */
#include "quillet/archive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "quillet/host_interface.h"
#include "quillet/platform/codepage.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Joins the parts in the given order, so an expected file can be built as a length prefix followed
// by its payload.
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
Bytes Repeat(std::uint8_t b, std::size_t n) { return Bytes(n, b); }

// The int32 -2 is stored in two's complement, which gives the trailing FE FF FF FF.
TEST(Archive, IntegersAreLittleEndian) {
  CArchive ar;
  ar.WriteByte(0xAB);
  ar.WriteWord(0x1234);
  ar.WriteDWord(0xDEADBEEF);
  ar << static_cast<std::int32_t>(-2);
  EXPECT_EQ(ar.Bytes(), (Bytes{0xAB, 0x34, 0x12, 0xEF, 0xBE, 0xAD, 0xDE, 0xFE, 0xFF, 0xFF, 0xFF}));

  // Building an archive over a pointer and size makes it a loading archive that reads from the
  // start of those bytes.
  CArchive in(ar.Bytes().data(), ar.Bytes().size());
  EXPECT_TRUE(in.IsLoading());
  EXPECT_EQ(in.ReadByte(), 0xAB);
  EXPECT_EQ(in.ReadWord(), 0x1234);
  EXPECT_EQ(in.ReadDWord(), 0xDEADBEEFu);
  std::int32_t l = 0;
  in >> l;
  EXPECT_EQ(l, -2);
  EXPECT_EQ(in.Remaining(), 0u);
}

// Every length form of the single-byte string, written and read back.
TEST(Archive, StringLengthForms) {
  struct Case {
    const char* name;
    std::size_t length;
    Bytes prefix;
  } cases[] = {
      {"empty", 0, {0x00}},
      {"short", 3, {0x03}},
      {"254 fits one byte", 254, {0xFE}},
      {"255 needs a word", 255, {0xFF, 0xFF, 0x00}},
      {"300", 300, {0xFF, 0x2C, 0x01}},
      {"0xFFFD, the largest word", 0xFFFD, {0xFF, 0xFD, 0xFF}},
      {"0xFFFE needs a double word", 0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
      {"70000", 70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
  };
  // Worked prefixes: 300 is 0x012C, so FF then 2C 01; 70000 is 0x00011170, so FF FF FF then 70 11
  // 01 00. The word values 0xFFFF (double word follows) and 0xFFFE (wide marker) are reserved,
  // which is why 0xFFFD is the largest length a word holds.
  for (const auto& c : cases) {
    const std::string text(c.length, 'x');
    CArchive ar;
    ar.WriteString(text);
    EXPECT_EQ(ar.Bytes(), Concat({c.prefix, Repeat('x', c.length)})) << c.name;
    CArchive in(ar.Bytes().data(), ar.Bytes().size());
    EXPECT_EQ(in.ReadString(), text) << c.name;
    EXPECT_EQ(in.Remaining(), 0u) << c.name;
  }
}

TEST(Archive, ReadsTheEightByteLengthForm) {
  // The eight-byte form is FF, then the word FFFF, then the double word FFFFFFFF, then the length
  // as eight little-endian bytes (3 here).
  const Bytes file = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 0, 0, 0, 0, 'a', 'b', 'c'};
  CArchive in(file.data(), file.size());
  EXPECT_EQ(in.ReadString(), "abc");
}

TEST(Archive, SingleByteTextIsWindows1252) {
  CArchive ar;
  // The UTF-8 input is converted before counting, so the prefix is 6, the Windows-1252 length, not
  // the 9 UTF-8 bytes.
  ar.WriteString("caf\xC3\xA9 \xE2\x82\xAC");  // "café €"
  EXPECT_EQ(ar.Bytes(), (Bytes{6, 'c', 'a', 'f', 0xE9, ' ', 0x80}));
  CArchive in(ar.Bytes().data(), ar.Bytes().size());
  EXPECT_EQ(in.ReadString(), "caf\xC3\xA9 \xE2\x82\xAC");
}

// Text that Windows-1252 cannot hold goes into the wide form and comes back unchanged.
TEST(Archive, WideStrings) {
  const std::string greek = "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1";  // "Ωμέγα"
  CArchive ar;
  ar.WriteString(greek);
  // After the marker comes a count of UTF-16 units (5), then each unit little-endian; U+03A9 is
  // stored as A9 03.
  EXPECT_EQ(ar.Bytes(),
            (Bytes{0xFF, 0xFE, 0xFF, 5, 0xA9, 0x03, 0xBC, 0x03, 0xAD, 0x03, 0xB3, 0x03, 0xB1, 0x03}));
  CArchive in(ar.Bytes().data(), ar.Bytes().size());
  EXPECT_EQ(in.ReadString(), greek);

  // A long wide string uses the word length after the marker; astral characters take two units.
  std::string cjk;
  for (int i = 0; i < 150; ++i) cjk += "\xE6\xBC\xA2\xF0\x9F\x98\x80";  // 漢 and an emoji: 3 units
  CArchive ar2;
  ar2.WriteString(cjk);
  // 150 repeats of 3 units make 450 = 0x01C2: the count byte FF says a word follows, and that word
  // is C2 01.
  EXPECT_EQ(Bytes(ar2.Bytes().begin(), ar2.Bytes().begin() + 6), (Bytes{0xFF, 0xFE, 0xFF, 0xFF, 0xC2, 0x01}));
  CArchive in2(ar2.Bytes().data(), ar2.Bytes().size());
  EXPECT_EQ(in2.ReadString(), cjk);
}

TEST(Archive, FontIsSixtyBytes) {
  LOGFONT lf;
  lf.lfHeight = 12;
  lf.lfWeight = FW_BOLD;
  lf.lfItalic = 1;
  lf.lfCharSet = 2;
  lf.lfPitchAndFamily = 0x22;
  std::strcpy(lf.lfFaceName, "Arial");
  CArchive ar;
  ar.WriteFont(lf);
  // LOGFONT layout: four 4-byte fields up to offset 16, the weight 700 (0x02BC) at 16, italic at
  // 20, charset at 23, pitch and family at 27, and the 32-byte face name from 28, which gives 60
  // bytes.
  Bytes expected = {12,   0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    0,   0,   0,   0,   0,  0xBC,
                    0x02, 0, 0, 1, 0, 0, 2, 0, 0, 0, 0x22, 'A', 'r', 'i', 'a', 'l'};
  expected.resize(60, 0);
  EXPECT_EQ(ar.Bytes(), expected);
  CArchive in(ar.Bytes().data(), ar.Bytes().size());
  const LOGFONT back = in.ReadFont();
  EXPECT_EQ(std::memcmp(&back, &lf, sizeof lf), 0);
}

// Every malformed input ends with the file-format error, never a crash or a huge allocation.
TEST(Archive, ShortAndBadInputThrows) {
  struct Case {
    const char* name;
    Bytes bytes;
    enum { Word, DWord, String, Font } read;
  } cases[] = {
      {"word from one byte", {0x01}, Case::Word},
      {"double word from three bytes", {1, 2, 3}, Case::DWord},
      {"string with no prefix", {}, Case::String},
      {"string shorter than its length", {5, 'a', 'b'}, Case::String},
      {"word length cut", {0xFF, 0x2C}, Case::String},
      {"length beyond the file", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}, Case::String},
      {"eight-byte length of 2^63",
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0x80},
       Case::String},
      {"wide length beyond the file",
       {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},
       Case::String},
      {"wide text with an odd byte", {0xFF, 0xFE, 0xFF, 2, 'a', 0, 'b'}, Case::String},
      {"font of 59 bytes", Bytes(59, 0), Case::Font},
  };
  // Each case reads from a fresh loading archive over its own bytes. The long-length cases claim
  // far more text than the input holds, and the read must throw rather than allocate for that
  // length.
  for (const auto& c : cases) {
    CArchive in(c.bytes.data(), c.bytes.size());
    EXPECT_THROW(
        {
          switch (c.read) {
            case Case::Word:
              in.ReadWord();
              break;
            case Case::DWord:
              in.ReadDWord();
              break;
            case Case::String:
              in.ReadString();
              break;
            case Case::Font:
              in.ReadFont();
              break;
          }
        },
        CArchiveException)
        << c.name;
  }
}

// A default-constructed archive is storing, and any read from it throws.
TEST(Archive, ReadingAStoringArchiveThrows) {
  CArchive ar;
  EXPECT_TRUE(ar.IsStoring());
  EXPECT_THROW(ar.ReadWord(), CArchiveException);
}

// Serialize writes or reads depending on the archive, so the same call stores -1 as FF FF FF FF
// and then overwrites the 5 in back.
TEST(IdObjectLong, SerializesAsOneDWord) {
  ID_OBJECTLong id(-1);
  CArchive ar;
  id.Serialize(ar);
  EXPECT_EQ(ar.Bytes(), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
  ID_OBJECTLong back(5);
  CArchive in(ar.Bytes().data(), ar.Bytes().size());
  back.Serialize(in);
  EXPECT_EQ(back.m_lValue, -1);
  EXPECT_TRUE(back.IsEqual(id));
  EXPECT_FALSE(back.IsNotEqual(id));
  std::unique_ptr<ID_OBJECT> clone(id.Clone());
  EXPECT_TRUE(clone->IsEqual(id));
  ID_OBJECTLong other(3);
  other.Assign(id);
  EXPECT_EQ(other.m_lValue, -1);
}

// A different ID_OBJECT kind is not merely unequal: both IsEqual and Assign throw
// CInvalidArgException.
TEST(IdObjectLong, ComparingWithAnotherKindOfIdentifierIsAnError) {
  struct OtherID : ID_OBJECT {
    ID_OBJECT& Assign(const ID_OBJECT&) override { return *this; }
    BOOL IsNotEqual(const ID_OBJECT&) const override { return TRUE; }
    BOOL IsEqual(const ID_OBJECT&) const override { return FALSE; }
    void Serialize(CArchive&) override {}
    ID_OBJECT* Clone() const override { return new OtherID; }
    void Release() override { delete this; }
  } other;
  ID_OBJECTLong id(1);
  EXPECT_THROW(id.IsEqual(other), CInvalidArgException);
  EXPECT_THROW(id.Assign(other), CInvalidArgException);
}

// Every byte from 1 to 255 must survive the trip through UTF-8, including bytes Windows-1252
// leaves undefined.
TEST(CodePage, Windows1252RoundTrip) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  const std::string utf8 = Cp1252ToUtf8(all);
  EXPECT_EQ(Utf8ToCp1252(utf8), all);  // undefined bytes such as 0x81 survive too
  EXPECT_EQ(Cp1252ToUtf8("\x80\x99\xFF"), "\xE2\x82\xAC\xE2\x84\xA2\xC3\xBF");
}

// The result tests false both for text without a Windows-1252 form and for input that is not valid
// UTF-8 (truncated, overlong or an encoded surrogate).
TEST(CodePage, TextWithoutSingleByteForm) {
  EXPECT_FALSE(Utf8ToCp1252("\xCE\xA9"));      // Greek
  EXPECT_FALSE(Utf8ToCp1252("a\xC3"));         // cut sequence
  EXPECT_FALSE(Utf8ToCp1252("\xC0\x80"));      // overlong
  EXPECT_FALSE(Utf8ToCp1252("\xED\xA0\x80"));  // encoded surrogate
}

// A character beyond U+FFFF becomes a surrogate pair, and a high surrogate with no low one after
// it comes back as U+FFFD.
TEST(CodePage, Utf16) {
  EXPECT_EQ(Utf8ToUtf16("a\xF0\x9F\x98\x80"), (std::u16string{u'a', 0xD83D, 0xDE00}));
  EXPECT_EQ(Utf16ToUtf8(std::u16string{u'a', 0xD83D, 0xDE00}), "a\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{0xD83D, u'b'}),
            "\xEF\xBF\xBD"
            "b");  // unpaired surrogate
}

}  // namespace

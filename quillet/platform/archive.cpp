/*
 * Reads and writes a little-endian byte stream held in one vector: a loading archive copies its
 * bytes and advances m_pos through them, while a storing archive appends to the vector. Every read
 * goes through Need, which throws CArchiveException when the archive is storing or too few bytes
 * remain. Lengths use an escalating prefix: one byte, else 0xFF and a word, else also 0xFFFF and a
 * double word, else also 0xFFFFFFFF and two double words. Strings put a 0xFFFE word after the 0xFF
 * byte to mark UTF-16 text. Fonts are the LOGFONT fields in a fixed order followed by the
 * face-name bytes.
 */
#include "quillet/archive.h"

#include <cstring>
#include <utility>

#include "quillet/platform/codepage.h"
#include "quillet/platform/file_io.h"

namespace {
constexpr BYTE kLongLength = 0xFF;
constexpr WORD kWideMarker = 0xFFFE;
constexpr WORD kDWordLength = 0xFFFF;
constexpr DWORD kQWordLength = 0xFFFFFFFF;
}  // namespace

// The range constructor copies the bytes, so the caller's buffer need not outlive the archive.
CArchive::CArchive(const void* pData, std::size_t nSize)
    : m_mode(load),
      m_buffer(static_cast<const std::uint8_t*>(pData), static_cast<const std::uint8_t*>(pData) + nSize) {}

CArchive::CArchive() : m_mode(store) {}

// The archive holds its own copy, so the local vector may go when this returns.
CArchive CArchive::FromFile(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
  return CArchive(bytes.data(), bytes.size());
}

CArchive::CArchive(CArchive&&) noexcept = default;
CArchive& CArchive::operator=(CArchive&&) noexcept = default;
CArchive::~CArchive() = default;

void CArchive::Need(std::size_t nCount, const char* what) const {
  if (m_mode != load) throw CArchiveException("archive is not loading");
  if (nCount > Remaining()) throw CArchiveException(std::string("unexpected end of file reading ") + what);
}

BYTE CArchive::ReadByte() {
  Need(1, "a byte");
  return m_buffer[m_pos++];
}

WORD CArchive::ReadWord() {
  Need(2, "a word");
  // Low byte first: the bytes 34 12 give 0x1234.
  const WORD w = static_cast<WORD>(m_buffer[m_pos] | (m_buffer[m_pos + 1] << 8));
  m_pos += 2;
  return w;
}

DWORD CArchive::ReadDWord() {
  Need(4, "a double word");
  DWORD d = 0;
  // The loop starts at the last byte, so it ends up highest: 01 02 03 04 give 0x04030201.
  for (int i = 3; i >= 0; --i) d = (d << 8) | m_buffer[m_pos + i];
  m_pos += 4;
  return d;
}

void CArchive::Read(void* pBuf, std::size_t nCount) {
  Need(nCount, "raw bytes");
  if (nCount) std::memcpy(pBuf, m_buffer.data() + m_pos, nCount);
  m_pos += nCount;
}

// Each escape value means that the next, wider field follows. For example, 300 is stored as FF 2C
// 01: the byte is the escape and the word is 0x012C.
std::uint64_t CArchive::ReadLength() {
  const BYTE b = ReadByte();
  if (b < kLongLength) return b;
  const WORD w = ReadWord();
  if (w < kDWordLength) return w;  // 0xFFFE here is a plain length: the wide marker comes first only
  const DWORD d = ReadDWord();
  if (d < kQWordLength) return d;
  std::uint64_t q = ReadDWord();
  q |= static_cast<std::uint64_t>(ReadDWord()) << 32;
  return q;
}

// Decodes the same prefix as ReadLength, except that a 0xFFFE word after the 0xFF byte switches to
// UTF-16 and is followed by a full length prefix that counts code units.
CString CArchive::ReadString() {
  BYTE b = ReadByte();
  bool wide = false;
  std::uint64_t n = b;
  if (b == kLongLength) {
    WORD w = ReadWord();
    if (w == kWideMarker) {
      wide = true;
      n = ReadLength();
    } else if (w < kDWordLength) {
      n = w;
    } else {
      DWORD d = ReadDWord();
      n = d;
      if (d == kQWordLength) {
        n = ReadDWord();
        n |= static_cast<std::uint64_t>(ReadDWord()) << 32;
      }
    }
  }
  // Check the length against what is left before allocating anything for it.
  const std::uint64_t bytes = wide ? n * 2 : n;
  // The division test runs first, so a huge wide count whose doubling would wrap still fails. For
  // example, with 10 bytes left a count of 6 units throws because 6 > 5.
  if ((wide && n > Remaining() / 2) || bytes > Remaining())
    throw CArchiveException("string length beyond the end of the file");
  if (!wide) {
    // Narrow strings are Windows-1252 bytes and become UTF-8 here.
    std::string raw(reinterpret_cast<const char*>(m_buffer.data() + m_pos), static_cast<std::size_t>(n));
    m_pos += static_cast<std::size_t>(n);
    return Cp1252ToUtf8(raw);
  }
  std::u16string units(static_cast<std::size_t>(n), u'\0');
  for (auto& u : units) {
    u = static_cast<char16_t>(m_buffer[m_pos] | (m_buffer[m_pos + 1] << 8));
    m_pos += 2;
  }
  return Utf16ToUtf8(units);
}

LOGFONT CArchive::ReadFont() {
  Need(sizeof(LOGFONT), "a font");
  LOGFONT lf;
  // Signed fields travel as their 32-bit two's-complement pattern, so -12 reads back from F4 FF FF
  // FF.
  lf.lfHeight = static_cast<std::int32_t>(ReadDWord());
  lf.lfWidth = static_cast<std::int32_t>(ReadDWord());
  lf.lfEscapement = static_cast<std::int32_t>(ReadDWord());
  lf.lfOrientation = static_cast<std::int32_t>(ReadDWord());
  lf.lfWeight = static_cast<std::int32_t>(ReadDWord());
  lf.lfItalic = ReadByte();
  lf.lfUnderline = ReadByte();
  lf.lfStrikeOut = ReadByte();
  lf.lfCharSet = ReadByte();
  lf.lfOutPrecision = ReadByte();
  lf.lfClipPrecision = ReadByte();
  lf.lfQuality = ReadByte();
  lf.lfPitchAndFamily = ReadByte();
  Read(lf.lfFaceName, LF_FACESIZE);
  lf.lfFaceName[LF_FACESIZE - 1] = '\0';  // a damaged file must not leave the name unterminated
  return lf;
}

// Every Write helper funnels through here, so any of them throws on a loading archive.
void CArchive::Write(const void* pBuf, std::size_t nCount) {
  if (m_mode != store) throw CArchiveException("archive is not storing");
  const auto* p = static_cast<const std::uint8_t*>(pBuf);
  m_buffer.insert(m_buffer.end(), p, p + nCount);
}

void CArchive::WriteByte(BYTE b) { Write(&b, 1); }

void CArchive::WriteWord(WORD w) {
  const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8)};
  Write(bytes, 2);
}

void CArchive::WriteDWord(DWORD d) {
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(d >> 8),
                                 static_cast<std::uint8_t>(d >> 16), static_cast<std::uint8_t>(d >> 24)};
  Write(bytes, 4);
}

void CArchive::WriteLength(std::uint64_t n) {
  if (n < kLongLength) {
    WriteByte(static_cast<BYTE>(n));
    return;
  }
  WriteByte(kLongLength);
  // The test is against 0xFFFE, not 0xFFFF, so 0xFFFE and 0xFFFF go out in double-word form. A
  // word of 0xFFFE after 0xFF would make ReadString take it for the wide marker.
  if (n < kWideMarker) {
    WriteWord(static_cast<WORD>(n));
    return;
  }
  WriteWord(kDWordLength);
  if (n < kQWordLength) {
    WriteDWord(static_cast<DWORD>(n));
    return;
  }
  WriteDWord(kQWordLength);
  WriteDWord(static_cast<DWORD>(n));
  WriteDWord(static_cast<DWORD>(n >> 32));
}

void CArchive::WriteString(const CString& s) {
  // Text that fits Windows-1252 is written narrow with a plain length: "é" becomes 01 E9. Anything
  // else is written as FF, the marker FE FF, the unit count, and then the units. For example,
  // U+03B1 becomes FF FE FF 01 B1 03.
  if (const auto single = Utf8ToCp1252(s)) {
    WriteLength(single->size());
    Write(single->data(), single->size());
    return;
  }
  const std::u16string units = Utf8ToUtf16(s);
  WriteByte(kLongLength);
  WriteWord(kWideMarker);
  WriteLength(units.size());
  for (char16_t u : units) WriteWord(static_cast<WORD>(u));
}

// The field order must match ReadFont. All LF_FACESIZE name bytes are written, terminator and
// padding included.
void CArchive::WriteFont(const LOGFONT& lf) {
  WriteDWord(static_cast<DWORD>(lf.lfHeight));
  WriteDWord(static_cast<DWORD>(lf.lfWidth));
  WriteDWord(static_cast<DWORD>(lf.lfEscapement));
  WriteDWord(static_cast<DWORD>(lf.lfOrientation));
  WriteDWord(static_cast<DWORD>(lf.lfWeight));
  const BYTE bytes[8] = {lf.lfItalic,       lf.lfUnderline,     lf.lfStrikeOut, lf.lfCharSet,
                         lf.lfOutPrecision, lf.lfClipPrecision, lf.lfQuality,   lf.lfPitchAndFamily};
  Write(bytes, 8);
  Write(lf.lfFaceName, LF_FACESIZE);
}

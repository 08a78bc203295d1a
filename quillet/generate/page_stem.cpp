#include "quillet/generate/page_stem.h"

#include <fmt/printf.h>

#include <cstdint>
#include <cstring>

CString PageStemOf(const CString& strAnchor) {
  // The longest page name is the stem and "TabLkd.htm"; a page is first written under a name of
  // about 15 more characters; file systems allow 255 bytes.
  constexpr std::size_t kMaxStem = 200;
  constexpr std::size_t kKeptPrefix = 180;
  CString stem;
  for (const char c : strAnchor) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || std::strchr("#?%\"<>|*:", c)) continue;
    stem += c;
  }
  if (stem.size() <= kMaxStem) return stem;
  // FNV-1a of the whole stem: the same name gives the same page in every run.
  std::uint32_t nHash = 2166136261u;
  for (const char c : stem) nHash = (nHash ^ static_cast<unsigned char>(c)) * 16777619u;
  std::size_t nCut = kKeptPrefix;
  while (nCut > 0 && (static_cast<unsigned char>(stem[nCut]) & 0xC0) == 0x80) --nCut;  // whole characters
  return stem.substr(0, nCut) + fmt::sprintf("-%08x", nHash);
}

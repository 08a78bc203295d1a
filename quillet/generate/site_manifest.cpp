#include "quillet/generate/site_manifest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

// The folder of the pictures a site keeps beside its pages.
constexpr char kImagesFolder[] = "images/";

bool IsPlainName(std::string_view name, std::string_view extension) {
  return !name.empty() && name[0] != '.' && name.find_first_of("/\t\r\n") == std::string_view::npos &&
         name.ends_with(extension);
}

// "size<TAB>hash" (decimal, then 16 hexadecimal digits) into entry; false when it is not that.
bool ParseRecord(std::string_view record, SManifestEntry& entry) {
  const std::string_view::size_type nTab = record.find('\t');
  if (nTab == std::string_view::npos) return false;
  const std::string_view size = record.substr(0, nTab), hash = record.substr(nTab + 1);
  const auto [sizeEnd, sizeError] = std::from_chars(size.data(), size.data() + size.size(), entry.nSize);
  const auto [hashEnd, hashError] = std::from_chars(hash.data(), hash.data() + hash.size(), entry.nHash, 16);
  return sizeError == std::errc() && sizeEnd == size.data() + size.size() && entry.nSize >= 0 &&
         hashError == std::errc() && hashEnd == hash.data() + hash.size() && hash.size() == 16;
}

// True when the entry is a regular file (not a link) in a real folder of the site, with the bytes
// recorded: a link that took the images folder's name never leads a removal elsewhere.
bool IsStillOurs(const CString& strFolder, const SManifestEntry& entry) {
  struct stat st {};
  if (entry.strName.starts_with(kImagesFolder)) {
    const CString strImages = strFolder + CString(kImagesFolder, std::strlen(kImagesFolder) - 1);
    if (::lstat(strImages.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  }
  SManifestEntry now;
  return ReadRecord(strFolder + entry.strName, now) && now.nSize == entry.nSize && now.nHash == entry.nHash;
}

}  // namespace

bool IsSiteFile(std::string_view name, const SSiteKind& site) {
  if (name.starts_with(kImagesFolder)) return IsPlainName(name.substr(std::strlen(kImagesFolder)), "");
  return IsPlainName(name, site.pszPageExtension);
}

bool ReadRecord(const CString& strPath, SManifestEntry& entry) {
  const int fd = ::open(strPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool bOk = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  std::uint64_t nHash = 14695981039346656037ull;
  long long nSize = 0;
  char buffer[64 * 1024];
  while (bOk) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      bOk = n == 0;
      break;
    }
    for (ssize_t k = 0; k < n; ++k)
      nHash = (nHash ^ static_cast<unsigned char>(buffer[k])) * 1099511628211ull;
    nSize += n;
  }
  ::close(fd);
  if (!bOk) return false;
  entry.bRecorded = true;
  entry.nSize = nSize;
  entry.nHash = nHash;
  return true;
}

CString ManifestLine(const SManifestEntry& entry) {
  if (!entry.bRecorded) return entry.strName + "\n";
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(entry.nHash));
  return entry.strName + "\t" + std::to_string(entry.nSize) + "\t" + hash + "\n";
}

std::vector<SManifestEntry> ReadManifest(const CString& strPath, const SSiteKind& site) {
  std::vector<SManifestEntry> entries;
  std::ifstream in(strPath);
  for (std::string line; std::getline(in, line);) {
    SManifestEntry entry;
    const std::string::size_type nTab = line.find('\t');
    entry.strName = line.substr(0, nTab);
    if (!IsSiteFile(entry.strName, site)) continue;
    entry.bRecorded =
        nTab != std::string::npos && ParseRecord(std::string_view(line).substr(nTab + 1), entry);
    entries.push_back(std::move(entry));
  }
  return entries;
}

void RemoveStaleFiles(const CString& strFolder, const std::vector<SManifestEntry>& earlier,
                      const std::set<CString>& written) {
  for (const SManifestEntry& entry : earlier)
    if (entry.bRecorded && !written.count(entry.strName) && IsStillOurs(strFolder, entry))
      ::unlink((strFolder + entry.strName).c_str());
}

bool WriteManifest(COutputSink& sink, const SSiteKind& site, std::set<CString>& written, CString& strError) {
  CString text;
  for (const CString& name : sink.Names()) {
    if (!IsSiteFile(name, site)) continue;
    written.insert(name);
    SManifestEntry entry;
    entry.strName = name;
    const CString strLocation = sink.LocationOf(name);
    if (!strLocation.empty()) ReadRecord(strLocation, entry);
    text += ManifestLine(entry);
  }
  return sink.WriteFile(site.pszManifest, text, false, strError);
}

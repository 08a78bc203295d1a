#include "quillet/generate/site_manifest.h"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "quillet/generate/file_records.h"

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
  const SFileRecord record = ReadFileRecords({strPath}).front();
  if (!record.bRead) return false;
  entry.bRecorded = true;
  entry.nSize = record.nSize;
  entry.nHash = record.nHash;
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
  // The files are read in one pass, side by side; a file without a location (a memory sink's) is
  // listed without a record.
  std::vector<SManifestEntry> entries;
  std::vector<CString> locations;
  std::vector<std::size_t> located;  // the entry of each location
  for (const CString& name : sink.Names()) {
    if (!IsSiteFile(name, site)) continue;
    written.insert(name);
    entries.push_back(SManifestEntry{name});
    const CString strLocation = sink.LocationOf(name);
    if (strLocation.empty()) continue;
    locations.push_back(strLocation);
    located.push_back(entries.size() - 1);
  }
  const std::vector<SFileRecord> records = ReadFileRecords(locations);
  for (std::size_t k = 0; k < records.size(); ++k) {
    if (!records[k].bRead) continue;
    SManifestEntry& entry = entries[located[k]];
    entry.bRecorded = true;
    entry.nSize = records[k].nSize;
    entry.nHash = records[k].nHash;
  }
  CString text;
  for (const SManifestEntry& entry : entries) text += ManifestLine(entry);
  return sink.WriteFile(site.pszManifest, text, false, strError);
}

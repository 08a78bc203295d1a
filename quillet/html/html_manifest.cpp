/*
 * Keeps the trace of an HTML run's output and uses it to delete pages and pictures that a later
 * run no longer writes. ManifestLine produces each trace line from a file's stat result,
 * ReadManifest parses those lines back into entries, and RemoveStaleFiles deletes an earlier entry
 * only if its file is absent from the new run's written set and IsStillOurs still matches the
 * recorded size and modification time.
 */
#include "quillet/html/html_manifest.h"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <fstream>

namespace {

// The folder of the pictures a site keeps beside its pages.
constexpr char kImagesFolder[] = "images/";

// Extension "" always matches, so "images/a.png" passes as "a.png", while "sub/x.htm" fails on the
// '/'.
bool IsPlainName(std::string_view name, std::string_view extension) {
  return !name.empty() && name[0] != '.' && name.find_first_of("/\t\r\n") == std::string_view::npos &&
         name.ends_with(extension);
}

bool ReadNumber(std::string_view text, long long& n) {
  // from_chars rejects leading blanks or '+', and the whole field must be consumed, so "12x"
  // fails.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  return ec == std::errc() && end == text.data() + text.size() && n >= 0;
}

// "size<TAB>seconds.nanoseconds" into entry; false when it is not that.
bool ReadRecord(std::string_view record, SManifestEntry& entry) {
  // With "1024\t17.5", size is 1024, seconds 17 and nanoseconds 5; ManifestLine writes tv_nsec
  // unpadded, so the round trip compares equal.
  const std::string_view::size_type nTab = record.find('\t');
  if (nTab == std::string_view::npos) return false;
  const std::string_view time = record.substr(nTab + 1);
  const std::string_view::size_type nDot = time.find('.');
  return nDot != std::string_view::npos && ReadNumber(record.substr(0, nTab), entry.nSize) &&
         ReadNumber(time.substr(0, nDot), entry.nSeconds) &&
         ReadNumber(time.substr(nDot + 1), entry.nNanoseconds);
}

// True when name is a regular file (not a link) in a real folder of the site: a link that took the
// images folder's name never leads a removal elsewhere.
bool IsStillOurs(const CString& strFolder, const SManifestEntry& entry) {
  struct stat st {};
  // lstat is used on "images" without its slash, so a symbolic link standing in for the folder
  // fails S_ISDIR.
  if (entry.strName.starts_with(kImagesFolder)) {
    const CString strImages = strFolder + CString(kImagesFolder, std::strlen(kImagesFolder) - 1);
    if (::lstat(strImages.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  }
  return ::lstat((strFolder + entry.strName).c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         st.st_size == entry.nSize && st.st_mtim.tv_sec == entry.nSeconds &&
         st.st_mtim.tv_nsec == entry.nNanoseconds;
}

}  // namespace

bool IsSiteFile(std::string_view name) {
  // Only names one level under images/ are accepted, whatever their extension.
  if (name.starts_with(kImagesFolder)) return IsPlainName(name.substr(std::strlen(kImagesFolder)), "");
  return IsPlainName(name, ".htm");
}

CString ManifestLine(const CString& strName, const struct stat* pStatus) {
  // A name-only line reads back with bRecorded false, so RemoveStaleFiles never deletes that file.
  if (!pStatus) return strName + "\n";
  return strName + "\t" + std::to_string(static_cast<long long>(pStatus->st_size)) + "\t" +
         std::to_string(static_cast<long long>(pStatus->st_mtim.tv_sec)) + "." +
         std::to_string(static_cast<long long>(pStatus->st_mtim.tv_nsec)) + "\n";
}

std::vector<SManifestEntry> ReadManifest(const CString& strPath) {
  std::vector<SManifestEntry> entries;
  std::ifstream in(strPath);
  for (std::string line; std::getline(in, line);) {
    SManifestEntry entry;
    const std::string::size_type nTab = line.find('\t');
    // With no tab, substr(0, npos) takes the whole line as the name.
    entry.strName = line.substr(0, nTab);
    if (!IsSiteFile(entry.strName)) continue;
    // A site file whose record is malformed is still kept, but as unrecorded.
    entry.bRecorded = nTab != std::string::npos && ReadRecord(std::string_view(line).substr(nTab + 1), entry);
    entries.push_back(std::move(entry));
  }
  return entries;
}

void RemoveStaleFiles(const CString& strFolder, const std::vector<SManifestEntry>& earlier,
                      const std::set<CString>& written) {
  // Entries are matched against written by exact name.
  for (const SManifestEntry& entry : earlier)
    if (entry.bRecorded && !written.count(entry.strName) && IsStillOurs(strFolder, entry))
      ::unlink((strFolder + entry.strName).c_str());
}

// The trace of the files an HTML run put in place, ".quillet-pages" in the output folder: one line
// per page or picture with its name, size and modification time. The next run removes a file of
// the trace that it does not write again only when the file is still exactly as this program left
// it; a file the user changed or put there, and a line without the record (a trace of an earlier
// version, or one written by hand), are never removed.
#pragma once

#include <set>
#include <string_view>
#include <vector>

#include "quillet/win_types.h"

struct stat;

// The name of the trace in the output folder.
inline constexpr char kManifestName[] = ".quillet-pages";

struct SManifestEntry {
  CString strName;
  bool bRecorded = false;  // size and time were given
  long long nSize = 0;
  long long nSeconds = 0;
  long long nNanoseconds = 0;
};

// A file a trace may list: a page beside the main page, or a picture in the images folder;
// nothing hidden, nothing further down, nothing that would break a line of the trace.
bool IsSiteFile(std::string_view name);

// The line of one file, with the record of its status when there is one (a folder's file).
CString ManifestLine(const CString& strName, const struct stat* pStatus);

// The entries of a trace; what is not a site file is skipped. None when there is no trace.
std::vector<SManifestEntry> ReadManifest(const CString& strPath);

// Removes each file of earlier that is not in written, is a regular file in a real folder of the
// site (strFolder, ending with '/'), and still has the recorded size and modification time.
void RemoveStaleFiles(const CString& strFolder, const std::vector<SManifestEntry>& earlier,
                      const std::set<CString>& written);

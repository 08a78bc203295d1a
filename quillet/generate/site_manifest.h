// The trace of the files a site report (HTML, Markdown) put in place, a hidden file in the output
// folder: one line per page or picture with its name, size and a hash of its bytes (FNV-1a, 64 bits; the same
// bytes give the same trace in every run). The next run removes a file of the trace that it does not write
// again only when the file still has exactly the bytes this program wrote; a file the user changed or put
// there, and a line without the record (a trace of an earlier version, or one written by hand), are never
// removed.
#pragma once

#include <cstdint>
#include <set>
#include <string_view>
#include <vector>

#include "quillet/platform/output_sink.h"
#include "quillet/win_types.h"

// A kind of site: the name of its trace in the output folder and the extension of its pages. Each
// kind keeps its own trace, so that a run of one never takes the other's pages for its own.
struct SSiteKind {
  const char* pszManifest;
  const char* pszPageExtension;
};
inline constexpr SSiteKind kHtmlSite{".quillet-pages", ".htm"};
inline constexpr SSiteKind kMarkdownSite{".quillet-markdown-pages", ".md"};

struct SManifestEntry {
  CString strName;
  bool bRecorded = false;  // size and hash were given
  long long nSize = 0;
  std::uint64_t nHash = 0;
};

// A file a trace may list: a page beside the main page, or a picture in the images folder;
// nothing hidden, nothing further down, nothing that would break a line of the trace.
bool IsSiteFile(std::string_view name, const SSiteKind& site);

// Reads the regular file at strPath (never through a link) into entry's record; false when it
// cannot be read.
bool ReadRecord(const CString& strPath, SManifestEntry& entry);

// The line of one entry, with its record when it has one.
CString ManifestLine(const SManifestEntry& entry);

// The entries of a trace; what is not a site file is skipped. None when there is no trace.
std::vector<SManifestEntry> ReadManifest(const CString& strPath, const SSiteKind& site);

// Writes the trace of the site files the sink holds (as the sink's file site.pszManifest, put in
// place with the rest of the report) and gives their names in written; false, with the file and
// the reason in strError, when it cannot.
bool WriteManifest(COutputSink& sink, const SSiteKind& site, std::set<CString>& written, CString& strError);

// Removes each file of earlier that is not in written, is a regular file in a real folder of the
// site (strFolder, ending with '/'), and still has the recorded size and hash.
void RemoveStaleFiles(const CString& strFolder, const std::vector<SManifestEntry>& earlier,
                      const std::set<CString>& written);

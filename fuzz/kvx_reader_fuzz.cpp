// Drives the ".kvx" report reader with arbitrary bytes: no crash, leak or hang; an error names a
// line of the file; whatever reads is written back in the format and read again to the same
// reports (names, types, paths, in order).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "kvx/kvx_reader.h"

namespace {

std::string Write(const std::vector<kvx::Report>& reports) {
  std::string text = "kvx 1\n";
  for (const kvx::Report& r : reports) {
    text += "report " + r.name + "\ntype " + r.type + "\n";
    for (const kvx::Show& show : r.shows) text += "show " + kvx::PathText(show.path) + "\n";
    text += "end\n";
  }
  return text;
}

bool Same(const std::vector<kvx::Report>& a, const std::vector<kvx::Report>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].name != b[i].name || a[i].type != b[i].type || a[i].shows.size() != b[i].shows.size())
      return false;
    for (std::size_t j = 0; j < a[i].shows.size(); ++j)
      if (a[i].shows[j].path != b[i].shows[j].path) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<kvx::Report> reports;
  kvx::Error error;
  if (!kvx::Read(text, reports, error)) {
    const auto nLines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    if (error.nLine < 0 || error.nLine > nLines || error.message.empty()) std::abort();
    return 0;
  }
  if (reports.empty()) std::abort();
  // Writing spells paths with blanks around '/': a line at the limit may grow past it.
  const std::string written = Write(reports);
  std::size_t nLongest = 0;
  for (std::size_t nStart = 0, nEnd; nStart < written.size(); nStart = nEnd + 1) {
    nEnd = written.find('\n', nStart);
    nLongest = std::max(nLongest, nEnd - nStart);
  }
  if (nLongest > kvx::kMaxLineLength || written.size() > kvx::kMaxFileSize) return 0;
  std::vector<kvx::Report> again;
  if (!kvx::Read(written, again, error) || !Same(reports, again)) std::abort();
  return 0;
}

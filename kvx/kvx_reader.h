// The reader of ".kvx" report files (docs/kvx-format.md): report definitions in a small line
// format, read into names and property paths. It knows nothing of a model; kvx_resolve.h finds
// the names in one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kvx {

// One "show" line: the names of the properties from the object type down to a plain property.
struct Show {
  std::vector<std::string> path;
  int nLine = 0;
};

struct Report {
  std::string name;
  int nLine = 0;  // of its "report" line
  std::string type;
  int nTypeLine = 0;
  std::vector<Show> shows;
};

// What is wrong with a file and on which line (1-based).
struct Error {
  int nLine = 0;
  std::string message;
};

// Limits that keep a damaged or hostile file from taking the process's memory.
constexpr std::size_t kMaxFileSize = 16u << 20;
constexpr std::size_t kMaxLineLength = 4096;
constexpr std::size_t kMaxReports = 10000;
constexpr std::size_t kMaxShowsPerReport = 10000;
constexpr std::size_t kMaxPathDepth = 100;

// Reads a whole file's text. On success fills reports (in file order) and returns true; otherwise
// fills error and returns false, with reports unspecified.
bool Read(std::string_view text, std::vector<Report>& reports, Error& error);

// A path as the file writes it: names joined by " / ", with '/' and '\' escaped.
std::string PathText(const std::vector<std::string>& path);

}  // namespace kvx

/*
 * Parses a report file line by line. Read splits the text at '\n' and passes each line with its
 * 1-based number to CReader, which stops at the first bad line by filling error through Fail.
 * CReader holds the header flag, the report now open and the names seen so far, and Finish checks
 * what only the end of the file can show. Each line must first be UTF-8 text within
 * kMaxLineLength, and the limits bound the reports, the shows and the path depth.
 */
#include "kvx_reader.h"

#include <map>
#include <optional>
#include <utility>

namespace kvx {

namespace {

constexpr std::string_view kMagic = "kvx";
constexpr std::string_view kVersion = "1";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Only spaces and tabs count as blanks.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Length of the UTF-8 sequence that starts s, 0 when it is not one (overlong forms, surrogates
// and values above U+10FFFF included).
std::size_t Utf8Length(std::string_view s) {
  // s is never empty here, because CheckText passes the rest of the line from a position inside
  // it.
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return 1;
  std::size_t n = 0;
  unsigned min = 0, cp = 0;
  // Example: bytes E2 82 AC give n 3 and cp 0x2 to start; the two continuation bytes make cp
  // 0x20AC, which is not below min 0x800, so the length is 3.
  if ((b0 & 0xE0) == 0xC0) {
    n = 2, min = 0x80, cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3, min = 0x800, cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4, min = 0x10000, cp = b0 & 0x07;
  } else {
    return 0;
  }
  if (s.size() < n) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // min rejects overlong forms: C0 80 decodes to 0, which is below 0x80, so it returns 0.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

// Why a line is not text, or nothing when it is.
std::optional<std::string> CheckText(std::string_view line) {
  if (line.size() > kMaxLineLength) return "line longer than " + std::to_string(kMaxLineLength) + " bytes";
  for (std::size_t i = 0; i < line.size();) {
    const auto c = static_cast<unsigned char>(line[i]);
    // Tab is the only control byte allowed. A line's final '\r' is removed before this check, but
    // a '\r' anywhere else is rejected.
    if (c < 0x20 && c != '\t') return "control character " + std::to_string(c) + " (not a text file?)";
    if (c == 0x7F) return "control character 127 (not a text file?)";
    const std::size_t n = Utf8Length(line.substr(i));
    if (n == 0) return "not UTF-8 text";
    i += n;
  }
  return std::nullopt;
}

// Splits a "show" argument at unescaped '/' into trimmed names; nothing when a name is empty or
// an escape is unknown (why in reason).
std::optional<std::vector<std::string>> SplitPath(std::string_view text, std::string& reason) {
  std::vector<std::string> path;
  std::string name;
  // Closes the name being built. An empty name, as in "a//b", fails here, and so does the name
  // past kMaxPathDepth.
  auto finish = [&]() -> bool {
    std::string_view trimmed = Trim(name);
    if (trimmed.empty()) {
      reason = "a property path has an empty name";
      return false;
    }
    if (path.size() >= kMaxPathDepth) {
      reason = "a property path deeper than " + std::to_string(kMaxPathDepth) + " names";
      return false;
    }
    path.emplace_back(trimmed);
    name.clear();
    return true;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      // Escaped characters join the name: "a\/b / c" gives the names "a/b" and "c".
      if (i + 1 < text.size() && (text[i + 1] == '/' || text[i + 1] == '\\')) {
        name += text[++i];
        continue;
      }
      reason = "'\\' is written before '/' or '\\' only";
      return std::nullopt;
    }
    if (c == '/') {
      if (!finish()) return std::nullopt;
      continue;
    }
    name += c;
  }
  // The text after the last '/' is a name too, so an argument that ends in '/' fails.
  if (!finish()) return std::nullopt;
  return path;
}

std::string Quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

class CReader {
 public:
  CReader(std::vector<Report>& reports, Error& error) : m_reports(reports), m_error(error) {}

  bool Line(int nLine, std::string_view raw) {
    m_nLine = nLine;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    if (auto why = CheckText(raw)) return Fail(*why);
    const std::string_view line = Trim(raw);
    // A comment must start the line after its blanks; a '#' after a keyword belongs to the
    // argument.
    if (line.empty() || line.front() == '#') return true;

    std::size_t nEnd = 0;
    while (nEnd < line.size() && !IsBlank(line[nEnd])) ++nEnd;
    const std::string_view keyword = line.substr(0, nEnd);
    const std::string_view argument = Trim(line.substr(nEnd));

    // Only blank and comment lines may come before the header, which must be exactly the keyword
    // kvx and the argument 1.
    if (!m_bHeader) {
      if (keyword != kMagic) return Fail("expected 'kvx 1' first: this is not a kvx report file");
      if (argument != kVersion)
        return Fail("version " + Quoted(argument) + " is not supported (this reader knows version 1)");
      m_bHeader = true;
      return true;
    }
    if (keyword == kMagic) return Fail("'kvx' comes once, before the first report");
    if (keyword == "report") return StartReport(argument);
    if (keyword == "type" || keyword == "show" || keyword == "end") {
      // type, show and end all act on m_pOpen, so each of them needs an open report.
      if (!m_pOpen) return Fail(Quoted(keyword) + " outside a report (a report begins with 'report NAME')");
      if (keyword == "type") return SetType(argument);
      if (keyword == "show") return AddShow(argument);
      return EndReport(argument);
    }
    return Fail("unknown keyword " + Quoted(keyword) + " (kvx, report, type, show or end)");
  }

  bool Finish(int nLastLine) {
    m_nLine = nLastLine;
    if (!m_bHeader) return Fail("empty file: expected 'kvx 1' and report definitions");
    if (m_pOpen)
      return Fail("report " + Quoted(m_pOpen->name) + " (line " + std::to_string(m_pOpen->nLine) +
                  ") has no 'end'");
    if (m_reports.empty()) return Fail("no reports in the file");
    return true;
  }

 private:
  bool Fail(std::string message) {
    m_error.nLine = m_nLine;
    m_error.message = std::move(message);
    return false;
  }

  bool StartReport(std::string_view name) {
    if (m_pOpen)
      return Fail("'report' before the 'end' of report " + Quoted(m_pOpen->name) + " (line " +
                  std::to_string(m_pOpen->nLine) + ")");
    if (name.empty()) return Fail("'report' needs a name");
    if (m_reports.size() >= kMaxReports) return Fail("more than " + std::to_string(kMaxReports) + " reports");
    // The line is stored with the name so a duplicate can point at the first definition.
    const auto [it, bNew] = m_names.emplace(std::string(name), m_nLine);
    if (!bNew)
      return Fail("a report named " + Quoted(name) + " is already defined (line " +
                  std::to_string(it->second) + ")");
    // m_pOpen points into m_reports. A push_back happens only here and only when no report is
    // open, so no reallocation leaves the pointer dangling.
    m_reports.push_back(Report{std::string(name), m_nLine, {}, 0, {}});
    m_pOpen = &m_reports.back();
    // Duplicate paths are checked within one report only.
    m_shown.clear();
    return true;
  }

  bool SetType(std::string_view type) {
    if (type.empty()) return Fail("'type' needs the name of an object type");
    // nTypeLine 0 means no type yet, since line numbers start at 1.
    if (m_pOpen->nTypeLine)
      return Fail("report " + Quoted(m_pOpen->name) + " already has a type (line " +
                  std::to_string(m_pOpen->nTypeLine) + ")");
    m_pOpen->type = std::string(type);
    m_pOpen->nTypeLine = m_nLine;
    return true;
  }

  bool AddShow(std::string_view argument) {
    if (argument.empty()) return Fail("'show' needs a property path");
    if (m_pOpen->shows.size() >= kMaxShowsPerReport)
      return Fail("more than " + std::to_string(kMaxShowsPerReport) + " properties in one report");
    std::string reason;
    std::optional<std::vector<std::string>> path = SplitPath(argument, reason);
    if (!path) return Fail(reason);
    // Paths are compared as name lists after unescaping and trimming, so "a / b" and "a/b" count
    // as the same path.
    const auto [it, bNew] = m_shown.emplace(*path, m_nLine);
    if (!bNew)
      return Fail(Quoted(PathText(*path)) + " is shown twice in report " + Quoted(m_pOpen->name) + " (line " +
                  std::to_string(it->second) + ")");
    m_pOpen->shows.push_back(Show{std::move(*path), m_nLine});
    return true;
  }

  bool EndReport(std::string_view argument) {
    if (!argument.empty()) return Fail("'end' takes nothing after it");
    // A type is required, but it may come before or after the report's show lines.
    if (!m_pOpen->nTypeLine) return Fail("report " + Quoted(m_pOpen->name) + " has no 'type'");
    m_pOpen = nullptr;
    return true;
  }

  std::vector<Report>& m_reports;
  Error& m_error;
  int m_nLine = 0;
  bool m_bHeader = false;
  Report* m_pOpen = nullptr;  // the report between its "report" and "end" lines
  std::map<std::string, int> m_names;
  std::map<std::vector<std::string>, int> m_shown;  // paths of the open report
};

}  // namespace

bool Read(std::string_view text, std::vector<Report>& reports, Error& error) {
  reports.clear();
  if (text.size() > kMaxFileSize) {
    // The shift gives the size in MiB: 16 << 20 shifted right by 20 is 16.
    error = Error{0, "file larger than " + std::to_string(kMaxFileSize >> 20) + " MiB"};
    return false;
  }
  // A byte order mark, as some editors write at the start of UTF-8 text, is not part of the text.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  CReader reader(reports, error);
  int nLine = 0;
  std::size_t nStart = 0;
  // A final '\n' ends the last line without starting another, so "kvx 1\n" is one line.
  while (nStart < text.size()) {
    std::size_t nEnd = text.find('\n', nStart);
    if (nEnd == std::string_view::npos) nEnd = text.size();
    if (!reader.Line(++nLine, text.substr(nStart, nEnd - nStart))) return false;
    nStart = nEnd + 1;
  }
  return reader.Finish(nLine == 0 ? 1 : nLine);
}

// Reverses SplitPath's escaping: the names "a/b" and "c" give "a\/b / c", which SplitPath reads
// back as the same names.
std::string PathText(const std::vector<std::string>& path) {
  std::string text;
  for (const std::string& name : path) {
    if (!text.empty()) text += " / ";
    for (char c : name) {
      if (c == '/' || c == '\\') text += '\\';
      text += c;
    }
  }
  return text;
}

}  // namespace kvx

// The readers the PDF tests check the binding's files with (qpdf, poppler-utils), run without a
// shell, and what the tests read back through them: page count and text, fonts, document
// information, and the outline, destinations and links of qpdf's JSON view.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace pdftest {

struct ToolResult {
  int status = -1;  // exit status, -1 when it could not be run
  std::string out;  // standard output
};

// Runs argv[0] (looked up in PATH) with the arguments; standard error is discarded, or taken
// with the output when withErrors is set.
ToolResult RunTool(const std::vector<std::string>& argv, bool withErrors = false);
bool HaveTool(const std::string& name);
// True when qpdf, pdftotext, pdffonts and pdfinfo are all installed.
bool HaveReaders();

// The text of one page (1-based) as pdftotext reads it.
std::string PageText(const std::string& pdf, int page);
int PageCount(const std::string& pdf);
// "qpdf --check" succeeded without warnings.
bool QpdfCheck(const std::string& pdf, std::string& report);
// Rows of pdffonts: font name and whether it is embedded and a subset.
struct FontRow {
  std::string name;
  bool embedded = false;
  bool subset = false;
};
std::vector<FontRow> Fonts(const std::string& pdf);
// A field of pdfinfo ("Title", "Author", ...).
std::string InfoField(const std::string& pdf, const std::string& field);

struct OutlineEntry {
  std::string title;
  int page = 0;  // destination page, 1-based
  int depth = 0;
};
struct LinkAnnotation {
  int page = 0;         // the page it sits on
  int targetPage = 0;   // where it leads (0: it leads nowhere)
  double rect[4] = {};  // llx, lly, urx, ury
};
struct Navigation {
  std::vector<OutlineEntry> outline;        // in document order, depth first
  std::map<std::string, int> destinations;  // named destination -> page
  std::vector<LinkAnnotation> links;
};
Navigation ReadNavigation(const std::string& pdf);

}  // namespace pdftest

// What the PDFlib binding keeps of a document until end_document: the pages in final order with
// their display lists, the outline, the document information and the page targets of links.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "quillet/pdf/display_list.h"
#include "quillet/pdf/images.h"

namespace pdfbinding {

struct Page {
  double width = 0, height = 0;
  std::vector<PageStore::Chunk> spilled;  // earlier parts of the display list, in order
  std::string ops;                        // the part still in memory
  bool ended = false;
  // The graphics state a suspended page resumes with.
  Rgb fill, stroke;
  double lineWidth = 1;
  bool pathOpen = false;
  std::size_t counted = 0;  // bytes of ops counted against the memory budget
};

struct Bookmark {
  std::string text;
  int parent = 0;            // bookmark handle, 0 for the top level
  std::string destName;      // a named destination, or
  int page = 0;              // a final page position, or
  const Page* at = nullptr;  // the page that was current when it was made
  bool open = false;
};

struct Document {
  std::vector<std::unique_ptr<Page>> pages;  // in final order
  std::vector<Bookmark> bookmarks;           // handle = index + 1
  std::map<std::string, std::string> info;   // cairo metadata key name -> UTF-8 value
  std::set<int> pageTargets;                 // final page positions that links lead to
  std::set<std::string> destNames;
};

// The name of the hidden destination at the top of page position n.
std::string PageDestName(int n);

}  // namespace pdfbinding

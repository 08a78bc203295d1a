// The output types, described once: one row per kind of report with everything the template, the
// dialogs, the run driver and the hosts need to know about it. The generator of each type is not
// here: the library's composition registers it (generate/output_types.h), so that this layer never
// depends on a generator. Adding an output type is its folder, its row here and its factory.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "quillet/resources/string_ids.h"
#include "quillet/template/template.h"
#include "quillet/win_types.h"

// The types after the first four (whose numbers and "Export As" identifiers template.h names):
// Markdown, its number and its node's fixed identifier.
enum { QLT_OUTPUT_MARKDOWN = QLT_OUTPUT_PDF + 1 };
enum : std::int32_t { QLT_ID_MARKDOWN = QLT_ID_PDF - 1 };

struct SOutputType {
  int nType;            // the number template and preference files hold
  const char* pszWord;  // as hosts name it on a command line and the JSON form of a template
  // Further words a host may name it by (after the files it writes); null where there are fewer.
  const char* apszOtherWords[2];
  const char* pszName;       // as messages name it: "HTML", "RTF", "TEXT", "PDF"
  unsigned int nLabel;       // string id of its label in the "Export As" tree and the type lists
  std::int32_t nTreeID;      // the fixed identifier of its node under "Export As" in a document tree
  const char* pszExtension;  // the extension (no dot) of the report's main file
  int nPictureFormat;        // the picture kind the host draws for it: 2 JPEG, 1 metafile, 0 none
  int nExtraSteps;           // progress texts of the generator beyond one per section, plus two
  bool bPictures;            // picture sections show their pictures
  bool bIndex;               // the report has an index of the objects it names
  bool bContents;            // the report has a table of contents
};

namespace output_type_detail {

// The label of the Markdown type in the string table ("Markdown").
inline constexpr unsigned int kMarkdownLabel = 33002;

// HTML, RTF and PDF step once per page or part besides the sections: HTML its main, components and
// title pages; RTF its beginning, end, title, header and footer, and contents; PDF its beginning,
// end, title, contents and index. TEXT writes one file per run and steps per section only.
// clang-format off
inline constexpr SOutputType kOutputTypeRows[] = {
    {QLT_OUTPUT_HTML, "html", {}, "HTML", IDS_HTML, QLT_ID_HTML, "htm", 2, 3, true, false, true},
    {QLT_OUTPUT_RTF, "rtf", {}, "RTF", IDS_RTF_READER, QLT_ID_RTF, "rtf", 1, 5, true, false, true},
    // TEXT writes a .csv file with the comma and a .txt file with any other delimiter.
    {QLT_OUTPUT_TEXT, "text", {"csv", "txt"}, "TEXT", IDS_TEXT_READER, QLT_ID_TEXT, "csv", 0, 0, false, false, false},
    {QLT_OUTPUT_PDF, "pdf", {}, "PDF", IDS_PDF, QLT_ID_PDF, "pdf", 2, 5, true, true, true},
    // Markdown steps once for "README.md" besides the sections.
    {QLT_OUTPUT_MARKDOWN, "markdown", {"md"}, "Markdown", kMarkdownLabel, QLT_ID_MARKDOWN, "md", 2, 1, true, false, true},
};
// clang-format on

// The types are numbered 1, 2, 3 ... in row order: files hold the number, and range checks take
// the first and the last row.
consteval bool NumberedInOrder() {
  for (std::size_t i = 0; i < std::size(kOutputTypeRows); ++i)
    if (kOutputTypeRows[i].nType != static_cast<int>(i) + 1) return false;
  return true;
}
static_assert(NumberedInOrder());

}  // namespace output_type_detail

// Every row, in type order. Inline, so that the desktop's windows list the types without linking
// the library.
inline std::span<const SOutputType> OutputTypes() { return output_type_detail::kOutputTypeRows; }
// The row of a type; null when the type has none.
const SOutputType* FindOutputType(int nType);
// The row named by a word ("html", or one of its other words: "csv"); null when none.
const SOutputType* FindOutputTypeByWord(const CString& strWord);
// For messages: every word that names a type ("html, rtf, ... or pdf"), and every type's name
// ("HTML, RTF, ... and PDF").
std::string OutputTypeWordList();
std::string OutputTypeNameList();

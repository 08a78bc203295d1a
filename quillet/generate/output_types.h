// The table of output types: everything the run driver and the hosts need to know about a kind of
// report, in one row each. The rows are filled in by the library's composition (library/), so
// that this layer never depends on the generators; adding an output type is one row there and
// one folder beside html/ and text/.
#pragma once

#include <memory>
#include <vector>

#include "quillet/generate/gen_target.h"

struct SOutputType {
  int nType;            // 1 HTML, 2 RTF, 3 TEXT, 4 PDF
  const char* pszWord;  // as hosts name it on a command line: "html", "rtf", "text", "pdf"
  // Further words a host may name it by, separated by blanks ("csv txt", after the files TEXT
  // writes); null for none.
  const char* pszOtherWords;
  const char* pszName;  // as messages name it: "HTML", "RTF", "TEXT", "PDF"
  int nPictureFormat;   // the picture kind the host draws for it: 2 JPEG, 1 metafile, 0 none
  int nExtraSteps;      // progress texts of the generator beyond one per section, plus two
  // The generator; adopts pData. Null in a row of a type this build cannot write.
  std::unique_ptr<CGenTarget> (*pfnMake)(CGenData* pData, const SRunContext& context);
};

// Adds or replaces the row of its type.
void RegisterOutputType(const SOutputType& row);
// The row of a type; null when the type has none.
const SOutputType* FindOutputType(int nType);
// The row named by a word ("html", or one of its other words: "csv"); null when none.
const SOutputType* FindOutputTypeByWord(const CString& strWord);
// Every row, in type order.
std::vector<SOutputType> OutputTypes();

// The number of progress texts of a run, plus two: HTML 2n + 3, RTF and PDF 2n + 5, TEXT 2n
// (n counts the document item too); -1 for an unknown type.
int ProgressSteps(int nOutputType, int nItemCount);
// The picture kind the host draws for an output type: 2 for HTML and PDF, 1 for RTF, 0 for TEXT.
int PictureFormatFor(int nOutputType);
// The generator of an output type, or null when this build has none for it.
std::unique_ptr<CGenTarget> MakeGenerator(int nOutputType, CGenData* pData, const SRunContext& context);

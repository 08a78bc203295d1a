#include "quillet/library/output_type_rows.h"

#include "quillet/generate/output_types.h"
#include "quillet/html/gen_html_target.h"
#include "quillet/pdfgen/gen_pdf_target.h"
#include "quillet/rtf/gen_rtf_target.h"
#include "quillet/template/template.h"
#include "quillet/text/gen_csv_target.h"

namespace {

template <class T>
std::unique_ptr<CGenTarget> Make(CGenData* pData, const SRunContext& context) {
  return std::make_unique<T>(pData, context);
}

}  // namespace

void RegisterOutputTypes() {
  // type, word, other words, name, picture format, progress texts beyond one per section (plus
  // two), generator (none: this build cannot write the type yet)
  RegisterOutputType({QLT_OUTPUT_HTML, "html", nullptr, "HTML", 2, 3, &Make<CGenHTMLTarget>});
  RegisterOutputType({QLT_OUTPUT_RTF, "rtf", nullptr, "RTF", 1, 5, &Make<CGenRTFTarget>});
  // TEXT writes a .csv file with the comma and a .txt file with any other delimiter.
  RegisterOutputType({QLT_OUTPUT_TEXT, "text", "csv txt", "TEXT", 0, 0, &Make<CGenCSVTarget>});
  RegisterOutputType({QLT_OUTPUT_PDF, "pdf", nullptr, "PDF", 2, 5, &Make<CGenPDFTarget>});
}

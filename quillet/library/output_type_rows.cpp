/*
 * Fills the generator registry: each output-type code gets a factory that builds that type's
 * target from the run's data and context.
 */
#include "quillet/library/output_type_rows.h"

#include "quillet/generate/output_types.h"
#include "quillet/html/gen_html_target.h"
#include "quillet/markdown/gen_markdown_target.h"
#include "quillet/pdfgen/gen_pdf_target.h"
#include "quillet/rtf/gen_rtf_target.h"
#include "quillet/text/gen_csv_target.h"

namespace {

// One instantiation per target class, so every factory has the same signature; the caller owns the
// returned target.
template <class T>
std::unique_ptr<CGenTarget> Make(CGenData* pData, const SRunContext& context) {
  return std::make_unique<T>(pData, context);
}

}  // namespace

void RegisterOutputTypes() {
  // One factory per row of template/output_type.h.
  RegisterGenerator(QLT_OUTPUT_HTML, &Make<CGenHTMLTarget>);
  RegisterGenerator(QLT_OUTPUT_RTF, &Make<CGenRTFTarget>);
  // The text output type is written by the CSV target.
  RegisterGenerator(QLT_OUTPUT_TEXT, &Make<CGenCSVTarget>);
  RegisterGenerator(QLT_OUTPUT_PDF, &Make<CGenPDFTarget>);
  RegisterGenerator(QLT_OUTPUT_MARKDOWN, &Make<CGenMarkdownTarget>);
}

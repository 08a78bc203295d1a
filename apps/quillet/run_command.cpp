// quillet run TEMPLATE --model MODEL [--format html|rtf|text|pdf] [--out DIR] [--no-open]
#include <cstdio>
#include <memory>
#include <optional>

#include "apps/quillet/cli.h"
#include "apps/quillet/commands.h"
#include "apps/quillet/session.h"
#include "quillet/generate/gen_data.h"
#include "quillet/generate/run_driver.h"
#include "quillet/host/model_host.h"
#include "quillet/platform/console_ui.h"
#include "quillet/platform/file_io.h"
#include "quillet/platform/shell.h"
#include "quillet/resources/string_table.h"
#include "quillet/template/template.h"
#include "quillet/template/template_file.h"
#include "quillet/ui/template_browser.h"

namespace commands {

namespace {

constexpr unsigned IDS_SEE_ERRORS = 32830;  // "There are some errors. Do you want to see the errors?"

constexpr const char* kHelp =
    "Usage: quillet run TEMPLATE --model MODEL [--format html|rtf|text|pdf] [--out DIR] [--no-open]\n"
    "\n"
    "Runs a report template (a .qlt file) on a model and writes the report.\n"
    "\n"
    "  -m, --model MODEL   the model: a SQLite database, an SQL script or a JSON model document\n"
    "  -f, --format TYPE   the output type instead of the template's: html, rtf, text or pdf\n"
    "                      (a type this build cannot write yet fails the run with a message)\n"
    "  -o, --out DIR       the folder the report is written to instead of the template's\n"
    "      --no-open       do not open the report in the desktop's viewer (also QUILLET_OPEN=none)\n"
    "  -h, --help          show this help\n"
    "\n"
    "Questions get the safe answer; errors found during the run are listed at the end.\n"
    "Exit status: 0 the report was written, 1 the run failed or was cancelled (Ctrl-C),\n"
    "2 bad usage or input (unknown option or format, missing template or model, a model that\n"
    "cannot be read).\n";

// Messages while the report's name is worked out: the run that follows says everything needed.
class CQuietProgressView : public CProgressView {
 public:
  void SetRange(int, int) override {}
  void SetPos(int) override {}
  void SetStatus(const CString&) override {}
  bool Pump() override { return false; }
};

class CQuietUIServices : public CUIServices {
 public:
  int MessageBox(const CString&, MsgButtons buttons, MsgIcon) override { return SafeAnswer(buttons); }
  std::unique_ptr<CProgressView> CreateProgressView(const CString&) override {
    return std::make_unique<CQuietProgressView>();
  }
  void ShowErrors(const CString&, const CString&) override {}
  std::optional<CString> ChooseFolder(const CString&, const CString&) override { return std::nullopt; }
};

const char* ReportExtension(int nOutputType, const CQLTTemplate& tmpl) {
  switch (nOutputType) {
    case QLT_OUTPUT_HTML:
      return ".htm";
    case QLT_OUTPUT_RTF:
      return ".rtf";
    case QLT_OUTPUT_PDF:
      return ".pdf";
    default:
      break;
  }
  const auto* pDoc = static_cast<const CQLTDocFormat*>(tmpl.GetItem(0)->GetFormat());
  return pDoc->GetTextExport().m_nDelimiter == QLT_DELIM_COMMA ? ".csv" : ".txt";
}

// The file the run of strPath writes: its output folder, its title and the extension of its
// output type. Nothing when the template cannot be read (the run will say why).
std::optional<std::string> ReportPath(const std::string& strPath, const SRunOverrides& overrides) {
  std::unique_ptr<CUIServices> pPrevious = SetUIServices(std::make_unique<CQuietUIServices>());
  std::optional<std::string> result;
  try {
    const std::vector<std::uint8_t> bytes = ReadWholeFile(strPath);
    g_strReportDirectory = WithTrailingSlash(session::FolderOf(strPath));
    CQLTTemplate tmpl;
    tmpl.SetFileName(session::StemOf(strPath), "qlt");
    if (LoadTemplateBytes(tmpl, bytes.data(), bytes.size()) && tmpl.GetCount() > 0) {
      const int nType = overrides.nOutputType ? overrides.nOutputType : tmpl.GetOutputType();
      const CString folder =
          overrides.strOutputFolder.empty() ? tmpl.GetOutputFolder() : overrides.strOutputFolder;
      result = folder + "/" + tmpl.GetTitle() + ReportExtension(nType, tmpl);
    }
  } catch (const std::exception&) {
    result.reset();
  }
  SetUIServices(std::move(pPrevious));
  return result;
}

}  // namespace

int OutputTypeOf(const std::string& word) {
  if (word == "html") return QLT_OUTPUT_HTML;
  if (word == "rtf") return QLT_OUTPUT_RTF;
  if (word == "text") return QLT_OUTPUT_TEXT;
  if (word == "pdf") return QLT_OUTPUT_PDF;
  return 0;
}

const char* OutputTypeName(int nOutputType) {
  switch (nOutputType) {
    case QLT_OUTPUT_HTML:
      return "HTML";
    case QLT_OUTPUT_RTF:
      return "RTF";
    case QLT_OUTPUT_TEXT:
      return "TEXT";
    case QLT_OUTPUT_PDF:
      return "PDF";
    default:
      return "?";
  }
}

bool IsOutputTypeBuilt(int nOutputType) {
  // The run driver's own choice of generator answers it; making one only stores its arguments.
  auto pData = std::make_unique<CGenData>("");
  const std::unique_ptr<CGenTarget> pGenerator = MakeGenerator(nOutputType, pData.get(), nullptr);
  if (!pGenerator) return false;
  pData.release();  // the generator adopted it
  return true;
}

int RunConnected(const RunRequest& request) {
  const std::string strPath = session::AbsolutePath(request.templatePath);
  SRunOverrides overrides;
  overrides.nOutputType = request.nOutputType;
  if (!request.outFolder.empty()) overrides.strOutputFolder = session::AbsolutePath(request.outFolder);
  const std::optional<std::string> report = ReportPath(strPath, overrides);

  // Unattended: the one question worth a Yes is whether to list the run's errors.
  const CString strSeeErrors = LoadString(IDS_SEE_ERRORS);
  SetUIServices(std::make_unique<CConsoleUIServices>([strSeeErrors](const CString& text, MsgButtons buttons) {
    return buttons == MsgButtons::YesNo && text == strSeeErrors ? IDYES : SafeAnswer(buttons);
  }));
  SetShellOpenEnabled(request.bOpen);
  RunTemplateFile(strPath, overrides);
  SetUIServices(nullptr);

  if (CQLTModelHost::Instance().GetLastRunResult() != 1) {
    std::fprintf(stderr, "quillet: no report was written for %s\n", strPath.c_str());
    return cli::kExitFailed;
  }
  std::printf("report written to %s\n", report ? report->c_str() : "the template's output folder");
  return cli::kExitOk;
}

int Run(std::span<const std::string> args) {
  return cli::Guard("run", [&] {
    const cli::Args a = cli::Parse(args, {{"--model", "-m", true},
                                          {"--format", "-f", true},
                                          {"--out", "-o", true},
                                          {"--no-open", nullptr, false}});
    if (a.help) {
      std::fputs(kHelp, stdout);
      return cli::kExitOk;
    }
    cli::ExpectPositionals(a, {"TEMPLATE"});
    const std::optional<std::string> model = a.Value("--model");
    if (!model) throw cli::UsageError("missing --model MODEL");
    RunRequest request;
    request.templatePath = a.positionals[0];
    if (const auto format = a.Value("--format")) {
      request.nOutputType = OutputTypeOf(*format);
      if (!request.nOutputType)
        throw cli::UsageError("unknown format '" + *format + "' (html, rtf, text or pdf)");
    }
    if (const auto out = a.Value("--out")) {
      if (out->empty()) throw cli::UsageError("--out needs a folder");
      request.outFolder = *out;
    }
    request.bOpen = !a.Flag("--no-open");

    if (!session::IsRegularFile(request.templatePath))
      throw cli::InputError("template " + request.templatePath + ": no such file");
    if (request.templatePath.size() > 5 && request.templatePath.ends_with(".json"))
      throw cli::InputError(request.templatePath +
                            " is the JSON form of a template: build it first with 'quillet template build'");

    session::PrepareProcess();
    session::ModelSession model_session(*model);
    return RunConnected(request);
  });
}

}  // namespace commands

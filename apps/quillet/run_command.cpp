// quillet run TEMPLATE --model MODEL [--format html|rtf|text|pdf|markdown] [--out DIR] [--no-open]
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "apps/quillet/cli.h"
#include "apps/quillet/commands.h"
#include "apps/quillet/session.h"
#include "quillet/library/direct_run.h"
#include "quillet/platform/console_ui.h"
#include "quillet/platform/shell.h"
#include "quillet/template/foreign_types.h"
#include "quillet/template/output_type.h"

namespace commands {

namespace {

constexpr const char* kHelp =
    "Usage: quillet run TEMPLATE --model MODEL [--format html|rtf|text|pdf|markdown] [--out DIR] [--no-open]\n"
    "\n"
    "Runs a report template (a .qlt file) on a model and writes the report. A report kept in the\n"
    "older form (a .kvx file, docs/kvx-format.md) is converted on the model first.\n"
    "\n"
    "  -m, --model MODEL   the model: a SQLite database, an SQL script or a JSON model document\n"
    "  -f, --format TYPE   the output type instead of the template's: html, rtf, text, pdf or\n"
    "                      markdown (md)\n"
    "                      (csv and txt name text too)\n"
    "                      (a type this build cannot write yet fails the run with a message)\n"
    "  -o, --out DIR       the folder the report is written to instead of the template's\n"
    "      --no-open       do not open the report in the desktop's viewer (also QUILLET_OPEN=none)\n"
    "  -h, --help          show this help\n"
    "\n"
    "Questions get the safe answer; errors found during the run are listed at the end.\n"
    "Exit status: 0 the report was written, 1 the run failed or was cancelled (Ctrl-C),\n"
    "2 bad usage or input (unknown option or format, missing template or model, a model that\n"
    "cannot be read).\n";

}  // namespace

int RunConnected(const RunRequest& request) {
  const std::string strPath = session::AbsolutePath(request.templatePath);
  SRunOverrides overrides;
  overrides.nOutputType = request.nOutputType;
  if (!request.outFolder.empty()) overrides.strOutputFolder = session::AbsolutePath(request.outFolder);

  // Unattended: questions get the safe answer, and the run's errors are listed at the end.
  auto pConsole = std::make_unique<CConsoleUIServices>();
  pConsole->SetShowErrors(true);
  SetUIServices(std::move(pConsole));
  // Without a display (a server, a CI job, a session over SSH) there is no viewer to show the
  // report: xdg-open would only try text browsers that are not there, or take the terminal.
  SetShellOpenEnabled(request.bOpen && HasDisplayVariable());
  const SRunOutcome outcome = RunTemplateFile(strPath, overrides);
  SetUIServices(nullptr);

  if (!outcome.nWritten) {
    if (!outcome.strFailure.empty()) cli::PrintError("quillet: " + outcome.strFailure + "\n");
    cli::PrintError(std::string("quillet: ") +
                    (outcome.bCancelled ? "cancelled: no report was written" : "no report was written") +
                    " for " + cli::Shown(request.subject.empty() ? strPath : request.subject) + "\n");
    return cli::kExitFailed;
  }
  std::printf("report written to %s\n", cli::Shown(outcome.strReportPath).c_str());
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
      request.nOutputType = OutputTypeOfWord(*format);
      if (!request.nOutputType)
        throw cli::UsageError("unknown format '" + *format + "' (" + OutputTypeWordList() + ")");
    }
    if (const auto out = a.Value("--out")) {
      if (out->empty()) throw cli::UsageError("--out needs a folder");
      request.outFolder = *out;
    }
    request.bOpen = !a.Flag("--no-open");

    session::CheckInputFile("template", request.templatePath);
    if (request.templatePath.size() > 5 && request.templatePath.ends_with(".json"))
      throw cli::InputError(request.templatePath +
                            " is the JSON form of a template: build it first with 'quillet template build'");

    session::PrepareProcess();
    session::ModelSession model_session(*model);
    // Quillet converts any other file quietly when the host has a converter for its extension, and
    // fails quietly when it has none: say so here, where the user can be told (the host's converters
    // are known once the model is connected).
    const std::string name = request.templatePath.substr(request.templatePath.rfind('/') + 1);
    const std::string extension =
        name.rfind('.') == std::string::npos ? "" : name.substr(name.rfind('.') + 1);
    if (extension != "qlt" && !IsForeignReportExtension(extension))
      throw cli::InputError(NotATemplateMessage(request.templatePath));
    return RunConnected(request);
  });
}

}  // namespace commands

// The subcommands of the quillet program, and the pieces of them that `demo` reuses.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "apps/quillet/template_json/template_json.h"
#include "modelhost/core/model.h"

class CQLTTemplate;

namespace commands {

// Each takes the words after its own name and returns the process's exit code.
int Run(std::span<const std::string> args);
int Template(std::span<const std::string> args);
int Model(std::span<const std::string> args);
int Demo(std::span<const std::string> args);
int Document(std::span<const std::string> args);
int Browse(std::span<const std::string> args);

// --- run ---------------------------------------------------------------------------------------

// A direct run of a template file on the model connected now.
struct RunRequest {
  std::string templatePath;
  int nOutputType = 0;    // 0 keeps the template's
  std::string outFolder;  // empty keeps the template's
  bool bOpen = true;      // hand the report to the desktop's viewer
  std::string subject;    // what a failure names; empty: the template's path
};
// Runs it with the console services of a command-line run (questions get the safe answer, the
// errors of the run are listed at the end), prints where the report went and returns 0 when the
// report was written, else 1 (Quillet has said why on stderr).
int RunConnected(const RunRequest& request);
// The output types (OutputTypeOfWord, OutputTypeName, IsOutputTypeBuilt) come from the library's
// quillet/library/direct_run.h.

// --- template ----------------------------------------------------------------------------------

// A JSON file; throws cli::InputError when it is missing or not JSON.
template_json::Json ReadJsonFile(const std::string& path);
// Builds the template of a JSON form and saves it at outPath (which ends in ".qlt"). Throws
// cli::InputError for a mistake in the form; returns the saved template's output type (0 for a
// template without items), or -1 when saving failed (Quillet has said why).
int BuildTemplateFile(const template_json::Json& json, const std::string& jsonPath,
                      const modelhost::Model* pModel, const std::string& outPath);

// --- reports kept in the host's older form (foreign_report_command.cpp) -------------------------

// `template convert`.
int ConvertReport(std::span<const std::string> args);
// True for a file that is neither a template (.qlt) nor a template's JSON form: a report to convert.
bool IsForeignReportPath(const std::string& path);
// What to say of a file that is neither a template (.qlt) nor a report the connected host converts.
std::string NotATemplateMessage(const std::string& path);
// Loads the model, converts the report with the host's conversion library and hands the template
// to use; returns use's exit code, or 1 when the report was not converted (Quillet or the library
// said why). Throws cli::InputError for a missing file or an extension the host does not convert.
int WithConvertedReport(const std::string& reportPath, const std::string& modelPath,
                        const std::function<int(CQLTTemplate&)>& use);

}  // namespace commands

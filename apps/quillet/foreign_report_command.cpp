// quillet template convert REPORT.kvx --model MODEL [-o FILE.qlt], and the conversion that
// `template dump` uses for reports kept in the host's older form (docs/kvx-format.md).
#include <cstdio>
#include <filesystem>
#include <optional>

#include "apps/quillet/cli.h"
#include "apps/quillet/commands.h"
#include "apps/quillet/output_file.h"
#include "apps/quillet/session.h"
#include "quillet/host/model_host.h"
#include "quillet/platform/file_io.h"
#include "quillet/template/foreign_types.h"
#include "quillet/template/template.h"

namespace commands {

namespace {

namespace fs = std::filesystem;

// ConvertReport prints this to standard output and exits 0 when asked for help, before it checks
// the positionals or --model.
constexpr const char* kConvertHelp =
    "Usage: quillet template convert REPORT.kvx --model MODEL [-o FILE.qlt]\n"
    "\n"
    "Converts a report kept in the older report form (docs/kvx-format.md) into a template: one\n"
    "section per report of the file, its object type and properties found by name in the model.\n"
    "A file that cannot be converted is reported with its line.\n"
    "\n"
    "  -m, --model MODEL    the model the report's names are found in\n"
    "  -o, --out FILE.qlt   the template to write (default: the report's name with .qlt, in the\n"
    "                       current folder)\n"
    "  -h, --help           show this help\n"
    "\n"
    "Exit status: 0 done, 1 the report could not be converted or the template not written,\n"
    "2 bad usage or input.\n";

}  // namespace

// True for any path whose extension is neither .qlt nor .json, so "a.kvx" and "a.txt" both count
// and "a" does not; unlike IsForeignReportExtension it does not consult the host's converters.
bool IsForeignReportPath(const std::string& path) {
  const fs::path extension = fs::path(path).extension();
  return !extension.empty() && extension != ".qlt" && extension != ".json";
}

// Joins the host's convertible extensions, each with a leading dot: {"a", "b"} gives ".a, .b", and
// an empty list is shown as "none".
std::string NotATemplateMessage(const std::string& path) {
  std::string list;
  for (const CString& e : ForeignReportExtensions()) list += (list.empty() ? "." : ", .") + e;
  return path + ": neither a template (.qlt) nor a report the host converts (" +
         (list.empty() ? "none" : list) + ")";
}

// Converts the report on the model and returns what use returns. The model session outlives use,
// so the template is still bound to a connected model inside it. A missing report fails before the
// model is loaded.
int WithConvertedReport(const std::string& reportPath, const std::string& modelPath,
                        const std::function<int(CQLTTemplate&)>& use) {
  session::CheckInputFile("report", reportPath);
  session::PrepareProcess();
  session::LoadPreferences();
  session::ModelSession model(modelPath);

  const fs::path absolute(session::AbsolutePath(reportPath));
  // extension() keeps the dot ("a.kvx" gives ".kvx"); it is dropped because both the host's check
  // and SetFileName take the bare word.
  std::string extension = absolute.extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  // This check runs only once the model session exists, because the host's converters are known
  // only after the model is connected.
  if (!IsForeignReportExtension(extension)) throw cli::InputError(NotATemplateMessage(reportPath));
  // The conversion reads the file named by the reports folder, the title and the extension.
  g_strReportDirectory = WithTrailingSlash(absolute.parent_path().string());
  CQLTTemplate tmpl;
  tmpl.SetFileName(absolute.stem().string(), extension);
  // On failure the error is printed and use is never called.
  if (!tmpl.ConvertForeignReport()) {
    cli::PrintError("quillet: " + absolute.string() + " was not converted\n");
    return cli::kExitFailed;
  }
  return use(tmpl);
}

int ConvertReport(std::span<const std::string> args) {
  return cli::Guard("template convert", [&] {
    const cli::Args a = cli::Parse(args, {{"--model", "-m", true}, {"--out", "-o", true}});
    if (a.help) {
      std::fputs(kConvertHelp, stdout);
      return cli::kExitOk;
    }
    cli::ExpectPositionals(a, {"REPORT.kvx"});
    const std::string reportPath = a.positionals[0];
    const std::optional<std::string> modelPath = a.Value("--model");
    if (!modelPath) throw cli::UsageError("missing --model MODEL");
    // Default: the report's stem with .qlt, in the current folder.
    const std::string outPath = a.Value("--out").value_or(session::StemOf(reportPath) + ".qlt");
    // Save writes the stem plus the fixed extension qlt, so any other extension would write a file
    // under a different name than the one given.
    if (fs::path(outPath).extension() != ".qlt")
      throw cli::UsageError("a template file's name ends in .qlt: " + outPath);
    // Checked before the model is loaded or anything is converted, so a clash costs nothing and
    // destroys nothing.
    output_file::RefuseInput(outPath,
                             {{reportPath, "the report being converted"}, {*modelPath, "the model"}});

    return WithConvertedReport(reportPath, *modelPath, [&](CQLTTemplate& tmpl) {
      const std::string absolute = session::AbsolutePath(outPath);
      // Saving writes the reports folder's file named by the title, with the extension qlt.
      g_strReportDirectory = WithTrailingSlash(session::FolderOf(absolute));
      tmpl.SetFileName(session::StemOf(absolute), "qlt");
      if (!tmpl.Save(0)) return cli::kExitFailed;
      // One less than GetCount is printed as the section count: a GetCount of 2 prints "1
      // section".
      std::printf("template written to %s (%d section%s)\n", absolute.c_str(), tmpl.GetCount() - 1,
                  tmpl.GetCount() == 2 ? "" : "s");
      return cli::kExitOk;
    });
  });
}

}  // namespace commands

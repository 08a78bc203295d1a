// quillet demo [--examples DIR] [--out DIR]: every bundled template, built against its model and
// run into DIR/<template>/.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/quillet/cli.h"
#include "apps/quillet/commands.h"
#include "apps/quillet/session.h"
#include "quillet/library/direct_run.h"

namespace commands {

namespace {

namespace fs = std::filesystem;

constexpr const char* kHelp =
    "Usage: quillet demo [--examples DIR] [--out DIR]\n"
    "\n"
    "Builds every template of the bundled examples (EXAMPLES/templates/*.json) against the model\n"
    "it names, runs it with opening off into OUT/<template>/ and prints what was written. Output\n"
    "types this build cannot write yet are listed as such and do not fail the demo. Reports kept\n"
    "in the older form (EXAMPLES/*.kvx) are converted and run on EXAMPLES/sample-schema.sql.\n"
    "\n"
    "  --examples DIR   the examples folder (default: ./examples, else the one of the source tree\n"
    "                   the program was built in, or PREFIX/share/quillet/examples when installed)\n"
    "  --out DIR        where reports go (default: ./out)\n"
    "  -h, --help       show this help\n"
    "\n"
    "Exit status: 0 every report that can be written was written, 1 some template failed,\n"
    "2 bad usage or no examples found.\n";

// With the error_code overload, a missing or unreadable folder reads as false instead of throwing.
bool HasTemplates(const fs::path& examples) {
  std::error_code ec;
  return fs::is_directory(examples / "templates", ec);
}

// ./examples, else an examples folder above the program's own folder (a build tree inside the
// source tree), or the one an installation keeps in PREFIX/share/quillet (the program is in
// PREFIX/bin).
fs::path FindExamples() {
  // Relative to the current directory, and tried before any search.
  if (HasTemplates("examples")) return fs::path("examples");
  char self[PATH_MAX];
  // readlink writes no terminating null; reading at most sizeof self - 1 bytes leaves room for the
  // one added below. On failure n is -1, and the search falls through to the throw.
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    self[n] = '\0';
    // Walks up from the program's folder, trying examples and then share/quillet/examples at each
    // level. For /usr/local/bin/quillet it tries /usr/local/bin first, then finds
    // /usr/local/share/quillet/examples one level up.
    for (fs::path dir = fs::path(self).parent_path(); !dir.empty(); dir = dir.parent_path()) {
      if (HasTemplates(dir / "examples")) return dir / "examples";
      if (HasTemplates(dir / "share/quillet/examples")) return dir / "share/quillet/examples";
      // The parent of the root is the root itself, so without this check the loop would never end.
      if (dir == dir.root_path()) break;
    }
  }
  throw cli::InputError("no examples found: run it from the source tree or give --examples DIR");
}

// nFailed alone decides the exit code. notBuilt names the templates whose output type this build
// cannot write; they are reported but do not count as failures.
struct Tally {
  int nWritten = 0;
  int nFailed = 0;
  std::vector<std::string> notBuilt;
};

// Runs a template (or a report to convert) on the connected model into outDir, opening off;
// nOutputType 0 keeps the template's.
void RunInto(const fs::path& templatePath, int nOutputType, const fs::path& outDir, Tally& tally) {
  // Flushed so the lines printed so far come before whatever the run prints.
  std::fflush(stdout);
  RunRequest request;
  request.templatePath = templatePath.string();
  request.nOutputType = nOutputType;
  request.outFolder = outDir.string();
  request.bOpen = false;
  // Any exit code other than kExitOk counts as a failure.
  if (RunConnected(request) == cli::kExitOk)
    ++tally.nWritten;
  else
    ++tally.nFailed;
}

// Reads one JSON template, loads the model it names, builds OUT/<stem>/<stem>.qlt and runs it
// there. Any exception is caught here, so one bad template is counted as failed and the rest still
// run.
void RunOne(const fs::path& jsonPath, const fs::path& outRoot, Tally& tally) {
  const std::string name = jsonPath.stem().string();
  std::printf("== %s\n", name.c_str());
  std::fflush(stdout);
  try {
    const template_json::Json json = ReadJsonFile(jsonPath.string());
    const std::string modelPath = template_json::ModelNamedBy(json, jsonPath.string());
    // An empty result from ModelNamedBy means the form names no model.
    if (modelPath.empty()) throw cli::InputError(jsonPath.string() + ": names no \"model\"");
    // Stays loaded to the end of the try block, so both the build and the run use it.
    session::ModelSession model(modelPath);

    const fs::path outDir = outRoot / name;
    fs::create_directories(outDir);
    const fs::path qlt = outDir / (name + ".qlt");
    const int nType = BuildTemplateFile(json, jsonPath.string(), &model.Model(), qlt.string());
    // A negative result means saving failed; that has already been reported, so it is only counted
    // here.
    if (nType < 0) {
      ++tally.nFailed;
      return;
    }
    std::printf("template written to %s (model %s)\n", qlt.string().c_str(), modelPath.c_str());
    // An output type that is not built yet is listed and skipped without a run, and is not counted
    // as a failure.
    if (!IsOutputTypeBuilt(nType)) {
      std::printf("%s: %s output is not built yet: no report\n", name.c_str(), OutputTypeName(nType));
      tally.notBuilt.push_back(name + " (" + OutputTypeName(nType) + ")");
      return;
    }
    // nOutputType 0 keeps the output type the template was built with.
    RunInto(qlt, 0, outDir, tally);
  } catch (const std::exception& e) {
    cli::PrintError(std::string("quillet demo: ") + e.what() + "\n");
    ++tally.nFailed;
  }
  std::fflush(stdout);
}

// A report kept in the older form, converted on the bundled sample schema and run in HTML.
void RunForeign(const fs::path& reportPath, const fs::path& examples, const fs::path& outRoot, Tally& tally) {
  const std::string name = reportPath.stem().string();
  std::printf("== %s (converted from %s)\n", name.c_str(), reportPath.filename().string().c_str());
  std::fflush(stdout);
  try {
    // Every report in the older form is run on the same bundled schema and written in HTML,
    // whatever its own output type.
    session::ModelSession model((examples / "sample-schema.sql").string());
    const fs::path outDir = outRoot / name;
    fs::create_directories(outDir);
    RunInto(reportPath, OutputTypeOfWord("html"), outDir, tally);
  } catch (const std::exception& e) {
    cli::PrintError(std::string("quillet demo: ") + e.what() + "\n");
    ++tally.nFailed;
  }
  std::fflush(stdout);
}

}  // namespace

int Demo(std::span<const std::string> args) {
  return cli::Guard("demo", [&] {
    const cli::Args a = cli::Parse(args, {{"--examples", nullptr, true}, {"--out", "-o", true}});
    if (a.help) {
      std::fputs(kHelp, stdout);
      return cli::kExitOk;
    }
    cli::ExpectPositionals(a, {});
    // A given --examples folder skips the search. It is still checked for a templates folder just
    // below.
    const fs::path examples = a.Value("--examples") ? fs::path(*a.Value("--examples")) : FindExamples();
    if (!HasTemplates(examples)) throw cli::InputError(examples.string() + " has no templates folder");
    const fs::path outRoot = a.Value("--out").value_or("out");

    std::vector<fs::path> templates;
    for (const auto& entry : fs::directory_iterator(examples / "templates"))
      if (entry.is_regular_file() && entry.path().extension() == ".json") templates.push_back(entry.path());
    // Sorted so that templates run, and are printed, in path order.
    std::sort(templates.begin(), templates.end());
    if (templates.empty())
      throw cli::InputError((examples / "templates").string() + " holds no *.json templates");

    // Done once, after the arguments and the examples folder have been checked, so a usage error
    // never reaches it.
    session::PrepareProcess();
    session::LoadPreferences();
    Tally tally;
    for (const fs::path& path : templates) RunOne(path, outRoot, tally);
    std::vector<fs::path> reports;
    // Only files directly in the examples folder with the .kvx extension are taken.
    for (const auto& entry : fs::directory_iterator(examples))
      if (entry.is_regular_file() && entry.path().extension() == ".kvx") reports.push_back(entry.path());
    std::sort(reports.begin(), reports.end());
    for (const fs::path& path : reports) RunForeign(path, examples, outRoot, tally);

    // Example output: "demo: 3 reports written to out; not built yet: a (pdf), b (rtf); 1 failed".
    // The first not-built name gets no comma before it.
    std::printf("\ndemo: %d report%s written to %s", tally.nWritten, tally.nWritten == 1 ? "" : "s",
                outRoot.string().c_str());
    if (!tally.notBuilt.empty()) {
      std::printf("; not built yet:");
      for (std::size_t i = 0; i < tally.notBuilt.size(); ++i)
        std::printf("%s %s", i ? "," : "", tally.notBuilt[i].c_str());
    }
    if (tally.nFailed) std::printf("; %d failed", tally.nFailed);
    std::printf("\n");
    // Exit 1 when any template failed. Templates skipped as not built still allow exit 0.
    return tally.nFailed ? cli::kExitFailed : cli::kExitOk;
  });
}

}  // namespace commands

// quillet browse [FOLDER] --model MODEL: the template browser on a model, in a window.
#include <cstdio>
#include <filesystem>
#include <optional>

#include "apps/quillet/cli.h"
#include "apps/quillet/commands.h"
#include "apps/quillet/session.h"
#include "quillet/library/browser_entry.h"
#include "quillet/library/direct_run.h"
#include "quillet/platform/shell.h"
#include "quillet/ui/desktop.h"

namespace commands {

namespace {

// Printed as it stands for -h or --help. The exit codes it names are the cli constants that the
// body below returns: kExitOk, kExitFailed and kExitUsage.
constexpr const char* kHelp =
    "Usage: quillet browse [FOLDER] --model MODEL [--no-open]\n"
    "\n"
    "Opens the template browser on a model: lists the report templates of FOLDER (by default the\n"
    "reports folder chosen last time), and creates, edits, removes and runs them.\n"
    "\n"
    "  -m, --model MODEL   the model: a SQLite database, an SQL script or a JSON model document\n"
    "      --no-open       do not open reports in the desktop's viewer (also QUILLET_OPEN=none)\n"
    "  -h, --help          show this help\n"
    "\n"
    "Needs a display. Exit status: 0 the browser was shown and closed, 1 the preferences could not\n"
    "be prepared, 2 bad usage or input, or no display (or no desktop part) to show windows on.\n";

}  // namespace

int Browse(std::span<const std::string> args) {
  return cli::Guard("browse", [&] {
    // --model takes a value ("-m M", "--model M" or "--model=M") and --no-open is a flag. Any
    // other option throws UsageError, which Guard reports with exit 2.
    const cli::Args a = cli::Parse(args, {{"--model", "-m", true}, {"--no-open", nullptr, false}});
    if (a.help) {
      std::fputs(kHelp, stdout);
      return cli::kExitOk;
    }
    if (a.positionals.size() > 1) throw cli::UsageError("expected at most one FOLDER");
    const std::optional<std::string> model = a.Value("--model");
    if (!model) throw cli::UsageError("missing --model MODEL");
    std::string folder;
    if (!a.positionals.empty()) {
      // folder stays empty when no FOLDER is given, and is passed to PrepareBrowser that way. A
      // given folder is made absolute before it is checked.
      folder = session::AbsolutePath(a.positionals[0]);
      std::error_code ec;
      // The error_code overload makes a path that cannot be examined count as "no such folder"
      // instead of throwing.
      if (!std::filesystem::is_directory(folder, ec))
        throw cli::InputError("folder " + folder + ": no such folder");
    }

    // Said before the model is loaded: without a display there is nothing to wait for.
    const EDesktopState state = StartDesktop();
    // Checked before the model session is built, so a missing display ends the command with exit 2
    // before any model is loaded.
    if (state != EDesktopState::kReady) {
      cli::PrintError("quillet: " + DesktopProblemText(state) + "\n");
      return cli::kExitUsage;
    }
    // The process is prepared before the model session exists. model_session lives until the
    // lambda returns, so the model stays loaded while the browser window is shown.
    session::PrepareProcess();
    session::ModelSession model_session(*model);
    SetShellOpenEnabled(!a.Flag("--no-open"));
    // Failing to prepare the browser gives exit 1. A browser that was not shown gives exit 2.
    if (!PrepareBrowser(folder)) return cli::kExitFailed;
    return ShowTemplateBrowser() ? cli::kExitOk : cli::kExitUsage;
  });
}

}  // namespace commands

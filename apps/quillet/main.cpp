// The quillet program: runs report templates on models from the command line.
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "apps/quillet/cli.h"
#include "apps/quillet/commands.h"
#include "apps/quillet/session.h"
#include "quillet/platform/interrupts.h"

namespace {

constexpr const char* kHelp =
    "Usage: quillet COMMAND [ARGS]\n"
    "\n"
    "Documents data models: runs report templates on a model and writes the reports.\n"
    "\n"
    "Commands:\n"
    "  document MODEL [--format TYPE] [--out DIR] [--no-open]\n"
    "                          document a whole model with its default template\n"
    "  run TEMPLATE --model MODEL [--format TYPE] [--out DIR] [--no-open]\n"
    "                          run a template (.qlt) on a model and write the report\n"
    "  template new --model MODEL [-o FILE.json]\n"
    "                          write a model's default template as JSON, to trim and build\n"
    "  template dump FILE.qlt  print a template as JSON\n"
    "  template build FILE.json [--model MODEL] [-o FILE.qlt]\n"
    "                          make a template file from its JSON form\n"
    "  model show MODEL        print a model's object types and property trees\n"
    "  browse [FOLDER] --model MODEL\n"
    "                          the template browser in a window (needs a display)\n"
    "  demo                    build and run the bundled example templates into ./out\n"
    "\n"
    "A model is a SQLite database, an SQL script, a JSON model document or a PostgreSQL database\n"
    "(postgresql://[USER@][HOST][:PORT]/DBNAME or postgres:CONNINFO; the password comes from\n"
    "PGPASSWORD, ~/.pgpass or a service file).\n"
    "`quillet COMMAND --help` says more about each command.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help\n"
    "      --version  print the version\n"
    "\n"
    "Options of every command that reads a model, anywhere on the line:\n"
    "      --script-time-limit SECONDS  stop an SQL script that runs longer (default 120; 0: none)\n"
    "      --script-memory-limit MIB    stop an SQL script that needs more memory (default 1024;\n"
    "                                   0: none)\n"
    "      --system-schemas             a PostgreSQL database: also pg_catalog, information_schema\n"
    "                                   and pg_toast; a MariaDB/MySQL server without a database\n"
    "                                   in the target: also mysql, information_schema,\n"
    "                                   performance_schema and sys\n"
    "\n"
    "Exit status: 0 success, 1 the run failed or was cancelled, 2 bad usage or input.\n"
    "Preferences live in $XDG_CONFIG_HOME/quillet (default ~/.config/quillet).\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    session::TakeScriptLimitOptions(args);
  } catch (const cli::UsageError& e) {
    cli::PrintError(std::string("quillet: ") + e.what() + "\nTry 'quillet --help'.\n");
    return cli::kExitUsage;
  }
  if (args.empty()) {
    std::fputs(kHelp, stderr);
    return cli::kExitUsage;
  }
  const std::string& command = args[0];
  const std::span<const std::string> rest = std::span<const std::string>(args).subspan(1);
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kHelp, stdout);
    return cli::kExitOk;
  }
  if (command == "--version") {
    std::printf("quillet %s\n", cli::Version());
    return cli::kExitOk;
  }
  // A write beyond the file size limit fails and is reported like any other (exit 1, the file and
  // "File too large"), instead of ending the process in the middle of a file.
  IgnoreFileSizeSignal();
  if (command == "browse") return commands::Browse(rest);
  // From here to the end Ctrl-C and SIGTERM ask to cancel: whatever runs stops at its next check
  // and removes what it wrote (exit 1); a second one removes our temporaries and ends at once.
  const CInterruptScope interrupts;
  if (command == "document") return commands::Document(rest);
  if (command == "run") return commands::Run(rest);
  if (command == "template") return commands::Template(rest);
  if (command == "model") return commands::Model(rest);
  if (command == "demo") return commands::Demo(rest);
  cli::PrintError("quillet: unknown command '" + cli::Shown(command) + "'\nTry 'quillet --help'.\n");
  return cli::kExitUsage;
}

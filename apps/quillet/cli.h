// The command line of the quillet program: exit codes, the errors that end a command, and a small
// option parser that every subcommand shares.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace cli {

// 0 success; 1 the run (or the template operation) failed or was cancelled; 2 bad usage or input.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The program's version, as `quillet --version` prints it.
const char* Version();

// A command line the command cannot make sense of: printed with a pointer to --help, exit 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Input the command cannot use (a missing file, a model that does not load, a JSON form with a
// mistake): printed as it is, exit 2.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One option a command accepts: its long name ("--out"), an optional short one ("-o"), and
// whether it takes a value.
struct OptionSpec {
  const char* longName;
  const char* shortName;  // null when there is none
  bool takesValue;
};

// A parsed command line. "--help" and "-h" are always accepted and set help.
struct Args {
  std::vector<std::string> positionals;
  std::map<std::string, std::string> values;  // by long name, for options with a value
  std::map<std::string, bool> flags;          // by long name, for options without one
  bool help = false;

  bool Flag(const std::string& name) const { return flags.count(name) != 0; }
  std::optional<std::string> Value(const std::string& name) const;
};

// Parses args (the words after the command's name). Options may come anywhere among the
// positionals, as "--name value", "--name=value" or "-n value"; "--" ends the options. Throws
// UsageError for an unknown option, a missing value, a value given to a flag or an option given
// twice.
Args Parse(std::span<const std::string> args, std::initializer_list<OptionSpec> options);

// Throws UsageError unless the command got exactly the positionals it names.
void ExpectPositionals(const Args& args, std::initializer_list<const char*> names);

// Runs one command's body and turns what it throws into a message on stderr and an exit code:
// UsageError (with a pointer to "quillet COMMAND --help") and InputError give 2, anything else 1.
int Guard(const std::string& command, const std::function<int()>& body);

// Writes a message on stderr with its control characters as escapes (line feeds kept): a name from
// a model, a template or a path cannot drive the terminal.
void PrintError(const std::string& message);
// text with every control character as an escape, line feeds too: for a name in a line on stdout.
std::string Shown(const std::string& text);

}  // namespace cli

/*
 * Implements the command line that every subcommand shares. Parse sorts the words after a
 * command's name into positionals, option values and flags, and ExpectPositionals checks how many
 * positionals there are. Guard runs a command's body and turns UsageError and InputError into exit
 * 2 and any other std::exception into exit 1, each with a message on stderr. Messages and shown
 * names pass through TerminalText, so their control characters are written as escapes.
 */
#include "apps/quillet/cli.h"

#include <cstdio>

#include "quillet/platform/terminal_text.h"

namespace cli {

// The build passes the project's version (project() in CMakeLists.txt), its only source.
const char* Version() { return QUILLET_VERSION; }

// A copy of the option's value, or nullopt when the option was not given.
std::optional<std::string> Args::Value(const std::string& name) const {
  auto it = values.find(name);
  if (it == values.end()) return std::nullopt;
  return it->second;
}

namespace {

// Matches the long name, or the short name when there is one: a null shortName is never compared.
const OptionSpec* Find(std::initializer_list<OptionSpec> options, const std::string& word) {
  for (const OptionSpec& spec : options)
    if (word == spec.longName || (spec.shortName && word == spec.shortName)) return &spec;
  return nullptr;
}

}  // namespace

Args Parse(std::span<const std::string> args, std::initializer_list<OptionSpec> options) {
  Args parsed;
  bool bOptionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    // Once "--" has been seen, every word is a positional, even "--help". So are a lone "-" and an
    // empty word.
    if (bOptionsEnded || word.size() < 2 || word[0] != '-') {
      parsed.positionals.push_back(word);
      continue;
    }
    if (word == "--") {
      bOptionsEnded = true;
      continue;
    }
    // Checked before the option table, so every command accepts it. Repeating it is no error.
    if (word == "--help" || word == "-h") {
      parsed.help = true;
      continue;
    }
    std::string name = word;
    std::optional<std::string> inlineValue;
    // Only a long option splits at its first '=': "--model=a=b" gives name "--model" and value
    // "a=b". "-m=x" stays whole and is reported as an unknown option.
    if (const auto eq = word.find('='); word.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = word.substr(0, eq);
      inlineValue = word.substr(eq + 1);
    }
    const OptionSpec* spec = Find(options, name);
    if (!spec) throw UsageError("unknown option '" + name + "'");
    // Keyed by the long name, so "-m a --model b" fails as an option given twice.
    const std::string key = spec->longName;
    if (parsed.values.count(key) || parsed.flags.count(key))
      throw UsageError("option '" + key + "' given twice");
    if (!spec->takesValue) {
      if (inlineValue) throw UsageError("option '" + key + "' takes no value");
      parsed.flags[key] = true;
      continue;
    }
    if (inlineValue) {
      parsed.values[key] = *inlineValue;
    } else {
      if (i + 1 >= args.size()) throw UsageError("option '" + key + "' needs a value");
      // The next word is taken as the value even when it starts with '-': "--out -x" sets --out to
      // "-x".
      parsed.values[key] = args[++i];
    }
  }
  return parsed;
}

// Names the first absent positionals. For names {"A", "B"} with one positional given, the error is
// "missing B".
void ExpectPositionals(const Args& args, std::initializer_list<const char*> names) {
  if (args.positionals.size() < names.size()) {
    std::string missing;
    for (std::size_t i = args.positionals.size(); i < names.size(); ++i) {
      if (!missing.empty()) missing += " ";
      missing += names.begin()[i];
    }
    throw UsageError("missing " + missing);
  }
  if (args.positionals.size() > names.size())
    throw UsageError("unexpected argument '" + args.positionals[names.size()] + "'");
}

// UsageError and InputError are caught before std::exception because both derive from it. Throws
// of other types are not caught here.
int Guard(const std::string& command, const std::function<int()>& body) {
  try {
    return body();
  } catch (const UsageError& e) {
    PrintError("quillet " + command + ": " + e.what() + "\nTry 'quillet " + command + " --help'.\n");
    return kExitUsage;
  } catch (const InputError& e) {
    PrintError("quillet " + command + ": " + e.what() + "\n");
    return kExitUsage;
  } catch (const std::exception& e) {
    PrintError("quillet " + command + ": " + e.what() + "\n");
    return kExitFailed;
  }
}

// fwrite is given the escaped text's size, and the stream is flushed at once so the message
// appears immediately.
void PrintError(const std::string& message) {
  const CString text = TerminalText(message, true);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

std::string Shown(const std::string& text) { return TerminalText(text, false); }

}  // namespace cli

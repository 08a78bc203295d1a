#include "apps/quillet/session.h"

#include <pwd.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "apps/quillet/cli.h"
#include "modelhost/core/loaders.h"
#include "modelhost/core/model_file.h"
#include "modelhost/core/model_sources.h"
#include "quillet/host/model_host.h"
#include "quillet/platform/app_state.h"
#include "quillet/platform/console_ui.h"
#include "quillet/template/preferences.h"

namespace session {

namespace fs = std::filesystem;

std::string SettingsFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && *config) return (fs::path(config) / "quillet").string();
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    if (const passwd* pw = ::getpwuid(::getuid())) home = pw->pw_dir;
  }
  return (fs::path(home && *home ? home : ".") / ".config" / "quillet").string();
}

void PrepareProcess() {
  SetApplicationName("quillet");
  g_strSettingsFolder = SettingsFolder();
}

void LoadPreferences() {
  CQLTPreferences& prefs = CQLTPreferences::Instance();
  if (!prefs.Prepare()) prefs.SetDefaults();
}

std::string AbsolutePath(const std::string& path) {
  std::error_code ec;
  fs::path absolute = fs::absolute(fs::path(path), ec);
  if (ec) absolute = fs::path(path);
  return absolute.lexically_normal().string();
}

std::string FolderOf(const std::string& path) {
  const fs::path parent = fs::path(path).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

std::string StemOf(const std::string& path) { return fs::path(path).stem().string(); }

void CheckInputFile(const std::string& what, const std::string& path) {
  try {
    modelhost::CheckModelFile(path);
  } catch (const modelhost::ModelError& e) {
    throw cli::InputError(what + " " + e.what());
  }
}

bool IsServerModel(const std::string& model) { return modelhost::SourceOf(model).server; }

std::string ShownModel(const std::string& model) { return modelhost::SourceOf(model).shown(model); }

namespace {

// In seconds and bytes, as the loaders take them.
std::int64_t g_nScriptSeconds = modelhost::LoadOptions::kDefaultScriptSeconds;
std::int64_t g_nScriptMemory = modelhost::LoadOptions::kDefaultScriptMemory;
bool g_bSystemSchemas = false;

std::int64_t WholeNumber(const std::string& option, const std::string& value, std::int64_t max) {
  std::int64_t n = -1;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (ec != std::errc() || end != value.data() + value.size() || n < 0 || n > max)
    throw cli::UsageError("option '" + option + "' takes a whole number from 0 to " + std::to_string(max) +
                          ", not '" + value + "'");
  return n;
}

// A progress view of the console services that is never drawn: while one lives, Ctrl-C sets the
// console's interrupt flag (which the run's own progress view reads too) instead of ending the
// process, and Pump reports it.
std::unique_ptr<CProgressView> CtrlCAsCancel() { return CConsoleUIServices().CreateProgressView(""); }

}  // namespace

void TakeScriptLimitOptions(std::vector<std::string>& args) {
  constexpr std::int64_t kMaxSeconds = 1'000'000'000, kMaxMiB = std::int64_t{1} << 40;
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == "--") {
      rest.insert(rest.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
      break;
    }
    if (word == "--system-schemas") {
      g_bSystemSchemas = true;
      continue;
    }
    std::string name = word, value;
    bool bInline = false;
    if (const auto eq = word.find('='); word.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = word.substr(0, eq);
      value = word.substr(eq + 1);
      bInline = true;
    }
    if (name != "--script-time-limit" && name != "--script-memory-limit") {
      rest.push_back(word);
      continue;
    }
    if (!bInline) {
      if (i + 1 >= args.size()) throw cli::UsageError("option '" + name + "' needs a value");
      value = args[++i];
    }
    if (name == "--script-time-limit")
      g_nScriptSeconds = WholeNumber(name, value, kMaxSeconds);
    else
      g_nScriptMemory = WholeNumber(name, value, kMaxMiB) << 20;
  }
  args = std::move(rest);
}

void KeepUntilExit(std::shared_ptr<const modelhost::Model> model) {
  // Never freed, and reachable from here to the end.
  static auto* kept = new std::vector<std::shared_ptr<const modelhost::Model>>();
  kept->push_back(std::move(model));
}

modelhost::Model LoadModelFile(const std::string& path) {
  const std::unique_ptr<CProgressView> interrupts = CtrlCAsCancel();
  modelhost::LoadOptions options;
  options.scriptSeconds = g_nScriptSeconds;
  options.scriptMemory = g_nScriptMemory;
  options.systemSchemas = g_bSystemSchemas;
  options.cancelled = [&interrupts] { return interrupts->Pump(); };
  try {
    return modelhost::LoadModel(path, options);
  } catch (const modelhost::ModelError& e) {
    // The loader's message begins with the file's path.
    throw cli::InputError(std::string("model ") + e.what());
  } catch (const modelhost::LoadCancelled& e) {
    throw std::runtime_error(std::string("model ") + e.what());
  }
}

ModelSession::ModelSession(const std::string& path) : m_path(path), m_interrupts(CtrlCAsCancel()) {
  m_model = std::make_shared<const modelhost::Model>(LoadModelFile(path));
  m_interface = std::make_unique<modelhost::ModelInterface>(m_model, SettingsFolder());
  // Ctrl-C stops a diagram's layout at once; the run then sees the cancel at its next check.
  m_interface->SetCancelCheck(ConsoleInterruptPending);
  modelhost::SetFactoryInterface(m_interface.get());
  CQLTModelHost::Instance().Connect(&modelhost::Factory);
}

ModelSession::~ModelSession() {
  // Quillet keeps the interface pointer between calls: leave it null, not dangling.
  modelhost::SetFactoryInterface(nullptr);
  CQLTModelHost::Instance().Connect(&modelhost::Factory);
  // A run that failed because the model's values could not be read has said only that it failed.
  if (!m_interface->GetLoadError().empty())
    cli::PrintError("quillet: model " + m_interface->GetLoadError() + "\n");
  // The run's errors name the pictures that were not drawn; the host says why, with the numbers.
  std::string_view notes = m_interface->GetDiagramNotes();
  while (!notes.empty()) {
    const std::size_t end = notes.find('\n');
    cli::PrintError("quillet: picture not drawn: " + std::string(notes.substr(0, end)) + "\n");
    notes = end == std::string_view::npos ? std::string_view() : notes.substr(end + 1);
  }
  m_interface.reset();
  KeepUntilExit(std::move(m_model));
}

}  // namespace session

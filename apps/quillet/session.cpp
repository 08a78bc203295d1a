#include "apps/quillet/session.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "apps/quillet/cli.h"
#include "modelhost/loaders.h"
#include "quillet/host/model_host.h"
#include "quillet/platform/app_state.h"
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

bool IsRegularFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

modelhost::Model LoadModelFile(const std::string& path) {
  if (!IsRegularFile(path)) throw cli::InputError("model " + path + ": no such file");
  try {
    return modelhost::LoadModel(path);
  } catch (const modelhost::ModelError& e) {
    throw cli::InputError("model " + path + ": " + e.what());
  }
}

ModelSession::ModelSession(const std::string& path)
    : m_path(path), m_model(std::make_shared<const modelhost::Model>(LoadModelFile(path))) {
  m_interface = std::make_unique<modelhost::ModelInterface>(m_model, SettingsFolder());
  modelhost::SetFactoryInterface(m_interface.get());
  CQLTModelHost::Instance().Connect(&modelhost::Factory);
}

ModelSession::~ModelSession() {
  // Quillet keeps the interface pointer between calls: leave it null, not dangling.
  modelhost::SetFactoryInterface(nullptr);
  CQLTModelHost::Instance().Connect(&modelhost::Factory);
}

}  // namespace session

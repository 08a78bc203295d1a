// What every command that talks to Quillet sets up: the process-wide names and folders, the
// preferences, and a model connected as Quillet's host.
#pragma once

#include <memory>
#include <string>

#include "modelhost/host.h"
#include "modelhost/model.h"

namespace session {

// $XDG_CONFIG_HOME/quillet, else ~/.config/quillet.
std::string SettingsFolder();

// The application name and the settings folder, once per process.
void PrepareProcess();

// Loads the preferences of the settings folder as the browser does (seeding or writing the
// factory values when there is no file); the factory values when that is not possible.
void LoadPreferences();

// path made absolute against the current directory and normalised (no "." or ".." parts).
std::string AbsolutePath(const std::string& path);
// The folder part of a path (without the trailing '/'), "." when it has none.
std::string FolderOf(const std::string& path);
// The file name without folder and without its last extension.
std::string StemOf(const std::string& path);
bool IsRegularFile(const std::string& path);

// A model loaded from a file and connected as Quillet's host for the lifetime of this object.
// Only one session is connected at a time: a new one replaces the connection of the last.
class ModelSession {
 public:
  // Loads the model at path. Throws cli::InputError when the file is missing or the model
  // cannot be read (with the loader's message).
  explicit ModelSession(const std::string& path);
  ~ModelSession();
  ModelSession(const ModelSession&) = delete;
  ModelSession& operator=(const ModelSession&) = delete;

  const modelhost::Model& Model() const { return *m_model; }
  modelhost::ModelInterface& Interface() { return *m_interface; }
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
  std::shared_ptr<const modelhost::Model> m_model;
  std::unique_ptr<modelhost::ModelInterface> m_interface;
};

// Loads a model without connecting it (for commands that only read it). Throws cli::InputError.
modelhost::Model LoadModelFile(const std::string& path);

}  // namespace session

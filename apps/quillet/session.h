// What every command that talks to Quillet sets up: the process-wide names and folders, the
// preferences, and a model connected as Quillet's host.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "modelhost/core/model.h"
#include "modelhost/host/host.h"

class CProgressView;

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
// Throws cli::InputError naming what (a "template", a "report") and the path, with the model
// loader's words for why it cannot be read: no such file, a folder, a FIFO, a device, or the
// system's reason; a FIFO or device is never opened.
void CheckInputFile(const std::string& what, const std::string& path);
// A model that is a database on a server (a PostgreSQL target), not a file.
bool IsServerModel(const std::string& model);
// A model as messages and templates name it: a server's target without its password, a file as
// given.
std::string ShownModel(const std::string& model);

// The limits of an SQL script given as a model: --script-time-limit SECONDS and
// --script-memory-limit MIB, which every command that reads a model accepts anywhere before a
// "--". Takes them out of args; throws cli::UsageError for a value that is not a whole number.
void TakeScriptLimitOptions(std::vector<std::string>& args);

// A model loaded from a file and connected as Quillet's host for the lifetime of this object.
// Only one session is connected at a time: a new one replaces the connection of the last.
// Ctrl-C is Cancel from the start of loading to the end of the session: it stops the load, or
// the run at its next check. The model is kept until the process ends (KeepUntilExit).
class ModelSession {
 public:
  // Loads the model at path, as LoadModelFile does.
  explicit ModelSession(const std::string& path);
  ~ModelSession();
  ModelSession(const ModelSession&) = delete;
  ModelSession& operator=(const ModelSession&) = delete;

  const modelhost::Model& Model() const { return *m_model; }
  modelhost::ModelInterface& Interface() { return *m_interface; }
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
  std::unique_ptr<CProgressView> m_interrupts;  // holds Ctrl-C as Cancel
  std::shared_ptr<const modelhost::Model> m_model;
  std::unique_ptr<modelhost::ModelInterface> m_interface;
};

// Keeps a model until the process ends instead of freeing it object by object (with its SQLite
// connection) just before the process ends anyway; the system takes the whole process apart at
// once. For models a command is done with.
void KeepUntilExit(std::shared_ptr<const modelhost::Model> model);

// Loads a model without connecting it (for commands that only read it), under the script limits.
// Throws cli::InputError when the file is missing, is not a regular file or the model cannot be
// read (with the loader's message, which names the file and the cause), and a plain error (exit
// status 1) when Ctrl-C cancelled the load.
modelhost::Model LoadModelFile(const std::string& path);

}  // namespace session

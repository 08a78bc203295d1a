/*
 * Loads the desktop shared object at most once per process and keeps the outcome in one
 * function-local static record that StartDesktop fills and the other functions read. Load checks
 * for a display, tries the absolute candidate paths in order, looks up the start entry point and
 * hands it the library's callback object and interface version. DesktopProblemText turns the
 * recorded state and reason into user text. DesktopSymbol and the services scope reach the loaded
 * object only once the state is ready, so StartDesktop must run before them.
 */
#include "quillet/ui/desktop.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>

#include "quillet/host/model_host.h"
#include "quillet/platform/loadable_path.h"
#include "quillet/platform/shell.h"
#include "quillet/resources/string_table.h"

#ifndef QUILLET_DESKTOP_DIR
#define QUILLET_DESKTOP_DIR ""
#endif
#ifndef QUILLET_VERSION
// Without a build setting, Version reports "0".
#define QUILLET_VERSION "0"
#endif

namespace {

constexpr const char* kDesktopFileName = "libquillet-wx.so";

// Each callback forwards to the library's own global function, so the desktop object reaches these
// only through virtual calls on this object.
class CLibraryForDesktop : public CDesktopLibrary {
 public:
  CString LoadString(unsigned nId) override { return ::LoadString(nId); }
  void WriteHelpContext(int nId) override { ::WriteHelpContext(nId); }
  CString Version() override { return QUILLET_VERSION; }
};

struct SDesktop {
  // Set before the first load attempt, so a failed load is not tried again on a later call.
  bool bStarted = false;
  EDesktopState state = EDesktopState::kNoLibrary;
  CString strPath;        // set by SetDesktopLibraryPath, else found on first start
  CString strReason;      // why loading failed
  bool bMissing = false;  // no desktop object at all (rather than one that cannot be loaded)
  // Null until dlopen succeeds.
  void* pHandle = nullptr;
};

SDesktop& Desktop() {
  static SDesktop desktop;
  return desktop;
}

// Where the desktop object is looked for: beside the object that holds this code (libquillet.so,
// or the program), then in the installation's library folder. Only absolute paths: the library
// never loads code found through the search path or the current directory.
std::vector<CString> CandidatePaths() {
  std::vector<CString> paths;
  // The address of StartDesktop identifies the object that holds this code.
  for (const std::string& place :
       LoadablePlaces(reinterpret_cast<const void*>(&StartDesktop), kDesktopFileName, QUILLET_DESKTOP_DIR))
    paths.push_back(place);
  return paths;
}

EDesktopState Load(SDesktop& d) {
  if (!HasDisplayVariable()) return EDesktopState::kNoDisplay;
  // A path set with SetDesktopLibraryPath becomes the only candidate.
  std::vector<CString> paths = d.strPath.empty() ? CandidatePaths() : std::vector<CString>{d.strPath};
  for (const CString& path : paths) {
    // Relative or absent candidates are skipped; the first existing one is opened, and a failure
    // to open it ends the search instead of moving on to the next.
    if (!std::filesystem::path(path).is_absolute()) continue;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) continue;
    // Never unloaded: the toolkit cannot be taken down and started again within a process.
    d.pHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!d.pHandle) {
      const char* pError = dlerror();
      // Without a loader message the reason is just the path.
      d.strReason = pError ? pError : path;
      return EDesktopState::kNoLibrary;
    }
    d.strPath = path;
    break;
  }
  // Reached when no candidate existed: the reason names the first candidate, or the bare file name
  // when there were none, and bMissing selects the not-installed message.
  if (!d.pHandle) {
    d.strReason = paths.empty() ? CString(kDesktopFileName) : paths.front();
    d.strReason += ": no such file";
    d.bMissing = true;
    return EDesktopState::kNoLibrary;
  }
  auto pfnStart = reinterpret_cast<PFNDesktopStart>(dlsym(d.pHandle, "QuilletDesktopStart"));
  if (!pfnStart) {
    d.strReason = d.strPath + ": not a desktop part of this library";
    return EDesktopState::kNoLibrary;
  }
  // Static, so the object handed to the desktop stays valid for the rest of the process.
  static CLibraryForDesktop library;
  const int nStarted = pfnStart(&library, kDesktopInterfaceVersion);
  // Negative means another interface version, 0 no display, positive ready.
  if (nStarted < 0) {
    d.strReason = d.strPath + ": built for another version of the library";
    return EDesktopState::kNoLibrary;
  }
  return nStarted ? EDesktopState::kReady : EDesktopState::kNoDisplay;
}

}  // namespace

EDesktopState StartDesktop() {
  SDesktop& d = Desktop();
  if (!d.bStarted) {
    d.bStarted = true;
    d.state = Load(d);
  }
  return d.state;
}

CString DesktopProblemText(EDesktopState state) {
  switch (state) {
    case EDesktopState::kReady:
      return "";
    case EDesktopState::kNoDisplay:
      return "Quillet's windows need a display, and none could be opened (is DISPLAY or WAYLAND_DISPLAY "
             "set?). "
             "Reports can still be run without one: see 'quillet run --help'.";
    case EDesktopState::kNoLibrary:
      break;
  }
  // Only kNoLibrary gets here.
  const SDesktop& d = Desktop();
  if (d.bMissing)
    return "Quillet's windows are not installed (" + d.strReason +
           "). They are built with the program when the desktop's toolkit (wxWidgets 3.2 for GTK 3) "
           "is present: 'make release' in Quillet's source folder installs it (scripts/install-deps "
           "desktop) and builds them beside the program.";
  return "Quillet's windows cannot be loaded (" + d.strReason + ").";
}

void SetDesktopLibraryPath(const CString& strPath) { Desktop().strPath = strPath; }

void* DesktopSymbol(const char* pszName) {
  SDesktop& d = Desktop();
  // Before StartDesktop the state is kNoLibrary, so every lookup returns null.
  if (d.state != EDesktopState::kReady || !d.pHandle) return nullptr;
  return dlsym(d.pHandle, pszName);
}

CDesktopServicesScope::CDesktopServicesScope() {
  auto pfnCreate = DesktopFunction<PFNDesktopCreateServices>("QuilletDesktopCreateServices");
  if (!pfnCreate) return;
  // If the desktop creates no services, nothing is installed and the destructor leaves the current
  // services alone.
  std::unique_ptr<CUIServices> pServices(pfnCreate());
  if (!pServices) return;
  // The services this replaces are kept so the destructor can restore them.
  m_pPrevious = SetUIServices(std::move(pServices));
  m_bInstalled = true;
}

CDesktopServicesScope::~CDesktopServicesScope() {
  if (m_bInstalled) SetUIServices(std::move(m_pPrevious));
}

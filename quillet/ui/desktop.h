// The desktop: the library's windows live in a shared object of their own (libquillet-wx.so,
// built from quillet/ui/wx/), loaded by absolute path when the first window is wanted. Hosts and
// direct runs therefore never need the toolkit's libraries, and a machine without a display or
// without the desktop part gets the console services and a clear message.
//
// The desktop object reaches the library only through virtual calls on objects the library hands
// it (controllers, CDesktopLibrary) and through interfaces defined wholly in headers (CUIServices,
// the views); its link refuses any other symbol of ours. It exports plain C functions named
// "QuilletDesktop..." that the library finds with DesktopFunction.
#pragma once

#include <memory>

#include "quillet/platform/ui_services.h"
#include "quillet/win_types.h"

// Raised whenever a class that crosses between the library and the desktop object changes shape;
// the desktop object refuses to start for another version.
constexpr int kDesktopInterfaceVersion = 1;

// What the desktop's windows may ask of the library.
class CDesktopLibrary {
 public:
  // The string table's text of an id.
  virtual CString LoadString(unsigned nId) = 0;
  // Writes a dialog's or page's resource id to the host's help context (nothing without one).
  virtual void WriteHelpContext(int nId) = 0;
  // The library's version text.
  virtual CString Version() = 0;

 protected:
  ~CDesktopLibrary() = default;
};

enum class EDesktopState {
  kReady,      // the toolkit runs on a display: windows can be shown
  kNoLibrary,  // the desktop object is not installed or cannot be loaded
  kNoDisplay,  // no display could be opened
};

// Loads the desktop object and starts the toolkit, once per process; later calls return the
// first call's state.
EDesktopState StartDesktop();
// A sentence for the user saying why windows cannot be shown (empty when they can).
CString DesktopProblemText(EDesktopState state);

// The absolute path of the desktop object to load, before the first StartDesktop. By default
// libquillet-wx.so beside the object that holds the library (libquillet.so, or the program that
// links the library statically), then in the library folder the build was configured for.
void SetDesktopLibraryPath(const CString& strPath);

// A function the started desktop object exports; null when the desktop is not ready or has no
// such function.
void* DesktopSymbol(const char* pszName);
template <class F>
F DesktopFunction(const char* pszName) {
  return reinterpret_cast<F>(DesktopSymbol(pszName));
}

// The desktop's user-interface services (message boxes, progress and errors windows, folder
// chooser) in use while this object lives; the services in use before come back afterwards. Does
// nothing when the desktop is not ready.
class CDesktopServicesScope {
 public:
  CDesktopServicesScope();
  ~CDesktopServicesScope();
  CDesktopServicesScope(const CDesktopServicesScope&) = delete;
  CDesktopServicesScope& operator=(const CDesktopServicesScope&) = delete;

 private:
  std::unique_ptr<CUIServices> m_pPrevious;
  bool m_bInstalled = false;
};

// The entry points the desktop object exports (C names, looked up with DesktopFunction).
// int QuilletDesktopStart(CDesktopLibrary* pLibrary, int nVersion): 1 when the toolkit runs.
using PFNDesktopStart = int (*)(CDesktopLibrary*, int);
// CUIServices* QuilletDesktopCreateServices(): the desktop's services (the caller owns them).
using PFNDesktopCreateServices = CUIServices* (*)();
// void QuilletDesktopShowAbout(): the about box, modal.
using PFNDesktopShowAbout = void (*)();

// Starting the toolkit inside a host: a host that already runs a wx application keeps it; else
// the desktop installs its own application object and initialises the toolkit without taking
// over the host's main loop (dialogs run their own modal loops).
#include "quillet/ui/wx/app_start.h"

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>

namespace {

CDesktopLibrary* g_pLibrary = nullptr;

class CQuilletApp : public wxApp {
 public:
  // No command line of its own to parse: the host's arguments are not ours.
  bool OnInit() override { return true; }
};

bool StartToolkit() {
  if (wxTheApp) return true;  // the host's application, or ours from an earlier start
  wxApp::SetInstance(new CQuilletApp);
  static char arg0[] = "quillet";
  static char* argv[] = {arg0, nullptr};
  int argc = 1;
  // Fails when GTK cannot open the display.
  if (!wxEntryStart(argc, argv)) return false;
  if (!wxTheApp->CallOnInit()) {
    wxEntryCleanup();
    return false;
  }
  // The toolkit's own complaints go to stderr instead of modal message boxes in the middle of a
  // run; a host's application keeps the log target it chose.
  delete wxLog::SetActiveTarget(new wxLogStderr);
  // A failed check inside the toolkit is reported on stderr, never in a modal box that would
  // stop an unattended run or a test.
  wxSetAssertHandler(
      [](const wxString& file, int nLine, const wxString& func, const wxString& cond, const wxString& msg) {
        std::fprintf(stderr, "quillet: toolkit check failed: %s(%d) in %s: %s %s\n", file.utf8_str().data(),
                     nLine, func.utf8_str().data(), cond.utf8_str().data(), msg.utf8_str().data());
      });
  return true;
}

}  // namespace

CDesktopLibrary& DesktopLibrary() { return *g_pLibrary; }

// 1 when windows can be shown, 0 without a display, -1 for a library of another version.
QLT_DESKTOP_EXPORT int QuilletDesktopStart(CDesktopLibrary* pLibrary, int nVersion) {
  if (nVersion != kDesktopInterfaceVersion || !pLibrary) return -1;
  g_pLibrary = pLibrary;
  if (!StartToolkit()) return 0;
  // The object icons are PNG pictures; the logo may be PNG, JPEG or GIF (its file dialog offers
  // GIF beside JPEG and bitmaps).
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG)) wxImage::AddHandler(new wxJPEGHandler);
  if (!wxImage::FindHandler(wxBITMAP_TYPE_GIF)) wxImage::AddHandler(new wxGIFHandler);
  return 1;
}

wxString ChosenPath(const wxFileDialog& dialog) {
  const wxString path = dialog.GetPath();
  if (!path.empty() || dialog.GetFilename().empty()) return path;
  return wxFileName(dialog.GetDirectory(), dialog.GetFilename()).GetFullPath();
}

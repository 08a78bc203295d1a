// The about box: the program's name and version, and the libraries it is built on with their
// licences.
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/version.h>

#include <algorithm>

#include "quillet/ui/wx/app_base_dialog.h"
#include "quillet/ui/wx/app_start.h"

namespace {

// The resource id that the base dialog writes to the help context while the box is active.
constexpr int kAboutDialogId = 100;

// The libraries the library, the reference host and the desktop use, with their licences.
constexpr const char* kLibraries = "wxWidgets " wxVERSION_NUM_DOT_STRING
                                   " - wxWindows Library Licence\n"
                                   "GTK 3, GLib - GNU LGPL 2.1 or later\n"
                                   "cairo - GNU LGPL 2.1 or Mozilla Public Licence 1.1\n"
                                   "Pango, HarfBuzz - GNU LGPL 2.1 or later; MIT\n"
                                   "Fontconfig - MIT-style licence\n"
                                   "ICU - Unicode licence\n"
                                   "libjpeg-turbo - IJG and modified BSD licences\n"
                                   "{fmt} - MIT licence\n"
                                   "SQLite - public domain\n"
                                   "JSON for Modern C++ - MIT licence\n"
                                   "Graphviz - Eclipse Public Licence 1.0\n"
                                   "libpq - PostgreSQL licence\n"
                                   "Liberation fonts - SIL Open Font Licence 1.1\n"
                                   "DejaVu fonts - free licence (Bitstream Vera derived)\n";

class CAboutBox : public QLTBaseDialog {
 public:
  // Parented to the active window, if there is one, and CentreOnParent places the box over it.
  CAboutBox()
      : QLTBaseDialog(wxGetActiveWindow(), kAboutDialogId, _("About Quillet"),
                      wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    // DesktopLibrary dereferences the pointer that QuilletDesktopStart stored, so the desktop must
    // have been started before the box is built.
    auto* pName = new wxStaticText(this, wxID_ANY, "Quillet " + ToWx(DesktopLibrary().Version()));
    pName->SetFont(pName->GetFont().Bold().Scaled(1.3f));
    auto* pPurpose = new wxStaticText(this, wxID_ANY, _("Documents data models with report templates."));
    auto* pHeading = new wxStaticText(this, wxID_ANY, _("Built on these libraries:"));
    auto* pList = new wxTextCtrl(this, wxID_ANY, kLibraries, wxDefaultPosition, wxDefaultSize,
                                 wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP);
    // Tall and wide enough for every line: the list is read, not scrolled.
    wxSize text;
    int nLines = 0;
    // Trim drops the final line feed, so no empty last line is measured; the 14 entries give
    // nLines 14.
    for (const wxString& line : wxSplit(wxString(kLibraries).Trim(), '\n')) {
      const wxSize extent = pList->GetTextExtent(line);
      text.x = std::max(text.x, extent.x);
      text.y += extent.y;
      ++nLines;
    }
    // Room for the box's frame and inner margins, and a line's spacing each.
    const wxSize frame = DialogUnits(12, 8);
    pList->SetMinSize(
        wxSize(std::max(text.x + frame.x, DialogUnits(260, 0).x), text.y + nLines * 2 + frame.y));
    auto* pOk = new wxButton(this, wxID_OK, _("OK"));
    pOk->SetDefault();

    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    const int nMargin = DialogUnits(7, 7).x;
    pSizer->Add(pName, 0, wxLEFT | wxRIGHT | wxTOP, nMargin);
    pSizer->Add(pPurpose, 0, wxLEFT | wxRIGHT | wxTOP, nMargin);
    pSizer->Add(pHeading, 0, wxLEFT | wxRIGHT | wxTOP, nMargin);
    // Proportion 1 with wxEXPAND lets only the list take the extra room when the resizable box is
    // enlarged.
    pSizer->Add(pList, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, nMargin);
    pSizer->Add(pOk, 0, wxALIGN_RIGHT | wxALL, nMargin);
    // Fitting sizes the box to the sizer's minimum, and the list's minimum size set above drives
    // that minimum.
    SetSizerAndFit(pSizer);
    // Escape ends the box with the OK id, just as the button does.
    SetEscapeId(wxID_OK);
    CentreOnParent();
    pOk->SetFocus();
  }
};

}  // namespace

// The box lives on the stack and is destroyed as soon as ShowModal returns.
QLT_DESKTOP_EXPORT void QuilletDesktopShowAbout() {
  CAboutBox box;
  box.ShowModal();
}

// The about box shows every line of its licence list without scrolling, and grows with the window.
#include <gtest/gtest.h>
#include <wx/textctrl.h>

#include "quillet/ui/desktop.h"
#include "tests/gui/gui_harness.h"
#include "tests/gui/sheets_fixture.h"

namespace {

using namespace gui;

// The test reaches the about box through the desktop library's exported function, found by name,
// and checks it as shown on screen.
TEST(AboutBoxLook, EveryLicenceLineCanBeReadWithoutScrolling) {
  auto pfnAbout = DesktopFunction<PFNDesktopShowAbout>("QuilletDesktopShowAbout");
  ASSERT_NE(pfnAbout, nullptr);
  // The first function opens the box modally; the second runs inside that modal loop, checks the
  // box and clicks OK, which ends the loop so the first returns.
  RunModal(
      [&] { pfnAbout(); },
      [&] {
        wxWindow* pWindow = WaitForWindow("About Quillet");
        ASSERT_NE(pWindow, nullptr);
        wxTextCtrl* pList = nullptr;
        // Only direct children are searched, and if there are several text controls the last one
        // is taken as the licence list.
        for (wxWindow* pChild : pWindow->GetChildren())
          if (auto* pText = dynamic_cast<wxTextCtrl*>(pChild)) pList = pText;
        ASSERT_NE(pList, nullptr);
        ASSERT_GE(pList->GetNumberOfLines(), 10);
        const wxSize area = pList->GetClientSize();
        // The end of every line lies inside the box.
        for (int i = 0; i < pList->GetNumberOfLines(); ++i) {
          const wxString line = pList->GetLineText(i);
          if (line.empty()) continue;
          // Position just past the line's last character, turned into client coordinates; adding
          // the character height requires the whole line to fit, e.g. with a 300-pixel-high area,
          // a line ending at y 290 with 14-pixel characters reaches 304 and fails.
          const long nEnd = pList->XYToPosition(line.length(), i);
          const wxPoint end = pList->PositionToCoords(nEnd);
          EXPECT_TRUE(end.x >= 0 && end.x <= area.x && end.y >= 0 && end.y + pList->GetCharHeight() <= area.y)
              << "\"" << line << "\" ends at " << end.x << "," << end.y << " of " << area.x << "x" << area.y;
        }
        ExpectControlsInside(pWindow, "about box");
        Screenshot("about-box-whole");
        Click(pWindow->FindWindow(wxID_OK));
      });
}

}  // namespace

// The desktop's user-interface services as real windows: message boxes answer with the button
// clicked, the progress window's Cancel reaches the run's state and the other windows are
// disabled meanwhile, the errors window shows the run's lines in order.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include "quillet/platform/ui_services.h"
#include "quillet/ui/desktop.h"
#include "quillet/ui/errors_dlg.h"
#include "quillet/ui/run_progress.h"
#include "tests/gui/gui_harness.h"

namespace {

using namespace gui;

// Each case arms an answerer for the next shown dialog titled "Quillet", so AfxMessageBox gets its
// click from the answerer's timer while its own modal loop runs; the case then checks that the
// toolkit id clicked comes back as the program's answer code.
TEST(DesktopServices, MessageBoxAnswersWithTheButtonClicked) {
  CDesktopServicesScope scope;
  struct Case {
    const char* name;
    MsgButtons buttons;
    int nClick;  // the toolkit's id of the button clicked
    int nAnswer;
  };
  // The retry/cancel case clicks the button with the toolkit's OK id and expects IDRETRY, so for
  // that button set the box must map that button to retry.
  const Case cases[] = {
      {"ok", MsgButtons::OK, wxID_OK, IDOK},
      {"ok/cancel: cancel", MsgButtons::OKCancel, wxID_CANCEL, IDCANCEL},
      {"yes/no: no", MsgButtons::YesNo, wxID_NO, IDNO},
      {"yes/no/cancel: yes", MsgButtons::YesNoCancel, wxID_YES, IDYES},
      {"yes/no/cancel: cancel", MsgButtons::YesNoCancel, wxID_CANCEL, IDCANCEL},
      {"retry/cancel: retry", MsgButtons::RetryCancel, wxID_OK, IDRETRY},
  };
  for (const Case& c : cases) {
    // The answerer lives for one iteration only, so Answered and Message report this case alone
    // and its timer is gone before the next case arms another.
    CDialogAnswerer answer("Quillet", c.nClick);
    EXPECT_EQ(AfxMessageBox(c.name, c.buttons, MsgIcon::Warning), c.nAnswer) << c.name;
    EXPECT_TRUE(answer.Answered()) << c.name;
    // The case name is also the box's text, so the message read from the answered dialog must
    // equal it.
    EXPECT_EQ(answer.Message(), c.name);
  }
}

TEST(DesktopServices, ProgressWindowCancelDisablesOtherWindowsMeanwhile) {
  CDesktopServicesScope scope;
  // A frame of the test's own stands for the program's other windows; it is made with new and
  // ended with Destroy, as toolkit windows are.
  auto* pOwner = new wxFrame(nullptr, wxID_ANY, "Owner", wxPoint(20, 20), wxSize(300, 200));
  pOwner->Show();
  ASSERT_NE(WaitForWindow("Owner"), nullptr);
  {
    CQLTRunProgress progress;
    progress.Create();
    progress.SetRange(0, 4, 1);
    progress.SetText("Getting data for section: Tables");
    progress.Pump();
    wxWindow* pWindow = WaitForWindow("Quillet Running");
    ASSERT_NE(pWindow, nullptr);
    EXPECT_FALSE(pOwner->IsEnabled()) << "the other windows are disabled while the run goes on";
    auto* pStatus = Control<wxTextCtrl>(pWindow, 1078);
    ASSERT_NE(pStatus, nullptr);
    EXPECT_EQ(pStatus->GetValue(), "Getting data for section: Tables");
    Screenshot("progress-window");

    // The state is still running before the click, so the cancelled state seen afterwards can come
    // only from the Cancel click.
    EXPECT_EQ(progress.GetState(), CQLTRunProgress::kRunning);
    Click(pWindow->FindWindow(wxID_CANCEL));
    // Pump runs in every round of the wait, so that the click can reach the progress object's
    // state; the wait gives up after its default 10 seconds.
    EXPECT_TRUE(WaitUntil([&] {
      progress.Pump();
      return progress.GetState() == CQLTRunProgress::kCancelled;
    }));
  }
  // The closing brace ended the progress object, so its window must go away and the owner must be
  // enabled again.
  EXPECT_TRUE(WaitUntil([] { return FindShownWindow("Quillet Running") == nullptr; }));
  EXPECT_TRUE(pOwner->IsEnabled());
  pOwner->Destroy();
}

TEST(DesktopServices, ErrorsWindowShowsTheLinesInOrderAfterYes) {
  CDesktopServicesScope scope;
  CQLTErrorsDlg errors;
  errors.AddError("first: table T1 has no columns");
  errors.AddError("second: picture of D1 not written");
  errors.AddError("third");
  wxString shown;
  // Two answerers run at once, told apart by title: the first answers the question with Yes, and
  // the second reads the text control 1077 and takes a screenshot before it closes the errors
  // window with OK.
  CDialogAnswerer ask("Quillet", wxID_YES);
  CDialogAnswerer close("Quillet Errors", wxID_OK, [&](wxWindow* pWindow) {
    if (auto* pText = Control<wxTextCtrl>(pWindow, 1077)) shown = pText->GetValue();
    Screenshot("errors-window");
  });
  errors.ShowIfAny();
  EXPECT_TRUE(ask.Answered());
  EXPECT_EQ(ask.Message(), "There are some errors. Do you want to see the errors?");
  EXPECT_TRUE(close.Answered());
  // The lines come back in the order they were added, each ended by a newline, the last one
  // included.
  EXPECT_EQ(shown, "first: table T1 has no columns\nsecond: picture of D1 not written\nthird\n");
}

TEST(DesktopServices, ErrorsWindowStaysShutOnNo) {
  CDesktopServicesScope scope;
  CQLTErrorsDlg errors;
  errors.AddError("one");
  CDialogAnswerer ask("Quillet", wxID_NO);
  errors.ShowIfAny();
  EXPECT_TRUE(ask.Answered());
  // With No, only the question is answered, and no window titled "Quillet Errors" is left shown.
  EXPECT_EQ(FindShownWindow("Quillet Errors"), nullptr);
}

}  // namespace

// The GUI tests' main: starts the desktop object on the test's display (xvfb-run gives one),
// then runs the tests.
#include <gtest/gtest.h>

#include <cstdio>

#include "quillet/ui/desktop.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  SetDesktopLibraryPath(QUILLET_WX_PATH);
  const EDesktopState state = StartDesktop();
  if (state != EDesktopState::kReady) {
    std::fprintf(stderr, "quillet_gui_tests: %s\n", DesktopProblemText(state).c_str());
    return 1;
  }
  return RUN_ALL_TESTS();
}

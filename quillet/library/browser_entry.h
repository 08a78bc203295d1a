// The interactive entry: the template browser in the desktop's window, with the run driver behind
// its Run button.
#pragma once

// Shows the template browser modally for the reports folder that PrepareBrowser set. Returns 1
// when it was shown, 0 when windows cannot be shown (the user is told why).
int ShowTemplateBrowser();

// Makes StartQLT's interactive mode show the browser, and installs the run driver as what the
// browser's and the editor's Run commands start.
void RegisterTemplateBrowser();

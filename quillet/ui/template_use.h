// The clean-up after every edit or run of a template.
#pragma once

// Forgets the editor windows, clears the current template and empties the object image list.
void FinishTemplateUse();

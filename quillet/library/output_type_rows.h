// The library's composition: the rows of the output-type table, one per generator of this build.
#pragma once

// Fills the output-type table; safe to call more than once. The exported entry points and the
// direct run call it before any run.
void RegisterOutputTypes();

// The library's composition: the generator of every output type this build writes.
#pragma once

// Registers one generator per output type; safe to call more than once. The exported entry points
// and the direct run call it before any run.
void RegisterOutputTypes();

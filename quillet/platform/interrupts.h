// Ctrl-C (SIGINT) and SIGTERM as a request to cancel. While a scope lives, the first of them only
// sets a flag that progress views read at their next check, and the run ends the ordinary way,
// removing what it wrote; a second one removes this process's registered temporaries (see
// temporary_registry.h) and ends the process at once with status 1. Outside every scope the
// signals keep the handlers they had.
#pragma once

#include <csignal>

class CInterruptScope {
 public:
  // The first scope installs the handlers and starts with no request pending.
  CInterruptScope();
  // The last scope puts the earlier handlers back.
  ~CInterruptScope();
  CInterruptScope(const CInterruptScope&) = delete;
  CInterruptScope& operator=(const CInterruptScope&) = delete;
};

// True when a cancel was asked for since the last call; the request is taken.
bool TakeInterrupt();
// True when a cancel was asked for and not yet taken; asking leaves it for TakeInterrupt.
bool InterruptPending();

// Ignores SIGXFSZ for the process: a write beyond the file size limit then fails with EFBIG and
// is reported with the file, instead of ending the process and leaving its temporaries behind.
void IgnoreFileSizeSignal();

// Work that may take long and cannot stop itself (a library call that does not return until it is
// done), run in a child process: the child gets a budget of processor time and is killed when it
// is spent, when the caller cancels, or when the caller's process ends.
#pragma once

#include <functional>
#include <string>

namespace modelhost {

struct BoundedResult {
  enum Kind {
    kDone,        // bytes holds what the work returned
    kOverBudget,  // the work took more than its processor time (or was stuck many times as long)
    kCancelled,   // cancelled said so
    kFailed,      // the work threw (why holds its message) or the child ended otherwise
  };
  Kind kind = kFailed;
  std::string bytes;
  std::string why;
};

// Runs work in a child process with nCpuSeconds of processor time; asks cancelled (when set) every
// tenth of a second while it runs. The work's bytes come back through a pipe; nothing else of the
// child does. The child ignores Ctrl-C (the caller decides through cancelled) and dies with the
// caller. Throws std::runtime_error when no child can be started.
BoundedResult RunBounded(const std::function<std::string()>& work, int nCpuSeconds,
                         const std::function<bool()>& cancelled);

}  // namespace modelhost

// Work that may take long and cannot stop itself (a library call that does not return until it is
// done), run in a child process that serves one request after another: each request gets a budget
// of processor time, and the child is killed when it spends it, when the caller cancels, or when
// the caller's process ends. The next request starts a new child.
#pragma once

#include <sys/types.h>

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

// A child process that answers requests with serve. The child is a copy of the caller at the time
// of the first request (or of the first after a child was stopped): serve runs there, and nothing
// of the child comes back but serve's bytes. The child ignores Ctrl-C (the caller decides through
// cancelled), dies with the caller's thread that started it, and ends when the worker is
// destroyed. Not for use from several threads at once.
class BoundedWorker {
 public:
  explicit BoundedWorker(std::function<std::string(const std::string&)> serve);
  ~BoundedWorker();
  BoundedWorker(const BoundedWorker&) = delete;
  BoundedWorker& operator=(const BoundedWorker&) = delete;

  // Has the child serve request with nCpuSeconds of processor time; asks cancelled (when set)
  // every tenth of a second while it runs. A child that overran, was cancelled or failed is
  // stopped; the next request starts another. Throws std::runtime_error when no child can be
  // started.
  BoundedResult Run(const std::string& request, int nCpuSeconds, const std::function<bool()>& cancelled);

  // How many children were started so far (a child serves requests until one is stopped).
  int ChildrenStarted() const { return m_nStarted; }

 private:
  void Start();
  void Stop();
  BoundedResult Ended(BoundedResult::Kind kind);

  std::function<std::string(const std::string&)> m_serve;
  pid_t m_pid = -1;
  int m_fd = -1;
  int m_nStarted = 0;
};

}  // namespace modelhost

// Work that may take long and cannot stop itself (a library call that does not return until it is
// done), run in child processes that serve one request after another: each request gets a budget
// of processor time, and its child is killed when it spends it, when the caller cancels, or when
// the caller's process ends. The next request there starts a new child. A pool of such children
// serves several requests at once, one in each.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

  // Run in steps, for a caller that waits on several workers at once. Begin hands request to the
  // child (starting one when needed; throws as Run does); while Busy, Fd is the descriptor to
  // wait on for the answer, and Step reads what came (bReadable: poll said so) and checks the
  // budget, returning the result once the request ended. Cancel stops the request and its child.
  void Begin(const std::string& request, int nCpuSeconds);
  bool Busy() const { return m_bBusy; }
  int Fd() const { return m_fd; }
  std::optional<BoundedResult> Step(bool bReadable);
  void Cancel();

  // How many children were started so far (a child serves requests until one is stopped).
  int ChildrenStarted() const { return m_nStarted; }

 private:
  void Start();
  void Stop();
  BoundedResult Ended(BoundedResult::Kind kind);
  BoundedResult Finish(BoundedResult result);

  std::function<std::string(const std::string&)> m_serve;
  pid_t m_pid = -1;
  int m_fd = -1;
  int m_nStarted = 0;
  // The request in progress.
  bool m_bBusy = false;
  int m_nCpuSeconds = 0;
  double m_cpuAtStart = -1;
  std::chrono::steady_clock::time_point m_deadline;
  std::string m_answer;
  std::uint64_t m_nAnswerSize = 0;
  std::optional<BoundedResult> m_early;  // a request that ended before it reached the child
};

// Several workers of one serve, each serving its own request at the same time. Requests carry a
// tag of the caller's, returned with their results. Not for use from several threads at once.
class BoundedPool {
 public:
  BoundedPool(std::function<std::string(const std::string&)> serve, int nWorkers);

  int Size() const { return static_cast<int>(m_workers.size()); }
  bool HasIdle() const;
  bool AnyBusy() const;
  // Hands request to an idle worker (HasIdle must be true). Throws as BoundedWorker::Run does.
  void Begin(std::size_t tag, const std::string& request, int nCpuSeconds);
  // Waits until at least one request in progress ends (none when nothing is in progress) and
  // returns the ended ones with their tags. Asks cancelled every tenth of a second: when it says
  // so, every request in progress is stopped and returned as cancelled.
  std::vector<std::pair<std::size_t, BoundedResult>> Wait(const std::function<bool()>& cancelled);
  // Stops every request in progress and its child.
  void CancelAll();
  int ChildrenStarted() const;

 private:
  std::vector<std::unique_ptr<BoundedWorker>> m_workers;
  std::vector<std::size_t> m_tags;  // each worker's request's tag
};

}  // namespace modelhost

#include "modelhost/diagram/bounded_work.h"

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace modelhost {

namespace {

constexpr char kResult = 'R', kError = 'E';
// A message is its length (8 bytes, the machine's order: both ends are one program) and its bytes.
constexpr std::size_t kHeader = sizeof(std::uint64_t);
// More than any answer can be (an image is bounded by its pixels): a length beyond it is damage.
constexpr std::uint64_t kMaxAnswer = std::uint64_t{1} << 32;

// Writes all of bytes; false when the socket fails (the other end is gone: no SIGPIPE).
bool SendAll(int fd, const char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::send(fd, data + done, size - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool SendMessage(int fd, const std::string& bytes) {
  const std::uint64_t size = bytes.size();
  return SendAll(fd, reinterpret_cast<const char*>(&size), kHeader) &&
         SendAll(fd, bytes.data(), bytes.size());
}

// Reads exactly size bytes; false at the end of the stream or on an error.
bool ReadAll(int fd, char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

[[noreturn]] void ServeInChild(const std::function<std::string(const std::string&)>& serve, int fd,
                               pid_t parent) {
  // Gone with the caller, however it ends (a second Ctrl-C ends it at once).
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(3);
  ::signal(SIGINT, SIG_IGN);
  // The parent's handler would only note a SIGTERM here, and a second one would remove the
  // parent's temporaries: the child just ends.
  ::signal(SIGTERM, SIG_DFL);
  ::signal(SIGPIPE, SIG_DFL);
  // A child killed for its time leaves no core file.
  const rlimit core{0, 0};
  if (::setrlimit(RLIMIT_CORE, &core) != 0) ::_exit(3);
  // Request after request allocates and frees buffers of the same few sizes (an image's pixels):
  // kept in the heap rather than mapped and unmapped each time, their pages are not faulted in
  // again for every request. The heap stays as large as the largest request needed.
  ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
  ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
  for (;;) {
    std::uint64_t size = 0;
    // The caller closed its end: nothing more to do.
    if (!ReadAll(fd, reinterpret_cast<char*>(&size), kHeader)) ::_exit(0);
    std::string request(size, '\0');
    if (!ReadAll(fd, request.data(), request.size())) ::_exit(4);
    std::string answer;
    try {
      answer = kResult + serve(request);
    } catch (const std::exception& e) {
      answer = std::string(1, kError) + e.what();
    } catch (...) {
      answer = std::string(1, kError) + "unknown failure";
    }
    if (!SendMessage(fd, answer)) ::_exit(4);
  }
  // _exit: nothing of the parent's (files, exit handlers, buffered output) is flushed twice.
}

// Waits for the child; its status.
int Reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// The processor time the child has used, in seconds; negative when it cannot be read.
double CpuSeconds(pid_t pid) {
  clockid_t clock;
  timespec t{};
  if (::clock_getcpuclockid(pid, &clock) != 0 || ::clock_gettime(clock, &t) != 0) return -1;
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

BoundedResult Failure(const std::string& why) {
  BoundedResult result;
  result.why = why;
  return result;
}

}  // namespace

BoundedWorker::BoundedWorker(std::function<std::string(const std::string&)> serve)
    : m_serve(std::move(serve)) {}

BoundedWorker::~BoundedWorker() { Stop(); }

void BoundedWorker::Start() {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
    throw std::runtime_error(std::string("cannot start the drawing process: ") + std::strerror(errno));
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    const int error = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    throw std::runtime_error(std::string("cannot start the drawing process: ") + std::strerror(error));
  }
  if (pid == 0) {
    ::close(fds[0]);
    ServeInChild(m_serve, fds[1], parent);
  }
  ::close(fds[1]);
  m_pid = pid;
  m_fd = fds[0];
  ++m_nStarted;
}

void BoundedWorker::Stop() {
  if (m_pid < 0) return;
  ::kill(m_pid, SIGKILL);
  ::close(m_fd);
  Reap(m_pid);
  m_pid = -1;
  m_fd = -1;
}

// The child ended on its own, or is made to: what its end says about the request.
BoundedResult BoundedWorker::Ended(BoundedResult::Kind kind) {
  ::close(m_fd);
  const int status = Reap(m_pid);
  m_pid = -1;
  m_fd = -1;
  BoundedResult result;
  result.kind = kind;
  if (kind != BoundedResult::kFailed) return result;
  // Its processor time is measured here, not limited there: a signal came from elsewhere (a
  // crash, or the system's killer of processes when memory runs out).
  if (WIFSIGNALED(status))
    result.why = std::string("the drawing process ended with the signal ") + ::strsignal(WTERMSIG(status));
  else
    result.why = "the drawing process ended with the status " + std::to_string(WEXITSTATUS(status));
  return result;
}

void BoundedWorker::Begin(const std::string& request, int nCpuSeconds) {
  m_bBusy = true;
  m_early.reset();
  m_answer.clear();
  m_nAnswerSize = 0;
  m_nCpuSeconds = nCpuSeconds < 1 ? 1 : nCpuSeconds;
  // A child that ended while it was idle (its starting thread ended, or it was killed) is
  // replaced; so is one that cannot take the request.
  if (m_pid >= 0) {
    int status = 0;
    if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
      ::close(m_fd);
      m_pid = -1;
      m_fd = -1;
    }
  }
  try {
    if (m_pid < 0) Start();
    m_cpuAtStart = CpuSeconds(m_pid);
    if (!SendMessage(m_fd, request)) {
      Stop();
      Start();
      m_cpuAtStart = CpuSeconds(m_pid);
      if (!SendMessage(m_fd, request)) {
        const int error = errno;
        Stop();
        m_early = Failure(std::string("the drawing process cannot be written to: ") + std::strerror(error));
      }
    }
  } catch (...) {
    m_bBusy = false;
    throw;
  }
  // A child that does not use its processor time (stuck on a lock, or a machine that is very
  // busy) is stopped by the clock too, at a multiple of its budget.
  m_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4 * m_nCpuSeconds + 2);
}

BoundedResult BoundedWorker::Finish(BoundedResult result) {
  m_bBusy = false;
  m_answer.clear();
  m_answer.shrink_to_fit();
  m_nAnswerSize = 0;
  return result;
}

void BoundedWorker::Cancel() {
  Stop();
  Finish({});
}

std::optional<BoundedResult> BoundedWorker::Step(bool bReadable) {
  if (!m_bBusy) return std::nullopt;
  if (m_early) {
    BoundedResult early = std::move(*m_early);
    m_early.reset();
    return Finish(std::move(early));
  }
  if (bReadable) {
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      // A child that ended before it read all of its request resets the connection: what ended
      // it is the news, not the reset.
      if ((n < 0 && errno == ECONNRESET) || n == 0) return Finish(Ended(BoundedResult::kFailed));
      if (n < 0) {
        const int error = errno;
        Stop();
        return Finish(Failure(std::string("the drawing process cannot be read: ") + std::strerror(error)));
      }
      m_answer.append(buffer, static_cast<std::size_t>(n));
      if (m_nAnswerSize == 0 && m_answer.size() >= kHeader) {
        std::memcpy(&m_nAnswerSize, m_answer.data(), kHeader);
        if (m_nAnswerSize == 0 || m_nAnswerSize > kMaxAnswer) {
          Stop();
          return Finish(Failure("the drawing process sent a damaged result"));
        }
        m_answer.reserve(kHeader + m_nAnswerSize);
      }
      if (m_nAnswerSize != 0 && m_answer.size() >= kHeader + m_nAnswerSize) break;
    }
    if (m_nAnswerSize != 0 && m_answer.size() >= kHeader + m_nAnswerSize) {
      if (m_answer.size() != kHeader + m_nAnswerSize) {
        Stop();
        return Finish(Failure("the drawing process sent a damaged result"));
      }
      BoundedResult result;
      if (m_answer[kHeader] == kResult) {
        result.kind = BoundedResult::kDone;
        result.bytes = m_answer.substr(kHeader + 1);
        return Finish(std::move(result));
      }
      // The work failed: the next request starts from a fresh copy, not from what the failure left.
      Stop();
      if (m_answer[kHeader] != kError) return Finish(Failure("the drawing process sent a damaged result"));
      result.why = m_answer.substr(kHeader + 1);
      return Finish(std::move(result));
    }
  }
  const double cpu = CpuSeconds(m_pid);
  if ((m_cpuAtStart >= 0 && cpu - m_cpuAtStart > m_nCpuSeconds) ||
      std::chrono::steady_clock::now() > m_deadline) {
    Stop();
    BoundedResult result;
    result.kind = BoundedResult::kOverBudget;
    return Finish(std::move(result));
  }
  return std::nullopt;
}

BoundedResult BoundedWorker::Run(const std::string& request, int nCpuSeconds,
                                 const std::function<bool()>& cancelled) {
  Begin(request, nCpuSeconds);
  bool bReadable = false;
  for (;;) {
    if (cancelled && cancelled()) {
      Cancel();
      BoundedResult result;
      result.kind = BoundedResult::kCancelled;
      return result;
    }
    if (std::optional<BoundedResult> result = Step(bReadable)) return std::move(*result);
    pollfd p{m_fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, 100);
    if (ready < 0 && errno != EINTR) {
      const int error = errno;
      Stop();
      return Finish(Failure(std::string("the drawing process cannot be read: ") + std::strerror(error)));
    }
    bReadable = ready > 0;
  }
}

BoundedPool::BoundedPool(std::function<std::string(const std::string&)> serve, int nWorkers) {
  for (int i = 0; i < std::max(1, nWorkers); ++i) m_workers.push_back(std::make_unique<BoundedWorker>(serve));
  m_tags.assign(m_workers.size(), 0);
}

bool BoundedPool::HasIdle() const {
  return std::any_of(m_workers.begin(), m_workers.end(), [](const auto& w) { return !w->Busy(); });
}

bool BoundedPool::AnyBusy() const {
  return std::any_of(m_workers.begin(), m_workers.end(), [](const auto& w) { return w->Busy(); });
}

void BoundedPool::Begin(std::size_t tag, const std::string& request, int nCpuSeconds) {
  for (std::size_t i = 0; i < m_workers.size(); ++i)
    if (!m_workers[i]->Busy()) {
      m_workers[i]->Begin(request, nCpuSeconds);
      m_tags[i] = tag;
      return;
    }
  throw std::logic_error("no idle worker");
}

std::vector<std::pair<std::size_t, BoundedResult>> BoundedPool::Wait(const std::function<bool()>& cancelled) {
  std::vector<std::pair<std::size_t, BoundedResult>> ended;
  std::vector<pollfd> polled;
  std::vector<std::size_t> polledWorker;
  std::vector<bool> readable(m_workers.size(), false);
  while (AnyBusy()) {
    if (cancelled && cancelled()) {
      for (std::size_t i = 0; i < m_workers.size(); ++i)
        if (m_workers[i]->Busy()) {
          m_workers[i]->Cancel();
          BoundedResult result;
          result.kind = BoundedResult::kCancelled;
          ended.emplace_back(m_tags[i], std::move(result));
        }
      return ended;
    }
    for (std::size_t i = 0; i < m_workers.size(); ++i) {
      if (!m_workers[i]->Busy()) continue;
      if (std::optional<BoundedResult> result = m_workers[i]->Step(readable[i]))
        ended.emplace_back(m_tags[i], std::move(*result));
    }
    if (!ended.empty()) return ended;
    polled.clear();
    polledWorker.clear();
    for (std::size_t i = 0; i < m_workers.size(); ++i)
      if (m_workers[i]->Busy()) {
        polled.push_back({m_workers[i]->Fd(), POLLIN, 0});
        polledWorker.push_back(i);
      }
    std::fill(readable.begin(), readable.end(), false);
    const int ready = ::poll(polled.data(), polled.size(), 100);
    if (ready < 0 && errno != EINTR)
      throw std::runtime_error(std::string("the drawing processes cannot be waited for: ") +
                               std::strerror(errno));
    for (std::size_t k = 0; ready > 0 && k < polled.size(); ++k)
      if (polled[k].revents != 0) readable[polledWorker[k]] = true;
  }
  return ended;
}

void BoundedPool::CancelAll() {
  for (auto& worker : m_workers)
    if (worker->Busy()) worker->Cancel();
}

int BoundedPool::ChildrenStarted() const {
  int n = 0;
  for (const auto& worker : m_workers) n += worker->ChildrenStarted();
  return n;
}

}  // namespace modelhost

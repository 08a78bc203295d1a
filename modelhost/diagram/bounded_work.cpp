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

BoundedResult BoundedWorker::Run(const std::string& request, int nCpuSeconds,
                                 const std::function<bool()>& cancelled) {
  if (nCpuSeconds < 1) nCpuSeconds = 1;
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
  if (m_pid < 0) Start();
  double cpuAtStart = CpuSeconds(m_pid);
  if (!SendMessage(m_fd, request)) {
    Stop();
    Start();
    cpuAtStart = CpuSeconds(m_pid);
    if (!SendMessage(m_fd, request)) {
      const int error = errno;
      Stop();
      return Failure(std::string("the drawing process cannot be written to: ") + std::strerror(error));
    }
  }

  // A child that does not use its processor time (stuck on a lock, or a machine that is very
  // busy) is stopped by the clock too, at a multiple of its budget.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4 * nCpuSeconds + 2);
  std::string bytes;
  std::uint64_t size = 0;
  char buffer[65536];
  for (;;) {
    if (cancelled && cancelled()) {
      Stop();
      BoundedResult result;
      result.kind = BoundedResult::kCancelled;
      return result;
    }
    const double cpu = CpuSeconds(m_pid);
    if ((cpuAtStart >= 0 && cpu - cpuAtStart > nCpuSeconds) || std::chrono::steady_clock::now() > deadline) {
      Stop();
      BoundedResult result;
      result.kind = BoundedResult::kOverBudget;
      return result;
    }
    pollfd p{m_fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, 100);
    if (ready < 0 && errno != EINTR) {
      const int error = errno;
      Stop();
      return Failure(std::string("the drawing process cannot be read: ") + std::strerror(error));
    }
    if (ready <= 0) continue;
    const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) {
      const int error = errno;
      Stop();
      return Failure(std::string("the drawing process cannot be read: ") + std::strerror(error));
    }
    if (n == 0) return Ended(BoundedResult::kFailed);
    bytes.append(buffer, static_cast<std::size_t>(n));
    if (size == 0 && bytes.size() >= kHeader) {
      std::memcpy(&size, bytes.data(), kHeader);
      if (size == 0 || size > kMaxAnswer) {
        Stop();
        return Failure("the drawing process sent a damaged result");
      }
      bytes.reserve(kHeader + size);
    }
    if (size != 0 && bytes.size() >= kHeader + size) break;
  }
  if (bytes.size() != kHeader + size) {
    Stop();
    return Failure("the drawing process sent a damaged result");
  }
  BoundedResult result;
  if (bytes[kHeader] == kResult) {
    result.kind = BoundedResult::kDone;
    result.bytes = bytes.substr(kHeader + 1);
    return result;
  }
  // The work failed: the next request starts from a fresh copy, not from what the failure left.
  Stop();
  if (bytes[kHeader] != kError) return Failure("the drawing process sent a damaged result");
  result.why = bytes.substr(kHeader + 1);
  return result;
}

}  // namespace modelhost

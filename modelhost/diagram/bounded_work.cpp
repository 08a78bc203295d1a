#include "modelhost/diagram/bounded_work.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace modelhost {

namespace {

constexpr char kResult = 'R', kError = 'E';

// Writes all of bytes; false when the pipe fails.
bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

[[noreturn]] void RunChild(const std::function<std::string()>& work, int nCpuSeconds, int out, pid_t parent) {
  // Gone with the caller, however it ends (a second Ctrl-C ends it at once).
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(3);
  ::signal(SIGINT, SIG_IGN);
  // The parent's handler would only note a SIGTERM here, and a second one would remove the
  // parent's temporaries: the child just ends.
  ::signal(SIGTERM, SIG_DFL);
  ::signal(SIGPIPE, SIG_DFL);
  ::signal(SIGXCPU, SIG_DFL);
  // The soft limit ends the child with SIGXCPU, the hard one a second later with SIGKILL; a child
  // killed for its time leaves no core file.
  const rlimit cpu{static_cast<rlim_t>(nCpuSeconds), static_cast<rlim_t>(nCpuSeconds) + 1};
  const rlimit core{0, 0};
  if (::setrlimit(RLIMIT_CPU, &cpu) != 0 || ::setrlimit(RLIMIT_CORE, &core) != 0) ::_exit(3);
  std::string bytes;
  try {
    bytes = kResult + work();
  } catch (const std::exception& e) {
    bytes = std::string(1, kError) + e.what();
  } catch (...) {
    bytes = std::string(1, kError) + "unknown failure";
  }
  // _exit: nothing of the parent's (files, exit handlers, buffered output) is flushed twice.
  ::_exit(WriteAll(out, bytes) && ::close(out) == 0 ? 0 : 4);
}

// Waits for the child; its status.
int Reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

BoundedResult Stop(pid_t pid, int fd, BoundedResult::Kind kind) {
  ::kill(pid, SIGKILL);
  ::close(fd);
  Reap(pid);
  BoundedResult result;
  result.kind = kind;
  return result;
}

}  // namespace

BoundedResult RunBounded(const std::function<std::string()>& work, int nCpuSeconds,
                         const std::function<bool()>& cancelled) {
  if (nCpuSeconds < 1) nCpuSeconds = 1;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0)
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
    RunChild(work, nCpuSeconds, fds[1], parent);
  }
  ::close(fds[1]);
  const int fd = fds[0];

  // A child that does not use its processor time (stuck on a lock, or a machine that is very
  // busy) is stopped by the clock too, at a multiple of its budget.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4 * nCpuSeconds + 2);
  std::string bytes;
  char buffer[65536];
  for (;;) {
    if (cancelled && cancelled()) return Stop(pid, fd, BoundedResult::kCancelled);
    if (std::chrono::steady_clock::now() > deadline) return Stop(pid, fd, BoundedResult::kOverBudget);
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, 100);
    if (ready < 0 && errno != EINTR) {
      const int error = errno;
      BoundedResult result = Stop(pid, fd, BoundedResult::kFailed);
      result.why = std::string("the drawing process cannot be read: ") + std::strerror(error);
      return result;
    }
    if (ready <= 0) continue;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) {
      const int error = errno;
      BoundedResult result = Stop(pid, fd, BoundedResult::kFailed);
      result.why = std::string("the drawing process cannot be read: ") + std::strerror(error);
      return result;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  const int status = Reap(pid);

  BoundedResult result;
  if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL)) {
    result.kind = BoundedResult::kOverBudget;
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && !bytes.empty() && bytes[0] == kResult) {
    result.kind = BoundedResult::kDone;
    result.bytes = bytes.substr(1);
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && !bytes.empty() && bytes[0] == kError) {
    result.why = bytes.substr(1);
  } else if (WIFSIGNALED(status)) {
    result.why = std::string("the drawing process ended with the signal ") + ::strsignal(WTERMSIG(status));
  } else {
    result.why = "the drawing process ended with the status " + std::to_string(WEXITSTATUS(status));
  }
  return result;
}

}  // namespace modelhost

// Lowers the file-size limit for one scope, so that writes fail part-way (this works as root too,
// unlike a read-only folder). SIGXFSZ is ignored meanwhile, so the write fails with EFBIG.
#pragma once

#include <sys/resource.h>

#include <csignal>

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t nBytes) {
    ::getrlimit(RLIMIT_FSIZE, &m_previous);
    rlimit limit = m_previous;
    limit.rlim_cur = nBytes;
    m_bActive = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    m_previousSignal = std::signal(SIGXFSZ, SIG_IGN);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &m_previous);
    std::signal(SIGXFSZ, m_previousSignal);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool active() const { return m_bActive; }

 private:
  rlimit m_previous{};
  bool m_bActive = false;
  void (*m_previousSignal)(int) = nullptr;
};

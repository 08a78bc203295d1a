#include "quillet/platform/temporary_registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstring>

namespace {

// Enough for every run's sink, staging folder and file being replaced at once, with room to spare.
constexpr int kSlots = 64;
constexpr std::size_t kTagSize = 32;

// kRemoved: the handler removed it; the slot stays its owner's until the owner lets it go.
enum : int { kFree = 0, kWriting = 1, kReady = 2, kRemoved = 3 };

struct SSlot {
  // Written only while the slot is kWriting; the handler reads only kReady slots. A lock-free
  // atomic int is safe to read in a signal handler.
  std::atomic<int> state{kFree};
  CTemporaryRegistration::Kind kind = CTemporaryRegistration::Kind::kFile;
  char path[PATH_MAX] = {};
  char tag[kTagSize] = {};
};

SSlot g_slots[kSlots];

// The layout of the records getdents64 returns.
struct SDirent64 {
  unsigned long long d_ino;
  long long d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[];
};

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

bool Contains(const char* text, const char* part) {
  const std::size_t n = std::strlen(part);
  for (; *text != '\0'; ++text)
    if (std::strncmp(text, part, n) == 0) return true;
  return false;
}

// Calls visit(name, type) for each entry of the open folder fd; visit returns true when it removed
// the entry. A listing that had removals is read again from the start (removing entries while a
// folder is read may skip some), a bounded number of times.
template <typename Visit>
void ForEachEntry(int fd, Visit visit) {
  alignas(8) char buffer[4096];
  for (int nPass = 0; nPass < 16; ++nPass) {
    if (::lseek(fd, 0, SEEK_SET) != 0) return;
    bool bRemoved = false;
    for (;;) {
      const long n = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
      if (n <= 0) break;
      for (long at = 0; at < n;) {
        const auto* pEntry = reinterpret_cast<const SDirent64*>(buffer + at);
        at += pEntry->d_reclen;
        if (!IsDotOrDotDot(pEntry->d_name) && visit(pEntry->d_name, pEntry->d_type)) bRemoved = true;
      }
    }
    if (!bRemoved) return;
  }
}

// Removes the files of folder fd; with bSubfolders also the files of its folders and those folders
// (one level: the folders we make hold only files).
void RemoveContents(int fd, bool bSubfolders) {
  ForEachEntry(fd, [&](const char* name, unsigned char type) {
    if (type != DT_DIR && ::unlinkat(fd, name, 0) == 0) return true;
    if (!bSubfolders || (type != DT_DIR && type != DT_UNKNOWN)) return false;
    const int sub = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0) return false;
    RemoveContents(sub, false);
    ::close(sub);
    return ::unlinkat(fd, name, AT_REMOVEDIR) == 0;
  });
}

void RemoveFolder(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  RemoveContents(fd, true);
  ::close(fd);
  ::rmdir(path);
}

void RemoveTagged(const char* folder, const char* tag) {
  const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ForEachEntry(fd, [&](const char* name, unsigned char type) {
    if (name[0] != '.' || !Contains(name, tag)) return false;
    if (type != DT_DIR && ::unlinkat(fd, name, 0) == 0) return true;
    // A subfolder the sink is filling before it takes its place.
    const int sub = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0) return false;
    RemoveContents(sub, false);
    ::close(sub);
    return ::unlinkat(fd, name, AT_REMOVEDIR) == 0;
  });
  ::close(fd);
}

}  // namespace

CTemporaryRegistration::CTemporaryRegistration(Kind kind, const std::string& path, const std::string& tag) {
  if (path.empty() || path.size() >= PATH_MAX || tag.size() + 1 >= kTagSize) return;
  for (int i = 0; i < kSlots; ++i) {
    int nExpected = kFree;
    if (!g_slots[i].state.compare_exchange_strong(nExpected, kWriting)) continue;
    SSlot& slot = g_slots[i];
    slot.kind = kind;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.tag[0] = '.';
    std::memcpy(slot.tag + 1, tag.c_str(), tag.size() + 1);
    slot.state.store(kReady);
    m_nSlot = i;
    return;
  }
}

CTemporaryRegistration& CTemporaryRegistration::operator=(CTemporaryRegistration&& other) noexcept {
  if (this != &other) {
    Release();
    m_nSlot = other.m_nSlot;
    other.m_nSlot = -1;
  }
  return *this;
}

void CTemporaryRegistration::Release() {
  if (m_nSlot < 0) return;
  g_slots[m_nSlot].state.store(kFree);
  m_nSlot = -1;
}

void RemoveRegisteredTemporaries() noexcept {
  for (SSlot& slot : g_slots) {
    int nExpected = kReady;
    // Taken for the removal, so that a second handler does not remove it again.
    if (!slot.state.compare_exchange_strong(nExpected, kWriting)) continue;
    switch (slot.kind) {
      case CTemporaryRegistration::Kind::kFile:
        ::unlink(slot.path);
        break;
      case CTemporaryRegistration::Kind::kFolder:
        RemoveFolder(slot.path);
        break;
      case CTemporaryRegistration::Kind::kTaggedFiles:
        RemoveTagged(slot.path, slot.tag);
        break;
    }
    slot.state.store(kRemoved);
  }
}

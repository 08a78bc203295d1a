#include "quillet/generate/file_records.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace {

constexpr std::uint64_t kFnvBasis = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

// Files hashed side by side, and the block each of them reads at a time.
constexpr std::size_t kLanes = 4;
constexpr std::size_t kBlockSize = 128 * 1024;
static_assert(kLanes == 4, "ReadFileRecords chooses among one to four lanes");

// N chains over n bytes each, interleaved so that each step of one overlaps the others'.
template <std::size_t N>
void HashSideBySide(const unsigned char* const* pBytes, std::size_t n, std::uint64_t* pHash) {
  std::uint64_t h[N];
  for (std::size_t l = 0; l < N; ++l) h[l] = pHash[l];
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t l = 0; l < N; ++l) h[l] = (h[l] ^ pBytes[l][i]) * kFnvPrime;
  for (std::size_t l = 0; l < N; ++l) pHash[l] = h[l];
}

// One file being read: its descriptor, the block read last and how far it is hashed.
struct SLane {
  int fd = -1;
  std::size_t nFile = 0;  // its index in the caller's paths
  std::uint64_t nHash = kFnvBasis;
  long long nSize = 0;
  unsigned char* pBlock = nullptr;
  std::size_t nPos = 0, nLength = 0;
};

// Opens a regular file without following a link; -1 when it is not one or cannot be opened.
int OpenRegular(const CString& strPath) {
  const int fd = ::open(strPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Reads the lane's next block; 1 with bytes, 0 at the end of the file, -1 on a failure.
int ReadBlock(SLane& lane) {
  for (;;) {
    const ssize_t n = ::read(lane.fd, lane.pBlock, kBlockSize);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    lane.nPos = 0;
    lane.nLength = static_cast<std::size_t>(n);
    lane.nSize += n;
    return n > 0 ? 1 : 0;
  }
}

}  // namespace

std::vector<SFileRecord> ReadFileRecords(const std::vector<CString>& paths) {
  std::vector<SFileRecord> records(paths.size());
  const std::unique_ptr<unsigned char[]> blocks(new unsigned char[kLanes * kBlockSize]);
  SLane lanes[kLanes];
  for (std::size_t l = 0; l < kLanes; ++l) lanes[l].pBlock = blocks.get() + l * kBlockSize;
  std::size_t nNext = 0;  // the next file to start

  // Gives an idle lane the next file that opens and has bytes, finishing the empty ones on the
  // way; false when no file is left.
  const auto start = [&](SLane& lane) {
    while (nNext < paths.size()) {
      const std::size_t nFile = nNext++;
      lane.fd = OpenRegular(paths[nFile]);
      if (lane.fd < 0) continue;
      lane.nFile = nFile;
      lane.nHash = kFnvBasis;
      lane.nSize = 0;
      const int nRead = ReadBlock(lane);
      if (nRead > 0) return true;
      ::close(lane.fd);
      lane.fd = -1;
      if (nRead == 0) records[nFile] = {true, 0, kFnvBasis};
    }
    return false;
  };
  // Finishes a lane whose block is hashed: reads on, or records its file and starts the next.
  const auto advance = [&](SLane& lane) {
    const int nRead = ReadBlock(lane);
    if (nRead > 0) return;
    ::close(lane.fd);
    lane.fd = -1;
    if (nRead == 0) records[lane.nFile] = {true, lane.nSize, lane.nHash};
    start(lane);
  };

  for (SLane& lane : lanes) start(lane);
  for (;;) {
    SLane* active[kLanes];
    std::size_t nActive = 0;
    for (SLane& lane : lanes)
      if (lane.fd >= 0) active[nActive++] = &lane;
    if (nActive == 0) break;
    // Every active lane takes the same number of bytes, as far as the shortest block goes.
    std::size_t n = kBlockSize;
    const unsigned char* pBytes[kLanes];
    std::uint64_t hashes[kLanes];
    for (std::size_t l = 0; l < nActive; ++l) n = std::min(n, active[l]->nLength - active[l]->nPos);
    for (std::size_t l = 0; l < nActive; ++l) {
      pBytes[l] = active[l]->pBlock + active[l]->nPos;
      hashes[l] = active[l]->nHash;
    }
    switch (nActive) {
      case 1:
        HashSideBySide<1>(pBytes, n, hashes);
        break;
      case 2:
        HashSideBySide<2>(pBytes, n, hashes);
        break;
      case 3:
        HashSideBySide<3>(pBytes, n, hashes);
        break;
      default:
        HashSideBySide<4>(pBytes, n, hashes);
        break;
    }
    for (std::size_t l = 0; l < nActive; ++l) {
      SLane& lane = *active[l];
      lane.nHash = hashes[l];
      lane.nPos += n;
      if (lane.nPos == lane.nLength) advance(lane);
    }
  }
  return records;
}

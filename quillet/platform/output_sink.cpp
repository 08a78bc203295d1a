#include "quillet/platform/output_sink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "quillet/exceptions.h"
#include "quillet/platform/file_io.h"
#include "quillet/platform/ui_services.h"

namespace {

// Writes are gathered into blocks of this size before they reach the file.
constexpr std::size_t kBufferSize = 256 * 1024;

bool WriteAll(int fd, const char* p, std::size_t n, int& nErrno) {
  while (n > 0) {
    const ssize_t nWritten = ::write(fd, p, n);
    if (nWritten < 0) {
      if (errno == EINTR) continue;
      nErrno = errno;
      return false;
    }
    p += nWritten;
    n -= static_cast<std::size_t>(nWritten);
  }
  return true;
}

// Copies text to pTo with every "\n" as "\r\n"; gives the number of bytes written (at most twice
// the text's). Pages are mostly short lines: the line feeds are found sixteen bytes at a time.
std::size_t CopyWithCrLf(std::string_view text, char* pTo) {
  const char* p = text.data();
  const char* const pEnd = p + text.size();
  char* q = pTo;
#if defined(__SSE2__)
  const __m128i feeds = _mm_set1_epi8('\n');
  while (pEnd - p >= 16) {
    // The sixteen bytes go out whole; a line feed among them ends the step there. Room for them
    // is certain: every byte not yet copied has two places.
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(q), bytes);
    const unsigned nFeeds = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, feeds)));
    if (nFeeds == 0) {
      p += 16;
      q += 16;
      continue;
    }
    const unsigned nAt = static_cast<unsigned>(__builtin_ctz(nFeeds));
    q[nAt] = '\r';
    q[nAt + 1] = '\n';
    p += nAt + 1;
    q += nAt + 2;
  }
#endif
  for (; p < pEnd; ++p) {
    if (*p == '\n') *q++ = '\r';
    *q++ = *p;
  }
  return static_cast<std::size_t>(q - pTo);
}

// The folder part of a name ("" for none) and its last part.
CString FolderPart(const CString& strName) {
  const CString::size_type nSlash = strName.rfind('/');
  return nSlash == CString::npos ? CString() : strName.substr(0, nSlash);
}

CString BaseName(const CString& strName) {
  const CString::size_type nSlash = strName.rfind('/');
  return nSlash == CString::npos ? strName : strName.substr(nSlash + 1);
}

// A descriptor closed on every path.
class CFd {
 public:
  explicit CFd(int fd = -1) : m_fd(fd) {}
  ~CFd() {
    if (m_fd >= 0) ::close(m_fd);
  }
  CFd(const CFd&) = delete;
  CFd& operator=(const CFd&) = delete;
  int Get() const { return m_fd; }

 private:
  int m_fd;
};

}  // namespace

// COutputFile ----------------------------------------------------------------------------------

COutputFile::COutputFile(COutputSink& sink, CString strName, bool bTextMode, int fd, std::string* pMemory)
    : m_sink(sink),
      m_strName(std::move(strName)),
      m_bTextMode(bTextMode),
      m_fd(fd),
      m_pMemory(pMemory),
      m_pBuffer(new char[kBufferSize]) {}

COutputFile::~COutputFile() {
  if (!m_bClosed) {
    // Never closed: the file is abandoned, not committed.
    if (m_fd >= 0) ::close(m_fd);
    m_bClosed = true;
    m_sink.Closed(*this, false);
  }
}

void COutputFile::Fail(int nErrno) {
  if (m_strError.empty()) m_strError = m_sink.PathOf(m_strName) + ": " + SystemErrorText(nErrno);
}

void COutputFile::Flush() {
  if (m_nBuffered == 0) return;
  if (m_pMemory) {
    m_pMemory->append(m_pBuffer.get(), m_nBuffered);
  } else if (m_fd >= 0 && !Failed()) {
    int nErrno = 0;
    if (!WriteAll(m_fd, m_pBuffer.get(), m_nBuffered, nErrno)) Fail(nErrno);
  }
  m_nBuffered = 0;
}

void COutputFile::Write(std::string_view text) {
  if (Failed() || m_bClosed) return;
  // In text mode a piece may double (every byte a line feed): each piece is at most half the room.
  const std::size_t nGrowth = m_bTextMode ? 2 : 1;
  while (!text.empty()) {
    if (kBufferSize - m_nBuffered < nGrowth) Flush();
    const std::string_view piece = text.substr(0, (kBufferSize - m_nBuffered) / nGrowth);
    text.remove_prefix(piece.size());
    char* const pTo = m_pBuffer.get() + m_nBuffered;
    if (m_bTextMode) {
      m_nBuffered += CopyWithCrLf(piece, pTo);
    } else {
      std::memcpy(pTo, piece.data(), piece.size());
      m_nBuffered += piece.size();
    }
  }
}

bool COutputFile::Close() {
  if (m_bClosed) return !Failed();
  Flush();
  if (m_fd >= 0) {
    if (::close(m_fd) != 0) Fail(errno);
    m_fd = -1;
  }
  m_bClosed = true;
  m_sink.Closed(*this, !Failed());
  return !Failed();
}

// COutputSink ----------------------------------------------------------------------------------

COutputSink::COutputSink(CString strFolder) : m_strFolder(std::move(strFolder)) {
  if (m_strFolder.empty()) return;
  static std::minstd_rand random{std::random_device{}()};
  char tag[16];
  std::snprintf(tag, sizeof tag, "qlt%08x", static_cast<unsigned>(random()));
  m_strTag = tag;
  m_registration = CTemporaryRegistration(CTemporaryRegistration::Kind::kTaggedFiles, m_strFolder, m_strTag);
}

CString COutputSink::TemporaryPath(const CString& strName) {
  // A leading dot keeps it out of listings; the base is shortened so that the suffix always fits.
  return m_strFolder + "." + BaseName(strName).substr(0, 200) + "." + m_strTag + "-" +
         std::to_string(m_nNextTemporary++) + ".tmp";
}

std::unique_ptr<COutputSink> COutputSink::Folder(const CString& strFolder) {
  // The folder is never empty here: "" would mean memory.
  return std::unique_ptr<COutputSink>(
      new COutputSink(WithTrailingSlash(strFolder.empty() ? "." : strFolder)));
}

std::unique_ptr<COutputSink> COutputSink::Memory() {
  return std::unique_ptr<COutputSink>(new COutputSink(""));
}

COutputSink::~COutputSink() { Abandon(); }

void COutputSink::Abandon() {
  for (const auto& pEntry : m_arrEntries) {
    if (!pEntry->bCommitted && !pEntry->strTemporary.empty()) ::unlink(pEntry->strTemporary.c_str());
    pEntry->strTemporary.clear();
    pEntry->bClosed = false;
  }
  // Emptied above: only their own files were in them.
  for (const auto& [strFresh, strSubfolder] : m_freshFolders) ::rmdir(strFresh.c_str());
  m_freshFolders.clear();
}

bool COutputSink::CheckSubfolder(const CString& strName, bool bMayBeMissing, CString& strError) const {
  const CString strSubfolder = FolderPart(strName);
  if (strSubfolder.empty()) return true;
  if (strSubfolder.find('/') != CString::npos) {
    strError = PathOf(strName) + ": " + SystemErrorText(EINVAL);
    return false;
  }
  struct stat st {};
  const CString strPath = PathOf(strSubfolder);
  if (::lstat(strPath.c_str(), &st) != 0) {
    if (errno == ENOENT && bMayBeMissing) return true;
    // A missing folder is told with the file that could not be made in it.
    strError = (errno == ENOENT ? PathOf(strName) : strPath) + ": " + SystemErrorText(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode)) return true;
  strError = strPath + ": " + SystemErrorText(ENOTDIR);
  return false;
}

CString COutputSink::PathOf(const CString& strName) const {
  return m_strFolder.empty() ? strName : m_strFolder + strName;
}

COutputSink::SEntry& COutputSink::EntryFor(const CString& strName) {
  auto it = m_mapByName.find(strName);
  if (it != m_mapByName.end()) {
    // Started again: what the earlier file wrote is dropped, as rewriting a file drops its bytes.
    SEntry& entry = *it->second;
    if (!entry.strTemporary.empty() && !entry.bCommitted) ::unlink(entry.strTemporary.c_str());
    entry = SEntry{strName, {}, {}, false, false};
    return entry;
  }
  m_arrEntries.push_back(std::make_unique<SEntry>(SEntry{strName, {}, {}, false, false}));
  m_mapByName[strName] = m_arrEntries.back().get();
  return *m_arrEntries.back();
}

std::unique_ptr<COutputFile> COutputSink::Create(const CString& strName, bool bTextMode, CString& strError) {
  SEntry& entry = EntryFor(strName);
  if (m_strFolder.empty())
    return std::unique_ptr<COutputFile>(new COutputFile(*this, strName, bTextMode, -1, &entry.bytes));

  const CString strPath = PathOf(strName);
  // A folder of that name, or a subfolder that cannot be one, could never take the file: say so
  // now, not after all the work.
  if (!CheckSubfolder(strName, false, strError)) return nullptr;
  struct stat st {};
  if (::lstat(strPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    strError = strPath + ": " + SystemErrorText(EISDIR);
    return nullptr;
  }
  for (int nTry = 0;; ++nTry) {
    const CString strTemporary = TemporaryPath(strName);
    // A new file of our own: never an existing one, never through a symbolic link.
    const int fd = ::open(strTemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      entry.strTemporary = strTemporary;
      return std::unique_ptr<COutputFile>(new COutputFile(*this, strName, bTextMode, fd, nullptr));
    }
    if (errno != EEXIST || nTry >= 16) {
      strError = strPath + ": " + SystemErrorText(errno);
      return nullptr;
    }
  }
}

bool COutputSink::WriteFile(const CString& strName, std::string_view bytes, bool bTextMode,
                            CString& strError) {
  std::unique_ptr<COutputFile> pFile = Create(strName, bTextMode, strError);
  if (!pFile) return false;
  pFile->Write(bytes);
  if (pFile->Close()) return true;
  strError = pFile->Error();
  return false;
}

CString COutputSink::Reserve(const CString& strName, CString& strError) {
  if (m_strFolder.empty()) {
    strError = strName + ": " + SystemErrorText(EINVAL);
    return CString();
  }
  std::unique_ptr<COutputFile> pFile = Create(strName, false, strError);
  if (!pFile) return CString();
  if (!pFile->Close()) {
    strError = pFile->Error();
    return CString();
  }
  return m_mapByName.at(strName)->strTemporary;
}

bool COutputSink::Adopt(const CString& strSourcePath, const CString& strName, CString& strError) {
  struct stat st {};
  if (::lstat(strSourcePath.c_str(), &st) != 0) {
    strError = strSourcePath + ": " + SystemErrorText(errno);
    return false;
  }
  // Only a file: a link could make the report take something from anywhere.
  if (!S_ISREG(st.st_mode)) {
    strError = strSourcePath + ": " + SystemErrorText(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    return false;
  }
  if (m_strFolder.empty()) {
    std::vector<std::uint8_t> bytes;
    try {
      bytes = ReadWholeFile(strSourcePath);
    } catch (const CFileException& e) {
      strError = strSourcePath + ": " + SystemErrorText(e.m_nErrno);
      return false;
    }
    SEntry& entry = EntryFor(strName);
    entry.bytes.assign(bytes.begin(), bytes.end());
    entry.bClosed = true;
    return true;
  }
  // The file stays where it is until Commit; its subfolder is made or replaced only then.
  if (!CheckSubfolder(strName, true, strError)) return false;
  SEntry& entry = EntryFor(strName);
  entry.strTemporary = strSourcePath;
  entry.bClosed = true;
  return true;
}

void COutputSink::Closed(const COutputFile& file, bool bOk) {
  auto it = m_mapByName.find(file.Name());
  if (it == m_mapByName.end()) return;
  SEntry& entry = *it->second;
  if (bOk) {
    entry.bClosed = true;
  } else if (!entry.strTemporary.empty()) {
    ::unlink(entry.strTemporary.c_str());
    entry.strTemporary.clear();
  }
}

bool COutputSink::Commit(CString& strError) {
  if (!m_strFolder.empty() && !PrepareSubfolders(strError)) return false;
  return MoveFiles(strError);
}

bool COutputSink::PrepareSubfolders(CString& strError) {
  // Everything is checked before anything moves: a commit that cannot complete changes nothing.
  std::vector<CString> fresh;  // subfolders that are missing or a link: made anew
  for (const auto& pEntry : m_arrEntries) {
    if (!pEntry->bClosed || pEntry->bCommitted) continue;
    if (!CheckSubfolder(pEntry->strName, true, strError)) return false;
    const CString strSubfolder = FolderPart(pEntry->strName);
    struct stat st {};
    if (!strSubfolder.empty() && (::lstat(PathOf(strSubfolder).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
      if (std::find(fresh.begin(), fresh.end(), strSubfolder) == fresh.end()) fresh.push_back(strSubfolder);
      continue;
    }
    const CString strPath = PathOf(pEntry->strName);
    if (::lstat(strPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      strError = strPath + ": " + SystemErrorText(EISDIR);
      return false;
    }
  }

  // Each new subfolder is filled under a hidden name, then takes its place in one move.
  for (const CString& strSubfolder : fresh) {
    const CString strFresh = TemporaryPath(strSubfolder);
    if (::mkdir(strFresh.c_str(), 0777) != 0) {
      strError = PathOf(strSubfolder) + ": " + SystemErrorText(errno);
      return false;
    }
    m_freshFolders.emplace_back(strFresh, strSubfolder);
    for (const auto& pEntry : m_arrEntries) {
      if (!pEntry->bClosed || pEntry->bCommitted || FolderPart(pEntry->strName) != strSubfolder) continue;
      const CString strMoved = strFresh + "/" + BaseName(pEntry->strName);
      if (::rename(pEntry->strTemporary.c_str(), strMoved.c_str()) != 0) {
        strError = PathOf(pEntry->strName) + ": " + SystemErrorText(errno);
        return false;
      }
      pEntry->strTemporary = strMoved;
    }
  }
  while (!m_freshFolders.empty()) {
    const auto [strFresh, strSubfolder] = m_freshFolders.front();
    const CString strPath = PathOf(strSubfolder);
    struct stat st {};
    int nResult = 0;
    if (::lstat(strPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      // The link and the new folder change places in one step; the link, now under the hidden
      // name, is removed (never what it leads to).
      nResult = ::renameat2(AT_FDCWD, strFresh.c_str(), AT_FDCWD, strPath.c_str(), RENAME_EXCHANGE);
      if (nResult != 0 && (errno == EINVAL || errno == ENOSYS) && ::unlink(strPath.c_str()) == 0)
        nResult = ::rename(strFresh.c_str(), strPath.c_str());
      else if (nResult == 0)
        ::unlink(strFresh.c_str());
    } else {
      // rename never replaces a folder that is not empty, nor a file with a folder.
      nResult = ::rename(strFresh.c_str(), strPath.c_str());
    }
    if (nResult != 0) {
      strError = strPath + ": " + SystemErrorText(errno);
      return false;
    }
    m_freshFolders.erase(m_freshFolders.begin());
    for (const auto& pEntry : m_arrEntries)
      if (pEntry->bClosed && !pEntry->bCommitted && FolderPart(pEntry->strName) == strSubfolder) {
        pEntry->strTemporary.clear();
        pEntry->bCommitted = true;
      }
  }
  return true;
}

bool COutputSink::MoveFiles(CString& strError) {
  for (const auto& pEntry : m_arrEntries) {
    if (!pEntry->bClosed || pEntry->bCommitted) continue;
    if (!pEntry->strTemporary.empty()) {
      const CString strPath = PathOf(pEntry->strName);
      const CString strSubfolder = FolderPart(pEntry->strName);
      // Into the subfolder itself: a link that took its name since the check is not followed.
      CFd folder(strSubfolder.empty()
                     ? AT_FDCWD
                     : ::open(PathOf(strSubfolder).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      const CString strTarget = strSubfolder.empty() ? strPath : BaseName(pEntry->strName);
      if ((!strSubfolder.empty() && folder.Get() < 0) ||
          ::renameat(AT_FDCWD, pEntry->strTemporary.c_str(), folder.Get(), strTarget.c_str()) != 0) {
        strError = strPath + ": " + SystemErrorText(errno);
        return false;
      }
      pEntry->strTemporary.clear();
    }
    pEntry->bCommitted = true;
  }
  return true;
}

CString COutputSink::LocationOf(const CString& strName) const {
  auto it = m_mapByName.find(strName);
  if (m_strFolder.empty() || it == m_mapByName.end() || !it->second->bClosed) return CString();
  const SEntry& entry = *it->second;
  return entry.bCommitted ? PathOf(strName) : entry.strTemporary;
}

std::vector<CString> COutputSink::Names() const {
  std::vector<CString> names;
  for (const auto& pEntry : m_arrEntries)
    if (pEntry->bClosed) names.push_back(pEntry->strName);
  return names;
}

const std::string& COutputSink::Contents(const CString& strName) const {
  static const std::string kNone;
  auto it = m_mapByName.find(strName);
  return it == m_mapByName.end() || !it->second->bClosed ? kNone : it->second->bytes;
}

#include "quillet/platform/output_sink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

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

// A name beside the final one that no report file has: a leading dot and a random suffix.
CString TemporaryPath(const CString& strPath, unsigned nRandom) {
  const CString::size_type nSlash = strPath.rfind('/');
  const CString folder = nSlash == CString::npos ? CString() : strPath.substr(0, nSlash + 1);
  const CString name = nSlash == CString::npos ? strPath : strPath.substr(nSlash + 1);
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, ".%08x", nRandom);
  return folder + "." + name + suffix + ".tmp";
}

}  // namespace

// COutputFile ----------------------------------------------------------------------------------

COutputFile::COutputFile(COutputSink& sink, CString strName, bool bTextMode, int fd, std::string* pMemory)
    : m_sink(sink), m_strName(std::move(strName)), m_bTextMode(bTextMode), m_fd(fd), m_pMemory(pMemory) {
  if (m_fd >= 0) m_buffer.reserve(kBufferSize + 2);
}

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
  if (m_buffer.empty()) return;
  if (m_pMemory) {
    m_pMemory->append(m_buffer);
  } else if (m_fd >= 0 && !Failed()) {
    int nErrno = 0;
    if (!WriteAll(m_fd, m_buffer.data(), m_buffer.size(), nErrno)) Fail(nErrno);
  }
  m_buffer.clear();
}

void COutputFile::Write(std::string_view text) {
  if (Failed() || m_bClosed) return;
  if (!m_bTextMode) {
    m_buffer.append(text);
  } else {
    // Each run between line feeds is copied as it is; only the line ends grow.
    for (;;) {
      const std::string_view::size_type nFeed = text.find('\n');
      if (nFeed == std::string_view::npos) {
        m_buffer.append(text);
        break;
      }
      m_buffer.append(text.substr(0, nFeed));
      m_buffer.append("\r\n", 2);
      text.remove_prefix(nFeed + 1);
    }
  }
  if (m_buffer.size() >= kBufferSize) Flush();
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

COutputSink::COutputSink(CString strFolder) : m_strFolder(std::move(strFolder)) {}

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
  // A folder of that name could never be replaced by the file: say so now, not after all the work.
  struct stat st {};
  if (::stat(strPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    strError = strPath + ": " + SystemErrorText(EISDIR);
    return nullptr;
  }
  static std::minstd_rand random{std::random_device{}()};
  for (int nTry = 0;; ++nTry) {
    const CString strTemporary = TemporaryPath(strPath, static_cast<unsigned>(random()));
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
  const CString::size_type nSlash = strName.rfind('/');
  if (nSlash != CString::npos) {
    const CString strSubfolder = PathOf(strName.substr(0, nSlash));
    if (::mkdir(strSubfolder.c_str(), 0777) != 0 && errno != EEXIST) {
      strError = strSubfolder + ": " + SystemErrorText(errno);
      return false;
    }
  }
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
  for (const auto& pEntry : m_arrEntries) {
    if (!pEntry->bClosed || pEntry->bCommitted) continue;
    if (!pEntry->strTemporary.empty()) {
      const CString strPath = PathOf(pEntry->strName);
      if (::rename(pEntry->strTemporary.c_str(), strPath.c_str()) != 0) {
        strError = strPath + ": " + SystemErrorText(errno);
        return false;
      }
    }
    pEntry->bCommitted = true;
  }
  return true;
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

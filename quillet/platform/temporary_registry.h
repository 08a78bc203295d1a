// The temporary files and folders this process has made and not yet put in place or removed, kept
// where a signal handler can reach them: a process that must end at once (a second Ctrl-C) removes
// what is its own first, with nothing but async-signal-safe calls. A registration is a token held
// by whoever made the temporary; dropping it only forgets the path (the owner removes or renames
// it the ordinary way).
#pragma once

#include <string>

class CTemporaryRegistration {
 public:
  enum class Kind {
    kFile,         // one file: unlinked
    kFolder,       // a folder of ours: its files, the files of its folders, the folders, itself
    kTaggedFiles,  // the hidden files of a folder whose names hold ".<tag>": a sink's temporaries
  };

  CTemporaryRegistration() = default;
  // Registers path. When every slot is taken, or the path is too long for one, nothing is
  // registered: the temporary is then removed only the ordinary way.
  CTemporaryRegistration(Kind kind, const std::string& path, const std::string& tag = std::string());
  ~CTemporaryRegistration() { Release(); }
  CTemporaryRegistration(CTemporaryRegistration&& other) noexcept : m_nSlot(other.m_nSlot) {
    other.m_nSlot = -1;
  }
  CTemporaryRegistration& operator=(CTemporaryRegistration&& other) noexcept;
  CTemporaryRegistration(const CTemporaryRegistration&) = delete;
  CTemporaryRegistration& operator=(const CTemporaryRegistration&) = delete;

  bool IsRegistered() const { return m_nSlot >= 0; }
  // Forgets the path; the file or folder itself is left as it is.
  void Release();

 private:
  int m_nSlot = -1;
};

// Removes every registered temporary and forgets it. Async-signal-safe: for a signal handler that
// ends the process next.
void RemoveRegisteredTemporaries() noexcept;

// Where a generator's files go. A report is a set of named files; a sink decides where their bytes
// end up: in a folder (written under temporary names and moved into place together, only when the
// whole report is complete) or in memory (for tests, and for writers that bring their own file
// handling).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "quillet/platform/temporary_registry.h"
#include "quillet/win_types.h"

class COutputSink;

// One file being written. Writes are buffered; the first failure is kept and every later write
// is dropped, so callers check once, at Close.
class COutputFile {
 public:
  ~COutputFile();
  COutputFile(const COutputFile&) = delete;
  COutputFile& operator=(const COutputFile&) = delete;

  // Appends text; in text mode every "\n" is stored as "\r\n".
  void Write(std::string_view text);
  // Flushes and finishes the file; false when any write or the close failed (see Error).
  bool Close();
  bool Failed() const { return !m_strError.empty(); }
  // The file and the system's reason of the first failure; empty while none.
  const CString& Error() const { return m_strError; }
  const CString& Name() const { return m_strName; }

 private:
  friend class COutputSink;
  COutputFile(COutputSink& sink, CString strName, bool bTextMode, int fd, std::string* pMemory);
  void Flush();
  void Fail(int nErrno);

  COutputSink& m_sink;
  CString m_strName;
  bool m_bTextMode;
  int m_fd;                // the temporary file of a folder sink; -1 otherwise
  std::string* m_pMemory;  // the bytes of a memory sink; null otherwise
  // The bytes not yet handed on: m_nBuffered of a block of kBufferSize.
  std::unique_ptr<char[]> m_pBuffer;
  std::size_t m_nBuffered = 0;
  CString m_strError;
  bool m_bClosed = false;
};

class COutputSink {
 public:
  // A sink that writes into folder (which must exist).
  static std::unique_ptr<COutputSink> Folder(const CString& strFolder);
  // A sink that keeps every file in memory.
  static std::unique_ptr<COutputSink> Memory();

  // Removes every temporary file that was not committed: an abandoned report leaves nothing.
  ~COutputSink();
  COutputSink(const COutputSink&) = delete;
  COutputSink& operator=(const COutputSink&) = delete;

  // Starts file name (relative to the sink's folder; it may name one subfolder that is there, a
  // link at its name being replaced by a real folder when the report is put in place). Null, with the file
  // and the system's reason in strError, when it cannot be created. Creating a name twice replaces the
  // earlier one.
  std::unique_ptr<COutputFile> Create(const CString& strName, bool bTextMode, CString& strError);
  // Writes a whole file at once; false with the reason in strError.
  bool WriteFile(const CString& strName, std::string_view bytes, bool bTextMode, CString& strError);
  // Takes a finished file that another writer made for this report (a picture the host drew in
  // the run's staging folder) as file strName: a folder sink moves it into place at Commit and
  // removes it on Abandon, so it must be on the folder's file system; a memory sink reads its
  // bytes now. Its subfolder is made at Commit when missing. False, with the file and the system's reason,
  // when the source is not a regular file or cannot be read.
  bool Adopt(const CString& strSourcePath, const CString& strName, CString& strError);
  // A path where another writer puts file strName whole (a writer that renames its own finished
  // file over the path): the sink moves what is there into place at Commit and removes it on
  // Abandon. Folder sinks only; empty, with the file and the system's reason, when it cannot be
  // made.
  CString Reserve(const CString& strName, CString& strError);
  // Moves every closed file into place, replacing what was there. Every subfolder is checked
  // before the first file moves: a missing one is made, a symbolic link at its name is replaced
  // by a real folder (never followed), anything else that is not a folder fails the commit with
  // nothing moved. False, with the file and the reason, when that or a move failed.
  bool Commit(CString& strError);
  // Removes every temporary file not yet committed; the sink's files are forgotten.
  void Abandon();

  // The folder of a folder sink (ending with '/'); empty for a memory sink.
  const CString& FolderPath() const { return m_strFolder; }
  // The path a name has once committed (the name itself for a memory sink).
  CString PathOf(const CString& strName) const;
  // The names of the files closed so far, in the order they were started.
  std::vector<CString> Names() const;
  // A memory sink's bytes of a closed file; empty when there is none.
  const std::string& Contents(const CString& strName) const;
  // Where the bytes of a closed file of a folder sink are now: its temporary before Commit, its
  // place after. Empty for a memory sink or a name that has no closed file.
  CString LocationOf(const CString& strName) const;

 private:
  friend class COutputFile;
  explicit COutputSink(CString strFolder);
  void Closed(const COutputFile& file, bool bOk);

  struct SEntry {
    CString strName;
    CString strTemporary;  // folder sinks: the file written so far
    std::string bytes;     // memory sinks
    bool bClosed = false;
    bool bCommitted = false;
  };
  SEntry& EntryFor(const CString& strName);
  // Checks a name's subfolder before any work is done for it: false, with the reason, when the
  // name has more than one folder level, when its subfolder is missing and bMayBeMissing is false,
  // or when it is there but is neither a folder nor a symbolic link (a file of the user's is never
  // replaced by a folder).
  bool CheckSubfolder(const CString& strName, bool bMayBeMissing, CString& strError) const;
  // A fresh hidden name in the folder for a temporary of this sink.
  CString TemporaryPath(const CString& strName);
  // The commit's steps: subfolders checked, made or replaced; files moved.
  bool PrepareSubfolders(CString& strError);
  bool MoveFiles(CString& strError);

  CString m_strFolder;  // empty: memory
  // Part of the name of every temporary of this sink, so that a signal handler can find them all.
  CString m_strTag;
  unsigned m_nNextTemporary = 0;
  CTemporaryRegistration m_registration;
  // Subfolders made for this commit under a temporary name, and the final names they take.
  std::vector<std::pair<CString, CString>> m_freshFolders;
  std::vector<std::unique_ptr<SEntry>> m_arrEntries;
  std::map<CString, SEntry*> m_mapByName;
};

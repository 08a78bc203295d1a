// File services: folder creation, wildcard deletion, the text-mode writer, whole-file reads and
// atomic replacement, including what is left on disk when a step fails.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>

#include "quillet/exceptions.h"
#include "quillet/platform/file_io.h"
#include "tests/fake_ui/scripted_ui.h"
#include "tests/unit/file_size_limit.h"
#include "tests/unit/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Binary mode writes the bytes unchanged. The temporary stream is closed, and so flushed, at the
// end of the statement.
void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// Reads through ReadWholeFile, which is itself under test here, and which throws CFileException
// when the read fails (see the ReadWholeFile tests).
std::string ReadText(const std::string& path) {
  std::vector<std::uint8_t> bytes = ReadWholeFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// Every name in folder, hidden ones included (a leftover temporary file starts with a dot).
std::set<std::string> Names(const std::string& folder) {
  // Lists only one level; directory_iterator never yields "." or "..". The set makes comparisons
  // independent of order.
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Installs scripted services for one test and puts the previous ones back.
class ScriptedServicesScope {
 public:
  // The raw pointer is taken before the move, so the test can inspect the services after
  // SetUIServices has taken ownership. SetUIServices returns whatever was installed before.
  ScriptedServicesScope() {
    auto services = std::make_unique<CScriptedUIServices>();
    m_pServices = services.get();
    m_previous = SetUIServices(std::move(services));
  }
  // Puts the earlier services back, so later tests do not inherit the scripted ones.
  ~ScriptedServicesScope() { SetUIServices(std::move(m_previous)); }
  CScriptedUIServices& operator*() const { return *m_pServices; }
  CScriptedUIServices* operator->() const { return m_pServices; }

 private:
  CScriptedUIServices* m_pServices;
  std::unique_ptr<CUIServices> m_previous;
};

// EnsureFolder ---------------------------------------------------------------------------------

TEST(PlatformEnsureFolder, CreatesEveryMissingLevel) {
  // The cases are three levels deep, a path with a trailing slash, and a single level. Each starts
  // from a fresh root.
  for (const char* relative : {"a/b/c", "reports/2024/html/", "one"}) {
    SCOPED_TRACE(relative);
    TempFolder root;
    ScriptedServicesScope ui;
    std::string path = root / relative;

    EXPECT_EQ(EnsureFolder(path), TRUE);
    EXPECT_TRUE(fs::is_directory(path));
    // On success nothing may be shown to the user.
    EXPECT_TRUE(ui->messages.empty());
  }
}

TEST(PlatformEnsureFolder, ExistingFolderSucceedsQuietly) {
  TempFolder root;
  ScriptedServicesScope ui;
  WriteFile(root / "keep.txt", "x");

  EXPECT_EQ(EnsureFolder(root.path()), TRUE);
  // The same folder with a trailing slash must also count as already there.
  EXPECT_EQ(EnsureFolder(root.path() + "/"), TRUE);
  EXPECT_TRUE(ui->messages.empty());
  // Nothing was created or removed beside the existing file.
  EXPECT_EQ(Names(root.path()), std::set<std::string>{"keep.txt"});
}

TEST(PlatformEnsureFolder, PathUnderRegularFileFailsWithMessage) {
  TempFolder root;
  ScriptedServicesScope ui;
  WriteFile(root / "plain", "not a folder");
  // The path runs through a regular file, so no level below it can be made, and the system reports
  // ENOTDIR.
  std::string path = root / "plain/sub/leaf";

  EXPECT_EQ(EnsureFolder(path), FALSE);

  // Exactly one message: the failure is reported once, not once per missing level.
  ASSERT_EQ(ui->messages.size(), 1u);
  // The folder, then on the next line why it could not be made.
  EXPECT_EQ(ui->messages[0].strText,
            "Cannot Create Directory " + path + "\n" + path + ": " + SystemErrorText(ENOTDIR));
  EXPECT_EQ(ui->messages[0].buttons, MsgButtons::OK);
  EXPECT_EQ(ui->messages[0].icon, MsgIcon::Error);
  // The file in the way is left untouched.
  EXPECT_EQ(ReadText(root / "plain"), "not a folder");
}

// DeleteFiles ----------------------------------------------------------------------------------

// A folder holding files, a subfolder and links of both kinds, all with names a pattern may hit.
const std::set<std::string> kSampleNames{"a.htm", "b.htm",   "c.html",      ".hidden.htm",
                                         "d.txt", "sub.htm", "dirlink.htm", "filelink.htm"};

void MakeSample(const TempFolder& root) {
  for (const char* name : {"a.htm", "b.htm", "c.html", "d.txt", ".hidden.htm"}) WriteFile(root / name, "x");
  fs::create_directory(root / "sub.htm");
  WriteFile(root / "sub.htm/inner.htm", "x");
  fs::create_directory_symlink(root / "sub.htm", root / "dirlink.htm");
  fs::create_symlink(root / "d.txt", root / "filelink.htm");
}

// The listing that should remain: the whole sample minus the names the pattern deletes.
std::set<std::string> SampleWithout(const std::set<std::string>& deleted) {
  std::set<std::string> left;
  for (const std::string& name : kSampleNames)
    if (!deleted.count(name)) left.insert(name);
  return left;
}

TEST(PlatformDeleteFiles, DeletesOnlyMatchingFiles) {
  struct Case {
    const char* pattern;
    std::set<std::string> deleted;
  };
  // "*" removes the hidden file too, "?.htm" matches one-character stems only, and a pattern in a
  // missing folder deletes nothing and raises nothing.
  const Case cases[] = {
      // A link to a file goes (the link, not its target); a link to a folder stays.
      {"*.htm", {"a.htm", "b.htm", ".hidden.htm", "filelink.htm"}},
      {"?.htm", {"a.htm", "b.htm"}},
      {"d.txt", {"d.txt"}},
      {"*", {"a.htm", "b.htm", "c.html", "d.txt", ".hidden.htm", "filelink.htm"}},
      {"*.pdf", {}},
      {"missing/*.htm", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    TempFolder root;
    MakeSample(root);

    DeleteFiles(root / c.pattern);

    EXPECT_EQ(Names(root.path()), SampleWithout(c.deleted));
    // Never into a folder, whether reached directly or through a link.
    EXPECT_TRUE(fs::exists(root / "sub.htm/inner.htm"));
  }
}

TEST(PlatformDeleteFiles, PatternWithoutFolderMeansCurrentFolder) {
  TempFolder root;
  MakeSample(root);
  // The current folder is process-wide, so it is put back straight after the call, before any
  // assertion.
  fs::path previous = fs::current_path();
  fs::current_path(root.path());
  DeleteFiles("*.htm");
  fs::current_path(previous);

  // Expects the same result as the "*.htm" row with an explicit folder.
  EXPECT_EQ(Names(root.path()), SampleWithout({"a.htm", "b.htm", ".hidden.htm", "filelink.htm"}));
}

// Paths ----------------------------------------------------------------------------------------

TEST(PlatformPaths, JoinPutsOneSlashBetweenFolderAndName) {
  struct Case {
    const char* name;
    CString folder;
    CString joined;
    CString withSlash;
  };
  // JoinPath adds no slash after a folder that already ends in one, so "/" gives "/t.qlt". An
  // empty folder gives the bare name, and WithTrailingSlash leaves it empty.
  const Case cases[] = {
      {"folder without slash", "/srv/reports", "/srv/reports/t.qlt", "/srv/reports/"},
      {"folder with slash", "/srv/reports/", "/srv/reports/t.qlt", "/srv/reports/"},
      {"relative folder", "out", "out/t.qlt", "out/"},
      {"root", "/", "/t.qlt", "/"},
      {"no folder", "", "t.qlt", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JoinPath(c.folder, "t.qlt"), c.joined) << c.name;
    EXPECT_EQ(WithTrailingSlash(c.folder), c.withSlash) << c.name;
  }
}

// CTextFile ------------------------------------------------------------------------------------

TEST(PlatformTextFile, StoresEachLineFeedAsCrLf) {
  struct Case {
    const char* name;
    std::vector<std::string> writes;
    std::string stored;
  };
  // Only the line feed is translated. A carriage return already in the text stays, so "x\r\n"
  // becomes "x\r\r\n". A feed at the start of a later write is converted as well, and an empty
  // write adds nothing.
  const Case cases[] = {
      {"lines", {"a\nb\n"}, "a\r\nb\r\n"},
      {"only feeds", {"\n\n"}, "\r\n\r\n"},
      {"no feed", {"no feed", " here"}, "no feed here"},
      {"feed split across writes", {"one", "\ntwo", "", "\n"}, "one\r\ntwo\r\n"},
      {"carriage return kept", {"x\r\n"}, "x\r\r\n"},
      {"empty", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder root;
    CTextFile file;
    ASSERT_TRUE(file.Open(root / "out.txt"));
    for (const std::string& text : c.writes) EXPECT_TRUE(file.WriteString(text));
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadText(root / "out.txt"), c.stored);
  }
}

// The destructor alone, without Close, must flush the buffered text with its line feed translated.
TEST(PlatformTextFile, DestructorClosesAndFlushes) {
  TempFolder root;
  {
    CTextFile file;
    ASSERT_TRUE(file.Open(root / "out.txt"));
    file.WriteString("kept\n");
  }
  EXPECT_EQ(ReadText(root / "out.txt"), "kept\r\n");
}

TEST(PlatformTextFile, FailedWriteMakesCloseFail) {
  CTextFile file;
  // /dev/full opens but refuses every write. WriteString's result is not checked, because
  // buffering decides whether the failure shows there or only when flushing; Close must report it
  // either way.
  ASSERT_TRUE(file.Open("/dev/full"));
  file.WriteString("the device has no room\n");
  EXPECT_FALSE(file.Close());
}

TEST(PlatformTextFile, OpenInMissingFolderFails) {
  TempFolder root;
  CTextFile file;
  // A failed open leaves the file closed, and later writes are refused.
  EXPECT_FALSE(file.Open(root / "missing/out.txt"));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(file.WriteString("x"));
}

// ReadWholeFile --------------------------------------------------------------------------------

TEST(PlatformReadWholeFile, FailuresCarryTheErrno) {
  TempFolder root;
  struct Case {
    std::string path;
    int nErrno;
  };
  // A missing file gives ENOENT. A folder gives EISDIR, so reading a folder fails instead of
  // returning nothing.
  for (const Case& c : {Case{root / "missing", ENOENT}, Case{root.path(), EISDIR}}) {
    SCOPED_TRACE(c.path);
    try {
      ReadWholeFile(c.path);
      ADD_FAILURE() << "no exception";
    } catch (const CFileException& e) {
      EXPECT_EQ(e.m_nErrno, c.nErrno);
    }
  }
}

// ReplaceFileAtomically ------------------------------------------------------------------------

// Keeps a umask for one test.
class UmaskScope {
 public:
  // umask returns the mask it replaces; that mask is put back when the scope ends.
  explicit UmaskScope(mode_t mask) : m_previous(::umask(mask)) {}
  ~UmaskScope() { ::umask(m_previous); }

 private:
  mode_t m_previous;
};

mode_t PermissionBits(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  // Masking with 07777 drops the file-type bits and keeps the permission, setuid, setgid and
  // sticky bits.
  return st.st_mode & 07777;
}

TEST(PlatformReplaceFile, NewFileGetsContentAndUmaskPermissions) {
  TempFolder root;
  // With mask 027 the expected 0640 is 0666 with the mask's bits cleared: group loses write,
  // others lose everything.
  UmaskScope mask(027);
  // Twelve bytes including a zero byte and a high byte, so the content must be written byte for
  // byte.
  const std::string content("binary\0data\xff", 12);

  ReplaceFileAtomically(root / "new.bin", content.data(), content.size());

  EXPECT_EQ(ReadText(root / "new.bin"), content);
  EXPECT_EQ(PermissionBits(root / "new.bin"), 0640u);
  // Only the target remains: the temporary file used for the replacement is gone.
  EXPECT_EQ(Names(root.path()), std::set<std::string>{"new.bin"});
}

TEST(PlatformReplaceFile, ExistingFileKeepsItsPermissions) {
  TempFolder root;
  WriteFile(root / "prefs", "old content that is longer");
  // An unusual mode that umask would not produce. The replacement must carry it over instead of
  // taking new-file permissions.
  ASSERT_EQ(::chmod((root / "prefs").c_str(), 0604), 0);

  // The new content is shorter, which checks that no tail of the old content survives.
  ReplaceFileAtomically(root / "prefs", "new", 3);

  EXPECT_EQ(ReadText(root / "prefs"), "new");
  EXPECT_EQ(PermissionBits(root / "prefs"), 0604u);
  EXPECT_EQ(Names(root.path()), std::set<std::string>{"prefs"});
}

TEST(PlatformReplaceFile, FolderMissingThrowsWithErrno) {
  TempFolder root;
  try {
    ReplaceFileAtomically(root / "missing/prefs", "x", 1);
    ADD_FAILURE() << "no exception";
  } catch (const CFileException& e) {
    EXPECT_EQ(e.m_nErrno, ENOENT);
  }
  // The failure leaves nothing behind in the root.
  EXPECT_TRUE(Names(root.path()).empty());
}

TEST(PlatformReplaceFile, FailedRenameLeavesTargetAndNoTemporaryFile) {
  TempFolder root;
  // A folder where the file should go: writing the temporary file works, the rename does not.
  fs::create_directory(root / "report");
  WriteFile(root / "report/page.htm", "page");

  try {
    // The target is a non-empty folder, so the final rename fails. Only a nonzero errno is
    // required, since the exact code depends on the system.
    ReplaceFileAtomically(root / "report", "new", 3);
    ADD_FAILURE() << "no exception";
  } catch (const CFileException& e) {
    EXPECT_NE(e.m_nErrno, 0);
  }
  // The temporary file written before the rename was removed after the failure.
  EXPECT_EQ(Names(root.path()), std::set<std::string>{"report"});
  EXPECT_EQ(ReadText(root / "report/page.htm"), "page");
}

TEST(PlatformReplaceFile, FailedWriteLeavesOldFileAndNoTemporaryFile) {
  TempFolder root;
  const std::string old = "old content\n";
  WriteFile(root / "template.qlt", old);
  // 256 KiB is far past the 4096-byte limit set below, so writing the temporary file must fail
  // partway.
  const std::string big(256 * 1024, 'n');

  int nErrno = 0;
  {
    // The inner scope ends the lowered limit before the checks below read the files back.
    FileSizeLimit limit(4096);
    if (!limit.active()) GTEST_SKIP() << "cannot lower the file-size limit";
    try {
      ReplaceFileAtomically(root / "template.qlt", big.data(), big.size());
    } catch (const CFileException& e) {
      nErrno = e.m_nErrno;
    }
  }
  // EFBIG is the error for writing past the process's file-size limit.
  EXPECT_EQ(nErrno, EFBIG);
  // The old file keeps its content, and no partly written temporary file is left beside it.
  EXPECT_EQ(ReadText(root / "template.qlt"), old);
  EXPECT_EQ(Names(root.path()), std::set<std::string>{"template.qlt"});
}

}  // namespace

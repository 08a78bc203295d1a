// What a process that must end at once removes (the registered temporaries, and nothing of the
// user's), and the lock that keeps two runs out of one folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "quillet/platform/folder_lock.h"
#include "quillet/platform/output_sink.h"
#include "quillet/platform/temporary_registry.h"
#include "quillet/platform/ui_services.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string> Listing(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    names.insert(fs::relative(entry.path(), folder).string());
  return names;
}

TEST(Temporaries, RemovingThemLeavesOnlyWhatIsNotOurs) {
  TempFolder temp;
  fs::create_directories(temp / "out/images");
  std::ofstream(temp / "out/.notes") << "the user's hidden file";
  std::ofstream(temp / "out/images/photo.jpeg") << "the user's picture";
  auto pSink = COutputSink::Folder(temp / "out");
  CString strError;
  auto pOpen = pSink->Create("page.htm", true, strError);
  ASSERT_TRUE(pOpen);
  pOpen->Write("half a page");
  ASSERT_TRUE(pSink->WriteFile("other.htm", "a page", true, strError));
  const CString strReserved = pSink->Reserve("report.pdf", strError);
  // The PDF writer's own temporary beside the reserved name.
  std::ofstream(strReserved + ".Ab12Cd") << "part of a document";

  fs::create_directories(temp / "out/.quillet-pictures-x/images");
  std::ofstream(temp / "out/.quillet-pictures-x/images/d-1.jpeg") << "J";
  const CTemporaryRegistration staging(CTemporaryRegistration::Kind::kFolder,
                                       temp / "out/.quillet-pictures-x");
  std::ofstream(temp / "out/.dump.json.x1") << "{";
  const CTemporaryRegistration file(CTemporaryRegistration::Kind::kFile, temp / "out/.dump.json.x1");
  ASSERT_TRUE(staging.IsRegistered() && file.IsRegistered());

  RemoveRegisteredTemporaries();
  EXPECT_EQ(Listing(temp / "out"), (std::set<std::string>{".notes", "images", "images/photo.jpeg"}));
  pOpen.reset();
}

TEST(FolderLock, ASecondRunWaitsThenGivesUpNamingTheFolder) {
  TempFolder temp;
  CFolderLock first, second;
  CString strError;
  ASSERT_TRUE(first.Acquire(temp.path(), 0, strError)) << strError;
  EXPECT_TRUE(fs::exists(temp / CFolderLock::kFileName));
  // Locks of one process on two opens of the file exclude each other as two processes do.
  EXPECT_FALSE(second.Acquire(temp.path(), 200, strError));
  EXPECT_EQ(strError, "another run is writing into " + temp.path() + "; try again when it has finished");
  first.Release();
  EXPECT_FALSE(fs::exists(temp / CFolderLock::kFileName));
  EXPECT_TRUE(second.Acquire(temp.path(), 0, strError)) << strError;
  second.Release();

  // A link planted at the lock file's name is never followed.
  std::ofstream(temp / "target") << "x";
  fs::create_symlink(temp / "target", temp / CFolderLock::kFileName);
  EXPECT_FALSE(first.Acquire(temp.path(), 0, strError));
  EXPECT_EQ(strError, temp / CFolderLock::kFileName + ": " + SystemErrorText(ELOOP));
  EXPECT_TRUE(fs::is_symlink(temp / CFolderLock::kFileName));
}

}  // namespace

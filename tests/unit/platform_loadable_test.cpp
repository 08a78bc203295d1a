// Where loaded objects are looked for: only absolute places given by the loading code's own file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "quillet/platform/loadable_path.h"
#include "tests/unit/temp_folder.h"

namespace fs = std::filesystem;

namespace {

void CodeOfThisTest() {}

const void* Code() { return reinterpret_cast<const void*>(&CodeOfThisTest); }

// This code is linked into the test program, so its folder is the program's.
std::string ProgramFolder() { return fs::read_symlink("/proc/self/exe").parent_path().string(); }

TEST(LoadablePlaces, BesideTheCodeThenTheInstallationsLibraryFolder) {
  const std::string folder = ProgramFolder();
  ASSERT_EQ(FolderOfCode(Code()), folder);
  const std::string parent = fs::path(folder).parent_path().string();
  struct Case {
    std::string libdir;
    std::vector<std::string> places;
  } cases[] = {
      {"lib/x86_64-linux-gnu", {folder + "/plug.so", parent + "/lib/x86_64-linux-gnu/plug.so"}},
      {"/opt/q/lib", {folder + "/plug.so", "/opt/q/lib/plug.so"}},
      {"", {folder + "/plug.so"}},
      // A library folder that is the code's own folder is not listed twice.
      {fs::path(folder).filename().string(), {folder + "/plug.so"}},
  };
  for (const Case& c : cases) EXPECT_EQ(LoadablePlaces(Code(), "plug.so", c.libdir), c.places) << c.libdir;
}

TEST(LoadablePlaces, FindsTheFirstPlaceThatHoldsTheFileElseNamesTheFirst) {
  TempFolder libdir;
  const std::string name = "quillet-loadable-test-" + fs::path(libdir.path()).filename().string() + ".so";
  const std::string beside = ProgramFolder() + "/" + name;
  EXPECT_EQ(FindLoadable(Code(), name, libdir.path()), beside);  // neither: the first place
  std::ofstream(libdir / name) << "x";
  EXPECT_EQ(FindLoadable(Code(), name, libdir.path()), libdir / name);
  // A folder of that name is not a loadable object.
  fs::remove(libdir / name);
  fs::create_directory(libdir / name);
  EXPECT_EQ(FindLoadable(Code(), name, libdir.path()), beside);
}

}  // namespace

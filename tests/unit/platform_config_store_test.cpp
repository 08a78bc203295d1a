// The configuration store of the settings folder: values kept by name, other lines left alone,
// and the failures a caller is told about.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "quillet/platform/config_store.h"
#include "tests/unit/temp_folder.h"

namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ConfigStore, KeepsEachNameAndTheOtherLines) {
  TempFolder folder;
  {
    std::ofstream out(folder / "quillet.conf", std::ios::binary);
    out << "# written by hand\r\nOTHER=1\nBC_PDF_INDEX=0\nBC_PDF_INDEX=1\n";
  }
  bool value = true;
  ASSERT_TRUE(FBC::GetConfigurationBoolean(folder.path(), "BC_PDF_INDEX", value));
  EXPECT_FALSE(value);  // the first line of a name counts

  CString error;
  ASSERT_TRUE(FBC::SetConfigurationBoolean(folder.path(), "BC_PDF_INDEX", true, error)) << error;
  EXPECT_EQ(Read(folder / "quillet.conf"), "# written by hand\nOTHER=1\nBC_PDF_INDEX=1\n");
  ASSERT_TRUE(FBC::SetConfigurationBoolean(folder.path(), "NEW_VALUE", false, error)) << error;
  value = true;
  ASSERT_TRUE(FBC::GetConfigurationBoolean(folder.path(), "NEW_VALUE", value));
  EXPECT_FALSE(value);
  ASSERT_TRUE(FBC::GetConfigurationBoolean(folder.path(), "OTHER", value));
  EXPECT_TRUE(value);
}

TEST(ConfigStore, AValueNotStoredIsNotFound) {
  TempFolder folder;
  bool value = true;
  EXPECT_FALSE(FBC::GetConfigurationBoolean(folder.path(), "BC_PDF_INDEX", value));  // no file
  {
    std::ofstream out(folder / "quillet.conf");
    out << "BC_PDF_INDEX=yes\nBC_PDF_INDEXES=0\n";
  }
  EXPECT_FALSE(FBC::GetConfigurationBoolean(folder.path(), "BC_PDF_INDEX", value));
  EXPECT_FALSE(FBC::GetConfigurationBoolean("", "BC_PDF_INDEX", value));
  EXPECT_TRUE(value);  // untouched
}

TEST(ConfigStore, FailuresSayWhy) {
  TempFolder folder;
  CString error;
  EXPECT_FALSE(FBC::SetConfigurationBoolean("", "BC_PDF_INDEX", true, error));
  EXPECT_NE(error.find("no settings folder"), CString::npos) << error;
  error.clear();
  EXPECT_FALSE(FBC::SetConfigurationBoolean(folder.path(), "BAD NAME", true, error));
  EXPECT_NE(error.find("BAD NAME"), CString::npos) << error;
  // A folder in the file's place cannot be replaced: the message names the file.
  std::filesystem::create_directory(folder / "quillet.conf");
  error.clear();
  EXPECT_FALSE(FBC::SetConfigurationBoolean(folder.path(), "BC_PDF_INDEX", true, error));
  EXPECT_NE(error.find(folder / "quillet.conf"), CString::npos) << error;
}

}  // namespace

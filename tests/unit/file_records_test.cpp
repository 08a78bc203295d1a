// The records of a site trace: files hashed side by side give each file the FNV-1a hash of the
// byte-by-byte rule, whatever their sizes and order, and files that are not regular files get no
// record.
#include "quillet/generate/file_records.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The rule the traces of every earlier run were written with, one byte after the other.
std::uint64_t ByteByByte(const std::string& bytes) {
  std::uint64_t h = 14695981039346656037ull;
  for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return h;
}

// Bytes of every value, in an order that differs from file to file.
std::string Pattern(std::size_t nSize, unsigned nSeed) {
  std::string bytes(nSize, '\0');
  std::uint32_t x = nSeed * 2654435761u + 1;
  for (char& c : bytes) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  return bytes;
}

TEST(FileRecords, KnownHashes) {
  TempFolder folder;
  WriteBytes(folder / "empty", "");
  WriteBytes(folder / "a", "a");
  WriteBytes(folder / "foobar", "foobar");
  const auto records = ReadFileRecords({folder / "empty", folder / "a", folder / "foobar"});
  ASSERT_EQ(records.size(), 3u);
  EXPECT_TRUE(records[0].bRead && records[1].bRead && records[2].bRead);
  EXPECT_EQ(records[0].nHash, 0xcbf29ce484222325ull);
  EXPECT_EQ(records[1].nHash, 0xaf63dc4c8601ec8cull);
  EXPECT_EQ(records[2].nHash, 0x85944171f73967e8ull);
  EXPECT_EQ(records[2].nSize, 6);
}

// Sizes around the block each file is read in (128 KiB), more files than are hashed at once, empty
// files between them, and files that give no record mixed in: each keeps its own record.
TEST(FileRecords, ManyFilesSideBySide) {
  TempFolder folder;
  constexpr std::size_t kBlock = 128 * 1024;
  const std::size_t sizes[] = {0, 1, kBlock - 1, kBlock,     kBlock + 1, 3 * kBlock + 17,
                               5, 0, 70000,      2 * kBlock, 1000,       kBlock / 2};
  std::vector<CString> paths;
  std::vector<std::string> contents;
  for (std::size_t k = 0; k < std::size(sizes); ++k) {
    const std::string path = folder / ("f" + std::to_string(k));
    contents.push_back(Pattern(sizes[k], static_cast<unsigned>(k)));
    WriteBytes(path, contents.back());
    paths.push_back(path);
    if (k == 2) paths.push_back(folder / "missing");
    if (k == 6) {
      fs::create_symlink(folder / "f0", folder / "link");
      paths.push_back(folder / "link");
    }
    if (k == 8) paths.push_back(folder.path());
  }
  const auto records = ReadFileRecords(paths);
  ASSERT_EQ(records.size(), paths.size());
  std::size_t nFile = 0;
  for (std::size_t k = 0; k < paths.size(); ++k) {
    SCOPED_TRACE(paths[k]);
    if (!fs::is_regular_file(fs::symlink_status(paths[k]))) {
      EXPECT_FALSE(records[k].bRead);
      continue;
    }
    ASSERT_TRUE(records[k].bRead);
    EXPECT_EQ(records[k].nSize, static_cast<long long>(contents[nFile].size()));
    EXPECT_EQ(records[k].nHash, ByteByByte(contents[nFile]));
    ++nFile;
  }
  EXPECT_EQ(nFile, contents.size());
}

}  // namespace

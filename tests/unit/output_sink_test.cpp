// A folder sink puts a report in place whole: every subfolder is checked before the first file
// moves, a missing one is made, a link at its name is replaced by a real folder (what it leads to
// is never written), and anything else there fails the commit with nothing moved.
#include "quillet/platform/output_sink.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "quillet/platform/ui_services.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> Listing(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

TEST(OutputSink, SubfoldersAreCheckedBeforeAnythingMoves) {
  struct Case {
    const char* name;
    std::function<void(const TempFolder&)> before;  // what is at "images" when the run starts
    std::function<void(const TempFolder&)> during;  // what takes its place while the run writes
    bool bCommitted;
  };
  const auto plantFile = [](const TempFolder& t) { WriteBytes(t / "out/images", "the user's file"); };
  const Case cases[] = {
      {"missing", [](const TempFolder&) {}, [](const TempFolder&) {}, true},
      {"folder",
       [](const TempFolder& t) {
         fs::create_directories(t / "out/images");
         WriteBytes(t / "out/images/old.jpeg", "old");
       },
       [](const TempFolder&) {}, true},
      {"link to a folder",
       [](const TempFolder& t) { fs::create_directory_symlink(t / "elsewhere", t / "out/images"); },
       [](const TempFolder&) {}, true},
      {"file planted during the run", [](const TempFolder&) {}, plantFile, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    fs::create_directories(temp / "out");
    fs::create_directories(temp / "elsewhere");
    fs::create_directories(temp / "stage");
    WriteBytes(temp / "out/page.htm", "old page");
    WriteBytes(temp / "stage/pic.jpeg", "JPEG");
    c.before(temp);

    auto pSink = COutputSink::Folder(temp / "out");
    CString strError;
    ASSERT_TRUE(pSink->WriteFile("page.htm", "new page", false, strError)) << strError;
    ASSERT_TRUE(pSink->Adopt(temp / "stage/pic.jpeg", "images/pic.jpeg", strError)) << strError;
    c.during(temp);
    EXPECT_EQ(pSink->Commit(strError), c.bCommitted) << strError;
    if (!c.bCommitted) pSink->Abandon();

    EXPECT_TRUE(fs::is_empty(temp / "elsewhere"));
    if (c.bCommitted) {
      EXPECT_EQ(ReadBytes(temp / "out/page.htm"), "new page");
      EXPECT_FALSE(fs::is_symlink(temp / "out/images"));
      EXPECT_EQ(ReadBytes(temp / "out/images/pic.jpeg"), "JPEG");
      EXPECT_EQ(Listing(temp / "out"), (std::set<std::string>{"images", "page.htm"}));
    } else {
      EXPECT_EQ(strError, temp / "out/images" + ": " + SystemErrorText(ENOTDIR));
      EXPECT_EQ(ReadBytes(temp / "out/page.htm"), "old page");
      EXPECT_EQ(ReadBytes(temp / "out/images"), "the user's file");
      EXPECT_EQ(Listing(temp / "out"), (std::set<std::string>{"images", "page.htm"}));
      // A later run is told at once, before it writes anything.
      EXPECT_EQ(pSink->Create("images/other.jpeg", false, strError), nullptr);
      EXPECT_EQ(strError, temp / "out/images" + ": " + SystemErrorText(ENOTDIR));
    }
    if (std::string(c.name) == "folder") {
      EXPECT_EQ(ReadBytes(temp / "out/images/old.jpeg"), "old");
    }
  }
}

// Temporaries are hidden files beside the report's; Reserve gives one to a writer that moves its
// own finished file into place, and the sink moves it on at Commit.
TEST(OutputSink, ReservedFileIsPutInPlaceByCommit) {
  TempFolder temp;
  WriteBytes(temp / "report.pdf", "old");
  auto pSink = COutputSink::Folder(temp.path());
  CString strError;
  const CString strPath = pSink->Reserve("report.pdf", strError);
  ASSERT_FALSE(strPath.empty()) << strError;
  EXPECT_EQ(fs::path(strPath).parent_path(), fs::path(temp.path()));
  EXPECT_EQ(fs::path(strPath).filename().string()[0], '.');
  WriteBytes(strPath + ".new", "new");
  ASSERT_EQ(::rename((strPath + ".new").c_str(), strPath.c_str()), 0);
  EXPECT_EQ(ReadBytes(temp / "report.pdf"), "old");
  ASSERT_TRUE(pSink->Commit(strError)) << strError;
  EXPECT_EQ(ReadBytes(temp / "report.pdf"), "new");
  EXPECT_EQ(Listing(temp.path()), std::set<std::string>{"report.pdf"});
  EXPECT_TRUE(COutputSink::Memory()->Reserve("report.pdf", strError).empty());
}

// Text mode stores every line feed as CR LF and nothing else changes, wherever the feeds fall: at
// the start or end of a piece, side by side, around every position of a sixteen-byte step, and
// across the blocks the file is written in (256 KiB); binary mode keeps the bytes as they are.
TEST(OutputSink, TextModeLineEnds) {
  std::vector<std::string> pieces = {"", "\n", "a\n", "\n\n\nb", "no feed", std::string(300, '\r')};
  for (std::size_t at = 0; at < 34; ++at) {
    std::string piece(34, 'x');
    piece[at] = '\n';
    pieces.push_back(piece);
  }
  // Long pieces with a feed every 37 bytes and feeds only, each more than a block.
  std::string lines;
  for (int k = 0; k < 20000; ++k) lines += std::string(36, static_cast<char>('a' + k % 26)) + "\n";
  pieces.push_back(lines);
  pieces.push_back(std::string(300 * 1024, '\n'));
  pieces.push_back("\xe9\n\x80 end");
  std::string expected;
  for (const std::string& piece : pieces)
    for (const char c : piece) expected += c == '\n' ? std::string("\r\n") : std::string(1, c);

  TempFolder temp;
  for (const bool bFolder : {false, true}) {
    SCOPED_TRACE(bFolder ? "folder" : "memory");
    auto pSink = bFolder ? COutputSink::Folder(temp.path()) : COutputSink::Memory();
    CString strError;
    auto pText = pSink->Create("text.htm", true, strError);
    auto pBinary = pSink->Create("binary.htm", false, strError);
    ASSERT_TRUE(pText && pBinary) << strError;
    std::string binary;
    for (const std::string& piece : pieces) {
      pText->Write(piece);
      pBinary->Write(piece);
      binary += piece;
    }
    ASSERT_TRUE(pText->Close() && pBinary->Close());
    ASSERT_TRUE(pSink->Commit(strError)) << strError;
    EXPECT_EQ(bFolder ? ReadBytes(temp / "text.htm") : pSink->Contents("text.htm"), expected);
    EXPECT_EQ(bFolder ? ReadBytes(temp / "binary.htm") : pSink->Contents("binary.htm"), binary);
  }
}

}  // namespace

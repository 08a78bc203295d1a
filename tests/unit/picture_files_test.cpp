// How a picture the host drew reaches a report: the sink adopts the staging file and puts it in
// place with the report, or removes it with an abandoned one; the generator base refuses file
// names that could leave the staging folder; the staging folder goes at the end of a run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "quillet/generate/gen_target.h"
#include "quillet/generate/picture_staging.h"
#include "quillet/platform/output_sink.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as given. The default open mode truncates, so a second call replaces
// the content rather than appending to it.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Returns the whole file. A path that cannot be opened reads as an empty string, because the
// iterator range is then empty.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(PictureFiles, FolderSinkPutsAnAdoptedFileInPlaceOnlyWithTheReport) {
  // Each pass starts from a fresh folder. Adopt must take the file out of staging at once (checked
  // for both outcomes at the end), while the file reaches its place in the report only on Commit.
  for (bool bCommit : {true, false}) {
    TempFolder temp;
    fs::create_directories(temp / "stage/images");
    WriteBytes(temp / "stage/images/d-1.jpeg", "JPEG");
    auto pSink = COutputSink::Folder(temp.path());
    CString strError;
    ASSERT_TRUE(pSink->Adopt(temp / "stage/images/d-1.jpeg", "images/d-1.jpeg", strError)) << strError;
    EXPECT_FALSE(fs::exists(temp / "images/d-1.jpeg"));
    // The adopted picture is already listed under its report-relative name, before anything has
    // been written in place.
    EXPECT_EQ(pSink->Names(), std::vector<CString>{"images/d-1.jpeg"});
    if (bCommit) {
      ASSERT_TRUE(pSink->Commit(strError)) << strError;
      EXPECT_EQ(ReadBytes(temp / "images/d-1.jpeg"), "JPEG");
    } else {
      pSink->Abandon();
      EXPECT_FALSE(fs::exists(temp / "images/d-1.jpeg"));
    }
    EXPECT_FALSE(fs::exists(temp / "stage/images/d-1.jpeg"));
  }
}

TEST(PictureFiles, AdoptRefusesWhatIsNotARegularFile) {
  TempFolder temp;
  WriteBytes(temp / "secret", "x");
  // The link points at a real file, so only the refusal to follow links can make Adopt fail here.
  // The message must name the link's own path.
  ASSERT_EQ(::symlink((temp / "secret").c_str(), (temp / "link.jpeg").c_str()), 0);
  fs::create_directories(temp / "out");
  // Both kinds of sink must keep the same rule, so each refusal is checked on each of them.
  for (bool bMemory : {false, true}) {
    auto pSink = bMemory ? COutputSink::Memory() : COutputSink::Folder(temp / "out");
    CString strError;
    EXPECT_FALSE(pSink->Adopt(temp / "link.jpeg", "images/link.jpeg", strError));
    EXPECT_NE(strError.find(temp / "link.jpeg"), CString::npos);
    // A missing source fails too. Its message is the name followed by ": " and the reason.
    EXPECT_FALSE(pSink->Adopt(temp / "missing.jpeg", "images/missing.jpeg", strError));
    EXPECT_NE(strError.find("missing.jpeg: "), CString::npos);
    // A refused adoption leaves no name in the sink.
    EXPECT_TRUE(pSink->Names().empty());
  }
}

TEST(PictureFiles, MemorySinkKeepsTheBytes) {
  TempFolder temp;
  // The bytes include a zero byte, so the length is given. Without it the string would stop at the
  // zero, and only the first two bytes would be compared.
  WriteBytes(temp / "d.jpeg", std::string("\xff\xd8\0\x01", 4));
  auto pSink = COutputSink::Memory();
  CString strError;
  ASSERT_TRUE(pSink->Adopt(temp / "d.jpeg", "images/d.jpeg", strError));
  EXPECT_EQ(pSink->Contents("images/d.jpeg"), std::string("\xff\xd8\0\x01", 4));
}

// A generator that only exposes the picture helpers of the base.
class PictureTarget : public CGenTarget {
 public:
  using CGenTarget::CGenTarget;
  // These stubs exist only so the class can be instantiated. The test calls nothing but the
  // picture helpers.
  BOOL Generate() override { return FALSE; }
  BOOL Open() override { return FALSE; }
  CString ReportPath() const override { return CString(); }
  using CGenTarget::KeepPicture;
  using CGenTarget::PicturePath;
  using CGenTarget::Sink;
};

TEST(PictureFiles, PicturePathRefusesNamesThatLeaveTheStagingFolder) {
  TempFolder temp;
  fs::create_directories(temp / "stage/images");
  WriteBytes(temp / "stage/images/diagram-1.jpeg", "J");
  auto pSink = COutputSink::Memory();
  SRunContext context;
  context.strPictureFolder = temp / "stage";
  context.pSink = pSink.get();
  PictureTarget target(new CGenData("t"), context);
  QLTPicture picture;
  // The names are empty, with a parent step, hidden, or holding a folder. For each one PicturePath
  // gives "" and KeepPicture refuses.
  for (const char* name : {"", "../x.jpeg", ".hidden.jpeg", "a/b.jpeg"}) {
    picture.strFileName = name;
    EXPECT_EQ(target.PicturePath(picture), "") << name;
    EXPECT_FALSE(target.KeepPicture(picture)) << name;
  }
  picture.strFileName = "diagram-1.jpeg";
  // An accepted name resolves to strPictureFolder + "/images/" + name.
  EXPECT_EQ(target.PicturePath(picture), temp / "stage/images/diagram-1.jpeg");
  EXPECT_TRUE(target.KeepPicture(picture));
  // KeepPicture hands the file to the sink under "images/" plus the name, where the memory sink
  // keeps its bytes.
  EXPECT_EQ(pSink->Contents("images/diagram-1.jpeg"), "J");
}

TEST(PictureFiles, StagingFolderIsMadeOnDemandAndRemovedWithWhatIsLeft) {
  TempFolder temp;
  CString strFolder;
  {
    CPictureStaging staging(temp.path());
    // No folder exists until one is asked for, so Path is still empty.
    EXPECT_EQ(staging.Path(), "");
    CString strError;
    strFolder = staging.Folder(strError);
    ASSERT_FALSE(strFolder.empty()) << strError;
    // A second request returns the same folder rather than making another.
    EXPECT_EQ(staging.Folder(strError), strFolder);
    EXPECT_EQ(fs::path(strFolder).parent_path(), fs::path(temp.path()));
    fs::create_directories(strFolder + "/images");
    WriteBytes(strFolder + "/images/left.jpeg", "x");
  }
  // Leaving the scope removed the folder even though a file was still inside it.
  EXPECT_FALSE(fs::exists(strFolder));

  CPictureStaging blocked(temp / "no/such/folder");
  CString strError;
  EXPECT_EQ(blocked.Folder(strError), "");
  // The message names the pattern of the folder it tried to make under the missing parent, then ":
  // " and the reason.
  EXPECT_NE(strError.find("no/such/folder/.quillet-pictures-*: "), CString::npos) << strError;
}

}  // namespace

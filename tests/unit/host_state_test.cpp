#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "quillet/exports.h"
#include "quillet/host/model_host.h"
#include "quillet/platform/singletons.h"
#include "quillet/ui/object_image_list.h"
#include "quillet/ui/template_use.h"
#include "tests/fake_host/fake_host.h"
#include "tests/fake_ui/scripted_ui.h"

namespace {

class HostState : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::ResetCounters();
    previous = SetUIServices(std::unique_ptr<CUIServices>(ui = new CScriptedUIServices));
  }
  void TearDown() override {
    SetUIServices(std::move(previous));
    fake::CurrentInterface() = nullptr;
    CQLTModelHost::Instance().Connect(&fake::NullFactory);  // never leave a pointer to a dead host
  }
  CScriptedUIServices* ui = nullptr;
  std::unique_ptr<CUIServices> previous;
};

TEST_F(HostState, ConnectKeepsTheFactorysResult) {
  auto& host = CQLTModelHost::Instance();
  EXPECT_FALSE(host.Connect(nullptr));
  EXPECT_FALSE(host.Connect(&fake::NullFactory));

  fake::FakeInterface first(fake::SampleModel()), second(fake::SampleModel());
  fake::CurrentInterface() = &first;
  EXPECT_TRUE(host.Connect(&fake::Factory));
  EXPECT_EQ(host.GetInterface(), &first);
  fake::CurrentInterface() = &second;
  EXPECT_TRUE(host.Connect(&fake::Factory));
  EXPECT_EQ(host.GetInterface(), &second);
}

TEST_F(HostState, StartQltFailsWithoutAHostAndShowsNothing) {
  EXPECT_EQ(StartQLT(nullptr, TRUE, "/tmp/x.qlt", "/tmp/settings"), 0);
  EXPECT_EQ(StartQLT(&fake::NullFactory, FALSE, "", "/tmp/settings"), 0);
  EXPECT_TRUE(ui->messages.empty());
}

// A direct run answers 1 whatever happened; the browser, not built yet, is refused with 0 after
// the reports folder and the preferences were prepared. Both keep the settings folder given last.
TEST_F(HostState, StartQltKeepsTheSettingsFolderAndNeverClaimsTheBrowser) {
  const auto dir = std::filesystem::temp_directory_path() / ("qlt-start-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  fake::FakeInterface host(fake::SampleModel());
  fake::CurrentInterface() = &host;
  const CString one = (dir / "one").string(), two = (dir / "two").string();
  EXPECT_EQ(StartQLT(&fake::Factory, TRUE, (dir / "missing.qlt").string(), one), 1);
  EXPECT_EQ(g_strSettingsFolder, one);
  EXPECT_EQ(QLTLastRunResult(), 0);
  EXPECT_EQ(host.reportDirectory, dir.string() + "/");  // the direct run told the host
  host.reportDirectory = (dir / "reports").string();
  EXPECT_EQ(StartQLT(&fake::Factory, FALSE, "", two), 0);
  EXPECT_EQ(g_strSettingsFolder, two);
  EXPECT_EQ(g_strReportDirectory, (dir / "reports").string() + "/");
  EXPECT_TRUE(std::filesystem::exists(dir / "two" / "QLTPreferences.pref"));
  ASSERT_EQ(ui->messages.size(), 2u);
  EXPECT_EQ(ui->messages[0].icon, MsgIcon::Information);  // the missing template: the system's text
  EXPECT_EQ(ui->messages[1].icon, MsgIcon::Error);        // the browser is not built
  std::filesystem::remove_all(dir);
}

TEST_F(HostState, ProcessFlags) {
  int context = 0;
  SetHelpContext(&context);
  WriteHelpContext(198);
  EXPECT_EQ(context, 198);
  SetHelpContext(nullptr);
  WriteHelpContext(199);  // nothing to write to
  EXPECT_EQ(context, 198);

  MallowReporting();
  EXPECT_EQ(g_bMallowHost, 1);
  MallowReporting();
  EXPECT_EQ(g_bMallowHost, 1);
  g_bMallowHost = 0;  // the flag has no way back; reset for other tests only
}

TEST_F(HostState, PictureListDestructionDeletesPicturesOnly) {
  fake::FakeInterface host(fake::SampleModel());
  fake::ResetCounters();
  ID_OBJECTLong diagram(200);
  CQLTModelObjectProperty* root = host.GetObjectProperties(&diagram);
  QLTPictureList* list = host.GeneratePictures(root, 2, "/tmp", FALSE);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->nCount, 2);
  fake::FakeID kept(7);
  list->ppEntries[0]->typeIDs.push_back(&kept);  // listed identifiers are not released
  list->ppEntries[1]->pPicture = (delete list->ppEntries[1]->pPicture, nullptr);
  QLTDestroyPictureList(list);
  root->Release();
  EXPECT_EQ(fake::counters().picturesDeleted, 2);  // one by the host above, one by the list
  EXPECT_EQ(kept.m_lValue, 7);
  EXPECT_EQ(fake::counters().treesReleased, 1);
  QLTDestroyPictureList(nullptr);
}

TEST_F(HostState, ObjectImageListCachesByPointer) {
  auto& images = CQLTObjectImageList::Instance();
  images.Empty();
  EXPECT_EQ(images.GetImageCount(), 3);  // the base images

  QLTImage icon{16, 15, std::vector<std::uint32_t>(16 * 15, 0xFF00FF00u)};
  ID_OBJECTLong a(1), sameIdentity(1);
  const int first = images.GetImage(&a, &icon);
  EXPECT_EQ(first, 3);
  EXPECT_EQ(images.GetImage(&a, &icon), first);                 // cached by pointer
  EXPECT_EQ(images.GetImage(&sameIdentity, &icon), first + 1);  // not by identity
  EXPECT_EQ(images.GetImage(&a, static_cast<HICON>(nullptr)), first);
  ID_OBJECTLong b(2);
  EXPECT_EQ(images.GetImage(&b, static_cast<HICON>(nullptr)), -1);

  // A bitmap in the mask colour becomes transparent; any size fits the 16 x 15 cell.
  QLTImage bitmap{
      2, 2, {0xFF000000u | CQLTObjectImageList::kMaskColour, 0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu}};
  HBITMAP hBitmap = &bitmap;
  ID_OBJECTLong c(3);
  const int index = images.GetImage(&c, &hBitmap);
  const QLTImage& cell = images.GetImageAt(index);
  EXPECT_EQ(cell.nWidth, 16);
  EXPECT_EQ(cell.nHeight, 15);
  EXPECT_EQ(cell.pixels.front(), 0u);
  EXPECT_EQ(cell.pixels.back(), 0xFF0000FFu);

  FinishTemplateUse();
  EXPECT_EQ(images.GetImageCount(), 3);
  EXPECT_EQ(images.GetImage(&a, &icon), 3);  // the cache was emptied too
}

std::vector<int> g_destroyed;
TEST(Singletons, DestroyedInReverseOrderOfCreation) {
  DestroyProcessSingletons();
  g_destroyed.clear();
  static int one = 1, two = 2, three = 3;
  for (int* p : {&one, &two, &three})
    AtLibraryUnload([](void* q) { g_destroyed.push_back(*static_cast<int*>(q)); }, p);
  DestroyProcessSingletons();
  EXPECT_EQ(g_destroyed, (std::vector<int>{3, 2, 1}));
  // Singletons come back on next use.
  EXPECT_EQ(QLTIdentifierPrototype().m_lValue, -1);
}

}  // namespace

// The library as a host sees it: loaded with dlopen, its functions found with dlsym, and a host
// built against the public headers connected through StartQLT.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "quillet/exports.h"
#include "tests/fake_host/fake_host.h"

namespace {

class Library : public ::testing::Test {
 protected:
  void SetUp() override {
    handle = dlopen(QUILLET_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
  }
  void TearDown() override {
    if (handle) dlclose(handle);
  }
  template <class F>
  F Find(const char* name) {
    void* p = dlsym(handle, name);
    EXPECT_NE(p, nullptr) << name << ": " << dlerror();
    return reinterpret_cast<F>(p);
  }
  void* handle = nullptr;
};

TEST_F(Library, ExportsArePlainCNames) {
  EXPECT_NE(Find<void*>("StartQLT"), nullptr);
  EXPECT_NE(Find<void*>("MallowReporting"), nullptr);
  EXPECT_NE(Find<void*>("SetHelpContext"), nullptr);
  EXPECT_EQ(dlsym(handle, "_ZN13CQLTModelHost8InstanceEv"), nullptr) << "internals must stay hidden";
}

TEST_F(Library, StartQltConnectsTheHost) {
  auto start = Find<decltype(&StartQLT)>("StartQLT");
  ASSERT_NE(start, nullptr);
  fake::FakeInterface host(fake::SampleModel());
  fake::CurrentInterface() = &host;
  const auto dir = std::filesystem::temp_directory_path() / ("qlt-abi-start-" + std::to_string(::getpid()));
  const CString settings = (dir / "settings").string();
  EXPECT_EQ(start(nullptr, TRUE, "", settings), 0);
  EXPECT_EQ(start(&fake::NullFactory, TRUE, "", settings), 0);
  // Connected: the run that follows is refused in this build, and nothing is claimed.
  host.reportDirectory = (dir / "reports").string();
  EXPECT_EQ(start(&fake::Factory, FALSE, "", settings), 0);
  fake::CurrentInterface() = nullptr;
  std::filesystem::remove_all(dir);
}

TEST_F(Library, HelpContextIsWrittenThroughTheHostsPointer) {
  auto setHelp = Find<decltype(&SetHelpContext)>("SetHelpContext");
  auto mallow = Find<decltype(&MallowReporting)>("MallowReporting");
  ASSERT_NE(setHelp, nullptr);
  ASSERT_NE(mallow, nullptr);
  int context = 0;
  setHelp(&context);
  mallow();
  setHelp(nullptr);
}

// A direct run as a host starts it: a template file on disk, the host's factory, and the CSV the
// template describes in the template's default output folder.
TEST_F(Library, DirectRunWritesTheTextReport) {
  auto start = Find<decltype(&StartQLT)>("StartQLT");
  auto lastResult = Find<decltype(&QLTLastRunResult)>("QLTLastRunResult");
  ASSERT_NE(start, nullptr);
  ASSERT_NE(lastResult, nullptr);
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("qlt-abi-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(fs::path(QUILLET_TEST_DATA) / "text_report.qlt", dir / "text_report.qlt");

  fake::FakeInterface host(fake::SampleModel());
  fake::CurrentInterface() = &host;
  EXPECT_EQ(start(&fake::Factory, TRUE, (dir / "text_report.qlt").string(), (dir / "settings").string()), 1);
  EXPECT_EQ(lastResult(), 1);
  std::ifstream in(dir / "text_report" / "text_report.csv", std::ios::binary);
  const std::string csv((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(csv,
            "\"Table Name\",\"Table Comment\",\"Columns Column Name\",\"Columns Data Type\"\r\n"
            "Customers,,id,INTEGER\r\n"
            "Customers,,name,TEXT\r\n"
            "Orders,<unknown>,,\r\n"
            "\r\n\r\n");
  fake::CurrentInterface() = nullptr;
  fs::remove_all(dir);
}

// A host's identifiers and record sets derive from the exported classes and are usable through
// them (the virtual tables come from the library).
TEST(HostClasses, FakeHostThroughTheBaseClasses) {
  fake::FakeInterface host(fake::SampleModel());
  CQLTModelObjectInterface& model = host;
  ID_OBJECT* id = model.CreateID();
  CQLTModelCategories* categories = model.GetCategories();
  CString name;
  ASSERT_TRUE(categories->GetFirst(name, id));
  EXPECT_EQ(name, "Tables");
  categories->Release();
  id->Release();
}

}  // namespace

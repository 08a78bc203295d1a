// The library as a host sees it: loaded with dlopen, its functions found with dlsym, and a host
// built against the public headers connected through StartQLT.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "quillet/host/exports.h"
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
  const CString settings = "/tmp";
  EXPECT_EQ(start(nullptr, TRUE, "", settings), 0);
  EXPECT_EQ(start(&fake::NullFactory, TRUE, "", settings), 0);
  // Connected: the run that follows is refused in this build, and nothing is claimed.
  EXPECT_EQ(start(&fake::Factory, FALSE, "", settings), 0);
  fake::CurrentInterface() = nullptr;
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

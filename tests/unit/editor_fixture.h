// The editor tests' world: the fake host's sample model connected, factory preferences, an empty
// template, scripted message boxes, and a reports folder of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "quillet/editor/layout_list.h"
#include "quillet/host/model_host.h"
#include "quillet/template/preferences.h"
#include "quillet/template/template.h"
#include "tests/fake_host/fake_host.h"
#include "tests/fake_ui/scripted_ui.h"
#include "tests/unit/temp_folder.h"

class EditorFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::ResetCounters();
    m_pHost = std::make_unique<fake::FakeInterface>(fake::SampleModel());
    fake::CurrentInterface() = m_pHost.get();
    CQLTModelHost::Instance().Connect(&fake::Factory);
    CQLTPreferences::Instance().SetDefaults();
    CQLTTemplate::Instance().Clear();
    m_previousUI = SetUIServices(std::unique_ptr<CUIServices>(ui = new CScriptedUIServices));
    m_savedReports = g_strReportDirectory;
    g_strReportDirectory = folder.path() + "/";
  }
  void TearDown() override {
    CQLTTemplate::Instance().Clear();
    CQLTPreferences::Instance().SetDefaults();
    SetUIServices(std::move(m_previousUI));
    g_strReportDirectory = m_savedReports;
    fake::CurrentInterface() = nullptr;
    CQLTModelHost::Instance().Connect(&fake::Factory);
  }

  CQLTTemplate& Tmpl() { return CQLTTemplate::Instance(); }
  fake::FakeInterface& Host() { return *m_pHost; }

  // Identifiers that live as long as the test.
  ID_OBJECT* Id(std::int32_t v) { return m_ids.emplace_back(std::make_unique<fake::FakeID>(v)).get(); }
  QLTPath Path(std::initializer_list<std::int32_t> values) {
    QLTPath path;
    for (auto v : values) path.push_back(Id(v));
    return path;
  }
  // A section of the sample's "Table" type (100) with the named columns ticked, as the tree page
  // would add them: leaf names first, then the path up to the root.
  int AddTableSection(const std::vector<std::vector<std::pair<std::int32_t, std::string>>>& columns) {
    const int nItem = Tmpl().AddSection(Id(100), "Table");
    for (const auto& column : columns) {
      QLTPath path;
      std::vector<SPathEntry> entries;
      for (const auto& [id, name] : column) {
        path.push_back(Id(id));
        entries.push_back({name, name != "Physical"});
      }
      path.push_back(Id(100));
      entries.push_back({"Table", 1});
      Tmpl().GetItem(nItem)->AddPath(path, entries);
    }
    return nItem;
  }

  // The outline as "kind level text" lines.
  static std::vector<std::string> Outline(const std::vector<SLayoutEntry>& entries) {
    std::vector<std::string> lines;
    for (const SLayoutEntry& e : entries)
      lines.push_back(std::to_string(e.nKind) + " " + std::to_string(e.nLevel) + " " + e.strText);
    return lines;
  }

  TempFolder folder;
  CScriptedUIServices* ui = nullptr;

 private:
  std::unique_ptr<fake::FakeInterface> m_pHost;
  std::unique_ptr<CUIServices> m_previousUI;
  CString m_savedReports;
  std::vector<std::unique_ptr<fake::FakeID>> m_ids;
};

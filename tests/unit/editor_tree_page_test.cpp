// The property tree page: what it shows for the document and for sections, and the tick rules
// (leaves only, exclusive entries), each checked on the template's query tree.
#include <gtest/gtest.h>

#include "quillet/editor/property_tree_page.h"
#include "tests/unit/editor_fixture.h"

namespace {

class RecordingTreeView : public ITreePageView {
 public:
  void ClearTree() override { nodes.clear(); }
  void InsertNode(int nNode, int nParent, const CString& strText, bool bHasChildren, ETick tick) override {
    EXPECT_EQ(nNode, static_cast<int>(nodes.size()));
    nodes.push_back({nParent, strText, bHasChildren, tick});
  }
  void SetTick(int nNode, ETick tick) override { nodes.at(static_cast<size_t>(nNode)).tick = tick; }
  struct SNode {
    int nParent;
    CString strText;
    bool bHasChildren;
    ETick tick;
  };
  std::vector<SNode> nodes;
};

class EditorTreePageTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    page.SetView(&view);
    page.SetOnChange([this](int nItem) { changes.push_back(nItem); });
  }
  int Node(const CString& strParent, const CString& strName) {
    const int nParent = strParent.empty()                   ? 0
                        : page.FindNode(-1, strParent) >= 0 ? page.FindNode(-1, strParent)
                                                            : FindAnywhere(strParent);
    page.Expand(nParent);
    return page.FindNode(nParent, strName);
  }
  int FindAnywhere(const CString& strName) {
    for (int i = 0; i < page.GetNodeCount(); ++i)
      if (page.GetNodeName(i) == strName) return i;
    return -1;
  }
  // The query tree as "name(child,child)" with unselected nodes marked '-'.
  static std::string Describe(const CQueryNode* p) {
    if (!p) return "(none)";
    std::string s = p->m_info.m_strName + (p->m_info.m_bSelected ? "" : "-");
    if (!p->IsLeaf()) {
      s += "(";
      for (int i = 0; i < p->GetChildCount(); ++i) s += (i ? "," : "") + Describe(p->GetChild(i));
      s += ")";
    }
    return s;
  }
  std::string Query(int nItem) {
    const CQueryTree* t = Tmpl().GetItem(nItem)->GetTree();
    return Describe(t ? t->GetRoot() : nullptr);
  }

  RecordingTreeView view;
  CQLTTreePage page{CQLTTemplate::Instance()};
  std::vector<int> changes;
};

TEST_F(EditorTreePageTest, DocumentChoicesShowTheTemplatesTicksWithoutChangingIt) {
  Tmpl().AddDocument();
  Tmpl().SetOutputType(QLT_OUTPUT_PDF);
  Tmpl().SetSaved(TRUE);
  page.Load(0);
  ASSERT_GE(view.nodes.size(), 3u);
  EXPECT_EQ(view.nodes[0].strText, "Document Properties");
  EXPECT_EQ(view.nodes[0].tick, ETick::None);
  const int nExport = page.FindNode(0, "Export As");
  EXPECT_EQ(page.GetTick(nExport), ETick::None);
  EXPECT_EQ(page.GetTick(page.FindNode(0, "Table of Contents / Index for PDF")), ETick::Ticked);
  page.Expand(nExport);
  EXPECT_EQ(page.GetTick(page.FindNode(nExport, "PDF")), ETick::Ticked);
  EXPECT_EQ(page.GetTick(page.FindNode(nExport, "HTML")), ETick::Unticked);
  EXPECT_TRUE(Tmpl().IsSaved());
  EXPECT_TRUE(changes.empty());
}

TEST_F(EditorTreePageTest, ExclusiveEntries) {
  Tmpl().AddDocument();
  page.Load(0);
  const int nExport = page.FindNode(0, "Export As");
  page.Expand(nExport);
  const int nHtml = page.FindNode(nExport, "HTML"), nRtf = page.FindNode(nExport, "RTF");
  ASSERT_EQ(page.GetTick(nHtml), ETick::Ticked);
  // A ticked exclusive entry stays ticked.
  EXPECT_FALSE(page.ToggleTick(nHtml));
  EXPECT_EQ(page.GetTick(nHtml), ETick::Ticked);
  EXPECT_EQ(Tmpl().GetOutputType(), QLT_OUTPUT_HTML);
  // Ticking another unticks it, in the window and in the template.
  EXPECT_TRUE(page.ToggleTick(nRtf));
  EXPECT_EQ(page.GetTick(nRtf), ETick::Ticked);
  EXPECT_EQ(page.GetTick(nHtml), ETick::Unticked);
  EXPECT_EQ(view.nodes[static_cast<size_t>(nHtml)].tick, ETick::Unticked);
  EXPECT_EQ(Tmpl().GetOutputType(), QLT_OUTPUT_RTF);
  EXPECT_EQ(Query(0), "Document Properties(Table of Contents / Index for PDF,Export As(RTF))");
  EXPECT_EQ(changes, std::vector<int>{0});
}

TEST_F(EditorTreePageTest, PlainLeavesToggleAndInnerNodesDoNot) {
  Tmpl().AddDocument();
  page.Load(0);
  const int nToc = page.FindNode(0, "Table of Contents / Index for PDF");
  EXPECT_FALSE(page.ToggleTick(0));
  EXPECT_FALSE(page.ToggleTick(page.FindNode(0, "Export As")));
  EXPECT_TRUE(page.ToggleTick(nToc));
  EXPECT_FALSE(Tmpl().HasTableOfContents());
  EXPECT_TRUE(page.ToggleTick(nToc));
  EXPECT_TRUE(Tmpl().HasTableOfContents());
}

TEST_F(EditorTreePageTest, TicksBuildTheSectionsQueryTree) {
  const int nItem = Tmpl().AddSection(Id(100), "Table");
  page.Load(nItem);
  EXPECT_EQ(Query(nItem), "(none)");
  const int nColumns = page.FindNode(0, "Columns");
  page.Expand(nColumns);
  const int nPhysical = page.FindNode(0, "Physical");
  page.Expand(nPhysical);
  EXPECT_TRUE(page.ToggleTick(page.FindNode(0, "Name")));
  EXPECT_TRUE(page.ToggleTick(page.FindNode(nColumns, "Column Name")));
  EXPECT_TRUE(page.ToggleTick(page.FindNode(nPhysical, "Owner")));
  EXPECT_EQ(Query(nItem), "Table(Name,Columns(Column Name),Physical(Owner))");
  EXPECT_TRUE(page.ToggleTick(page.FindNode(nColumns, "Column Name")));
  EXPECT_EQ(Query(nItem), "Table(Name,Physical(Owner))");
  EXPECT_EQ(changes.size(), 4u);
  // Shown again, the page ticks what the template holds.
  page.Load(nItem);
  EXPECT_EQ(page.GetTick(page.FindNode(0, "Name")), ETick::Ticked);
  EXPECT_EQ(page.GetTick(page.FindNode(0, "Comment")), ETick::Unticked);
}

TEST_F(EditorTreePageTest, HostTreesGoBackToTheHost) {
  const int nItem = Tmpl().AddSection(Id(100), "Table");
  const int nBefore = fake::counters().treesReleased;
  page.Load(nItem);
  page.Load(nItem);
  page.Load(-1);
  EXPECT_EQ(fake::counters().treesReleased - nBefore, 2);
  EXPECT_EQ(page.GetNodeCount(), 0);
  EXPECT_FALSE(page.ToggleTick(0));
}

}  // namespace

// The template in memory: query trees and their paths, the item list, the document item's tree
// and choices, and the query trees built from a host's property tree.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "quillet/host/model_host.h"
#include "quillet/template/format.h"
#include "quillet/template/output_type.h"
#include "quillet/template/preferences.h"
#include "quillet/template/template.h"
#include "tests/fake_host/fake_host.h"

namespace {

std::int32_t ValueOf(const ID_OBJECT* p) {
  const auto* l = dynamic_cast<const ID_OBJECTLong*>(p);
  return l ? l->m_lValue : -99999;
}

std::vector<std::string> ChildNames(const CQueryNode* pNode) {
  std::vector<std::string> names;
  for (const CQueryNode* c : pNode->m_arrChildren) names.push_back(c->m_info.m_strName);
  return names;
}

// A query tree in one line: name, '+' selected or '-' not, 'T' table or 'C' column format (nothing
// without a format), then the children in parentheses.
std::string Describe(const CQueryNode* pNode) {
  if (!pNode) return "(none)";
  const CQueryInfo& info = pNode->m_info;
  std::string s = info.m_strName + (info.m_bSelected ? "+" : "-");
  if (info.m_pFormat) s += info.m_pFormat->GetType() == QLT_FORMAT_TABLE ? "T" : "C";
  if (!pNode->IsLeaf()) {
    s += "(";
    for (int i = 0; i < pNode->GetChildCount(); ++i) s += (i ? "," : "") + Describe(pNode->GetChild(i));
    s += ")";
  }
  return s;
}
std::string Describe(const CQueryTree* pTree) { return pTree ? Describe(pTree->GetRoot()) : "(none)"; }

// Every test starts from an empty template, factory preferences, no host and fresh counters.
class TemplateTreeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::ResetCounters();
    fake::CurrentInterface() = nullptr;
    CQLTModelHost::Instance().Connect(&fake::Factory);  // no host unless a test connects one
    CQLTPreferences::Instance().SetDefaults();
    CQLTTemplate::Instance().Clear();
  }
  void TearDown() override {
    CQLTTemplate::Instance().Clear();
    CQLTPreferences::Instance().SetDefaults();
    fake::CurrentInterface() = nullptr;
    CQLTModelHost::Instance().Connect(&fake::Factory);  // forgets the interface
  }

  // Identifiers that live as long as the test; paths only point at them.
  ID_OBJECT* Id(std::int32_t v) { return &m_ids.emplace_back(v); }
  QLTPath Path(std::initializer_list<std::int32_t> values) {
    QLTPath path;
    for (auto v : values) path.push_back(Id(v));
    return path;
  }
  static std::vector<std::int32_t> Values(const QLTPath& path) {
    std::vector<std::int32_t> v;
    for (const ID_OBJECT* p : path) v.push_back(ValueOf(p));
    return v;
  }

  // Table (100) > Columns (110, a group-like entry) > leaf; leaves are selected.
  void AddColumn(CQLTTemplateItem& item, std::int32_t nLeaf, const std::string& strLeaf) {
    item.AddPath(Path({nLeaf, 110, 100}), {{strLeaf, 1}, {"Columns", 0}, {"Table", 0}});
  }

  CQLTTemplate& tmpl = CQLTTemplate::Instance();
  std::deque<ID_OBJECTLong> m_ids;
};

// Query tree paths ------------------------------------------------------------------------------

class TemplateTreePaths : public TemplateTreeFixture {
 protected:
  CQLTTemplateItem item{Id(100), nullptr, new CQLTRepFormat("Table")};
};

TEST_F(TemplateTreePaths, AddPathCreatesTheMissingNodesOnly) {
  AddColumn(item, 111, "Column Name");
  ASSERT_TRUE(item.HasTree());
  // The root and the inner node are tables, the leaf a column; a selected new node selects its
  // parent, an unselected one does not.
  EXPECT_EQ(Describe(item.GetTree()), "Table-T(Columns+T(Column Name+C))");
  const CQueryNode* pRoot = item.GetTree()->GetRoot();
  EXPECT_EQ(ValueOf(pRoot->m_info.m_pID), 100);
  EXPECT_EQ(ValueOf(pRoot->GetChild(0)->GetChild(0)->m_info.m_pID), 111);
  EXPECT_EQ(pRoot->GetChild(0)->GetChild(0)->m_info.m_pFormat->GetName(), "Column Name");
  EXPECT_FALSE(tmpl.IsSaved());

  AddColumn(item, 112, "Data Type");
  EXPECT_EQ(Describe(item.GetTree()), "Table-T(Columns+T(Column Name+C,Data Type+C))");

  // The same path again adds nothing.
  AddColumn(item, 112, "Data Type");
  EXPECT_EQ(Describe(item.GetTree()), "Table-T(Columns+T(Column Name+C,Data Type+C))");

  EXPECT_THROW(item.AddPath(Path({1, 100}), {{"only one entry", 1}}), CInvalidArgException);
}

TEST_F(TemplateTreePaths, RemovingTheOnlySelectedLeafRemovesTheTree) {
  AddColumn(item, 111, "Column Name");
  QLTPath path = Path({111, 110, 100});
  item.RemovePath(path);
  EXPECT_FALSE(item.HasTree());
  EXPECT_TRUE(path.empty());
}

TEST_F(TemplateTreePaths, RemovePathStopsAtAnAncestorWithASelectedChild) {
  item.AddPath(Path({101, 100}), {{"Name", 1}, {"Table", 1}});
  AddColumn(item, 111, "Column Name");
  AddColumn(item, 112, "Data Type");

  // A sibling leaf stays: only the leaf goes, and its id leaves the front of the path.
  QLTPath path = Path({112, 110, 100});
  item.RemovePath(path);
  EXPECT_EQ(Describe(item.GetTree()), "Table+T(Name+C,Columns+T(Column Name+C))");
  EXPECT_EQ(Values(path), (std::vector<std::int32_t>{110, 100}));

  // The last leaf takes its parent with it, up to the root that still has a selected column.
  path = Path({111, 110, 100});
  item.RemovePath(path);
  EXPECT_EQ(Describe(item.GetTree()), "Table+T(Name+C)");
  EXPECT_EQ(Values(path), (std::vector<std::int32_t>{100}));

  // The root alone removes the whole tree.
  path = Path({100});
  item.RemovePath(path);
  EXPECT_FALSE(item.HasTree());
  EXPECT_TRUE(path.empty());
}

TEST_F(TemplateTreePaths, PathsThatDoNotMatchChangeNothing) {
  AddColumn(item, 111, "Column Name");
  const std::string before = Describe(item.GetTree());
  for (auto values : {std::vector<std::int32_t>{999, 110, 100}, {111, 999, 100}, {110, 999, 100}}) {
    QLTPath path;
    for (auto v : values) path.push_back(Id(v));
    item.RemovePath(path);
    EXPECT_EQ(Describe(item.GetTree()), before);
    EXPECT_EQ(Values(path), values);
  }
  QLTPath empty;
  item.RemovePath(empty);
  EXPECT_EQ(Describe(item.GetTree()), before);
}

TEST_F(TemplateTreePaths, FindFormatAndIsLeafPathUseTheDeepestNodeReached) {
  AddColumn(item, 111, "Column Name");
  CQueryNode* pRoot = item.GetTree()->GetRoot();
  CQueryNode* pInner = pRoot->GetChild(0);
  CQueryNode* pLeaf = pInner->GetChild(0);

  EXPECT_EQ(item.FindFormat(Path({111, 110, 100})), pLeaf->m_info.m_pFormat);
  EXPECT_TRUE(item.IsLeafPath(Path({111, 110, 100})));
  EXPECT_FALSE(item.IsLeafPath(Path({110, 100})));

  // A leaf without a format gets a column format of its name; an inner node without one has none.
  delete pLeaf->m_info.m_pFormat;
  pLeaf->m_info.m_pFormat = nullptr;
  CQLTFormat* pMade = item.FindFormat(Path({111, 110, 100}));
  ASSERT_NE(pMade, nullptr);
  EXPECT_EQ(pMade, pLeaf->m_info.m_pFormat);
  EXPECT_EQ(pMade->GetType(), QLT_FORMAT_COLUMN);
  EXPECT_EQ(pMade->GetName(), "Column Name");
  delete pInner->m_info.m_pFormat;
  pInner->m_info.m_pFormat = nullptr;
  EXPECT_EQ(item.FindFormat(Path({110, 100})), nullptr);

  // A path that stops matching below the root works on the root.
  EXPECT_EQ(item.FindFormat(Path({111, 999, 100})), pRoot->m_info.m_pFormat);
  EXPECT_FALSE(item.IsLeafPath(Path({111, 999, 100})));
}

TEST_F(TemplateTreePaths, MoveNodeGoesBeforeTheTargetOrToTheEnd) {
  for (std::int32_t v : {1, 2, 3, 4})
    item.AddPath(Path({v, 100}), {{"C" + std::to_string(v), 1}, {"Table", 1}});
  const CQueryNode* pRoot = item.GetTree()->GetRoot();
  using Names = std::vector<std::string>;

  tmpl.SetSaved(1);
  const QLTPath beforeThird = Path({3, 100});
  item.MoveNode(Path({1, 100}), &beforeThird);
  EXPECT_EQ(ChildNames(pRoot), (Names{"C2", "C1", "C3", "C4"}));
  EXPECT_FALSE(tmpl.IsSaved());

  item.MoveNode(Path({2, 100}), nullptr);
  EXPECT_EQ(ChildNames(pRoot), (Names{"C1", "C3", "C4", "C2"}));

  const QLTPath unknown = Path({99, 100});
  item.MoveNode(Path({1, 100}), &unknown);
  EXPECT_EQ(ChildNames(pRoot), (Names{"C3", "C4", "C2", "C1"}));

  item.MoveNode(Path({1, 100}), &beforeThird);
  EXPECT_EQ(ChildNames(pRoot), (Names{"C1", "C3", "C4", "C2"}));

  // A path that names no node below the root moves nothing.
  item.MoveNode(Path({98, 100}), nullptr);
  EXPECT_EQ(ChildNames(pRoot), (Names{"C1", "C3", "C4", "C2"}));

  // A path that matches only partly moves the last node it matched.
  tmpl.SetSaved(1);
  item.MoveNode(Path({98, 3, 100}), nullptr);
  EXPECT_EQ(ChildNames(pRoot), (Names{"C1", "C4", "C2", "C3"}));
  EXPECT_FALSE(tmpl.IsSaved());
}

// The tree itself ------------------------------------------------------------------------------

TEST(TemplateTreeNodes, MoveChildEndsBeforeTheChildThatWasAtTheTarget) {
  struct Case {
    int nFrom, nTo;
    std::string expected;
  };
  const Case cases[] = {
      {0, 2, "BACD"}, {0, -1, "BCDA"}, {3, 0, "DABC"}, {1, 1, "ABCD"},
      {2, 4, "ABDC"}, {0, 4, "BCDA"},  {3, 1, "ADBC"}, {3, -1, "ABCD"},
  };
  for (const Case& c : cases) {
    CMTree<char> tree;
    auto* pRoot = tree.SetRoot('r');
    for (char ch : std::string("ABCD")) tree.AddChild(ch, pRoot);
    CMTree<char>::MoveChild(pRoot, c.nFrom, c.nTo);
    std::string order;
    for (auto* p : pRoot->m_arrChildren) {
      order += p->m_info;
      EXPECT_EQ(p->GetParent(), pRoot);
    }
    EXPECT_EQ(order, c.expected) << "from " << c.nFrom << " to " << c.nTo;
  }
  CMTree<char> tree;
  auto* pRoot = tree.SetRoot('r');
  tree.AddChild('A', pRoot);
  tree.AddChild('B', pRoot);
  for (auto [nFrom, nTo] : {std::pair{2, 0}, {-1, 0}, {0, 3}, {1, -2}})
    EXPECT_THROW(CMTree<char>::MoveChild(pRoot, nFrom, nTo), CInvalidArgException) << nFrom << " to " << nTo;
  EXPECT_THROW(pRoot->GetChild(2), CInvalidArgException);
}

TEST(TemplateTreeNodes, GraftMovesTheOtherTreeUnderTheNode) {
  CMTree<char> tree;
  auto* pRoot = tree.SetRoot('r');
  auto* pA = tree.AddChild('a', pRoot);
  tree.AddChild('b', pRoot);

  auto* pOther = new CMTree<char>;
  auto* pX = pOther->SetRoot('x');
  pOther->AddChild('y', pX);
  EXPECT_EQ(tree.Graft(pOther, pA), pX);  // pOther is gone (the sanitizer sees a leak otherwise)
  EXPECT_EQ(pX->GetParent(), pA);
  EXPECT_EQ(tree.GetLast(), pX);

  // Onto nothing, the graft is refused before anything moves.
  CMTree<char> empty;
  CMTree<char> other;
  other.SetRoot('z');
  EXPECT_THROW(empty.Graft(&other, nullptr), CInvalidArgException);
  EXPECT_EQ(other.GetRoot()->m_info, 'z');

  tree.RemoveNode(pA);
  EXPECT_EQ(pRoot->GetChildCount(), 1);
  EXPECT_EQ(tree.GetLast(), pRoot);
}

// Node payloads own their identifier and format -------------------------------------------------

TEST_F(TemplateTreeFixture, QueryInfoCopiesOwnTheirIdentifierAndFormat) {
  {
    fake::FakeID hostID(7);
    CQueryInfo a("A", &hostID, new CQLTColFormat("A"), 1);
    EXPECT_NE(a.m_pID, &hostID);
    CQueryInfo b(a);
    EXPECT_NE(b.m_pID, a.m_pID);
    EXPECT_NE(b.m_pFormat, a.m_pFormat);
    EXPECT_EQ(ValueOf(b.m_pID), 7);
    EXPECT_EQ(b.m_pFormat->GetName(), "A");

    fake::FakeID otherID(8);
    CQueryInfo c("C", &otherID, new CQLTTabFormat("C"), 0);
    c = a;  // gives back the old identifier and format
    CQueryInfo& alias = c;
    c = alias;
    EXPECT_EQ(c.m_strName, "A");
    EXPECT_EQ(c.m_bSelected, 1);
    EXPECT_EQ(c.m_pFormat->GetType(), QLT_FORMAT_COLUMN);

    CQueryInfo moved(std::move(c));
    EXPECT_EQ(c.m_pID, nullptr);
    a = std::move(moved);

    // Trees copy their payload in and delete it with the nodes.
    CQueryTree tree;
    tree.SetRoot(a);
    tree.AddChild(b, nullptr);
    tree.AddChild(CQueryInfo("D", &hostID, nullptr, 1), nullptr);

    CMOPInfo choice("Choice", &hostID, 1, 0);
    EXPECT_EQ(dynamic_cast<fake::FakeID*>(choice.m_pID), nullptr);  // our own kind of identifier
    EXPECT_EQ(choice.m_pID->m_lValue, 7);
    CMOPInfo choiceCopy(choice);
    choiceCopy = choice;
    EXPECT_NE(choiceCopy.m_pID, choice.m_pID);
  }
  EXPECT_GT(fake::counters().idsCreated, 1);
  EXPECT_EQ(fake::counters().idsDeleted, fake::counters().idsCreated);
}

// Item preferences -----------------------------------------------------------------------------

// A format that records which group reached it, and in what order.
class SpyFormat : public CQLTFormat {
 public:
  SpyFormat(std::string name, std::vector<std::string>& log) : m_strName(std::move(name)), m_log(log) {}
  CString GetDescription() const override { return m_strName; }
  CString& GetName() override { return m_strName; }
  CQLTFormat* Clone() const override { return new SpyFormat(m_strName, m_log); }
  int GetType() const override { return QLT_FORMAT_TABLE; }
  void ApplyPreferences(int nGroup) override { m_log.push_back(m_strName + ":" + std::to_string(nGroup)); }
  CString m_strName;
  std::vector<std::string>& m_log;
};

TEST_F(TemplateTreeFixture, ItemPreferencesGoToItsFormatThenTheTreeInPreOrder) {
  std::vector<std::string> log;
  auto* pTree = new CQueryTree;
  auto* pRoot = pTree->SetRoot(CQueryInfo("root", nullptr, new SpyFormat("root", log), 1));
  auto* pA = pTree->AddChild(CQueryInfo("a", nullptr, new SpyFormat("a", log), 1), pRoot);
  pTree->AddChild(CQueryInfo("a1", nullptr, new SpyFormat("a1", log), 1), pA);
  auto* pBare = pTree->AddChild(CQueryInfo("bare", nullptr, nullptr, 1), pA);
  pTree->AddChild(CQueryInfo("a2", nullptr, new SpyFormat("a2", log), 1), pBare);
  pTree->AddChild(CQueryInfo("b", nullptr, new SpyFormat("b", log), 1), pRoot);

  CQLTTemplateItem item(Id(5), pTree, new SpyFormat("item", log));
  item.ApplyPreferences(QLT_PREF_COLUMN_HEADER);
  EXPECT_EQ(log, (std::vector<std::string>{"item:7", "root:7", "a:7", "a1:7", "a2:7", "b:7"}));
}

// The template ---------------------------------------------------------------------------------

using TemplateTreeTemplate = TemplateTreeFixture;

TEST_F(TemplateTreeTemplate, AnEmptyTemplateAnswersWithNothing) {
  EXPECT_EQ(tmpl.GetCount(), 0);
  EXPECT_EQ(tmpl.GetItem(0), nullptr);
  EXPECT_EQ(tmpl.GetItem(3), nullptr);
  EXPECT_FALSE(tmpl.GetDuplicates());
  EXPECT_EQ(tmpl.GetOutputType(), 0);
  EXPECT_EQ(tmpl.GetOutputFolder(), "");
  EXPECT_EQ(tmpl.GetMaxColumnWidth(), 0);
  EXPECT_FALSE(tmpl.HasTableOfContents());
  EXPECT_THROW(tmpl.ApplyPreferences(QLT_PREF_ALL), CInvalidArgException);
  EXPECT_TRUE(tmpl.IsSaved());
}

TEST_F(TemplateTreeTemplate, ANewDocumentItemTakesThePreferredOutputType) {
  struct Case {
    int nPreferred;
    std::string label;
    int nType;
    std::int32_t nID;
  };
  const Case cases[] = {{1, "HTML", 1, QLT_ID_HTML},         {2, "RTF", 2, QLT_ID_RTF},
                        {3, "TEXT", 3, QLT_ID_TEXT},         {4, "PDF", 4, QLT_ID_PDF},
                        {5, "Markdown", 5, QLT_ID_MARKDOWN}, {9, "HTML", 1, QLT_ID_HTML}};
  for (const Case& c : cases) {
    tmpl.Clear();
    CQLTPreferences::Instance().m_nOutputType = c.nPreferred;
    tmpl.SetFileName("Sales", "qlt");
    EXPECT_EQ(tmpl.AddDocument(), 0);
    EXPECT_FALSE(tmpl.IsSaved());

    CQLTTemplateItem* pDoc = tmpl.GetItem(0);
    EXPECT_EQ(ValueOf(pDoc->GetID()), QLT_ID_DOCUMENT);
    ASSERT_EQ(pDoc->GetFormat()->GetType(), QLT_FORMAT_DOCUMENT);
    EXPECT_EQ(pDoc->GetFormat()->GetName(), "Document Sales");
    EXPECT_EQ(Describe(pDoc->GetTree()),
              "Document Properties+(Table of Contents / Index for PDF+,Export As+(" + c.label + "+))")
        << "preferred " << c.nPreferred;
    const CQueryNode* pRoot = pDoc->GetTree()->GetRoot();
    EXPECT_EQ(ValueOf(pRoot->m_info.m_pID), QLT_ID_DOC_ROOT);
    EXPECT_EQ(ValueOf(pRoot->GetChild(0)->m_info.m_pID), QLT_ID_TOC);
    EXPECT_EQ(ValueOf(pRoot->GetChild(1)->m_info.m_pID), QLT_ID_EXPORT_AS);
    EXPECT_EQ(ValueOf(pRoot->GetChild(1)->GetChild(0)->m_info.m_pID), c.nID);
    EXPECT_EQ(tmpl.GetOutputType(), c.nType) << "preferred " << c.nPreferred;
    EXPECT_TRUE(tmpl.HasTableOfContents());
  }
}

TEST_F(TemplateTreeTemplate, SetOutputTypeRenamesAndReassignsTheChoice) {
  tmpl.AddDocument();
  const CQueryNode* pExport = tmpl.GetItem(0)->GetTree()->GetRoot()->GetChild(1);
  for (auto [nType, label, nID] : {std::tuple<int, const char*, std::int32_t>{3, "TEXT", QLT_ID_TEXT},
                                   {4, "PDF", QLT_ID_PDF},
                                   {5, "Markdown", QLT_ID_MARKDOWN},
                                   {2, "RTF", QLT_ID_RTF},
                                   {1, "HTML", QLT_ID_HTML}}) {
    tmpl.SetSaved(1);
    tmpl.SetOutputType(nType);
    EXPECT_FALSE(tmpl.IsSaved());
    ASSERT_EQ(pExport->GetChildCount(), 1);
    EXPECT_EQ(pExport->GetChild(0)->m_info.m_strName, label);
    EXPECT_TRUE(QLTFixedID(nID).IsEqual(*pExport->GetChild(0)->m_info.m_pID));
    EXPECT_EQ(tmpl.GetOutputType(), nType);
  }

  // A document tree without "Export As" has no output type.
  CQueryTree bare;
  bare.SetRoot(CQueryInfo("Document Properties", &QLTFixedID(QLT_ID_DOC_ROOT), nullptr, 1));
  EXPECT_THROW(GetOutputType(&bare), CInvalidArgException);
  EXPECT_THROW(SetOutputType(&bare, 2), CInvalidArgException);
  EXPECT_THROW(GetOutputType(nullptr), CInvalidArgException);
}

TEST_F(TemplateTreeTemplate, DocumentSettingsComeFromTheDocumentFormat) {
  g_strReportDirectory = "/reports/";
  tmpl.SetFileName("Sales", "qlt");
  EXPECT_EQ(CurrentTemplateTitle(), "Sales");
  tmpl.AddDocument();
  auto* pDoc = dynamic_cast<CQLTDocFormat*>(tmpl.GetItem(0)->GetFormat());
  ASSERT_NE(pDoc, nullptr);

  EXPECT_TRUE(tmpl.GetDuplicates());
  pDoc->GetTextExport().m_bDuplicates = false;
  EXPECT_FALSE(tmpl.GetDuplicates());
  pDoc->SetMaxColumnWidth(40);
  EXPECT_EQ(tmpl.GetMaxColumnWidth(), 40);
  EXPECT_EQ(tmpl.GetOutputFolder(), "/reports/Sales");
  tmpl.SetOutputFolder("/elsewhere");
  EXPECT_EQ(tmpl.GetOutputFolder(), "/elsewhere");

  EXPECT_THROW(tmpl.GetItem(1), CInvalidArgException);
  EXPECT_THROW(tmpl.GetItem(-1), CInvalidArgException);

  tmpl.Clear();
  EXPECT_EQ(tmpl.GetCount(), 0);
  EXPECT_EQ(tmpl.GetTitle(), "");
  EXPECT_EQ(CurrentTemplateTitle(), "");
  EXPECT_TRUE(tmpl.IsSaved());
  g_strReportDirectory.clear();
}

TEST_F(TemplateTreeTemplate, ItemListOperations) {
  tmpl.AddDocument();
  for (std::int32_t v : {1, 2, 3, 4}) tmpl.AddSection(Id(v), "S" + std::to_string(v));
  auto order = [&] {
    std::string s;
    for (int i = 1; i < tmpl.GetCount(); ++i) s += std::to_string(ValueOf(tmpl.GetItem(i)->GetID()));
    return s;
  };
  EXPECT_EQ(order(), "1234");
  EXPECT_EQ(tmpl.GetItem(1)->GetFormat()->GetName(), "S1");
  EXPECT_FALSE(tmpl.GetItem(1)->HasTree());  // no host: nothing to build from

  tmpl.MoveItem(1, 3);
  EXPECT_EQ(order(), "2134");
  tmpl.MoveItem(4, 1);
  EXPECT_EQ(order(), "4213");
  tmpl.MoveItem(1, 5);
  EXPECT_EQ(order(), "2134");
  tmpl.SetSaved(1);
  tmpl.MoveItem(2, 2);  // a move onto itself changes nothing, and still marks the template changed
  EXPECT_EQ(order(), "2134");
  EXPECT_FALSE(tmpl.IsSaved());
  EXPECT_THROW(tmpl.MoveItem(1, -1), CInvalidArgException);
  EXPECT_THROW(tmpl.MoveItem(5, 1), CInvalidArgException);

  tmpl.RemoveItem(2);
  EXPECT_EQ(order(), "234");
  EXPECT_THROW(tmpl.RemoveItem(4), CInvalidArgException);

  // Adopted as it is: nothing else changes.
  tmpl.SetSaved(1);
  EXPECT_EQ(tmpl.AppendItem(new CQLTTemplateItem(Id(9), nullptr, new CQLTRepFormat("S9"))), 4);
  EXPECT_TRUE(tmpl.IsSaved());
  EXPECT_EQ(order(), "2349");
}

TEST_F(TemplateTreeTemplate, EveryChangeClearsTheSavedFlag) {
  tmpl.AddDocument();
  tmpl.AddSection(Id(1), "S1");
  tmpl.AddSection(Id(2), "S2");
  QLTPath path = Path({111, 110, 100});
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"AddDocument", [&] { tmpl.AddDocument(); }},
      {"AddSection", [&] { tmpl.AddSection(Id(3), "S3"); }},
      {"SetItemTree", [&] { tmpl.SetItemTree(1, new CQueryTree); }},
      {"AddPath",
       [&] {
         tmpl.GetItem(2)->AddPath(path, {{"c", 1}, {"t", 0}, {"r", 0}});
       }},
      {"RemoveItemPath", [&] { tmpl.RemoveItemPath(path, 2); }},
      {"MoveItem", [&] { tmpl.MoveItem(1, 3); }},
      {"RemoveItem", [&] { tmpl.RemoveItem(1); }},
      {"ApplyPreferences", [&] { tmpl.ApplyPreferences(QLT_PREF_ALL); }},
      {"SetOutputType", [&] { tmpl.SetOutputType(QLT_OUTPUT_RTF); }},
      {"SetOutputFolder", [&] { tmpl.SetOutputFolder("/out"); }},
  };
  for (const auto& [name, change] : changes) {
    tmpl.SetSaved(1);
    change();
    EXPECT_FALSE(tmpl.IsSaved()) << name;
  }
  EXPECT_TRUE(path.empty());  // the removed path took the whole tree
}

TEST_F(TemplateTreeTemplate, AllPreferencesReachEveryRecord) {
  tmpl.AddDocument();
  tmpl.AddSection(Id(100), "Table");
  CQLTTemplateItem* pSection = tmpl.GetItem(1);
  pSection->AddPath(Path({101, 100}), {{"Name", 1}, {"Table", 1}});
  AddColumn(*pSection, 111, "Column Name");
  AddColumn(*pSection, 112, "Data Type");
  // A node without a format is passed over.
  CQueryNode* pName = pSection->GetTree()->GetRoot()->GetChild(0);
  delete pName->m_info.m_pFormat;
  pName->m_info.m_pFormat = nullptr;

  auto& prefs = CQLTPreferences::Instance();
  prefs.m_crTitle = 0x010101;
  prefs.m_crSectionFore = 0x020202;
  prefs.m_crTableFore = 0x030303;
  prefs.m_crColHeaderFore = 0x040404;
  prefs.m_crColCellFore = 0x050505;
  prefs.m_lfColCell.lfHeight = 17;
  tmpl.ApplyPreferences(QLT_PREF_ALL);

  EXPECT_EQ(dynamic_cast<CQLTDocFormat&>(*tmpl.GetItem(0)->GetFormat()).GetTitleColor(), 0x010101u);
  EXPECT_EQ(dynamic_cast<CQLTRepFormat&>(*pSection->GetFormat()).GetForeColor(), 0x020202u);
  int nTables = 0, nColumns = 0;
  std::vector<CQueryNode*> stack{pSection->GetTree()->GetRoot()};
  while (!stack.empty()) {
    CQueryNode* p = stack.back();
    stack.pop_back();
    for (CQueryNode* c : p->m_arrChildren) stack.push_back(c);
    if (auto* pTab = dynamic_cast<CQLTTabFormat*>(p->m_info.m_pFormat)) {
      ++nTables;
      EXPECT_EQ(pTab->GetForeColor(), 0x030303u) << p->m_info.m_strName;
    } else if (auto* pCol = dynamic_cast<CQLTColFormat*>(p->m_info.m_pFormat)) {
      ++nColumns;
      EXPECT_EQ(pCol->GetHeaderForeColor(), 0x040404u) << p->m_info.m_strName;
      EXPECT_EQ(pCol->GetCellForeColor(), 0x050505u) << p->m_info.m_strName;
      EXPECT_EQ(pCol->GetCellFont()->lfHeight, 17) << p->m_info.m_strName;
    }
  }
  EXPECT_EQ(nTables, 2);
  EXPECT_EQ(nColumns, 2);
}

// The document's choices through the property interface -----------------------------------------

// An output type in the preferences that is none of the types (the preferences file accepts any
// number there) ticks HTML rather than nothing: the exclusive "Export As" choice always has one
// ticked entry, as a template must have an output type.
TEST_F(TemplateTreeFixture, DocumentChoicesTickHtmlForAnUnknownPreferredType) {
  for (int nPreferred : {0, 6, -1}) {
    CQLTPreferences::Instance().m_nOutputType = nPreferred;
    CQLTModelObjectProperty* pRoot = BuildDocumentChoices();
    pRoot->GetFirstChild();
    CQLTModelObjectProperty* pExport = pRoot->GetNextChild();
    ASSERT_NE(pExport, nullptr);
    std::string selected;
    for (auto* p = pExport->GetFirstChild(); p; p = pExport->GetNextChild())
      if (p->IsSelected()) selected += p->GetName();
    EXPECT_EQ(selected, "HTML") << nPreferred;
    pRoot->Release();
  }
}

TEST_F(TemplateTreeFixture, DocumentChoicesThroughThePropertyInterface) {
  for (int nPreferred : {1, 2, 3, 4, 5}) {
    CQLTPreferences::Instance().m_nOutputType = nPreferred;
    CQLTModelObjectProperty* pRoot = BuildDocumentChoices();
    EXPECT_EQ(pRoot->GetNextChild(), nullptr);  // no walk started yet
    EXPECT_EQ(pRoot->GetName(), "Document Properties");
    EXPECT_EQ(ValueOf(pRoot->GetID()), QLT_ID_DOC_ROOT);
    EXPECT_FALSE(pRoot->IsSelected());
    EXPECT_FALSE(pRoot->IsExclusive());
    EXPECT_FALSE(pRoot->IsProperty());
    EXPECT_FALSE(pRoot->IsGroup());
    EXPECT_EQ(pRoot->GetBitmap(), nullptr);

    CQLTModelObjectProperty* pToc = pRoot->GetFirstChild();
    ASSERT_NE(pToc, nullptr);
    EXPECT_EQ(pToc->GetName(), "Table of Contents / Index for PDF");
    EXPECT_EQ(ValueOf(pToc->GetID()), QLT_ID_TOC);
    EXPECT_TRUE(pToc->IsSelected());
    EXPECT_FALSE(pToc->IsExclusive());
    EXPECT_TRUE(pToc->IsProperty());
    EXPECT_EQ(pToc->GetIcon(), nullptr);

    CQLTModelObjectProperty* pExport = pRoot->GetNextChild();
    ASSERT_NE(pExport, nullptr);
    EXPECT_EQ(pExport->GetName(), "Export As");
    EXPECT_TRUE(pExport->IsSelected());
    EXPECT_TRUE(pExport->IsExclusive());
    EXPECT_EQ(pRoot->GetNextChild(), nullptr);

    std::vector<std::string> names;
    std::vector<std::int32_t> ids;
    std::string selected;
    for (auto* p = pExport->GetFirstChild(); p; p = pExport->GetNextChild()) {
      names.push_back(p->GetName());
      ids.push_back(ValueOf(p->GetID()));
      EXPECT_TRUE(p->IsExclusive()) << p->GetName();
      EXPECT_TRUE(p->IsProperty()) << p->GetName();
      EXPECT_EQ(p->GetFirstChild(), nullptr);
      if (p->IsSelected()) selected += p->GetName();
    }
    EXPECT_EQ(names, (std::vector<std::string>{"HTML", "RTF", "TEXT", "PDF", "Markdown"}));
    EXPECT_EQ(ids,
              (std::vector<std::int32_t>{QLT_ID_HTML, QLT_ID_RTF, QLT_ID_TEXT, QLT_ID_PDF, QLT_ID_MARKDOWN}));
    EXPECT_EQ(selected, names[static_cast<size_t>(nPreferred - 1)]);

    // Ticks go to the tree, and a second walk sees the same adapters.
    pToc->Deselect();
    EXPECT_EQ(pRoot->GetFirstChild(), pToc);
    EXPECT_FALSE(pToc->IsSelected());
    pToc->Select();
    EXPECT_TRUE(pToc->IsSelected());

    HICON pDocIcon = pRoot->GetIcon();
    HICON pExportIcon = pExport->GetIcon();
    ASSERT_NE(pDocIcon, nullptr);
    ASSERT_NE(pExportIcon, nullptr);
    EXPECT_NE(pDocIcon, pExportIcon);
    for (HICON icon : {pDocIcon, pExportIcon}) {
      EXPECT_EQ(icon->nWidth, 16);
      EXPECT_EQ(icon->nHeight, 15);
      EXPECT_EQ(icon->pixels.size(), 16u * 15u);
    }
    EXPECT_NE(pDocIcon->pixels, pExportIcon->pixels);
    pRoot->Release();  // children and the tree go with it
  }
}

// Query trees from the host ---------------------------------------------------------------------

class TemplateTreeHost : public TemplateTreeFixture {
 protected:
  // Selects the host tree's nodes whose ids are listed, at any depth.
  static void SelectIds(CQLTModelObjectProperty* pNode, const std::set<std::int32_t>& ids) {
    for (auto* c = pNode->GetFirstChild(); c; c = pNode->GetNextChild()) {
      if (ids.count(ValueOf(c->GetID()))) c->Select();
      SelectIds(c, ids);
    }
  }
  std::string BuildFrom(fake::FakeInterface& host, std::int32_t nType, const std::set<std::int32_t>& ids) {
    fake::FakeID type(nType);
    CQLTModelObjectProperty* pMop = host.GetObjectProperties(&type);
    SelectIds(pMop, ids);
    CQueryTree* pTree = BuildQueryTree(pMop);
    pMop->Release();
    // Described after the host tree is gone: the query tree keeps its own identifiers.
    std::string s = Describe(pTree);
    if (pTree) s += " #" + std::to_string(ValueOf(pTree->GetRoot()->m_info.m_pID));
    delete pTree;
    return s;
  }
};

TEST_F(TemplateTreeHost, BuildQueryTreeKeepsWhatIsSelected) {
  fake::FakeInterface host(fake::SampleModel());
  struct Case {
    std::set<std::int32_t> selected;
    std::string expected;
  };
  const Case cases[] = {
      // Leaves, a nested node with a leaf, a group with a leaf: selected through it, as ticking the
      // leaf in the editor marks it (the generators write only selected nodes).
      {{101, 110, 111, 120, 121}, "Table+T(Name+C,Columns+T(Column Name+C),Physical+T(Owner+C)) #100"},
      // A group alone, through its leaf, selects the root too.
      {{120, 121}, "Table+T(Physical+T(Owner+C)) #100"},
      // A group without a selected leaf contributes nothing.
      {{101, 120}, "Table+T(Name+C) #100"},
      // Children of an unselected node do not count.
      {{111, 121}, "(none)"},
      // A nested node without selected children contributes nothing.
      {{110, 120}, "(none)"},
      {{}, "(none)"},
  };
  for (const Case& c : cases) {
    std::string label;
    for (auto v : c.selected) label += std::to_string(v) + " ";
    EXPECT_EQ(BuildFrom(host, 100, c.selected), c.expected) << "selected: " << label;
  }
  EXPECT_EQ(fake::counters().treesReleased, fake::counters().treesCreated);
}

TEST_F(TemplateTreeHost, NodesAboveAGroupWithASelectedLeafAreSelected) {
  using fake::Property;
  fake::Model model;
  fake::ObjectType type;
  type.name = "Table";
  type.id = 100;
  type.root = {
      "Table",
      100,
      Property::Nested,
      false,
      5,
      {{"Keys",
        130,
        Property::Nested,
        false,
        5,
        {{"Parts",
          131,
          Property::Nested,
          false,
          5,
          {{"Grouped", 132, Property::Group, false, 5, {{"Key", 133, Property::Leaf, false, 2, {}}}}}}}}}};
  model.types = {type};
  fake::FakeInterface host(model);
  EXPECT_EQ(BuildFrom(host, 100, {130, 131, 132, 133}), "Table+T(Keys+T(Parts+T(Grouped+T(Key+C)))) #100");
}

TEST_F(TemplateTreeHost, AddSectionReleasesTheHostTreeOnce) {
  fake::FakeInterface host(fake::SampleModel());
  fake::CurrentInterface() = &host;
  ASSERT_TRUE(CQLTModelHost::Instance().Connect(&fake::Factory));
  tmpl.AddDocument();

  fake::FakeID type(100), unknown(999);
  const int nLive = fake::counters().idsCreated - fake::counters().idsDeleted;
  tmpl.SetSaved(1);
  EXPECT_EQ(tmpl.AddSection(&type, "Table"), 1);
  EXPECT_FALSE(tmpl.IsSaved());
  EXPECT_EQ(fake::counters().treesCreated, 1);
  EXPECT_EQ(fake::counters().treesReleased, 1);
  CQLTTemplateItem* pSection = tmpl.GetItem(1);
  EXPECT_NE(pSection->GetID(), &type);
  EXPECT_TRUE(pSection->GetID()->IsEqual(type));
  EXPECT_EQ(pSection->GetFormat()->GetType(), QLT_FORMAT_SECTION);
  EXPECT_EQ(pSection->GetFormat()->GetName(), "Table");
  EXPECT_FALSE(pSection->HasTree());  // a fresh host tree has nothing selected

  // An object type the host does not know gives a section without a tree and nothing to release.
  EXPECT_EQ(tmpl.AddSection(&unknown, "Unknown"), 2);
  EXPECT_FALSE(tmpl.GetItem(2)->HasTree());
  EXPECT_EQ(fake::counters().treesReleased, 1);

  tmpl.Clear();
  EXPECT_EQ(fake::counters().idsCreated - fake::counters().idsDeleted, nLive);
}

}  // namespace

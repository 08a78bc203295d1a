/*
 * Table-driven tests pin down how IsBlank, GetLayoutWidth, CountRecords and FindKeyColumn treat
 * ordinary, empty and null input. MakeSet builds in-memory record sets whose nested cells point at
 * other record sets, so the layout cases can nest sets inside sets. Each linked set is held by its
 * own unique_ptr and must outlive any set that links to it. SCOPED_TRACE names every case, so a
 * failure report shows which row broke.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "quillet/generate/gen_target.h"
#include "tests/unit/test_record_set.h"

namespace {

using namespace test_records;

constexpr int kNested = QLT_VALUE_NESTED;

// nPlain plain columns followed by one nested column per entry of nested (null: no nested set),
// in nRecords records that are all alike.
std::unique_ptr<TestRecordSet> MakeSet(int nPlain, std::vector<CQLTRecordSet*> nested = {}, int nRecords = 1) {
  // Plain columns carry no identifier and type 0; kNested marks a column whose cell links to
  // another record set.
  std::vector<TestRecordSet::Column> columns(static_cast<size_t>(nPlain), {kNoId, 0});
  // Every plain cell holds the same text, so only the shape of the set matters to the helpers
  // under test.
  std::vector<Cell> cells(static_cast<size_t>(nPlain), Text("v"));
  for (CQLTRecordSet* p : nested) {
    columns.push_back({kNoId, kNested});
    cells.push_back(Link(p));
  }
  auto set = std::make_unique<TestRecordSet>(std::move(columns));
  // The same cells are added nRecords times; with nRecords 0 the set has columns but no records,
  // which the layout cases rely on.
  for (int r = 0; r < nRecords; ++r) set->Add(cells);
  return set;
}

TEST(GenHelpers, IsBlank) {
  struct Case {
    const char* text;
    BOOL expected;
  };
  // A no-break space in UTF-8 is not white space byte by byte.
  const Case cases[] = {
      {"", TRUE},   {" ", TRUE},      {" \t ", TRUE}, {"\r\n\v\f", TRUE},  {nullptr, TRUE},
      {"x", FALSE}, {"  x  ", FALSE}, {"\t.", FALSE}, {"\xC2\xA0", FALSE},
  };
  for (const Case& c : cases) {
    // Text cases are traced in quotes and the null pointer as null, so an empty string and a null
    // pointer show up apart.
    SCOPED_TRACE(c.text ? "\"" + std::string(c.text) + "\"" : std::string("null"));
    EXPECT_EQ(IsBlank(c.text), c.expected);
  }
}

TEST(GenHelpers, LayoutWidthOfPlainAndNestedColumns) {
  // These sets are only linked to, never tested alone, and must live until the loop below has run.
  auto two = MakeSet(2), four = MakeSet(4), noRecords = MakeSet(3, {}, 0);
  auto deep = MakeSet(1, {four.get()});  // width 5
  struct Case {
    const char* name;
    std::unique_ptr<TestRecordSet> set;
    int expected;
  };
  // Read off the expectations: the width is the larger of the plain column count and one plus the
  // widest nested set linked from the records. For example, 3 plain with a nested width 4 gives
  // max(3, 1 + 4) = 5. A null link counts as width 0, so it adds 1.
  Case cases[] = {
      {"no columns", MakeSet(0), 0},
      {"three plain", MakeSet(3), 3},
      {"nested narrower than the plain columns", MakeSet(3, {two.get()}), 3},
      {"nested wider than the plain columns", MakeSet(3, {four.get()}), 5},
      {"nested set without records still takes its step", MakeSet(0, {noRecords.get()}), 4},
      {"the widest of two nested columns", MakeSet(1, {two.get(), four.get()}), 5},
      {"two levels deep", MakeSet(1, {deep.get()}), 6},
      {"no records: nested columns take nothing", MakeSet(3, {four.get()}, 0), 3},
      {"no nested set counts 1", MakeSet(0, {nullptr}), 1},
      {"no nested set beside plain columns", MakeSet(3, {nullptr}), 3},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GetLayoutWidth(c.set.get()), c.expected);
  }
  EXPECT_EQ(GetLayoutWidth(nullptr), 0);
}

TEST(GenHelpers, CountRecords) {
  // Zero, one and several records cover the empty walk, the first-record-only walk and the
  // follow-on walk.
  for (int n : {0, 1, 3}) {
    SCOPED_TRACE(n);
    auto set = MakeSet(2, {}, n);
    EXPECT_EQ(CountRecords(set.get()), n);
    EXPECT_EQ(CountRecords(set.get()), n) << "a second walk starts again at the first record";
  }
  EXPECT_EQ(CountRecords(nullptr), 0);
}

TEST(GenHelpers, FindKeyColumn) {
  struct Child {
    const char* name;
    std::int32_t nId;  // kNoId: the template node has no identifier
    BOOL bSelected;
    bool bHasChildren;
  };
  struct Case {
    const char* name;
    std::vector<Child> children;
    std::vector<std::int32_t> columnIds;  // kNoId: the record set column has no identifier
    int expected;
  };
  // The expectations fix the choice. A ticked child without children that is named exactly Name
  // wins. Otherwise the first child that is ticked or has no children is used. The result is the
  // index of the column whose identifier equals that child's identifier, or -1.
  const Case cases[] = {
      {"a ticked leaf Name wins over an earlier column",
       {{"Comment", 1, TRUE, false}, {"Name", 2, TRUE, false}},
       {1, 2},
       1},
      {"Name is found wherever its column is",
       {{"Comment", 1, TRUE, false}, {"Name", 2, TRUE, false}},
       {2, 1},
       0},
      {"lower-case name is not preferred",
       {{"Comment", 1, TRUE, false}, {"name", 2, TRUE, false}},
       {1, 2},
       0},
      {"an unticked Name is not preferred",
       {{"Group", 5, FALSE, true}, {"Comment", 1, FALSE, false}, {"Name", 2, FALSE, false}},
       {2, 1, 5},
       1},
      {"a Name with children is not preferred",
       {{"Comment", 1, FALSE, false}, {"Name", 2, TRUE, true}},
       {2, 1},
       1},
      {"falls back to a ticked inner node",
       {{"Group", 5, TRUE, true}, {"Comment", 1, TRUE, false}},
       {1, 5},
       1},
      {"a null column identifier never matches", {{"Name", 2, TRUE, false}}, {kNoId, 2}, 1},
      {"no matching column", {{"Name", 2, TRUE, false}}, {1, 3}, -1},
      {"key node without identifier", {{"Name", kNoId, TRUE, false}}, {kNoId, 1}, -1},
      {"only unticked inner nodes", {{"Group", 5, FALSE, true}}, {5}, -1},
      {"no children", {}, {1, 2}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CQueryTree tree;
    CQueryNode* pRoot = tree.SetRoot(CQueryInfo("Table", nullptr, nullptr, TRUE));
    for (const Child& child : c.children) {
      std::unique_ptr<ID_OBJECTLong> id;
      // A child given kNoId gets a null identifier rather than an object.
      if (child.nId != kNoId) id = std::make_unique<ID_OBJECTLong>(child.nId);
      CQueryNode* pNode = tree.AddChild(CQueryInfo(child.name, id.get(), nullptr, child.bSelected), pRoot);
      // An added child is what turns a node into an inner node for FindKeyColumn.
      if (child.bHasChildren) tree.AddChild(CQueryInfo("Inner", nullptr, nullptr, TRUE), pNode);
    }
    std::vector<TestRecordSet::Column> columns;
    for (std::int32_t nId : c.columnIds) columns.push_back({nId, 0});
    TestRecordSet set(std::move(columns));
    // One record is added; its cells are never read by the key search.
    set.Add(std::vector<Cell>(c.columnIds.size(), Text("v")));
    EXPECT_EQ(FindKeyColumn(pRoot, &set), c.expected);
  }
}

}  // namespace

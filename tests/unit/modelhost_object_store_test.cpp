// The cell columns of an object store: values survive the first block's growth and the step to
// further blocks, whether a column is filled cell by cell or begun with nulls for existing objects.
#include <gtest/gtest.h>

#include <cstddef>

#include "modelhost/core/object_store.h"

using modelhost::Cell;
using modelhost::CellColumn;

TEST(CellColumn, KeepsEveryValueAcrossBlockBoundaries) {
  // Sizes around the first block's doubling and its full size (8,192 cells), and beyond.
  for (const std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{5}, std::size_t{8192},
                              std::size_t{8193}, std::size_t{20000}}) {
    SCOPED_TRACE(n);
    CellColumn pushed;
    for (std::size_t i = 0; i < n; ++i) pushed.push_back(Cell::Integer(static_cast<std::int64_t>(i)));
    CellColumn begun;
    begun.assign(n);
    for (std::size_t i = 0; i < n; i += 3) begun[i] = Cell::Integer(static_cast<std::int64_t>(i));
    begun.push_back(Cell::Boolean(true));  // an object added after the column was begun

    ASSERT_EQ(pushed.size(), n);
    ASSERT_EQ(begun.size(), n + 1);
    for (std::size_t i = 0; i < n; ++i) {
      ASSERT_EQ(pushed[i], Cell::Integer(static_cast<std::int64_t>(i))) << i;
      ASSERT_EQ(begun[i], i % 3 == 0 ? Cell::Integer(static_cast<std::int64_t>(i)) : Cell()) << i;
    }
    EXPECT_EQ(begun[n], Cell::Boolean(true));

    pushed.clear();
    pushed.push_back(Cell::Boolean(false));
    EXPECT_EQ(pushed.size(), 1u);
    EXPECT_EQ(pushed[0], Cell::Boolean(false));
  }
}

// The parameter queue's operations and their failures.
#include <gtest/gtest.h>

#include <string>

#include "engine/parm_queue.h"

namespace morwick {
namespace {

// Loads the buffer, then appends a copy of it. A failed ASSERT returns only from this helper.
void AppendValue(ParmQueue& q, int number, std::string value) {
  q.Buffer().ParmNo = number;
  q.Buffer().MyParm = std::move(value);
  ASSERT_TRUE(q.Append());
}

TEST(ParmQueueTest, FindOnAnEmptyQueueFailsAndKeepsTheBuffer) {
  ParmQueue q;
  EXPECT_EQ(q.Count(), 0u);
  q.Buffer().ParmNo = 4;
  q.Buffer().MyParm = "kept";
  // FindByNumber looks up the buffer's ParmNo. On failure, Error() holds the reason and the buffer
  // is left as it was.
  EXPECT_FALSE(q.FindByNumber());
  EXPECT_EQ(q.Error(), "Entry Not Found");
  EXPECT_EQ(q.Buffer().MyParm, "kept");
}

TEST(ParmQueueTest, AppendCopiesTheBufferAndKeepsIt) {
  ParmQueue q;
  AppendValue(q, 1, "x");
  // The buffer still holds "x" after the first Append, so appending again stores a second copy.
  ASSERT_TRUE(q.Append());
  ASSERT_EQ(q.Count(), 2u);
  EXPECT_EQ(q.Entries()[1].MyParm, "x");
  EXPECT_EQ(q.Buffer().MyParm, "x");
}

TEST(ParmQueueTest, SortThenFindByNumber) {
  ParmQueue q;
  AppendValue(q, 3, "c");
  AppendValue(q, 1, "a");
  AppendValue(q, 2, "b");
  // Appended as 3, 1, 2, the entries are in ParmNo order only after SortByNumber. FindByNumber
  // then loads the matching value into the buffer.
  q.SortByNumber();
  ASSERT_EQ(q.Count(), 3u);
  EXPECT_EQ(q.Entries()[0].MyParm, "a");
  EXPECT_EQ(q.Entries()[2].MyParm, "c");
  q.Buffer().ParmNo = 2;
  ASSERT_TRUE(q.FindByNumber());
  EXPECT_EQ(q.Buffer().MyParm, "b");
}

TEST(ParmQueueTest, AmongSharedNumbersFindTakesTheFirstAppended) {
  ParmQueue q;
  AppendValue(q, 5, "second number");
  AppendValue(q, 1, "first");
  AppendValue(q, 1, "again");
  q.SortByNumber();
  q.Buffer().ParmNo = 1;
  ASSERT_TRUE(q.FindByNumber());
  // Of the two entries numbered 1, the one appended first is the one found after sorting.
  EXPECT_EQ(q.Buffer().MyParm, "first");
}

TEST(ParmQueueTest, LongValueIsKeptWhole) {
  ParmQueue q;
  const std::string value(450, 'v');
  AppendValue(q, 1, value);
  q.ClearBuffer();
  q.Buffer().ParmNo = 1;
  ASSERT_TRUE(q.FindByNumber());
  EXPECT_EQ(q.Buffer().MyParm, value);
}

// Every value shares one store that moves as it grows; each must still read
// back whole, empty and long ones among them, once sorted and after a new
// reading has started.
TEST(ParmQueueTest, ValuesReadBackWholeAfterTheirStoreMoves) {
  // Every seventh number gets an empty value. The others get n % 40 copies of one letter, so n =
  // 45 gives five 't'.
  const auto valueOf = [](int n) {
    return n % 7 == 0 ? std::string() : std::string(static_cast<std::size_t>(n % 40), char('a' + n % 26));
  };
  ParmQueue q;
  // The second round empties the queue and shifts each value by one, so a value left over from the
  // first round would not match.
  for (int round = 0; round < 2; ++round) {
    q.RemoveAll();
    // Appending from 2000 down means the sort has to reverse every entry.
    for (int n = 2000; n >= 1; --n) AppendValue(q, n, valueOf(n + round));
    q.SortByNumber();
    ASSERT_EQ(q.Count(), 2000u);
    int expected = 1;
    for (const ParmEntry& e : q.Entries()) {
      EXPECT_EQ(e.ParmNo, expected);
      EXPECT_EQ(e.MyParm, valueOf(expected + round));
      ++expected;
    }
    // Every 37th number is looked up after the sort.
    for (int n = 1; n <= 2000; n += 37) {
      q.Buffer().ParmNo = n;
      ASSERT_TRUE(q.FindByNumber());
      EXPECT_EQ(q.Buffer().MyParm, valueOf(n + round));
    }
  }
}

TEST(ParmQueueTest, FailedAppendAddsNothing) {
  // The constructor's argument caps the queue at one entry. The second Append fails with
  // Insufficient Memory, and the count stays 1.
  ParmQueue q(1);
  AppendValue(q, 1, "a");
  q.Buffer().MyParm = "b";
  EXPECT_FALSE(q.Append());
  EXPECT_EQ(q.Error(), "Insufficient Memory");
  EXPECT_EQ(q.Count(), 1u);
}

// Each empties one thing: the queue, or the buffer.
TEST(ParmQueueTest, RemoveAllAndClearBuffer) {
  ParmQueue q;
  AppendValue(q, 7, "x");
  // ClearBuffer resets ParmNo to 0 and MyParm to empty, and leaves the stored entry alone.
  q.ClearBuffer();
  EXPECT_EQ(q.Count(), 1u);
  EXPECT_EQ(q.Buffer().ParmNo, 0);
  EXPECT_EQ(q.Buffer().MyParm, "");

  q.Buffer().ParmNo = 8;
  q.Buffer().MyParm = "y";
  q.RemoveAll();
  EXPECT_EQ(q.Count(), 0u);
  EXPECT_EQ(q.Buffer().ParmNo, 8);
  EXPECT_EQ(q.Buffer().MyParm, "y");
}

}  // namespace
}  // namespace morwick

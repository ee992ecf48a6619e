// The byte-set search the layout stages pass text with, against a plain
// loop, over every range of a text long enough for the wide path and its
// ragged ends.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/byte_scan.h"

namespace morwick {
namespace {

// The reference for FindFirst is the first index in [from, end) whose byte is in the set, or npos
// when there is none. An empty range gives npos too.
std::size_t NaiveFirst(std::string_view text, std::size_t from, std::size_t end, std::string_view set) {
  for (std::size_t i = from; i < end; ++i) {
    if (set.find(text[i]) != std::string_view::npos) return i;
  }
  return ByteSet::npos;
}

// Walks down testing text[i - 1], so the unsigned counter never has to go below from, even when
// from is 0.
std::size_t NaiveLast(std::string_view text, std::size_t from, std::size_t end, std::string_view set) {
  for (std::size_t i = end; i > from; --i) {
    if (set.find(text[i - 1]) != std::string_view::npos) return i - 1;
  }
  return ByteSet::npos;
}

TEST(ByteSetTest, FindsWhatAPlainLoopFindsInEveryRange) {
  struct Case {
    const char* name;
    std::string text;
    std::string set;
  };
  // Hits stand at both ends, 0 and 69, and at 15, 16, 31 and 47, on either side of multiples of
  // 16.
  std::string sparse(70, 'x');
  sparse[0] = '[';
  sparse[15] = '\'';
  sparse[16] = '\n';
  sparse[31] = '[';
  sparse[47] = '"';
  sparse[69] = '\'';
  // Sets of one or two bytes are matched a block of 64 at a time their own way.
  std::string far(200, 'x');
  // 63 and 64 straddle a 64-byte block edge, 130 lies in the third block, and 199 is the last byte
  // of a partial fourth block (200 = 3 × 64 + 8).
  far[63] = '@';
  far[64] = '\'';
  far[130] = '@';
  far[199] = '\'';
  const Case cases[] = {
      {"hits at chunk edges", sparse, "'\"[\n"},
      {"two bytes far apart", far, "'@"},
      {"one byte far apart", far, "@"},
      {"no hit at all", std::string(50, 'x'), "'\""},
      {"every byte a hit", std::string(40, '\''), "'"},
      {"bytes from 128 on", std::string(20, 'a') + "\xE4" + std::string(20, 'b') + "\xFF", "\xE4\xFF"},
      {"ten bytes", "abcdefghij0123456789abcdefghij0123456789", "acegi02468"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ByteSet set;
    for (char b : c.set) set.Add(b);
    // Every pair with from ≤ end is tried, empty ranges included. For the 200-byte text that is
    // 201 × 202 / 2 = 20301 ranges, each checked forward and backward.
    for (std::size_t from = 0; from <= c.text.size(); ++from) {
      for (std::size_t end = from; end <= c.text.size(); ++end) {
        // ASSERT stops the case at its first mismatch, and the streamed from..end names the range
        // that failed.
        ASSERT_EQ(set.FindFirst(c.text, from, end), NaiveFirst(c.text, from, end, c.set)) << from << ".." << end;
        ASSERT_EQ(set.FindLast(c.text, from, end), NaiveLast(c.text, from, end, c.set)) << from << ".." << end;
      }
    }
  }
}

// Only the pair's first byte must lie before end; its second may stand at end itself, bounded only
// by the text's size. So a pair starting at end - 1 counts.
std::size_t NaivePair(std::string_view text, std::size_t from, std::size_t end, std::string_view first,
                      std::string_view second) {
  for (std::size_t i = from; i < end && i + 1 < text.size(); ++i) {
    if (first.find(text[i]) != std::string_view::npos && second.find(text[i + 1]) != std::string_view::npos) return i;
  }
  return ByteSet::npos;
}

TEST(ByteSetTest, FindsThePairsAPlainLoopFindsInEveryRange) {
  std::string text(150, 'x');
  // Neighbouring offsets overwrite each other. After 14, 15 and 16 the text holds blanks at 14 to
  // 16 and 'b' at 17, so only 16 starts a pair. The same happens at 30/31, 62/63/64 and 127/128.
  for (std::size_t at : {0, 14, 15, 16, 30, 31, 43, 62, 63, 64, 100, 127, 128, 147}) {
    text[at] = ' ';
    text[at + 1] = 'b';
  }
  const ByteSet first{' '};
  const ByteSet second{'b', 'B'};
  for (std::size_t from = 0; from <= text.size(); ++from) {
    for (std::size_t end = from; end <= text.size(); ++end) {
      ASSERT_EQ(ByteSet::FindFirstPair(text, from, end, first, second), NaivePair(text, from, end, " ", "bB"))
          << from << ".." << end;
    }
  }
}

TEST(ByteSetTest, PairsAreFoundOnlyWhereBothBytesStand) {
  // Blanks stand at 1, 9, 13, 16 and 39. The one at 13 is followed by 'o' and is no pair, while
  // the one at 16 is followed by 'B', which the second set also holds.
  const std::string text = "a billing b_y or BY" + std::string(20, '.') + " by";
  const ByteSet first{' '};
  const ByteSet second{'b', 'B'};
  std::vector<std::size_t> found;
  // Restarting one past each hit keeps a hit from being found twice; the loop ends at npos.
  for (std::size_t at = 0; (at = ByteSet::FindFirstPair(text, at, text.size(), first, second)) != ByteSet::npos; ++at) {
    found.push_back(at);
  }
  EXPECT_EQ(found, (std::vector<std::size_t>{1, 9, 16, 39}));
}

TEST(ByteSetTest, OddCountsOfMarksUpToEachBit) {
  // Marks stand at bits 0, 3, 40 and 63, and bit i of OddUpTo must be the parity of the marks at
  // bits 0..i. That gives 1 for i = 0..2, 0 for 3..39, 1 for 40..62 and 0 at 63.
  constexpr std::uint64_t kMarks = (std::uint64_t{1} << 63) | (std::uint64_t{1} << 40) | 0b1001;
  for (unsigned i = 0; i < 64; ++i) {
    // The mask keeps bits 0 to i; at i = 63 all of kMarks counts.
    const std::uint64_t upTo = i == 63 ? kMarks : kMarks & ((std::uint64_t{2} << i) - 1);
    EXPECT_EQ((OddUpTo(kMarks) >> i) & 1, static_cast<std::uint64_t>(std::popcount(upTo) & 1)) << i;
  }
}

}  // namespace
}  // namespace morwick

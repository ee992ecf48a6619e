// The store rules every stage builds on, and the debug line format.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine_test_support.h"

namespace morwick::test {
namespace {

TEST(SpaceBufferTest, StoreTakesAnyLengthWholeAndShowsSpacesAfterIt) {
  struct Case {
    const char* name;
    std::string text;
    std::string kept;
  };
  const std::string longText = std::string(100000, 'a') + "z";
  const Case cases[] = {
      {"empty", "", ""},
      {"short", "abc", "abc"},
      {"trailing spaces are not part of the text", "abc   ", "abc"},
      {"only spaces", "     ", ""},
      {"far longer than any fixed size", longText, longText},
      {"long, then spaces", longText + std::string(5000, ' '), longText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpaceBuffer buffer;
    buffer.Store(c.text);
    const int len = static_cast<int>(c.kept.size());
    EXPECT_EQ(buffer.Text(), c.kept);
    EXPECT_EQ(buffer.TextLen(), len);
    EXPECT_EQ(buffer.View(), c.kept + std::string(SpaceBuffer::kSpacesShown, ' '));
    EXPECT_EQ(buffer.At(len + 1), ' ');
    EXPECT_EQ(buffer.At(len + 1000000), ' ');
  }
}

TEST(SpaceBufferTest, AShorterTextLeavesOnlySpacesWhereTheLongerOneWas) {
  SpaceBuffer buffer;
  const std::string longer(20000, 'x');
  buffer.Store(longer);
  buffer.Store("abc");
  EXPECT_EQ(buffer.TextLen(), 3);
  // A stage may still read as far as the longer text went.
  EXPECT_EQ(buffer.Slice(1, 20000), "abc" + std::string(19997, ' '));
  EXPECT_EQ(buffer.At(20000), ' ');
  buffer.Store(std::string(10, 'y'));
  EXPECT_EQ(buffer.Slice(1, 20000), std::string(10, 'y') + std::string(19990, ' '));
}

TEST(SpaceBufferTest, StoreMayReadFromItsOwnText) {
  SpaceBuffer buffer;
  buffer.Store("abcdefg");
  buffer.Store(buffer.Slice(3, 7));
  EXPECT_EQ(buffer.Text(), "cdefg");
  EXPECT_EQ(buffer.At(6), ' ');

  const std::string longText = "head" + std::string(30000, 'm') + "tail";
  buffer.Store(longText);
  buffer.Store(buffer.Slice(5, 30008));
  EXPECT_EQ(buffer.Text(), std::string(30000, 'm') + "tail");
}

// A text built in an area is taken over without a copy, the area getting
// the old storage back; mixed with stores, nothing either storage held
// before may show past the text, as far as any text before reached.
TEST(SpaceBufferTest, AdoptedTextsLeaveOnlySpacesBehindThem) {
  SpaceBuffer buffer;
  BuildArea area;
  std::size_t reached = 0;
  const std::size_t lengths[] = {40, 3, 100, 100, 7, 0, 250, 12, 12, 300, 1, 64};
  for (std::size_t n = 0; n < std::size(lengths); ++n) {
    const std::size_t length = lengths[n];
    const std::string text = std::string(length, static_cast<char>('a' + n)) + (n % 3 == 0 ? "  " : "");
    if (n % 2 == 0) {
      char* out = area.Room(text.size() + 5);
      std::memset(out, '#', text.size() + 5);  // scribbles past what it hands over
      std::memcpy(out, text.data(), text.size());
      buffer.Adopt(area, text.size());
    } else {
      buffer.Store(text);
    }
    SCOPED_TRACE(n);
    reached = std::max(reached, length);
    EXPECT_EQ(buffer.Text(), std::string_view(text).substr(0, length));
    EXPECT_EQ(buffer.Slice(1, static_cast<int>(reached + SpaceBuffer::kSpacesShown)),
              text.substr(0, length) + std::string(reached - length + SpaceBuffer::kSpacesShown, ' '));
  }
}

// A text whose start stays in place has only its rest put back.
TEST(SpaceBufferTest, ReplaceKeepsTheStartAndPutsTheRestAfterIt) {
  struct Case {
    const char* name;
    std::string before;
    std::size_t at;
    std::string tail;
    std::string after;
  };
  const Case cases[] = {
      {"a longer rest", "SELECT a WHERE b = @p1", 19, "12345", "SELECT a WHERE b = 12345"},
      {"a shorter rest", "SELECT a WHERE b = @p1", 19, "5", "SELECT a WHERE b = 5"},
      {"a rest of spaces", "SELECT a @p1", 8, "    ", "SELECT a"},
      {"nothing kept", "abc", 0, "xyz", "xyz"},
      {"kept past the text", "abc", 10, "d", "abcd"},
      {"far longer than the storage", "ab", 2, std::string(1000, 'c'), "ab" + std::string(1000, 'c')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpaceBuffer buffer;
    buffer.Store(c.before);
    buffer.Replace(c.at, c.tail);
    EXPECT_EQ(buffer.Text(), c.after);
    const std::size_t reached = std::max(c.before.size(), c.after.size()) + SpaceBuffer::kSpacesShown;
    EXPECT_EQ(buffer.Slice(1, static_cast<int>(reached)), c.after + std::string(reached - c.after.size(), ' '));
  }
}

TEST(SpaceBufferTest, ClippedFormDropsOnlySpaces) {
  SpaceBuffer buffer;
  buffer.Store(std::string("a\t\r\n\0b \t  ", 10));
  EXPECT_EQ(buffer.Text(), std::string_view("a\t\r\n\0b \t", 8));
  EXPECT_EQ(buffer.TextLen(), 8);
}

TEST(SpaceBufferTest, SetKeepsTheTextLengthTrue) {
  struct Case {
    const char* name;
    int pos;
    char c;
    std::string_view text;
  };
  const Case cases[] = {
      {"a space becomes a line break", 2, '\n', "a\nb"},
      {"the last character becomes a space", 3, ' ', "a"},
      {"a character just after the text", 5, 'x', "a b x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpaceBuffer buffer;
    buffer.Store("a b");
    buffer.Set(c.pos, c.c);
    EXPECT_EQ(buffer.Text(), c.text);
    EXPECT_EQ(buffer.TextLen(), static_cast<int>(c.text.size()));
  }
}

TEST(NulBufferTest, HoldsAnyLengthUpToTheFirstNul) {
  NulBuffer buffer;
  EXPECT_TRUE(buffer.Empty());
  const std::string longText(50000, 'v');
  buffer.Store(longText);
  EXPECT_EQ(buffer.Text(), longText);
  buffer.Store(std::string("ab\0cd", 5));
  EXPECT_EQ(buffer.Text(), "ab");
  buffer.Store(longText + ",x");
  buffer.Store(buffer.Text().substr(49999));
  EXPECT_EQ(buffer.Text(), "v,x");
}

TEST(TextRulesTest, FirstOccurrence) {
  EXPECT_EQ(FirstOccurrence("abcabc", "bc"), 2);
  EXPECT_EQ(FirstOccurrence("abc", "x"), 0);
  EXPECT_EQ(FirstOccurrence("abc", ""), 0);
  EXPECT_EQ(FirstOccurrence("ab", "abc"), 0);
}

// The opening of a statement literal is looked for in the text as it
// stands, a to z in either case, with no upper-case copy of it.
TEST(TextRulesTest, FirstOccurrenceIgnoringCase) {
  struct Case {
    const char* name;
    std::string text;
    std::string_view token;
    int expected;
  };
  const Case cases[] = {
      {"either case", "exec p n'SeLeCt 1'", "N'SELECT", 8},
      {"the first two agree but not the rest", "n'selec n'select", "N'SELECT", 9},
      {"only a to z fold", "N'SELECT\xE4 N'SELECT\xC4", "N'SELECT\xC4", 11},
      {"at the very end", "xx n'select", "N'SELECT", 4},
      {"cut short by the end", "xx n'selec", "N'SELECT", 0},
      {"far into a long text", std::string(100, 'x') + "N'update", "N'UPDATE", 101},
      {"one character", "abC", "C", 3},
      {"no token", "abc", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FirstOccurrenceIgnoringCase(c.text, c.token), c.expected);
  }
}

// An N is dropped only from a literal whose every byte is below 128; the
// check reads eight bytes at a time, so a byte from 128 on must be seen
// wherever it stands against those eight.
TEST(TextRulesTest, AllBelow128SeesAHighByteAnywhere) {
  EXPECT_TRUE(AllBelow128(""));
  for (std::size_t length = 1; length <= 20; ++length) {
    const std::string plain(length, '\x7F');
    EXPECT_TRUE(AllBelow128(plain)) << length;
    for (std::size_t at = 0; at < length; ++at) {
      std::string text = plain;
      text[at] = '\x80';
      EXPECT_FALSE(AllBelow128(text)) << length << " " << at;
    }
  }
}

// Tokens are sought by pairs of characters at different depths into them,
// sixteen places at a time, or, when all begin with one byte such as a
// space, by the places of that byte a block at a time and the byte after
// it. Either way every place where one stands must come out, whatever the
// case and wherever the blocks' edges fall, and nothing else. An empty
// token keeps its place in the list and is never found.
TEST(TextRulesTest, CaseBlindSearchesFindsWhatEachTokenAloneFinds) {
  struct List {
    const char* name;
    std::vector<std::string_view> tokens;
    CaseBlindSearches search;
  };
  // "OUTER" is sought by its first pair and begins before the pair that
  // " LEFT OUTER JOIN " is sought by, so it is come upon first.
  const List lists[] = {
      {"pairs",
       {" ORDER BY ", " OR", "", " AND", "N'SELECT", " LEFT OUTER JOIN ", "OUTER"},
       CaseBlindSearches{" ORDER BY ", " OR", "", " AND", "N'SELECT", " LEFT OUTER JOIN ", "OUTER"}},
      {"one lead",
       {" ORDER BY ", " OR", "", " AND", " LEFT OUTER JOIN ", " @P", " OUTER"},
       CaseBlindSearches{" ORDER BY ", " OR", "", " AND", " LEFT OUTER JOIN ", " @P", " OUTER"}},
  };
  constexpr std::string_view kPieces[] = {" ",   "or", "OR",    "der",    " by",   " and",  "AN", "d",
                                          "n'",  "select", "outer", "x", "left outer join", " LEFT ", "\xC4",
                                          "\xE4", "'",  "@p",    " `p", std::string_view("\0", 1)};
  for (const List& list : lists) {
    SCOPED_TRACE(list.name);
    std::uint32_t seed = 7;
    for (int n = 0; n < 300; ++n) {
      std::string text;
      const std::size_t length = static_cast<std::size_t>(n) % 150;
      while (text.size() < length) {
        seed = seed * 1103515245u + 12345u;
        text.append(kPieces[(seed >> 8) % std::size(kPieces)]);
      }
      SCOPED_TRACE(testing::PrintToString(text));
      std::vector<std::pair<std::size_t, std::size_t>> expected;
      std::uint32_t expectedHeld = 0;
      for (std::size_t at = 0; at < text.size(); ++at) {
        for (std::size_t k = 0; k < list.tokens.size(); ++k) {
          const std::string_view token = list.tokens[k];
          if (token.empty() || UpperCopy(std::string_view(text).substr(at, token.size())) != token) continue;
          expectedHeld |= std::uint32_t{1} << k;
          if (k != 1) expected.emplace_back(at, k);
        }
      }
      // " OR" is not listed: it is only told as held.
      std::vector<CaseBlindSearches::Found> found;
      const std::uint32_t held = list.search.FindAll(text, found, ~std::uint32_t{2});
      EXPECT_EQ(held, expectedHeld);
      std::vector<std::pair<std::size_t, std::size_t>> places;
      for (std::size_t i = 0; i < found.size(); ++i) {
        if (i > 0) {
          EXPECT_LE(found[i - 1].at, found[i].at);
        }
        places.emplace_back(found[i].at, found[i].token);
      }
      std::sort(places.begin(), places.end());
      EXPECT_EQ(places, expected);
    }
  }
}

// A token of one character has no pair to seek it by.
TEST(TextRulesTest, CaseBlindSearchesFindsATokenOfOneCharacter) {
  const CaseBlindSearches search{",", "B"};
  std::vector<CaseBlindSearches::Found> found;
  EXPECT_EQ(search.FindAll("a,b,B" + std::string(40, 'x') + ",", found), 3u);
  std::vector<std::pair<std::size_t, std::size_t>> places;
  for (const auto& f : found) places.emplace_back(f.at, f.token);
  EXPECT_EQ(places, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 0}, {2, 1}, {3, 0}, {4, 1}, {45, 0}}));
}

TEST(TextRulesTest, TokenEndingInASpaceMatchesAtTheVeryEnd) {
  for (const std::size_t head : {0u, 20000u}) {
    SCOPED_TRACE(head);
    SpaceBuffer buffer;
    buffer.Store(std::string(head, 'x') + "SELECT a FROM t WHERE");
    EXPECT_EQ(FirstOccurrence(buffer.View(), " WHERE "), static_cast<int>(head) + 16);
  }
}

TEST(TextRulesTest, EqualityIgnoresTrailingSpaces) {
  EXPECT_TRUE(EqualPadded(",", ", "));
  EXPECT_TRUE(EqualPadded("ab", "ab   "));
  EXPECT_FALSE(EqualPadded("ab", " ab"));
  EXPECT_FALSE(EqualPadded(",", ",,"));
}

TEST(TextRulesTest, UpperCopyMapsOnlyAsciiLetters) {
  EXPECT_EQ(UpperCopy("select \xE4\xF6 @p1_z{}"), "SELECT \xE4\xF6 @P1_Z{}");
  // Every byte value, at several offsets.
  for (std::size_t shift = 0; shift < 8; ++shift) {
    std::string all(shift, 'q');
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    std::string expected = all;
    for (char& c : expected) c = UpperAscii(c);
    EXPECT_EQ(UpperCopy(all), expected) << "shift " << shift;
  }
}

TEST(TraceTest, LineIsCutAtTheBufferLineBreakFirst) {
  struct Case {
    int length;
    std::string_view ending;
    std::size_t lineSize;
  };
  const Case cases[] = {
      {493, "x\r\n", 499},
      {494, "x\r", 499},
      {495, "x", 499},
      {600, "x", 499},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string line = TraceLine(std::string(static_cast<std::size_t>(c.length), 'x') + "   ");
    EXPECT_EQ(line.size(), c.lineSize);
    EXPECT_EQ(line.substr(0, 5), "KVZ-x");
    EXPECT_EQ(line.substr(line.size() - c.ending.size()), c.ending);
  }
}

TEST(TraceTest, TrailingSpacesNeverReachTheLine) {
  EXPECT_EQ(TraceLine("Sub=SELECT   "), "KVZ-Sub=SELECT\r\n");
  EXPECT_EQ(TraceLine(""), "KVZ-\r\n");
}

TEST(TraceTest, ALineOfTwoPartsIsTheLineOfTheWholeText) {
  struct Case {
    const char* name;
    std::string text;
    std::string more;
  };
  const Case cases[] = {
      {"spaces end the first part", "Sub= ", "x"},
      {"the second part is all spaces", "Sub=x  ", "   "},
      {"the second part is long", "Sub=", std::string(100000, 'y')},
      {"spaces fill the line, text follows past its end", "Sub=", "a" + std::string(600, ' ') + "b"},
      {"spaces fill the line, none follows", "Sub=", "a" + std::string(600, ' ')},
      {"the first part fills the line", std::string(700, 'z'), "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TraceLine(c.text, c.more), TraceLine(c.text + c.more));
  }
}

// A pass that writes thousands of debug lines writes only the changing
// place into a line built before; each line must still be the one the
// whole text would give, as the place's width and the text's length change
// and where the head alone fills the line.
TEST(TraceTest, APlaceTraceWritesTheLinesThatTraceWould) {
  const std::string text = "SELECT a,  " + std::string(600, 'b');
  struct Case {
    const char* name;
    std::string head;
    std::vector<std::pair<std::string, std::size_t>> writes;  // place, length of the text shown
  };
  const Case cases[] = {
      {"the same width and a long text",
       "SearchFor=\",\" ThisLen=",
       {{"612", 612}, {"600", 600}, {"599", 599}, {"99", 99}, {"98", 98}, {"9", 9}, {"10", 10}, {"1000", 10}}},
      {"a text that ends in spaces, then none", "H=", {{"1", 11}, {"2", 11}, {"3", 0}, {"4", 0}, {"5", 30}}},
      {"around the end of the line", "H=", {{"1", 490}, {"2", 491}, {"3", 492}, {"4", 493}, {"55", 493}, {"6", 600}}},
      {"the head fills the line", std::string(520, 'h'), {{"1", 600}, {"2", 600}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingHost host;
    PlaceTrace trace(host, c.head, " Sub=");
    for (const auto& [place, shown] : c.writes) {
      trace.Write(place, std::string_view(text).substr(0, shown));
      ASSERT_EQ(host.debugLines.back(), TraceLine(c.head + place + " Sub=", std::string_view(text).substr(0, shown)))
          << place;
    }
  }
}

TEST(TraceTest, AHostThatWantsNoDebugLinesIsWrittenNone) {
  RecordingHost host;
  host.wantsDebugLines = false;
  Trace(host, "FixCnt=0");
  PlaceTrace trace(host, "H=", " Sub=");
  EXPECT_FALSE(trace.On());
  trace.Write("1", "SELECT a");
  EXPECT_TRUE(host.debugLines.empty());

  host.wantsDebugLines = true;
  Trace(host, "FixCnt=0");
  EXPECT_EQ(host.debugLines, std::vector<std::string>{"KVZ-FixCnt=0\r\n"});
}

}  // namespace
}  // namespace morwick::test

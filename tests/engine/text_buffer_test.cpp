// The store rules every stage builds on, and the debug line format.
#include <string>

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

}  // namespace
}  // namespace morwick::test

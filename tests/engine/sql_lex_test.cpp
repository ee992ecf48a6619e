// The shared lexer: where each construct ends, what lies between tokens, and
// what every position of a statement stands inside, for the constructs of
// every family and those a PostgreSQL log adds.
#include "engine/sql_lex.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace morwick::test {
namespace {

using lex::Inside;
using lex::kNone;

// Each end function is given the position where a construct opens and must return the position
// just past its close, or kNone when it never closes. For escape strings the position is the quote
// after E, not the E: in "E'it\\'s' x" the scan starts at 1, skips the escaped quote, and ends at
// 8, just past the quote at 7.
TEST(SqlLexTest, FindsTheEndOfEachConstruct) {
  using EndFn = std::size_t (*)(std::string_view, std::size_t);
  // One row per check: end is the function under test, at is the opening position handed to it,
  // and want is the expected end or kNone.
  struct Case {
    const char* name;
    EndFn end;
    std::string text;
    std::size_t at;
    std::size_t want;
  };
  // Some rows pin down edge cases. In "'a'''" the pair at 3 and 4 is a doubled quote, so the quote
  // at 4 cannot close, and the end is 5. For NameEnd, "no name" returns the start itself rather
  // than kNone, and the two UTF-8 bytes of the accented letter count as name characters.
  // QuotedNameEnd at a character that is no quote gives kNone. A line comment ends at the CR or LF
  // itself, leaving the line break outside.
  const Case cases[] = {
      {"literal", lex::LiteralEnd, "x 'ab' y", 2, 6},
      {"literal with a doubled quote", lex::LiteralEnd, "'it''s' y", 0, 7},
      {"empty literal", lex::LiteralEnd, "''", 0, 2},
      {"literal of one quote", lex::LiteralEnd, "''''", 0, 4},
      {"literal closing the text after a doubled quote", lex::LiteralEnd, "'a'''", 0, 5},
      {"unclosed literal", lex::LiteralEnd, "'abc", 0, kNone},
      {"unclosed literal ending in a doubled quote", lex::LiteralEnd, "'ab''", 0, kNone},
      {"-- inside a literal", lex::LiteralEnd, "'a -- b' c", 0, 8},
      {"escape string", lex::EscapeStringEnd, "E'it\\'s' x", 1, 8},
      {"escape string with a doubled quote", lex::EscapeStringEnd, "E'it''s' x", 1, 8},
      {"escape string ending in an escaped backslash", lex::EscapeStringEnd, "E'a\\\\' x", 1, 6},
      {"unclosed escape string", lex::EscapeStringEnd, "E'a\\'", 1, kNone},
      {"backslash-quoted string", lex::BackslashQuotedEnd, "\"a\\\"b\" x", 0, 6},
      {"backslash-quoted string in single quotes, a doubled quote closes", lex::BackslashQuotedEnd, "'a''b'", 0, 3},
      {"backslash-quoted string ending in an escaped backslash", lex::BackslashQuotedEnd, "`a\\\\` x", 0, 5},
      {"unclosed backslash-quoted string", lex::BackslashQuotedEnd, "\"a\\\"", 0, kNone},
      {"double-quoted name", lex::QuotedNameEnd, "\"a\"\"b\" x", 0, 6},
      {"bracketed name", lex::QuotedNameEnd, "[a]]b] x", 0, 6},
      {"bracketed name holding a quote", lex::QuotedNameEnd, "[it's] x", 0, 6},
      {"backquoted name", lex::QuotedNameEnd, "`a``b` x", 0, 6},
      {"unclosed bracketed name", lex::QuotedNameEnd, "[abc", 0, kNone},
      {"no quoted name there", lex::QuotedNameEnd, "abc", 0, kNone},
      {"dollar tag", lex::DollarTagEnd, "$fn$ x", 0, 4},
      {"empty dollar tag", lex::DollarTagEnd, "$$ x", 0, 2},
      {"a placeholder is no tag", lex::DollarTagEnd, "$1$ x", 0, kNone},
      {"unclosed tag", lex::DollarTagEnd, "$fn x", 0, kNone},
      {"dollar-quoted string", lex::DollarQuotedEnd, "$fn$ it's $x$ $fn$ y", 0, 18},
      {"empty-tag dollar string", lex::DollarQuotedEnd, "$$a'b$$ y", 0, 7},
      {"unclosed dollar string", lex::DollarQuotedEnd, "$fn$ abc $fn", 0, kNone},
      {"line comment to LF", lex::LineCommentEnd, "-- a\nb", 0, 4},
      {"line comment to CR of CR LF", lex::LineCommentEnd, "-- a\r\nb", 0, 4},
      {"line comment to the end", lex::LineCommentEnd, "-- a 'b", 0, 7},
      {"block comment", lex::BlockCommentEnd, "/* a */ b", 0, 7},
      {"block comments do not nest", lex::BlockCommentEnd, "/* /* */ */", 0, 8},
      {"block comment holding a quote", lex::BlockCommentEnd, "/* it's */x", 0, 10},
      {"unclosed block comment", lex::BlockCommentEnd, "/* a *", 0, kNone},
      {"name", lex::NameEnd, "@a_1#$\xC3\xA9+b", 1, 8},
      {"no name", lex::NameEnd, "@ a", 1, 1},
      {"name at the end", lex::NameEnd, "ab", 0, 2},
  };
  // SCOPED_TRACE tags any failure with the row's name, because the loop alone would not show which
  // row failed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.end(c.text, c.at), c.want);
  }
}

// SkipBlanksAndComments must return the first position at or after from that is neither a blank
// nor inside a comment, or the text's size when nothing else remains. In "-- a\r\n x" the comment
// stops at the CR at 4, then CR, LF and the space are blanks, so x at 7 is the answer.
TEST(SqlLexTest, SkipsBlanksAndComments) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t from;
    std::size_t want;
  };
  const Case cases[] = {
      {"blanks of each kind", " \t\r\nx", 0, 4},
      {"a line comment and its CR LF", "-- a\r\n x", 0, 7},
      {"a block comment", "/* a */x", 0, 7},
      {"comments in a row", "/*a*/ --b\n/*c*/ x", 0, 16},
      {"an unclosed block comment runs to the end", " /* x", 0, 5},
      {"a line comment at the end", " -- x", 0, 5},
      {"a lone - or / is a token", " - /", 0, 1},
      {"from the middle", "a  b", 1, 3},
      {"from the end", "ab", 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lex::SkipBlanksAndComments(c.text, c.from), c.want);
  }
}

// An N in either case, at the given position and followed by a quote, opens a prefixed literal. A
// bare N or another letter does not.
TEST(SqlLexTest, PrefixedLiteral) {
  EXPECT_TRUE(lex::OpensPrefixedLiteral("N'a'", 0));
  EXPECT_TRUE(lex::OpensPrefixedLiteral("x n'a'", 2));
  EXPECT_FALSE(lex::OpensPrefixedLiteral("N", 0));
  EXPECT_FALSE(lex::OpensPrefixedLiteral("M'a'", 0));
}

// What each position stands inside, one character per position: . code,
// ' literal, e escape string, $ dollar-quoted, " [ ` the quoted names,
// - line comment, * block comment.
char Mark(Inside inside) {
  // The switch covers every enumerator of Inside, so each position of a map gets exactly one of
  // the marks listed above.
  switch (inside) {
    case Inside::kCode:
      return '.';
    case Inside::kLiteral:
      return '\'';
    case Inside::kEscapeString:
      return 'e';
    case Inside::kDollarQuoted:
      return '$';
    case Inside::kDoubleQuotedName:
      return '"';
    case Inside::kBracketedName:
      return '[';
    case Inside::kBackquotedName:
      return '`';
    case Inside::kLineComment:
      return '-';
    case Inside::kBlockComment:
      return '*';
  }
  // Reached only for a value no case names, which makes such a value show as ? in a map instead of
  // passing for a known mark.
  return '?';
}

// Asks the scan about every position in rising order and returns one mark per byte, so the result
// has exactly text.size() characters and can be compared with a hand-written map.
std::string MapOf(std::string_view text, lex::Constructs constructs) {
  lex::CodeScan scan(text, constructs);
  std::string map;
  for (std::size_t i = 0; i < text.size(); ++i) map.push_back(Mark(scan.At(i)));
  return map;
}

// The same kinds of text are scanned under different construct sets to show that a construct left
// out of the set reads as code. In common SQL, "E'a\\'b' c" has no escape string: the backslash
// escapes nothing, so the literal closes at the quote after it, b is code, and the last quote
// opens a literal that runs to the end.
TEST(SqlLexTest, TellsWhatEachPositionStandsInside) {
  constexpr lex::Constructs kCommon = lex::kCommonSql;
  constexpr lex::Constructs kPostgres = lex::kPostgresSql;
  struct Case {
    const char* name;
    lex::Constructs constructs;
    std::string text;
    std::string map;
  };
  // In the first kLiterals row the double quote is code. The quote at 1 opens a literal that
  // closes at the quote at 7, so the -- between them is no comment and only the a at 8 is code
  // again.
  const Case cases[] = {
      {"plain code", kCommon, "a = @p0", "......."},
      {"literal with a doubled quote", kCommon, "x='a''b' y", "..''''''.."},
      {"N prefix is code", kCommon, "N'a' b", ".'''.."},
      {"unclosed literal runs to the end", kCommon, "x 'a -- b", "..'''''''"},
      {"-- inside a literal", kCommon, "'--' @a", "''''..."},
      {"quote inside a line comment", kCommon, "-- it's\n'a'", "-------.'''"},
      {"line comment ends at CR of CR LF", kCommon, "a--b\r\nc", ".---..."},
      {"quote inside a block comment", kCommon, "/*it's*/'a'", "********'''"},
      {"block comments do not nest", kCommon, "/* /* */ x */", "********....."},
      {"unclosed block comment", kCommon, "a /* b", "..****"},
      {"quote inside a bracketed name", kCommon, "[it's] 'a'", "[[[[[[.'''"},
      {"bracketed name with ]]", kCommon, "[a]]b]c", "[[[[[[."},
      {"double-quoted name with \"\"", kCommon, "\"a\"\"b\"c", "\"\"\"\"\"\"."},
      {"backquoted name", kCommon, "`a'b` c", "`````.."},
      {"comment markers inside a name", kCommon, "[--]\"/*\" x", "[[[[\"\"\"\".."},
      {"lone - and / are code", kCommon, "a-b/c", "....."},
      {"no escape strings in common SQL", kCommon, "E'a\\'b' c", ".''''.'''"},
      {"no dollar quotes in common SQL", kCommon, "$a$'x'$a$", "...'''..."},
      {"escape string", kPostgres, "E'a\\'b' c", ".eeeeee.."},
      {"lower-case e prefix", kPostgres, "e'\\\\' x", ".eeee.."},
      {"E ending a name is no prefix", kPostgres, "WHERE'a\\' x", ".....''''.."},
      {"dollar-quoted string", kPostgres, "$a$it's$a$ $1", "$$$$$$$$$$..."},
      {"empty dollar tag", kPostgres, "$$--$$ x", "$$$$$$.."},
      {"$ inside a name opens nothing", kPostgres, "a$b$ 'c'", ".....'''"},
      {"a placeholder opens nothing", kPostgres, "$1 $2", "....."},
      {"unclosed dollar string", kPostgres, "$q$ x", "$$$$$"},
      {"[ is a subscript in PostgreSQL", kPostgres, "a[$1] '[' x", "......'''.."},
      {"a line comment and a literal in PostgreSQL", kPostgres, "'--' -- '", "''''.----"},
      {"only literals, as an older rule", lex::kLiterals, "\"'\" -- 'a", ".'''''''."},
      {"only literals: a doubled quote, then one unclosed", lex::kLiterals, "a'b''c' 'd", ".''''''.''"},
      {"only literals: none at all", lex::kLiterals, "[a] -- b", "........"},
      {"literals and line comments", lex::kLiterals | lex::kLineComments, "[x] -- 'a\n'b'", "....-----.'''"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The map must be one mark per byte. A mistyped map fails here, and ASSERT_EQ returns from the
    // test body, so the later rows do not run.
    ASSERT_EQ(c.text.size(), c.map.size());
    EXPECT_EQ(MapOf(c.text, c.constructs), c.map);
  }
}

// Positions are asked in jumps of 2 to 6 instead of one by one, and every answer must match the
// map built one position at a time. The one-argument constructor is checked against a kCommonSql
// map, so the test also expects its default constructs to mark this text the same way.
TEST(SqlLexTest, ScanAnswersPositionsAskedFarApart) {
  const std::string text = "a 'b' [c] -- d\n/* e */ f";
  const std::string map = MapOf(text, lex::kCommonSql);
  for (std::size_t step = 2; step < 7; ++step) {
    SCOPED_TRACE(step);
    // A new scan for each step, so every run starts again at position 0 and only moves forward.
    lex::CodeScan scan(text);
    for (std::size_t i = 0; i < text.size(); i += step) EXPECT_EQ(Mark(scan.At(i)), map[i]) << i;
  }
}

// NextRegion must report the next stretch that is not code, starting at or after the given
// position, as begin, one-past end, and what it lies inside. Each call here starts at the previous
// region's end.
TEST(SqlLexTest, NextRegionReportsEachStretch) {
  const std::string text = "a 'b' -- c\r\n[d";
  const lex::Region literal = lex::NextRegion(text, 0, lex::kCommonSql);
  EXPECT_EQ(literal.begin, 2U);
  EXPECT_EQ(literal.end, 5U);
  const lex::Region comment = lex::NextRegion(text, literal.end, lex::kCommonSql);
  EXPECT_EQ(comment.begin, 6U);
  // The comment ends at 10, the CR. The CR LF after it is code, so the search from 10 finds the
  // bracket at 12.
  EXPECT_EQ(comment.end, 10U);
  EXPECT_EQ(comment.inside, Inside::kLineComment);
  const lex::Region name = lex::NextRegion(text, comment.end, lex::kCommonSql);
  EXPECT_EQ(name.begin, 12U);
  // The bracketed name never closes, so its region runs to the end of the text.
  EXPECT_EQ(name.end, text.size());
  EXPECT_EQ(name.inside, Inside::kBracketedName);
  // When no stretch other than code remains, begin is kNone; a text with no constructs at all
  // gives the same answer.
  EXPECT_EQ(lex::NextRegion(text, name.end, lex::kCommonSql).begin, kNone);
  EXPECT_EQ(lex::NextRegion("plain", 0, lex::kCommonSql).begin, kNone);
}

}  // namespace
}  // namespace morwick::test

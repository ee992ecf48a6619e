// Clause breaks, line wrapping and the removal of line breaks inside
// literals, each driven on its own.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/layout.h"
#include "engine/quote_scan.h"
#include "engine_test_support.h"

namespace morwick::test {
namespace {

// Texts of about `longest` characters or fewer made of `pieces`, with quotes and
// brackets rarer or denser from one text to the next (single quotes only,
// brackets only, or every mark), so that some of a stage's 64-byte blocks hold no mark and
// some many, wherever their edges fall.
class MixedTexts {
 public:
  // A piece of `rare` stands in for one piece in `rareOdds`.
  explicit MixedTexts(std::vector<std::string_view> pieces, std::vector<std::string_view> rare = {},
                      std::size_t longest = 300, std::uint32_t rareOdds = 64)
      : pieces_(std::move(pieces)), rare_(std::move(rare)), longest_(longest), rareOdds_(rareOdds) {}

  std::string Next(int n) {
    constexpr std::string_view kMarks[] = {"'", "[]", "'\"[]"};
    const std::string_view marks = kMarks[n % 3];
    const std::size_t length = Random() % longest_;
    const std::uint32_t markOdds = 2 + static_cast<std::uint32_t>(n % 60);
    std::string text;
    while (text.size() < length) {
      const std::uint32_t r = Random();
      if (r % markOdds == 0) {
        text.push_back(marks[(r / markOdds) % marks.size()]);
      } else if (!rare_.empty() && (r >> 4) % rareOdds_ == 0) {
        text.append(rare_[(r >> 10) % rare_.size()]);
      } else {
        text.append(pieces_[r % pieces_.size()]);
      }
    }
    return text;
  }

 private:
  std::uint32_t Random() {
    seed_ = seed_ * 1103515245u + 12345u;
    return seed_ >> 8;
  }

  std::vector<std::string_view> pieces_;
  std::vector<std::string_view> rare_;
  std::size_t longest_;
  std::uint32_t rareOdds_;
  std::uint32_t seed_ = 12345;
};

// Whether only spaces and TABs stand before 0-based `at` on its line.
bool OnlyBlanksBefore(std::string_view text, std::size_t at) {
  const std::size_t lineStart = text.rfind('\n', at == 0 ? 0 : at - 1);
  const std::size_t from = at == 0 || lineStart == std::string_view::npos ? 0 : lineStart + 1;
  return text.substr(from, at - from).find_first_not_of(" \t") == std::string_view::npos;
}

class BreakClausesTest : public EngineTest {
 protected:
  std::string Break(std::string_view token, std::string_view text) {
    SetStatement(text);
    SetSearch(token);
    BreakClauses(*work);
    EXPECT_EQ(work->TextLen, static_cast<int>(text.size()));
    return Out();
  }
};

TEST_F(BreakClausesTest, BreaksEveryOccurrenceWhateverItsCase) {
  EXPECT_EQ(Break(" FROM ", "SELECT a FROM t1 UNION SELECT b from t2"), "SELECT a\nFROM t1 UNION SELECT b\nfrom t2");
  EXPECT_EQ(work->Pos, 0);
}

TEST_F(BreakClausesTest, Cases) {
  struct Case {
    const char* name;
    std::string_view token;
    std::string text;
    std::string result;
  };
  const Case cases[] = {
      {"no occurrence", " WHERE ", "SELECT a FROM t", "SELECT a FROM t"},
      {"a keyword after a line break does not match", " FROM ", "SELECT a\nFROM t", "SELECT a\nFROM t"},
      {"a keyword that ends the text", " FROM ", "SELECT * FROM", "SELECT *\nFROM"},
      {"inside a literal", " FROM ", "SELECT 'a from b' FROM t", "SELECT 'a from b'\nFROM t"},
      {"inside a doubled quote", " FROM ", "SELECT 'it''s from b' FROM t", "SELECT 'it''s from b'\nFROM t"},
      {"inside a double-quoted name", " FROM ", "SELECT \"a from b\" FROM t", "SELECT \"a from b\"\nFROM t"},
      {"inside a bracketed name", " WHERE ", "SELECT [x where y] FROM t WHERE 1", "SELECT [x where y] FROM t\nWHERE 1"},
      {"a token of one character", ",", "a,b,'c,d',e", "a\nb\n'c,d'\ne"},
      {"a keyword far into a long text", " WHERE ", std::string(20000, 'x') + " where 1",
       std::string(20000, 'x') + "\nwhere 1"},
      {"a nested keyword that begins its indented line stays", " WHERE ",
       "SELECT a FROM t WHERE b IN (\n    SELECT c FROM u\n    WHERE d = 1)",
       "SELECT a FROM t\nWHERE b IN (\n    SELECT c FROM u\n    WHERE d = 1)"},
      {"after a TAB", " FROM ", "SELECT a\n\t FROM t", "SELECT a\n\t FROM t"},
      {"after a line end alone", " FROM ", "SELECT a\n FROM t", "SELECT a\n FROM t"},
      {"at the very start", " FROM ", " FROM t", " FROM t"},
      {"a CR before it is no blank", " FROM ", "SELECT a\r FROM t", "SELECT a\r\nFROM t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Break(c.token, c.text), c.result);
  }
}

TEST_F(BreakClausesTest, AtMostThirtyAreBrokenAndQuotedOnesDoNotCount) {
  std::string text = "x 'a where b'";
  std::string expected = text;
  for (int i = 0; i < 31; ++i) {
    text += " WHERE x";
    expected += (i < 30 ? "\nWHERE x" : " WHERE x");
  }
  EXPECT_EQ(Break(" WHERE ", text), expected);

  // A place passed over for the blanks before it is no match and takes none
  // of the thirty.
  text = "x";
  expected = "x";
  for (int i = 0; i < 30; ++i) {
    text += "\n WHERE x WHERE x";
    expected += "\n WHERE x\nWHERE x";
  }
  EXPECT_EQ(Break(" WHERE ", text), expected);
}

// The stage judges long stretches of the text a block at a time; a plain
// walk with the quote rule must agree with it wherever the marks fall.
TEST_F(BreakClausesTest, AgreesWithAPlainWalkOnMixedTexts) {
  const auto plainWalk = [](std::string text, std::string_view token) {
    text.append(token.size(), ' ');
    bool inQuote = false;
    bool inDoubleQuote = false;
    bool inBracket = false;
    std::size_t scanned = 0;
    int broken = 0;
    for (std::size_t at = 0; at + token.size() <= text.size() && broken < 30; ++at) {
      if (UpperCopy(std::string_view(text).substr(at, token.size())) != token) continue;
      while (scanned < at) StepQuotes(inQuote, inDoubleQuote, inBracket, text[scanned++], '[', ']');
      if (inQuote || inDoubleQuote || inBracket || OnlyBlanksBefore(text, at)) continue;
      text[at] = '\n';
      ++broken;
    }
    return std::string(Clipped(text));
  };
  MixedTexts texts({"ab", " ", "x", "\n"}, {" WHERE ", " where "});
  for (int n = 0; n < 400; ++n) {
    const std::string text = texts.Next(n);
    SCOPED_TRACE(testing::PrintToString(text));
    ASSERT_EQ(Break(" WHERE ", text), plainWalk(text, " WHERE "));
  }
}

// A list of tokens is read once and broken token by token; it must give
// what each token sought alone gives in the text the ones before it left,
// down to a LF of one taking the space another needs ("x WHERE ORDER BY")
// and the thirty breaks of each. The token only looked for is told as held
// when it stood anywhere before the breaks.
TEST_F(BreakClausesTest, AListBreaksAsItsTokensInTurn) {
  const std::vector<std::string_view> tokens = {" ORDER BY ", " WHERE ", " FROM "};
  const CaseBlindSearches list{" ORDER BY ", " WHERE ", " FROM ", " OR"};
  MixedTexts texts({"ab", " ", "x", " where", " order by", " from", " WHERE ORDER BY ", " FROM WHERE "}, {}, 900);
  for (int n = 0; n < 300; ++n) {
    const std::string text = texts.Next(n);
    SCOPED_TRACE(testing::PrintToString(text));
    SetStatement(text);
    for (std::string_view token : tokens) {
      SetSearch(token);
      BreakClauses(*work);
    }
    const std::string expected = Out();
    const int expectedPos = work->Pos;

    SetStatement(text);
    const std::uint32_t held = BreakClauses(*work, list, tokens.size(), QuoteMarksIn(text));
    ASSERT_EQ(Out(), expected);
    EXPECT_EQ(work->Pos, expectedPos);
    EXPECT_EQ(((held >> 3) & 1) != 0, FirstOccurrenceIgnoringCase(text, " OR") != 0);
  }
}

class WrapLinesTest : public EngineTest {
 protected:
  void Wrap(std::string_view token, int tail, int limit) {
    SetSearch(token, tail, limit);
    WrapLines(*work);
  }
};

TEST_F(WrapLinesTest, ThreePassesBreakWhereTheRestOfTheLineIsLongEnough) {
  SetStatement("SELECT alpha, beta, gamma, delta");
  Wrap(", ", 1, 10);
  EXPECT_EQ(Out(), "SELECT alpha, beta\n\t, gamma, delta");
  EXPECT_EQ(work->TextLen, 34);
  Wrap(",", 0, 10);
  EXPECT_EQ(Out(), "SELECT alpha, beta\n\t, gamma, delta");
  Wrap(" ", 0, 10);
  EXPECT_EQ(Out(), "SELECT\n\t alpha, beta\n\t, gamma, delta");
  EXPECT_EQ(work->TextLen, 36);
  EXPECT_EQ(host.debugLines, (std::vector<std::string>{
                                 "KVZ-SearchFor=\", \" ThisLen=19 Sub=SELECT alpha, beta,\r\n",
                                 "KVZ-SearchFor=\" \" ThisLen=7 Sub=SELECT\r\n",
                             }));
}

TEST_F(WrapLinesTest, Cases) {
  struct Case {
    const char* name;
    std::string_view token;
    int tail;
    int limit;
    std::string text;
    std::string result;
  };
  const Case cases[] = {
      {"no line long enough", ", ", 1, 80, "SELECT a, b FROM t", "SELECT a, b FROM t"},
      {"rest of line exactly the limit", ", ", 1, 5, "xxxx, abc", "xxxx\n\t, abc"},
      {"rest of line one short", ", ", 1, 6, "xxxx, abc", "xxxx, abc"},
      {"a match at position 3 or less", ", ", 1, 2, "ab, cdef", "ab, cdef"},
      {"inside a literal", ", ", 1, 3, "xxxx 'a, b, c'", "xxxx 'a, b, c'"},
      {"inside a double-quoted name", " ", 0, 3, "xxxx \"a b c\"", "xxxx\n\t \"a b c\""},
      {"inside a bracketed name", " ", 0, 3, "xxxx [a b c]", "xxxx\n\t [a b c]"},
      {"a line break inside a literal does not end the line", " ", 0, 8, "xxxx 'a\nbcdefg'", "xxxx\n\t 'a\nbcdefg'"},
      {"a line break outside does", " ", 0, 8, "xxxx a\nbcdefg", "xxxx a\nbcdefg"},
      {"commas inside parentheses stay", ", ", 1, 10, "WHERE (a = 1 AND b = 2 AND c = 3, d)",
       "WHERE (a = 1 AND b = 2 AND c = 3, d)"},
      {"AND inside parentheses breaks", " AND ", 4, 10, "WHERE (a = 1 AND b = 2 AND c = 3, d)",
       "WHERE (a = 1\n\t AND b = 2\n\t AND c = 3, d)"},
      {"the token is matched in any case", " OR ", 3, 5, "xxxx or yyyy", "xxxx\n\t or yyyy"},
      {"OR that begins its line after blanks stays", " OR ", 3, 5, "WHERE (a = 1\n   OR b = 2)",
       "WHERE (a = 1\n   OR b = 2)"},
      {"while a later OR on its line breaks", " OR ", 3, 5, "WHERE (a = 1\n   OR b = 2 OR c = 3)",
       "WHERE (a = 1\n   OR b = 2\n\t OR c = 3)"},
      {"a comma that begins its line after blanks stays", ", ", 1, 5, "SELECT a\n    , bbbbbb",
       "SELECT a\n    , bbbbbb"},
      {"each blank of an indentation is passed over", " ", 0, 5, "xxxx\n        yyyyyyyy",
       "xxxx\n        yyyyyyyy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetStatement(c.text);
    Wrap(c.token, c.tail, c.limit);
    EXPECT_EQ(Out(), c.result);
    EXPECT_EQ(work->TextLen, static_cast<int>(c.result.size()));
  }
}

// The layout skips a pass whose limit no run reaches, so the bound must
// never fall short of what the pass itself counts.
TEST_F(WrapLinesTest, LongestRunBoundsWhatAPassCounts) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t longest;
  };
  const Case cases[] = {
      {"one line", "x x x", 5},
      {"the longer of two lines", "x x\nx x x x", 7},
      {"a break inside a literal joins its lines", "x x 'a\n b' x", 12},
      {"an even number of quotes to the right leaves a break free", "x 'a' x\nx 'b' x x", 9},
      {"one unpaired quote to the left does not hold the break", "x 'x x\nx x", 6},
      {"one unpaired quote to the right does", "x x\nx 'x x", 10},
      {"a double quote anywhere gives the whole text", "x \"a\" x\nx x", 11},
      {"a carriage return does not end a run", "x x\r\nx x", 4},
      {"nothing", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SurveyWrap(c.text, QuoteMarksIn(c.text)).longest, c.longest);
    SetStatement(c.text);
    Wrap(" ", 0, static_cast<int>(c.longest) + 1);
    EXPECT_EQ(Out(), c.text);
  }

  // The survey stops only at the characters it judges; a plain walk from
  // the right, a character at a time, must agree.
  const auto plainWalk = [](std::string_view text) {
    if (text.find('"') != std::string_view::npos) return text.size();
    bool quoted = false;
    std::size_t longest = 0;
    std::size_t runEnd = text.size();
    for (std::size_t at = text.size(); at-- > 0;) {
      if (text[at] == '\'') {
        quoted = !quoted;
      } else if (text[at] == '\n' && !quoted) {
        longest = std::max(longest, runEnd - at - 1);
        runEnd = at;
      }
    }
    return std::max(longest, runEnd);
  };
  MixedTexts texts({"ab", " ", "x"}, {"\n", "\n\t"}, 600, 4);
  for (int n = 0; n < 300; ++n) {
    const std::string text = texts.Next(n);
    SCOPED_TRACE(testing::PrintToString(text));
    ASSERT_EQ(SurveyWrap(text, QuoteMarksIn(text)).longest, plainWalk(text));
  }
}

// A comma pass can break only at a comma where no earlier pass began a
// line, and the survey must see one wherever it stands, and see none where
// a line was begun before each.
TEST_F(WrapLinesTest, TheSurveySeesALoneCommaWhereverItStands) {
  for (std::size_t at = 0; at < 200; ++at) {
    std::string text(200, 'x');
    text[at] = ',';
    SCOPED_TRACE(at);
    EXPECT_EQ(SurveyWrap(text, QuoteMarksIn(text)).commaMayBreak, at >= 3);
    if (at >= 3) {
      std::string begun = text;
      begun.replace(at - 2, 2, "\n\t");
      EXPECT_FALSE(SurveyWrap(begun, QuoteMarksIn(begun)).commaMayBreak);
      begun.replace(at - 3, 3, "\n\t,");
      EXPECT_FALSE(SurveyWrap(begun, QuoteMarksIn(begun)).commaMayBreak);
    }
  }
}

// The stage goes from stop to stop, passing runs where no break can go; a
// plain walk from the right, a character at a time, must agree with it on
// every pass.
TEST_F(WrapLinesTest, AgreesWithAPlainWalkOnMixedTexts) {
  struct Pass {
    std::string_view token;
    int tail;
  };
  const auto plainWalk = [](std::string text, Pass pass, int limit) {
    const std::string_view clipped = Clipped(pass.token);
    const bool commaOrSpace = clipped.empty() || clipped == ",";
    std::string padded(static_cast<std::size_t>(pass.tail) + 1, ' ');
    if (clipped.size() > padded.size()) return text;
    padded.replace(0, clipped.size(), clipped);
    const auto tokenAt = [&](std::size_t index) {
      for (std::size_t i = 0; i < padded.size(); ++i) {
        const char c = index + i < text.size() ? text[index + i] : ' ';
        if (UpperAscii(c) != padded[i]) return false;
      }
      return true;
    };
    bool inQuote = false;
    bool inDoubleQuote = false;
    bool inBracket = false;
    std::uint8_t depth = 0;
    int runLen = 0;
    std::vector<std::size_t> breaks;
    for (std::size_t pos = text.size(); pos >= 1; --pos) {
      const char c = text[pos - 1];
      if (c == '\n' && !inQuote && !inDoubleQuote) {
        runLen = 0;
        continue;
      }
      ++runLen;
      if (StepQuotes(inQuote, inDoubleQuote, inBracket, c, ']', '[')) continue;
      if (c == ')') {
        ++depth;
      } else if (c == '(' && depth > 0) {
        --depth;
      }
      if ((depth > 0 && commaOrSpace) || runLen < limit || !tokenAt(pos - 1) || pos <= 3) continue;
      if (text.substr(pos - 3, 2) == "\n\t" || text.substr(pos - 4, 3) == "\n\t,") {
        runLen = 0;
        continue;
      }
      if (OnlyBlanksBefore(text, pos - 1)) continue;
      breaks.push_back(pos);
      runLen = 0;
    }
    for (std::size_t pos : breaks) text.insert(pos - 1, "\n\t");
    return text;
  };
  // The last, a token that begins with a letter, stops the walk at either
  // case of it.
  constexpr Pass kPasses[] = {{", ", 1}, {",", 0}, {" OR ", 3}, {" AND ", 4}, {" ", 0}, {"AND ", 3}};
  MixedTexts texts({"ab", "cd", "ef", " "}, {" or ", " AND ", " and ", "\n", "\n\t", "(", ")", ", ", ","}, 600, 8);
  for (int n = 0; n < 300; ++n) {
    const std::string original = texts.Next(n);
    for (const int limit : {8, 20, 80, 120}) {
      std::string text = original;
      for (const Pass& pass : kPasses) {
        SCOPED_TRACE(testing::PrintToString(text) + " " + std::string(pass.token) + " " + std::to_string(limit));
        const std::string expected = plainWalk(text, pass, limit);
        // A comma pass said unable to break is not run at all.
        if (pass.token.front() == ',' && !SurveyWrap(text, QuoteMarksIn(text)).commaMayBreak) {
          ASSERT_EQ(Clipped(expected), Clipped(text));
        }
        SetStatement(text);
        Wrap(pass.token, pass.tail, limit);
        ASSERT_EQ(Out(), Clipped(expected));
        text = Out();
      }
    }
  }
}

TEST_F(WrapLinesTest, NoBreakNoTraceLine) {
  SetStatement("SELECT a, b FROM t");
  Wrap(", ", 1, 80);
  EXPECT_TRUE(host.debugLines.empty());
}

TEST_F(WrapLinesTest, EveryQualifyingMatchOfALongTextIsBroken) {
  // Each item is longer than the limit, so every comma begins a line, the
  // last ones far past where a fixed buffer would have ended.
  const std::string item = "[t0].[" + std::string(90, 'c') + "]";
  std::string text = "SELECT " + item;
  std::string expected = text;
  int commas = 0;
  while (text.size() < 40000) {
    text += ", " + item;
    expected += "\n\t, " + item;
    ++commas;
  }
  SetStatement(text);
  Wrap(", ", 1, 80);
  EXPECT_EQ(Out(), expected);
  EXPECT_EQ(work->TextLen, static_cast<int>(expected.size()));
  EXPECT_EQ(host.debugLines.size(), static_cast<std::size_t>(commas));

  // A second pass finds every line already begun.
  host.debugLines.clear();
  Wrap(",", 0, 80);
  EXPECT_EQ(Out(), expected);
  EXPECT_TRUE(host.debugLines.empty());
}

TEST_F(WrapLinesTest, TheDebugLineOfABreakDeepInALongTextShowsItsStart) {
  const std::string text = std::string(30000, 'x') + ", " + std::string(100, 'y');
  SetStatement(text);
  Wrap(", ", 1, 80);
  const std::string line = "KVZ-SearchFor=\", \" ThisLen=30001 Sub=" + text;
  EXPECT_EQ(host.debugLines, std::vector<std::string>{line.substr(0, 499)});
}

TEST_F(WrapLinesTest, TheDebugLineDropsTheSpacesBeforeTheToken) {
  // The " " pass breaks again and again inside one run of spaces; each line
  // shows the text up to its last non-space only.
  const std::string text = "x" + std::string(1000, ' ') + std::string(130, 'y');
  SetStatement(text);
  Wrap(" ", 0, 120);
  std::string expected = text;
  std::vector<std::string> lines;
  for (int pos = 1001; pos > 3; pos -= 120) {
    expected.insert(static_cast<std::size_t>(pos - 1), "\n\t");
    lines.push_back("KVZ-SearchFor=\" \" ThisLen=" + std::to_string(pos) + " Sub=x\r\n");
  }
  EXPECT_EQ(Out(), expected);
  EXPECT_EQ(host.debugLines, lines);
}

// The layout notes every break it puts in, in the order of the text, and
// nothing else: undoing what it noted gives back the text it was given.
TEST_F(WrapLinesTest, TheLayoutNotesEveryBreakItPutsIn) {
  struct Pass {
    std::string_view token;
    int tail;
  };
  constexpr Pass kPasses[] = {{", ", 1}, {",", 0}, {" OR ", 3}, {" AND ", 4}, {" ", 0}};
  MixedTexts texts({"ab", "cd", " ", " where ", " from "}, {" or ", " AND ", "\n", "\n\t", "(", ")", ", ", ","}, 600, 8);
  for (int n = 0; n < 200; ++n) {
    const std::string original(Clipped(texts.Next(n)));
    SCOPED_TRACE(testing::PrintToString(original));
    SetStatement(original);
    for (std::string_view token : {" WHERE ", " FROM "}) {
      SetSearch(token);
      BreakClauses(*work);
    }
    for (const Pass& pass : kPasses) Wrap(pass.token, pass.tail, 20);
    ASSERT_TRUE(work->Breaks.For(work->ClipOut));
    std::string undone = Out();
    const auto& noted = work->Breaks.List();
    for (std::size_t k = noted.size(); k-- > 0;) {
      if (k > 0) {
        ASSERT_LT(noted[k - 1].at, noted[k].at);
      }
      ASSERT_EQ(undone[noted[k].at], '\n');
      if (noted[k].kind == LayoutBreaks::Kind::kWrap) {
        ASSERT_EQ(undone[noted[k].at + 1], '\t');
        undone.erase(noted[k].at, 2);
      } else {
        undone[noted[k].at] = ' ';
      }
    }
    ASSERT_EQ(undone, original);
  }
}

class IndentationTest : public EngineTest {
 protected:
  std::string TakeOff(std::string_view text) {
    SetStatement(text);
    TakeOffIndentation(*work);
    EXPECT_EQ(work->TextLen, static_cast<int>(Out().size()));
    return Out();
  }
};

TEST_F(IndentationTest, TheIndentationAllLinesOfCodeShareGoes) {
  struct Case {
    const char* name;
    std::string text;
    std::string result;
  };
  const Case cases[] = {
      {"a log's six blanks, the first line's counted", "      SELECT a\n      FROM t\n        WHERE b = 1",
       "SELECT a\nFROM t\n  WHERE b = 1"},
      {"TABs", "\tSELECT a\n\tFROM t\n\t\tWHERE b = 1", "SELECT a\nFROM t\n\tWHERE b = 1"},
      {"a TAB and spaces do not match", "\tSELECT a\n    FROM t", "\tSELECT a\n    FROM t"},
      {"blanks compared character for character", " \tSELECT a\n \t FROM t\n  WHERE b", "\tSELECT a\n\t FROM t\n WHERE b"},
      {"a first line flush after the quote keeps the others", "SELECT a\n    FROM t", "SELECT a\n    FROM t"},
      {"a first line with blanks after the quote", "    SELECT a\n    FROM t", "SELECT a\nFROM t"},
      {"a first line that is empty does not count", "\n        SELECT a\n        FROM t\n    ",
       "\nSELECT a\nFROM t\n"},
      {"lines of blanks alone become empty", "  SELECT a\n \t \n  FROM t", "SELECT a\n\nFROM t"},
      {"a line that begins inside a literal stays", "  SELECT 'a\n b\n' AS x\n  FROM t",
       "SELECT 'a\n b\n' AS x\nFROM t"},
      {"and counts for nothing", "    SELECT 'a\nb'\n    FROM t", "SELECT 'a\nb'\nFROM t"},
      {"a line of blanks inside a literal stays", "  SELECT 'a\n   \n'\n  FROM t", "SELECT 'a\n   \n'\nFROM t"},
      {"inside quoted names", "  SELECT \"a\n  b\", [c\n  d], `e\n  f`\n  FROM t",
       "SELECT \"a\n  b\", [c\n  d], `e\n  f`\nFROM t"},
      {"a doubled quote keeps the literal open", "  SELECT 'it''s\n  x'\n  FROM t", "SELECT 'it''s\n  x'\nFROM t"},
      {"a quote in a comment opens nothing", "  SELECT a -- it's\n  FROM t", "SELECT a -- it's\nFROM t"},
      {"CR LF lines", "   SELECT a\r\n   FROM t\r\n   \r\n   WHERE b", "SELECT a\r\nFROM t\r\n\r\nWHERE b"},
      {"a one-line statement loses its leading blanks", " \t SELECT a FROM t", "SELECT a FROM t"},
      {"nothing to take off", "SELECT a\nFROM t", "SELECT a\nFROM t"},
      {"blanks alone", " \t ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TakeOff(c.text), c.result);
  }
}

class EdgeBlanksTest : public EngineTest {
 protected:
  std::string TakeOff(std::string_view text) {
    SetStatement(text);
    TakeOffEdgeBlanks(*work);
    EXPECT_EQ(work->TextLen, static_cast<int>(Out().size()));
    return Out();
  }
};

TEST_F(EdgeBlanksTest, NoLineEndsInBlanksAndNoBlankLinesAtEitherEnd) {
  struct Case {
    const char* name;
    std::string text;
    std::string result;
  };
  const Case cases[] = {
      {"blanks before line ends", "SELECT a \t\nFROM t  \r\nWHERE b", "SELECT a\nFROM t\r\nWHERE b"},
      {"a line of blanks alone becomes empty", "SELECT a\n   \nFROM t", "SELECT a\n\nFROM t"},
      {"blanks inside a literal at a line end stay", "SELECT 'a  \nb', \"c \n\", [d\t\r\n]  \nFROM t",
       "SELECT 'a  \nb', \"c \n\", [d\t\r\n]\nFROM t"},
      {"blanks in a comment do not", "SELECT a -- it's  \nFROM t", "SELECT a -- it's\nFROM t"},
      {"leading line ends and blanks", "\r\n\n  \t SELECT a\n  FROM t", "SELECT a\n  FROM t"},
      {"trailing line ends and blanks", "SELECT a\n\t\r\n\n\t", "SELECT a"},
      {"a text ending inside an unclosed literal keeps its end", "SELECT 'abc\t\n\t", "SELECT 'abc\t\n\t"},
      {"an unclosed name too", "SELECT [abc\n\n\t", "SELECT [abc\n\n\t"},
      {"a closed literal at the end", "SELECT 'a\n'\t\n", "SELECT 'a\n'"},
      {"a CR alone is no line end", "SELECT a \rFROM t", "SELECT a \rFROM t"},
      {"blanks alone", "\n \t\r\n", ""},
      {"nothing to take off", "SELECT a\nFROM t", "SELECT a\nFROM t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TakeOff(c.text), c.result);
  }
}

// Line ends are looked at 64 bytes at a time first; blanks before one must
// be seen wherever the blocks' edges fall.
TEST_F(EdgeBlanksTest, BlanksBeforeALineEndAreSeenWhereverItStands) {
  for (const std::string_view end : {"\n", "\r\n"}) {
    for (std::size_t at = 2; at < 197; ++at) {
      std::string text(200, 'x');
      text.replace(at, end.size(), end);
      std::string expected = text;
      text[at - 1] = '\t';
      expected.erase(at - 1, 1);
      SCOPED_TRACE(testing::PrintToString(text));
      EXPECT_EQ(TakeOff(text), expected);
    }
  }
}

// In these texts kClause marks where a clause break put a LF in place of a
// space and kWrap where a wrap break put in a LF and a TAB; every other
// line break came with the capture.
constexpr char kClause = '\x01';
constexpr char kWrap = '\x02';

class DropQuotedBreaksTest : public EngineTest {
 protected:
  // Puts the text with its layout breaks into ClipOut, noted as the layout
  // stages note them, and runs the stage.
  std::string Drop(std::string_view marked) {
    std::string text;
    std::vector<LayoutBreaks::Break> noted;
    for (char c : marked) {
      if (c == kClause || c == kWrap) {
        noted.push_back({text.size(), c == kClause ? LayoutBreaks::Kind::kClause : LayoutBreaks::Kind::kWrap});
        text += c == kClause ? "\n" : "\n\t";
      } else {
        text.push_back(c);
      }
    }
    SetStatement(text);
    work->Breaks.Track(work->ClipOut);
    work->Breaks.List() = noted;
    DropQuotedBreaks(*work);
    EXPECT_EQ(work->TextLen, static_cast<int>(Out().size()));
    return Out();
  }
};

TEST_F(DropQuotedBreaksTest, TakesBackOnlyTheLayoutsBreaksInsideLiteralsAndNamesAndCountsThem) {
  EXPECT_EQ(Drop("SELECT 'line1\r\nline2' AS [my\ncol]\nFROM t 'x\x02, y\x01" "FROM"),
            "SELECT 'line1\r\nline2' AS [my\ncol]\nFROM t 'x, y FROM");
  EXPECT_EQ(host.debugLines, std::vector<std::string>{"KVZ-FixCnt=2\r\n"});
}

TEST_F(DropQuotedBreaksTest, Cases) {
  struct Case {
    const char* name;
    std::string text;
    std::string result;
  };
  const Case cases[] = {
      {"nothing quoted", "SELECT a\r\n\x01" "FROM t\x02, b", "SELECT a\r\n\nFROM t\n\t, b"},
      {"the capture's breaks in literals and names stay", "SELECT 'a\r\nb', \"c\nd\", [e\nf]\x01" "FROM t",
       "SELECT 'a\r\nb', \"c\nd\", [e\nf]\nFROM t"},
      {"a clause break in an unclosed literal turns back into its blank", "SELECT 'abc\x01" "FROM t",
       "SELECT 'abc FROM t"},
      {"a wrap break in an unclosed literal goes whole", "SELECT 'abc\x02, def", "SELECT 'abc, def"},
      {"a break before the unpaired quote stays", "SELECT a\x02, 'b\x02, c", "SELECT a\n\t, 'b, c"},
      {"in a bracketed name", "SELECT [a\x02 b] x", "SELECT [a b] x"},
      {"a quote inside a double-quoted name", "SELECT \"it's\nx\" AS c\x01" "FROM t",
       "SELECT \"it's\nx\" AS c FROM t"},
      {"a doubled quote keeps the literal open", "SELECT 'it''s\x01x' FROM t", "SELECT 'it''s x' FROM t"},
      {"right after the opening quote is inside", "SELECT '\x02x'", "SELECT 'x'"},
      {"right after the closing quote is outside", "SELECT 'x'\x01" "FROM t", "SELECT 'x'\nFROM t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Drop(c.text), c.result);
  }
}

TEST_F(DropQuotedBreaksTest, BreaksNotedForAnotherTextAreNotTakenBack) {
  Drop("x");
  work->Breaks.List() = {{3, LayoutBreaks::Kind::kWrap}};
  SetStatement("x 'a\n\tb");
  DropQuotedBreaks(*work);
  EXPECT_EQ(Out(), "x 'a\n\tb");
}

// The stage is checked against a plain walk with the quote rule on texts
// whose marks and breaks fall anywhere.
TEST_F(DropQuotedBreaksTest, AgreesWithAPlainWalkOnMixedTexts) {
  const auto plainWalk = [](std::string_view text) {
    bool inQuote = false;
    bool inDoubleQuote = false;
    bool inBracket = false;
    std::string out;
    for (const char c : text) {
      const bool inside = inQuote || inDoubleQuote || inBracket;
      if (c == kClause) {
        out += inside ? " " : "\n";
      } else if (c == kWrap) {
        out += inside ? "" : "\n\t";
      } else {
        StepQuotes(inQuote, inDoubleQuote, inBracket, c, '[', ']');
        out.push_back(c);
      }
    }
    return out;
  };
  MixedTexts texts({"a", "b", " ", "\r", "\n", "x", "y", "z"},
                   {std::string_view(&kClause, 1), std::string_view(&kWrap, 1)}, 300, 8);
  for (int n = 0; n < 400; ++n) {
    const std::string text = texts.Next(n) + "x";
    SCOPED_TRACE(testing::PrintToString(text));
    ASSERT_EQ(Drop(text), plainWalk(text));
  }
}

TEST_F(DropQuotedBreaksTest, TracesTheCountEvenWhenZero) {
  Drop("SELECT a FROM t");
  Drop("x 'a\r\nb\x02, c\x01y' y");
  EXPECT_EQ(host.debugLines, (std::vector<std::string>{"KVZ-FixCnt=0\r\n", "KVZ-FixCnt=2\r\n"}));
}

TEST_F(DropQuotedBreaksTest, AQuoteStateLeftByAnEarlierStageDoesNotCount) {
  work->InQuote = true;
  EXPECT_EQ(Drop("SELECT a\x01" "FROM t"), "SELECT a\nFROM t");
}

// The layout runs before the values go in on both roads; what it put in
// must be found again after them, and only that.
TEST_F(DropQuotedBreaksTest, ThroughAWholeRepair) {
  const std::string longList = ", " + std::string(60, 'a') + ", " + std::string(60, 'b');
  struct Case {
    const char* name;
    std::string clip;
    std::string result;
  };
  const Case cases[] = {
      {"a line break in the statement's literal and in a value, by number",
       "exec p N'INSERT INTO t VALUES (@P1, ''line1\nline2'')',N'@P1 nvarchar(9)',N'x\ny'",
       "INSERT INTO t VALUES (N'x\ny', 'line1\nline2')"},
      {"the same by name",
       "exec sp_executesql N'INSERT INTO t VALUES (@p0, ''line1\r\nline2'')',N'@p0 nvarchar(9)',@p0=N'x\r\ny'",
       "INSERT INTO t VALUES ('x\r\ny', 'line1\r\nline2')"},
      {"an unpaired quote: the wrap breaks after it go whole, by number",
       "exec p N'SELECT ''x, @P1" + longList + "',N'@P1 int',123456789", "SELECT 'x, 123456789" + longList},
      // A call's statement is read as SQL: the unpaired quote opens a
      // literal that runs to the end, and the layout breaks only before it.
      {"the same by name, the value before the quote: the literal is not broken",
       "exec sp_executesql N'SELECT @p1, ''x" + longList + "',N'@p1 int',@p1=123456789",
       "SELECT 123456789\n\t, 'x" + longList},
      {"an unpaired quote after a value and clause breaks that stay",
       "exec sp_executesql N'SELECT @p1 FROM t WHERE a = ''x" + longList + "',N'@p1 int',@p1=N'v'",
       "SELECT 'v'\nFROM t\nWHERE a =\n\t 'x" + longList},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Repair(c.clip), c.result);
  }
}

}  // namespace
}  // namespace morwick::test

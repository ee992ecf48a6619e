// The repair invariants in the normal build: every capture and log excerpt
// of the test data and every input the fuzzer once broke go through the same
// checks as the fuzzer's inputs; and the checks themselves catch what they
// are for.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "repair_invariants.h"

namespace morwick::fuzz {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> ReplayInputs() {
  const fs::path source = MORWICK_SOURCE_DIR;
  std::vector<fs::path> inputs;
  for (const fs::path& dir : {source / "tests" / "data", source / "tests" / "fuzz" / "regressions"}) {
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      const fs::path& p = entry.path();
      const bool capture = p.extension() == ".in" || p.extension() == ".log" || p.extension() == ".sql";
      const bool regression = p.parent_path().filename() == "regressions" && p.extension() != ".md";
      if (entry.is_regular_file() && (capture || regression)) inputs.push_back(p);
    }
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

TEST(RepairInvariants, HoldForEveryCaptureAndRegression) {
  const std::vector<fs::path> inputs = ReplayInputs();
  ASSERT_FALSE(inputs.empty());
  for (const fs::path& p : inputs) {
    std::ifstream in(p, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(CheckRepair(bytes), "") << p;
  }
}

TEST(RepairInvariants, WhichTextsOnlyTheLayoutTouches) {
  struct Case {
    std::string_view text;
    bool onlyBreaks;
    bool onlyBlanks;
  };
  const Case cases[] = {
      {"SELECT a, b, c", true, true},
      {"SELECT a FROM t", false, true},       // a clause keyword breaks a line
      {"SELECT a from", false, true},         // ... also at the very end
      {"select a  fromage", true, true},      // not a keyword
      {"SELECT @P1, b", false, true},         // a placeholder with no value
      {"SELECT \"a\", b", false, true},       // a quoted name may lose line breaks
      {"SELECT a\r\n, b", false, true},
      {"SELECT 'a', b", false, false},        // a literal: values may go in
      {"exec p N'SELECT a'", false, false},
      {"SELECT [a], b", false, false},
      {"Preparing: SELECT ?", false, false},  // statement and values printed apart
      {"Query parameters: $1 = 5", false, false},
      {"SELECT ?; :p0 = 5", false, false},
      {"-- @a=5\nSELECT a, b", false, false},
      {"SELECT ?; :p1 = 5", true, true},
      {"SELECT a &gt; b", false, false},     // decoded as XML
      {"SELECT a & b", false, false},
      {" (@a int)SELECT a", false, false},   // the declarations come off
      {"(a)SELECT a", true, true},
      {"(SELECT a) UNION (SELECT @b)", false, false},
  };

  for (const Case& c : cases) {
    EXPECT_EQ(OnlyBreaksGoIn(c.text), c.onlyBreaks) << c.text;
    EXPECT_EQ(OnlyBlanksChange(c.text), c.onlyBlanks) << c.text;
  }
}

TEST(RepairInvariants, ComparisonsCatchWhatALayoutMustNotDo) {
  struct Case {
    std::string_view input;
    std::string_view result;
    bool breaksInOk;
    bool blanksOk;
  };
  const Case cases[] = {
      {"SELECT a, b", "SELECT a,\n\t b", true, true},
      {"SELECT a, b   ", "SELECT a, b", true, true},   // trailing spaces are not text
      {"SELECT a, b", "SELECT a, ", false, false},     // cut
      {"SELECT a, b", "SELECT a,\n b", false, true},   // a LF without its TAB
      {"SELECT a, b", "SELECT a,\tb", false, true},    // a TAB for a space
      {"SELECT a, b", "SELECT a, c", false, false},
      {"SELECT a, b", "SELECT a, bb", false, false},
      {" \tSELECT a, b\t", "SELECT a, b", true, true},        // the ends' blanks go
      {"SELECT a \t OR b", "SELECT a\n\t OR b", true, true},  // those before a break go
      {"SELECT a OR b", "SELECT a\n\t  OR b", false, true},    // a blank too many after it
      {"SELECT a\t OR b", "SELECT a\n\t \tOR b", false, true}, // blanks out of their order
      {"SELECT a  b", "SELECT a b", false, true},              // blanks taken off elsewhere
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareWithBreaksIn(c.input, c.result).empty(), c.breaksInOk) << c.result;
    EXPECT_EQ(CompareIgnoringBlanks(c.input, c.result).empty(), c.blanksOk) << c.result;
  }
}

TEST(RepairInvariants, LooseBlanksAreFoundOnlyOutsideLiteralsAndNames) {
  struct Case {
    std::string_view result;
    bool tidy;
  };
  const Case cases[] = {
      {"SELECT a\nFROM t", true},
      {"", true},
      {"SELECT a \nFROM t", false},
      {"SELECT a\t\r\nFROM t", false},
      {"SELECT a\n\nFROM t", true},  // an empty line is no line of blanks
      {"SELECT a\n  \nFROM t", false},
      {"\nSELECT a", false},
      {" SELECT a", false},
      {"SELECT a\n", false},
      {"SELECT 'a  \nb', \"c \n\", [d \r\n], `e \n`", true},
      {"SELECT a -- it's \nFROM t", false},
      {"SELECT 'abc \n\t", true},  // ends inside an unclosed literal
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindLooseBlanks(c.result).empty(), c.tidy) << testing::PrintToString(std::string(c.result));
  }
}

}  // namespace
}  // namespace morwick::fuzz

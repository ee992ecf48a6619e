// Placeholders replaced by their values, right to left.
#include <string>
#include <vector>

#include "engine/substitute.h"
#include "engine_test_support.h"

namespace morwick::test {
namespace {

// Runs SubstituteParms over a table of cases and checks its results. Each case loads a fresh queue
// of numbered values, sets the statement, and substitutes. It then checks four things: the text
// that comes out, the stored text length, the position left at 0, and the stop messages the host
// received. A placeholder with no entry is reported to the host as a stop. Once that stop is
// ignored, the placeholder stays in the text as written.
struct SubstituteCase {
  const char* name;
  Entries queue;
  std::string statement;
  std::string result;
  std::vector<std::string> stops = {};  // each answered with Ignore
};

class SubstituteTest : public EngineTest {
 protected:
  void Verify(const SubstituteCase& c) {
    SCOPED_TRACE(c.name);
    // Verify runs many cases on one fixture, so entries from the case before must go before this
    // case's queue is appended.
    work->PQ.RemoveAll();
    for (const auto& [number, value] : c.queue) Append(number, value);
    SetStatement(c.statement);
    SubstituteParms(*work);
    EXPECT_EQ(Out(), c.result);
    // The stored length must follow the text as it grows or shrinks, not the length of the
    // statement that went in.
    EXPECT_EQ(work->TextLen, static_cast<int>(c.result.size()));
    EXPECT_EQ(work->Pos, 0);
    // Stops are compared in the order the host got them, so an unexpected or reordered stop fails
    // the case.
    EXPECT_EQ(host.stops, c.stops);
    // Cleared so the next case in the loop sees only its own stops.
    host.stops.clear();
  }
};

TEST_F(SubstituteTest, Placeholders) {
  // Numbers 1 to 3 only; any placeholder naming another number, or not followed by digits, is left
  // alone.
  const Entries positional = {{1, "5"}, {2, "N'x,y'"}, {3, "7"}};
  const SubstituteCase cases[] = {
      {"positional values", positional, "a=@P2,b=@p1+@P3*@x", "a=N'x,y',b=5+7*@x"},
      {"named values, the last at the very end", {{0, "5"}, {1, "'a b'"}}, "x=@0 OR y=@1", "x=5 OR y='a b'"},
      {"no placeholder", positional, "SELECT 1 FROM t", "SELECT 1 FROM t"},
      {"a leading zero", {{7, "x"}}, "@P07+@P7", "x+x"},
      {"a third digit is not read without a value of that number", {{12, "5"}}, "@P123", "53"},
      {"all digits when a value has their number", {{12, "5"}, {120, "x"}, {1200, "y"}}, "@P120,@P12,@1200,@P1201",
       "x,5,y,501"},
      {"not placeholders", positional, "@x @@ROWCOUNT @Px @", "@x @@ROWCOUNT @Px @"},
      {"inside a literal too", positional, "WHERE n = 'id @P1'", "WHERE n = 'id 5'"},
      {"a value is never examined again", {{1, "N'@P2'"}, {2, "9"}}, "a = @P1", "a = N'@P2'"},
      {"a value's own space stays", {{1, "N'x' "}}, "WHERE a=@P1 AND b=1", "WHERE a=N'x'  AND b=1"},
      {"two characters at the end", positional, "x=@1", "x=5"},
      {"three characters at the end", {{12, "7"}}, "x=@12", "x=7"},
      {"the same number twice", positional, "@P1+@P1", "5+5"},
      {"an empty value removes the placeholder", {{1, ""}}, "a@P1b", "ab"},
      {"a value ending in spaces at the very end", {{1, "5  "}}, "a=@P1", "a=5"},
  };
  for (const SubstituteCase& c : cases) Verify(c);
}

TEST_F(SubstituteTest, AfterIgnoreAPlaceholderWithoutEntryStaysAsWritten) {
  // For example, stop(3) yields "Error on Get Q Pointer:3/Entry Not Found".
  const auto stop = [](int number) { return "Error on Get Q Pointer:" + std::to_string(number) + "/Entry Not Found"; };
  // The scan runs right to left, so in "@P8+@1+@P9" the stop for 9 comes before the stop for 8.
  const SubstituteCase cases[] = {
      {"the last one", {{1, "5"}, {2, "6"}}, "x = @P1 AND y = @P2 AND z = @P3", "x = 5 AND y = 6 AND z = @P3",
       {stop(3)}},
      {"before any value was found", {{1, "5"}, {2, "6"}}, "@P3,@P1", "@P3,5", {stop(3)}},
      {"several, in the order of the scan", {{1, "5"}}, "@P8+@1+@P9", "@P8+5+@P9", {stop(9), stop(8)}},
      {"two digits, neither number held", {{1, "a"}}, "a=@P120", "a=@P120", {stop(12)}},
      {"a value's digit does not complete it", {{1, "5"}}, "@P9@P1", "@P95", {stop(9)}},
      {"a placeholder left of it still gets its value", {{1, "5"}, {12, "c"}}, "@P12@P4", "c@P4", {stop(4)}},
  };
  for (const SubstituteCase& c : cases) Verify(c);
}

// Zero is looked up like any other number: with only entry 1 held, @P0 raises a stop for 0.
TEST_F(SubstituteTest, PlaceholderZeroWithoutEntryZero) {
  Append(1, "5");
  SetStatement("a = @P0");
  SubstituteParms(*work);
  EXPECT_EQ(host.stops, std::vector<std::string>{"Error on Get Q Pointer:0/Entry Not Found"});
}

TEST_F(SubstituteTest, NoDigitIsReadFromAValuePutIn) {
  // The digits of a placeholder stop where the value put in to its right
  // begins, whatever numbers the queue holds; every value itself stays as
  // it went in.
  const SubstituteCase cases[] = {
      {"a value's digit does not complete the placeholder before it", {{1, "7"}, {2, "5"}, {15, "F"}}, "@P1@P2",
       "75"},
      {"two digits of its own, not a third from the value", {{2, "0"}, {12, "b"}, {120, "c"}}, "@P12@P2", "b0"},
      {"all its own digits when a value has their number", {{2, "0"}, {120, "c"}}, "@P120@P2", "c0"},
      {"one digit of its own before an empty value", {{1, "a"}, {12, ""}, {13, "z"}}, "@1@P123", "a3"},
      {"an empty value removes just its placeholder", {{1, "a"}, {2, ""}}, "@P1@P2x", "ax"},
      {"values put in side by side", {{1, "x@P2"}, {2, "y"}}, "@P1@P2@P1", "x@P2yx@P2"},
      // The result outgrows the room first kept for it just before the
      // placeholder to the left is read.
      {"a placeholder read across a move of the result", {{1, "a"}, {2, "5" + std::string(40, 'x')}, {15, "F"}},
       "@P1@P2", "a5" + std::string(40, 'x')},
  };
  for (const SubstituteCase& c : cases) Verify(c);
}

// Numbers of one to four digits sit side by side here. Each must find its own value, for instance
// @P12 not taking the value of 1, and no stop may be raised.
TEST_F(SubstituteTest, ManyPlaceholdersEachGetTheirOwnValue) {
  std::string statement = "IN (";
  std::string result = "IN (";
  for (int n = 1; n <= 5000; ++n) {
    Append(n, "v" + std::to_string(n));
    statement += (n == 1 ? "@P" : ",@P") + std::to_string(n);
    result += (n == 1 ? "v" : ",v") + std::to_string(n);
  }
  SetStatement(statement + ")");
  SubstituteParms(*work);
  EXPECT_EQ(Out(), result + ")");
  EXPECT_TRUE(host.stops.empty());
}

// The statement is 200 × 9 + 2 = 1802 characters. Each value is 503, so the result is 200 × (2 +
// 503 + 4) + 503 = 102303 characters, far more than the room the statement held.
TEST_F(SubstituteTest, AResultFarLongerThanTheTextIsKeptWhole) {
  const std::string value = "N'" + std::string(500, 'v') + "'";
  std::string statement;
  std::string result;
  for (int i = 0; i < 200; ++i) {
    statement += "a=@P1 OR ";
    result += "a=" + value + " OR ";
  }
  Append(1, value);
  // The last placeholder is the two-character form, standing at the very end with nothing after
  // it.
  SetStatement(statement + "@1");
  SubstituteParms(*work);
  EXPECT_EQ(Out(), result + value);
  // The stored length must be the full 102303, so nothing of the grown result is cut off.
  EXPECT_EQ(work->TextLen, static_cast<int>(result.size() + value.size()));
}

}  // namespace
}  // namespace morwick::test

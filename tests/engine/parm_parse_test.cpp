// The two readers of the parameter part, driven on their own as RepairSql
// would call them.
#include <string>

#include "engine/parm_parse.h"
#include "engine_test_support.h"

namespace morwick::test {
namespace {

// entries lists each (number, value) pair the queue must hold afterwards, in append order.
struct ParseCase {
  const char* name;
  std::string parmText;
  Entries entries;
};

class ParseTest : public EngineTest {
 protected:
  // The fixture's work is shared by every case of a loop, so the queue and its buffer are emptied
  // first. Otherwise one case's entries would show up in the next.
  void Verify(void (*parser)(RepairWork&), const ParseCase& c) {
    SCOPED_TRACE(c.name);
    work->PQ.RemoveAll();
    work->PQ.ClearBuffer();
    SetParmText(c.parmText);
    parser(*work);
    EXPECT_EQ(QueueEntries(), c.entries);
    // A parser reports a failed append as a stop message, so none may appear here.
    EXPECT_TRUE(host.stops.empty());
  }
};

// Everything before the first comma is passed over. Each later argument gets the next number, but
// an empty one and an @... out variable get none. A blank ends a value and stays with it, and CR
// LF outside quotes ends the list, while quotes keep commas and line ends inside. So ",5,N'x,y',@v
// out,7\r\nselect @v" yields 1=5, 2=N'x,y' and 3=7.
TEST_F(ParseTest, Positional) {
  const ParseCase cases[] = {
      {"values, a quoted comma, a skipped variable and a line end",
       ",5,N'x,y',@v out,7\r\nselect @v",
       {{1, "5"}, {2, "N'x,y'"}, {3, "7"}}},
      {"empty", "", {}},
      {"a space after a comma is a value of its own", ", 5, N'x'\r\n", {{1, " "}, {2, "5"}, {3, " "}, {4, "N'x'"}}},
      {"an empty argument takes no number", ",5,,6\r\n", {{1, "5"}, {2, "6"}}},
      {"only the text before the first comma is passed over", ",N'@P1 int',5\r\n", {{1, "N'@P1 int'"}, {2, "5"}}},
      {"a space ends a value and stays with it", ",5,N'a' x\r\n", {{1, "5"}, {2, "N'a' "}, {3, "x"}}},
      {"a line end inside quotes belongs to the value", ",N'a\r\nb'\r\n", {{1, "N'a\r\nb'"}}},
      {"output variables are passed over", ",@p1 out,@p2 out,5\r\n", {{1, "5"}}},
      {"the value at the very end is taken", ",5,6", {{1, "5"}, {2, "6"}}},
      {"a trailing comma adds nothing", ",5,6,", {{1, "5"}, {2, "6"}}},
      {"a trailing empty argument adds nothing", ",5,,", {{1, "5"}}},
      {"a skipped argument at the end adds nothing", ",5,@p1 out", {{1, "5"}}},
      {"an unclosed literal at the end is still a value", ",5,'a,b", {{1, "5"}, {2, "'a,b"}}},
      {"no comma at all", "5", {}},
  };
  for (const ParseCase& c : cases) Verify(ParsePositionalParms, c);
}

TEST_F(ParseTest, PositionalLeavesTheUnreadRest) {
  SetParmText(",5,N'x,y',@v out,7\r\nselect @v");
  ParsePositionalParms(*work);
  // The text left over starts at the last value taken, not after it.
  EXPECT_EQ(work->ParmText.Text(), "7\r\nselect @v");
}

TEST_F(ParseTest, PositionalCountsFromTheFirstNumberItIsGiven) {
  // Numbering starts at whatever FirstParmNo holds; the other cases start at 1.
  work->FirstParmNo = 0;
  Verify(ParsePositionalParms, {"zero-based", ",N'EMEA',1000\r\n", {{0, "N'EMEA'"}, {1, "1000"}}});
}

TEST_F(ParseTest, PositionalNumbersGoOnPast255) {
  std::string text;
  for (int i = 1; i <= 257; ++i) text += "," + std::to_string(i);
  SetParmText(text);
  ParsePositionalParms(*work);
  const Entries entries = QueueEntries();
  // 257 values take the numbers 1 to 257, and none wraps after 255, so the entry at index 254
  // holds number 255.
  ASSERT_EQ(entries.size(), 257u);
  EXPECT_EQ(entries[254], (std::pair<int, std::string>{255, "255"}));
  EXPECT_EQ(entries[255], (std::pair<int, std::string>{256, "256"}));
  EXPECT_EQ(entries[256], (std::pair<int, std::string>{257, "257"}));
}

TEST_F(ParseTest, PositionalKeepsALongValueWhole) {
  const std::string value(450, '7');
  // A value of 450 characters is stored whole.
  Verify(ParsePositionalParms, {"450 characters", "," + value + "\r\n", {{1, value}}});
}

// The declaration literal after the first comma is cut away. Then each @name=value is stored under
// the number formed by the name's first three digits, wherever they stand: @p1234 gives 123, "@a1
// x @b2" gives 12, and a name without digits gives 0. An upper-case N before a literal goes,
// unless the quoted part holds a byte from 128 on. NULL keeps its N.
TEST_F(ParseTest, Named) {
  const ParseCase cases[] = {
      {"declarations are cut away, then assignments", ",N'@0 int,@1 char(9)',@0=5,@1=N'a b'", {{0, "5"}, {1, "'a b'"}}},
      {"a named call as captured",
       ",N'@p0 nvarchar(256),@p1 int',@p0=N'ann@example.com',@p1=12",
       {{0, "'ann@example.com'"}, {1, "12"}}},
      {"only the first three digits count", ",@p1234=5", {{123, "5"}}},
      {"a name without digits is number 0", ",@x=5", {{0, "5"}}},
      {"numbers past 255 stay whole", ",@300=5", {{300, "5"}}},
      {"only an upper-case N is dropped", ",@1=n'x'", {{1, "n'x'"}}},
      {"NULL keeps its N", ",@1=NULL,@2=N'x'", {{1, "NULL"}, {2, "'x'"}}},
      {"a literal with bytes from 128 on keeps its N", ",@1=N'\xE6\x9D\xB1',@2=N'O''Br\xC3\xA9'", {{1, "N'\xE6\x9D\xB1'"}, {2, "N'O''Br\xC3\xA9'"}}},
      {"what follows the closing quote does not count", ",@1=N'ab''cdefghij',@2=N'\xC3\xA9'",
       {{1, "'ab''cdefghij'"}, {2, "N'\xC3\xA9'"}}},
      {"a byte from 128 on after the literal does not count", ",@1=N'a''b',@2='\xC3\xA9'", {{1, "'a''b'"}, {2, "'\xC3\xA9'"}}},
      {"an unclosed literal is judged up to the end", ",@1=N'ab", {{1, "'ab"}}},
      {"a space after the equals sign is a value", ",@1= 5", {{1, " "}}},
      {"without a comma nothing is stored", "@1=5", {}},
      {"a line end closes the list", ",@0=5\r\n@1=6", {{0, "5"}}},
      {"the name runs up to the equals sign", ",@a1 x @b2=5", {{12, "5"}}},
      {"empty", "", {}},
  };
  for (const ParseCase& c : cases) Verify(ParseNamedParms, c);
}

TEST_F(ParseTest, FailedAppendShowsTheStopMessageAndGoesOn) {
  // ParmQueue(1) holds one entry, so the appends of 6 and 7 both fail. Each failure gives one stop
  // message, and reading still goes on.
  work->PQ = ParmQueue(1);
  SetParmText(",5,6,7\r\n");
  ParsePositionalParms(*work);
  EXPECT_EQ(QueueEntries(), (Entries{{1, "5"}}));
  EXPECT_EQ(host.stops, (std::vector<std::string>{"Add Q:Insufficient Memory", "Add Q:Insufficient Memory"}));
  // The buffer holds the last value taken, lost or not.
  EXPECT_EQ(work->PQ.Buffer().MyParm, "7");
}

}  // namespace
}  // namespace morwick::test

// What consoles and publishers put round a log, taken off before any family
// reads it, and every execution a paste of an older family shows, each with
// its own values.
#include <string>
#include <vector>

#include "engine/log_reader.h"
#include "engine_test_support.h"

namespace morwick::test {
namespace {

class LogExecutionsTest : public LogTest {};

// Each pair is a paste and what must be left of it once every decoration is off: the call has to
// report that it took something off, and the rest, line breaks included, must match to the
// character.
TEST(DecorationsTest, EachKindComesOffAndSqlStays) {
  const std::pair<std::string, std::string> cases[] = {
      // Colour codes, with their ESC and without it.
      {"\x1b[1m\x1b[36mPreparing:\x1b[0m SELECT ?", "Preparing: SELECT ?"},
      {"[1m[36mquery:[0m SELECT $1 LIMIT $2[0m", "query: SELECT $1 LIMIT $2"},
      {"a\x1b[mb", "ab"},
      {"[38;5;208mx", "x"},
      // Docker compose service prefixes, SQL continuation lines included.
      {"web_1  | LOG:  statement: SELECT a\nweb_1  |   FROM t\ndb-1 | DETAIL: x", "LOG:  statement: SELECT a\n  FROM t\nDETAIL: x"},
      {"\x1b[36mapi  |\x1b[0m Preparing: SELECT ?\n\x1b[36mapi  |\x1b[0m", "Preparing: SELECT ?\n"},
      // Comment markers on every line, and the blank each leaves.
      {"// a\n// b", "a\nb"},
      {"\t// a\n\t// b", "a\nb"},
      {"//\"\"a\n//\"\"b", "a\nb"},
      {"/**\n * a\n *   b\n */", "a\n  b\n"},
      {"E   a\nE     b", "a\n  b"},
      {"# a\n\n# b", "a\n\nb"},
      // A fixed indentation of the whole block; a leading space on each line.
      {"    a\n      b\n    c", "a\n  b\nc"},
      {" a\n b", "a\nb"},
      {"\t a\n\t b\n", "a\nb\n"},
  };
  for (const auto& [text, plain] : cases) {
    SCOPED_TRACE(text);
    std::string out;
    // ASSERT, not EXPECT: a false return ends the whole test, so out is never compared when
    // nothing came off, and the cases after it are not checked.
    ASSERT_TRUE(logs::TakeOffDecorations(text, out));
    EXPECT_EQ(out, plain);
  }
}

// Each text carries only part of a decoration, so the call must return false: "[1m]" stays though
// it is spelt like a code, a bar or an indentation has to be on every line, and -- on every line,
// as in EF Core's parameter lines, is no marker to take off.
TEST(DecorationsTest, SqlThatLooksLikeADecorationStays) {
  const std::string cases[] = {
      "SELECT a[1], b[2:3] FROM t",           // array subscripts
      "SELECT [name], [1m], [0m] FROM [t]",    // bracketed names, even one spelt like a code
      "SELECT [m] FROM t",                    // no digit: no code without its ESC
      "INSERT INTO #tmp SELECT a FROM t",     // a temp table
      "-- a comment that is SQL\nSELECT 1",   // not every line commented
      "SELECT a | b FROM t\nWHERE c = 1",     // a bar that is an operator
      "a  | b\nc",                            // one line without a prefix
      "a\n    b",                             // only some lines indented
      "-- @p0='1'\n-- SELECT @p0",            // EF Core's own parameter lines
      "Preparing: SELECT ?\nParameters: 1(Integer)",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    std::string out;
    // Only the return is checked; what out holds after a false return is not asserted.
    EXPECT_FALSE(logs::TakeOffDecorations(text, out));
  }
}

// Decorations come off before the family is read: the [0m glued after the ? has to be gone before
// 5 can take that placeholder's place, and the prefixes on the continuation lines have to go
// before $1 can be filled with '7'.
TEST_F(LogExecutionsTest, DecoratedLogsReadAsTheirFamily) {
  const LogCase cases[] = {
      {"colour codes glued to the SQL and a placeholder",
       "\x1b[1mPreparing:\x1b[0m SELECT a FROM t WHERE b = ?[0m\n[1mParameters:[0m 5(Integer)",
       "SELECT a\nFROM t\nWHERE b = 5"},
      {"compose prefixes on the statement's continuation lines",
       "db_1  | LOG:  execute <unnamed>: SELECT a\ndb_1  |   FROM t WHERE id = $1\n"
       "db_1  | DETAIL:  parameters: $1 = '7'",
       "SELECT a\n  FROM t\nWHERE id = '7'"},
      {"an indented block keeps only its own indentation",
       "    Hibernate: \n        select a\n        from t where b = ?\n    binding parameter [1] as [INTEGER] - [3]",
       "select a\nfrom t\nwhere b = 3"},
      {"a subscript and a bracketed name stay",
       "Preparing: SELECT a[1], [b] FROM t WHERE c = ?\nParameters: x(String)",
       "SELECT a[1], [b]\nFROM t\nWHERE c = 'x'"},
  };
  for (const LogCase& c : cases) Verify(c);
}

TEST_F(LogExecutionsTest, EveryExecutionWithItsOwnValues) {
  // One execution comes out bare; several each end with a semicolon and are parted by a blank
  // line. A second Parameters line reuses the last Preparing and gives a third statement, with y
  // and 2. EF Core's "@p1=NULL (DbType = Int32)" gives NULL, and the lifetime record between the
  // commands adds nothing. Hibernate's show_sql line and org.hibernate.SQL's line for one
  // statement count once, and the single binder after them fills it.
  const LogCase cases[] = {
      {"MyBatis: two statements, then a batch binding one twice",
       "==>  Preparing: SELECT a FROM t WHERE id = ?\n==> Parameters: 1(Integer)\n<==      Total: 1\n"
       "==>  Preparing: UPDATE t SET b = ? WHERE id = ?\n==> Parameters: x(String), 1(Integer)\n"
       "==> Parameters: y(String), 2(Integer)",
       "SELECT a\nFROM t\nWHERE id = 1;\n\nUPDATE t SET b = 'x'\nWHERE id = 1;\n\nUPDATE t SET b = 'y'\nWHERE id = 2;"},
      {"MyBatis: a duplicate printed twice in a row comes out once",
       "Preparing: SELECT ?\nParameters: 1(Integer)\nPreparing: SELECT ?\nParameters: 1(Integer)", "SELECT 1"},
      {"PostgreSQL: several execute lines, each with its DETAIL",
       "LOG:  execute <unnamed>: SELECT $1\nDETAIL:  parameters: $1 = '1'\n"
       "LOG:  execute <unnamed>: SELECT $1, $2\nDETAIL:  parameters: $1 = '2', $2 = NULL",
       "SELECT '1';\n\nSELECT '2', NULL;"},
      {"PostgreSQL: a statement that needs no values, and an error's CONTEXT before its STATEMENT",
       "LOG:  statement: BEGIN\nLOG:  execute S_1: SELECT 1/$1\nDETAIL:  parameters: $1 = '0'\n"
       "ERROR:  division by zero\nCONTEXT:  unnamed portal with parameters: $1 = '0'\nSTATEMENT:  SELECT 1/$1",
       "BEGIN;\n\nSELECT 1/'0';"},
      {"EF Core: records of the console logger",
       "info: Microsoft.EntityFrameworkCore.Database.Command[20101]\n"
       "      Executed DbCommand (1ms) [Parameters=[@p0='5'], CommandType='Text', CommandTimeout='30']\n"
       "      SELECT a FROM t WHERE n = @p0\n"
       "info: Microsoft.Hosting.Lifetime[0]\n      Application started.\n"
       "info: Microsoft.EntityFrameworkCore.Database.Command[20101]\n"
       "      Executed DbCommand (1ms) [Parameters=[@p0='6', @p1=NULL (DbType = Int32)], CommandType='Text', "
       "CommandTimeout='30']\n      UPDATE u SET b = @p1 WHERE n = @p0",
       "SELECT a\nFROM t\nWHERE n = '5';\n\nUPDATE u SET b = NULL\nWHERE n = '6';"},
      {"EF Core: one record per line, as Serilog writes them",
       "[INF] Executed DbCommand (1ms) [Parameters=[@p0='1'], CommandType='Text']\nSELECT @p0\n"
       "[INF] Executed DbCommand (1ms) [Parameters=[@p0='2'], CommandType='Text']\nSELECT @p0",
       "SELECT '1';\n\nSELECT '2';"},
      {"EF Core: ToQueryString blocks", "-- @p='1'\nSELECT @p\n-- @p='2'\nSELECT @p", "SELECT '1';\n\nSELECT '2';"},
      {"NHibernate: two statements, and one without values between them",
       "NHibernate: SELECT a FROM t WHERE id = @p0;@p0 = 1 [Type: Int32 (0:0:0)]\n"
       "NHibernate: SELECT COUNT(*) FROM u\n"
       "NHibernate: UPDATE t SET b = @p0 WHERE id = @p1;@p0 = 'x' [Type: String (0:0:0)], @p1 = 2 [Type: Int32 (0:0:0)]",
       "SELECT a\nFROM t\nWHERE id = 1;\n\nSELECT COUNT(*)\nFROM u;\n\nUPDATE t SET b = 'x'\nWHERE id = 2;"},
      {"Hibernate: each statement takes the binders after it",
       "Hibernate: insert into t (a) values (?)\nbinding parameter [1] as [INTEGER] - [1]\n"
       "Hibernate: insert into t (a) values (?)\nbinding parameter [1] as [INTEGER] - [2]",
       "insert into t (a) values (1);\n\ninsert into t (a) values (2);"},
      {"Hibernate: show_sql and the SQL logger print one statement twice",
       "Hibernate: select a from t where b = ?\n12:00:01 DEBUG org.hibernate.SQL - select a from t where b = ?\n"
       "12:00:01 TRACE binding parameter [1] as [VARCHAR] - [v]",
       "select a\nfrom t\nwhere b = 'v'"},
  };
  for (const LogCase& c : cases) Verify(c);
}

// A statement logged without its values among others that have theirs:
// its placeholders stay, and the repair says the log hides values.
TEST_F(LogExecutionsTest, AStatementWithoutItsValuesAmongOthers) {
  // Values go to the statement just before them: the first SELECT ? is followed by another
  // Preparing rather than by Parameters, so it keeps its ?, and only the second takes 2;
  // PostgreSQL's DETAIL and Hibernate's binder behave the same way.
  const LogCase cases[] = {
      {"MyBatis", "Preparing: SELECT ?\nPreparing: SELECT ?\nParameters: 2(Integer)", "SELECT ?;\n\nSELECT 2;"},
      {"PostgreSQL", "LOG:  execute a: SELECT $1\nLOG:  execute b: SELECT $1\nDETAIL:  parameters: $1 = '2'",
       "SELECT $1;\n\nSELECT '2';"},
      {"Hibernate", "Hibernate: select ?\nHibernate: select ?, 1\nbinding parameter [1] as [INTEGER] - [2]",
       "select ?;\n\nselect 2, 1;"},
  };
  for (const LogCase& c : cases) {
    SCOPED_TRACE(c.name);
    // host serves all three cases, so its stops and messages are cleared first, and each case's
    // checks see only what its own Repair reported.
    host.stops.clear();
    host.messages.clear();
    EXPECT_EQ(Repair(c.log), c.result);
    // The repair must not stop: it returns the SQL and reports the hidden values only through one
    // message and the kValuesHidden status.
    EXPECT_TRUE(host.stops.empty());
    EXPECT_EQ(host.messages, std::vector<std::string>{"The log does not show the parameter values."});
    EXPECT_EQ(outcome.status, RepairStatus::kValuesHidden);
  }
}

}  // namespace
}  // namespace morwick::test

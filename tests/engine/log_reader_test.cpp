// Statements and values read from ORM and database server logs: each family,
// the comment markers publishers add, and the values a log does not give.
#include <string>
#include <vector>

#include "engine/log_reader.h"
#include "engine_test_support.h"

namespace morwick::test {
namespace {

// Checks that pasted ORM and database server logs turn back into runnable SQL. Each case gives raw
// log text and the statement expected once each placeholder holds its logged value. Most tests
// build a case table and pass each case to the fixture's Verify. Others call Repair directly, then
// compare the fixture's host stops and messages and the outcome's status and messages. The
// expected text also shows the layout applied to results: FROM and WHERE of a one-line statement
// move to lines of their own, and several statements come back each ended with a semicolon and a
// blank line apart. Comment-marker stripping, the placeholder binder and StatementList are also
// driven directly.
class LogRepairTest : public LogTest {};

// EF Core reads its values from an Executed DbCommand record's bracketed Parameters list or from
// ToQueryString's leading "-- @name='value'" lines, and each @name found in code takes its value.
TEST_F(LogRepairTest, EfCore) {
  // In the first case @p1=NULL goes in as bare NULL, while every other value goes in quoted, even
  // the number '1' of @__id_0, because the log prints them quoted. The facets after a value, such
  // as (DbType = Int32) or (Size = 100), never reach the SQL. A non-ASCII value gets N only when
  // the statement brackets a name and the value is not AnsiString. A value goes in bare only with
  // DbType = Binary and a value that is all hex after 0x.
  const LogCase cases[] = {
      {"an executed command with annotations",
       "info: Executed DbCommand (1ms) [Parameters=[@__id_0='1', @p1=NULL (DbType = Int32), @p2='Drama' (Nullable = "
       "false) (Size = 100)], CommandType='Text', CommandTimeout='30']\n"
       "      UPDATE [Posts] SET [BlogId] = @p1, [Title] = @p2 WHERE [Id] = @__id_0",
       "UPDATE [Posts] SET [BlogId] = NULL, [Title] = 'Drama'\nWHERE [Id] = '1'"},
      {"the six blanks of every line go, the first line's too",
       "info: Executed DbCommand (1ms) [Parameters=[@p0='1'], CommandType='Text', CommandTimeout='30']\n"
       "      SELECT [b].[Id]\n      FROM [Blogs] AS [b]\n      WHERE [b].[Id] = @p0\n      ",
       "SELECT [b].[Id]\nFROM [Blogs] AS [b]\nWHERE [b].[Id] = '1'"},
      {"with CR LF lines, a blank line before and one deeper",
       "info: Executed DbCommand (1ms) [Parameters=[@p0='1'], CommandType='Text', CommandTimeout='30']\r\n\r\n"
       "      SELECT [b].[Id]\r\n      FROM [Blogs] AS [b]\r\n      WHERE EXISTS (\r\n          SELECT 1\r\n"
       "          FROM [Posts] AS [p]\r\n          WHERE [p].[BlogId] = @p0)\r\n",
       "SELECT [b].[Id]\r\nFROM [Blogs] AS [b]\r\nWHERE EXISTS (\r\n    SELECT 1\r\n    FROM [Posts] AS [p]\r\n"
       "    WHERE [p].[BlogId] = '1')"},
      {"quotes inside a value are doubled, the last quote closes it",
       "[Parameters=[@p0='it's, that's' (Size = 9)], CommandType='Text']\nSELECT @p0", "SELECT 'it''s, that''s'"},
      {"names ignore letter case; unknown names and @@ stay",
       "[Parameters=[@Name='a']]\nSELECT @name, @inserted0, @@ROWCOUNT", "SELECT 'a', @inserted0, @@ROWCOUNT"},
      {"ToQueryString lines above the statement",
       "-- @__p_0='3'\n-- @__v_1='x' (DbType = Date)\nSELECT TOP(@__p_0) a FROM t WHERE b = @__v_1",
       "SELECT TOP('3') a\nFROM t\nWHERE b = 'x'"},
      {"placeholders in literals, quoted names and comments stay",
       "[Parameters=[@a='1']]\nSELECT '@a', \"@a\", @a -- @a\nFROM t", "SELECT '@a', \"@a\", '1' -- @a\nFROM t"},
      {"[names] and /* */ comments hide a placeholder too; a -- comment ends with its line",
       "[Parameters=[@a='1']]\nSELECT [@a], /* @a */ @a -- @a\nFROM t WHERE \"x\"\"@a\" = @a",
       "SELECT [@a], /* @a */ '1' -- @a\nFROM t\nWHERE \"x\"\"@a\" = '1'"},
      {"text beyond ASCII gets its N where names are bracketed; ASCII text and AnsiString none",
       "[Parameters=[@a='\xE6\x97\xA5' (Size = 4000), @b='x', @c='\xC3\xA9' (DbType = AnsiString)]]\n"
       "SELECT [n] FROM [t] WHERE [n] = @a OR [n] = @b OR [n] = @c",
       "SELECT [n]\nFROM [t]\nWHERE [n] = N'\xE6\x97\xA5' OR [n] = 'x' OR [n] = '\xC3\xA9'"},
      {"without a bracketed name no N", "[Parameters=[@a='\xC3\xA9']]\nSELECT \"n\" FROM t WHERE n = @a",
       "SELECT \"n\"\nFROM t\nWHERE n = '\xC3\xA9'"},
      {"a binary value goes in bare",
       "[Parameters=[@p0='0x0102FF' (Size = 8000) (DbType = Binary), @p1='0x' (DbType = Binary)]]\nSELECT @p0, @p1",
       "SELECT 0x0102FF, 0x"},
      {"ToQueryString's binary value too", "-- @p0='0x0A' (DbType = Binary)\nSELECT @p0", "SELECT 0x0A"},
      {"a binary value that is no hex stays text; hex without the facet stays text",
       "[Parameters=[@p0='0x01...' (DbType = Binary), @p1='0x0A']]\nSELECT @p0, @p1", "SELECT '0x01...', '0x0A'"},
      {"Serilog's quoted list, its quotes and backslashes unescaped",
       "2023-05-01 10:00:00.123 +00:00 [INF] Executed DbCommand (1ms) [Parameters=[\"@__p_0='10', "
       "@__q_1='say \\\"hi\\\" \\\\ x'\"], CommandType='\"Text\"', CommandTimeout='30']\n"
       "SELECT TOP(@__p_0) a FROM t WHERE b = @__q_1",
       "SELECT TOP('10') a\nFROM t\nWHERE b = 'say \"hi\" \\ x'"},
      {"Serilog's empty list",
       "[10:00:00 INF] Executed DbCommand (1ms) [Parameters=[\"\"], CommandType='\"Text\"']\nSELECT a FROM t",
       "SELECT a\nFROM t"},
  };
  for (const LogCase& c : cases) Verify(c);
}

// A statement ends where the next log record begins, the only one's too.
TEST_F(LogRepairTest, EfCoreStatementEndsAtTheNextRecord) {
  // Shared by every case; its newline puts each statement on the next line, and '5' is the value
  // each expected result shows.
  const std::string list = "[Parameters=[@p0='5'], CommandType='Text', CommandTimeout='30']\n";
  // Each case places some next record after the statement, and the expected result stops before
  // it. A level word in the middle of a line, inside a literal or comment, or indented, leaves the
  // statement running.
  const LogCase cases[] = {
      {"the console logger's next header",
       "info: X[20101]\n      Executed DbCommand (1ms) " + list + "      SELECT a FROM t WHERE n = @p0\n"
       "info: Microsoft.Hosting.Lifetime[0]\n      Application started.",
       "SELECT a\nFROM t\nWHERE n = '5'"},
      {"other levels", "Executed " + list + "SELECT @p0\ndbug: x\nwarn: y", "SELECT '5'"},
      {"a timestamp", "Executed " + list + "SELECT @p0\n2023-05-01 10:00:00.124 +00:00 [INF] Done", "SELECT '5'"},
      {"a time of day", "Executed " + list + "SELECT @p0\n10:00:01 crit: boom", "SELECT '5'"},
      {"Serilog's header", "Executed " + list + "SELECT @p0\n[10:00:01 WRN] slow", "SELECT '5'"},
      {"a level after a comment marker", "Executed " + list + "SELECT @p0\n// fail: x", "SELECT '5'"},
      {"info: inside a line ends nothing",
       "Executed " + list + "SELECT a FROM t\n  WHERE b = 'info: x' AND n = @p0 -- warn: y",
       "SELECT a\nFROM t\n  WHERE b = 'info: x' AND n = '5' -- warn: y"},
      {"an indented level ends nothing", "Executed " + list + "SELECT @p0,\n  info", "SELECT '5',\n  info"},
  };
  for (const LogCase& c : cases) Verify(c);
}

// EF Core does not escape quotes in values: a value ends only where the
// list goes on after its quote, and where several quotes allow that, the
// reading whose names are the statement's placeholders wins.
TEST_F(LogRepairTest, EfCoreValuesHoldingWhatEndsAValue) {
  // Builds the header and tail EF Core prints around a parameter list and puts the statement on
  // the next line, so each case spells out only the list it tests.
  const auto log = [](std::string_view list, std::string_view statement) {
    return "[Parameters=[" + std::string(list) + "], CommandType='Text', CommandTimeout='30']\n" +
           std::string(statement);
  };
  // In the case with @p9, the three-value reading names @p9, which the statement never uses. @p0's
  // value therefore runs from the first quote through a', @p9='b, and each of its inner quotes is
  // doubled: 'a'', @p9=''b'. In the last-but-one case, neither reading gives both @p5 and @p1.
  // Each value then ends at its first closing quote, @p5 gets 'y', and @p1 stays as typed.
  const LogCase cases[] = {
      {"a comma and a name", log("@p0='x, @p1=y' (Size = 10), @p1='z' (Size = 1)", "SELECT a WHERE n = @p0 AND m = @p1"),
       "SELECT a\nWHERE n = 'x, @p1=y' AND m = 'z'"},
      {"a facet inside", log("@p0='a (Size = 1) b' (Size = 15), @p1='z'", "SELECT @p0, @p1"),
       "SELECT 'a (Size = 1) b', 'z'"},
      {"a quote and a facet inside", log("@p0='a' (Size = 1) b' (Size = 15), @p1='z'", "SELECT @p0, @p1"),
       "SELECT 'a'' (Size = 1) b', 'z'"},
      {"a closing bracket inside", log("@p0='a]' (Size = 2), @p1='b] c'", "SELECT @p0, @p1"), "SELECT 'a]', 'b] c'"},
      {"quotes inside", log("@p0='it's' (Size = 4), @p1='O'Brien'", "SELECT @p0, @p1"), "SELECT 'it''s', 'O''Brien'"},
      {"a NULL after a value with a comma", log("@p0='a, b', @p1=NULL (DbType = Int32)", "SELECT @p0, @p1"),
       "SELECT 'a, b', NULL"},
      {"a name the statement does not use is part of a value",
       log("@p0='a', @p9='b', @p1='c'", "SELECT @p0, @p1"), "SELECT 'a'', @p9=''b', 'c'"},
      // Both readings with each name once fit; the earlier values end first.
      {"a name given twice is part of a value", log("@p0='x', @p1='y', @p1='z'", "SELECT @p0, @p1"),
       "SELECT 'x', 'y'', @p1=''z'"},
      {"no reading fits: each value ends at its first possible quote", log("@p0='x', @p5='y'", "SELECT @p5, @p1"),
       "SELECT 'y', @p1"},
      {"an empty list", "[Parameters=[], CommandType='Text']\nSELECT 1 FROM t", "SELECT 1\nFROM t"},
  };
  for (const LogCase& c : cases) Verify(c);
}

// NHibernate appends its values after the statement's semicolon as "name = value [Type: ...]"
// pairs; the pairs may start on the next line.
TEST_F(LogRepairTest, NHibernate) {
  // Int32, Decimal and Binary go in as logged. String and Guid values are quoted, with inner
  // quotes doubled: O'Hara gives 'O''Hara'. For a text value the log already quoted, the outer
  // quotes go and every inner quote is doubled again, so 'a''b' becomes 'a''''b'. Booleans follow
  // the name's prefix: 1 and 0 after @, true and false after :. In a batch, each "command N:" is
  // its own statement with its own @p0. A log4net, NLog or Serilog prefix before the statement is
  // cut away.
  const LogCase cases[] = {
      {"values by type", "NHibernate: INSERT INTO t (a, b, c, d) VALUES (@p0, @p1, @p2, @p3);@p0 = 0 [Type: Int32 (0:0:0)], "
       "@p1 = NULL [Type: String (0:0:0)], @p2 = 'O'Hara' [Type: String (4000:0:0)], @p3 = 020c1f08 [Type: Guid (0:0:0)]",
       "INSERT INTO t (a, b, c, d) VALUES (0, NULL, 'O''Hara', '020c1f08')"},
      {"booleans are 1 and 0 after @ names", "NHibernate: UPDATE t SET a = @p0;\n@p0 = True [Type: Boolean (0:0:0)]",
       "UPDATE t SET a = 1"},
      {"booleans are true and false after : names", "UPDATE t SET a = :p0, b = :p10;:p0 = False [Type: Boolean (0:0:0)], "
       ":p10 = 5 [Type: Int32 (0:0:0)]",
       "UPDATE t SET a = false, b = 5"},
      {"every command of a batch, each with its values",
       "Batch commands:\ncommand 0:DELETE FROM t WHERE id = @p0;@p0 = 1 [Type: Int32 (0)]\n"
       "command 1:DELETE FROM t WHERE id = @p0;@p0 = 2 [Type: Int32 (0)]",
       "DELETE\nFROM t\nWHERE id = 1;\n\nDELETE\nFROM t\nWHERE id = 2;"},
      {"text types lose the quotes the log put round them; other types go in as logged",
       "NHibernate: SELECT @p0, @p1, @p2, @p3;@p0 = '2020-01-01T00:00:00' [Type: DateTime (0:0:0)], "
       "@p1 = 0x0A0B [Type: Binary (0:0:0)], @p2 = 'a''b' [Type: AnsiString (0:0:0)], @p3 = 1.5 [Type: Decimal (0:0:0)]",
       "SELECT '2020-01-01T00:00:00', 0x0A0B, 'a''''b', 1.5"},
      {"text beyond ASCII gets its N after @ names; ASCII text and AnsiString none",
       "NHibernate: SELECT @p0, @p1, @p2;@p0 = '\xC3\xA9' [Type: String (4000:0:0)], @p1 = 'e' [Type: String (0:0:0)], "
       "@p2 = '\xC3\xA9' [Type: AnsiString (0:0:0)]",
       "SELECT N'\xC3\xA9', 'e', '\xC3\xA9'"},
      {":p names are no SQL Server's: no N", "SELECT :p0;:p0 = '\xC3\xA9' [Type: String (0:0:0)]", "SELECT '\xC3\xA9'"},
      {"log4net: after the logger's name and its dash",
       "2023-05-01 10:00:00,123 [1] DEBUG NHibernate.SQL - SELECT a FROM t WHERE id = @p0;@p0 = 5 [Type: Int32 (0:0:0)]",
       "SELECT a\nFROM t\nWHERE id = 5"},
      {"NLog: after the bar, two statements",
       "2023-05-01 10:00:00.1230|DEBUG|NHibernate.SQL|SELECT @p0;@p0 = 1 [Type: Int32 (0:0:0)]\n"
       "2023-05-01 10:00:00.1240|DEBUG|NHibernate.SQL|SELECT @p0;@p0 = 2 [Type: Int32 (0:0:0)]",
       "SELECT 1;\n\nSELECT 2;"},
      {"log4net's context before the dash; Serilog's colon",
       "10:00:00 DEBUG NHibernate.SQL [(null)] - SELECT @p0;@p0 = 1 [Type: Int32 (0:0:0)]\n"
       "[10:00:00 DBG] NHibernate.SQL: SELECT @p0;@p0 = 2 [Type: Int32 (0:0:0)]",
       "SELECT 1;\n\nSELECT 2;"},
  };
  for (const LogCase& c : cases) Verify(c);
}

// Hibernate logs ? placeholders and then separate binding lines, as "[n] as [TYPE] - [value]" or
// "(n:TYPE) <- [value]". Values are matched by n, not by line order: the arrow case binds
// parameter 2 first, yet 2.5 lands in the first ?.
TEST_F(LogRepairTest, Hibernate) {
  // Numeric and boolean types go in bare, and VARCHAR, TIMESTAMP and other types go in quoted.
  // Type names match in any letter case, so [integer] counts as INTEGER. Only a lowercase [null]
  // becomes NULL, and [NULL] stays the text 'NULL'. BOOLEAN turns into 1 or 0 once the statement
  // brackets a name. Binding lines never join the statement, even when no Hibernate: marker tells
  // where it starts.
  const LogCase cases[] = {
      {"binders with types",
       "Hibernate: insert into p (a, b, c, d) values (?, ?, ?, ?)\n"
       "2018-07-29 09:36:26.354 TRACE binding parameter [1] as [BIGINT] - [1]\n"
       "2018-07-29 09:36:26.354 TRACE binding parameter [2] as [VARCHAR] - [it's]\n"
       "2018-07-29 09:36:26.354 TRACE binding parameter [3] as [VARCHAR] - [null]\n"
       "2018-07-29 09:36:26.354 TRACE binding parameter [4] as [BOOLEAN] - [true]",
       "insert into p (a, b, c, d) values (1, 'it''s', NULL, true)"},
      {"arrow binders and a statement over several lines",
       "2024-09-26T18:43:55.142 DEBUG org.hibernate.SQL : \n    select a\n    from t where b = ? and c = ?\n"
       "2024-09-26T18:43:55.142 TRACE binding parameter (2:BIT) <- [false]\n"
       "2024-09-26T18:43:55.142 TRACE binding parameter (1:DOUBLE) <- [2.5]",
       "select a\nfrom t\nwhere b = 2.5 and c = false"},
      {"a logger line with a dash, and a colon in the statement",
       "12:00:01 DEBUG org.hibernate.SQL - select a from t where b = ? and c = 'x:y'\n"
       "12:00:01 TRACE binding parameter [1] as [VARCHAR] - [v]",
       "select a\nfrom t\nwhere b = 'v' and c = 'x:y'"},
      {"a bracketed name makes booleans 1 and 0",
       "Hibernate: update [t] set a = ?\nbinding parameter [1] as [BOOLEAN] - [true]", "update [t] set a = 1"},
      {"without a marker every line but the binders",
       "select a from t where b = ? and c = '?'\nbinding parameter [1] as [INTEGER] - [7]",
       "select a\nfrom t\nwhere b = 7 and c = '?'"},
      {"types in any letter case, null only in lower case, other types as text",
       "Hibernate: select ?, ?, ?, ?, ?\nbinding parameter [1] as [integer] - [3]\n"
       "binding parameter [2] as [VARCHAR] - [NULL]\nbinding parameter [3] as [TIMESTAMP] - [2020-01-01 10:00:00.0]\n"
       "binding parameter [4] as [BIT] - [1]\nbinding parameter [5] as [NUMERIC] - [null]",
       "select 3, 'NULL', '2020-01-01 10:00:00.0', 1, NULL"},
  };
  for (const LogCase& c : cases) Verify(c);
}

// MyBatis prints ? placeholders on the Preparing line and value(Type) items, separated by commas,
// on the Parameters line.
TEST_F(LogRepairTest, MyBatis) {
  // An item ends only at a parenthesised type followed by a comma or the line's end. So
  // a(b)(String) keeps "(b)" in its value, and the JSON in the second case keeps its commas and
  // brackets. A bare null or null(null) becomes NULL. Type names are matched with their letter
  // case: 7(integer) is no Integer and goes in quoted, while Long, Integer, Double and Boolean
  // values go in bare.
  const LogCase cases[] = {
      {"values by type", "==>  Preparing: INSERT INTO t VALUES (?, ?, ?, ?, ?) \n==> Parameters: null, 1(Long), "
       "a(b)(String), true(Boolean), null(null)  \n<==    Updates: 1",
       "INSERT INTO t VALUES (NULL, 1, 'a(b)', true, NULL)"},
      {"a value runs to a type that a separator follows",
       "Preparing: UPDATE t SET j = ? WHERE id = ?\nParameters: {\"a\":1,\"b\":[2,3]}(String),9(Integer)",
       "UPDATE t SET j = '{\"a\":1,\"b\":[2,3]}'\nWHERE id = 9"},
      {"type names are Java classes: letter case counts",
       "Preparing: SELECT ?, ?, ?, ?\nParameters: 2.5(Double), 7(integer), 2020-01-01 00:00:00.0(Timestamp), false(Boolean)",
       "SELECT 2.5, '7', '2020-01-01 00:00:00.0', false"},
      {"a bracketed name makes booleans 1 and 0", "Preparing: UPDATE [t] SET a = ?\nParameters: TRUE(Boolean)",
       "UPDATE [t] SET a = 1"},
  };
  for (const LogCase& c : cases) Verify(c);
}

// PostgreSQL's $N placeholders take their values from a DETAIL or CONTEXT parameters line, which
// may come before or after the execute, bind or STATEMENT line it belongs to.
TEST_F(LogRepairTest, PostgreSQL) {
  // $10 is read as one placeholder, not as $1 followed by 0, so it gets NULL in the first case.
  // Values already carry their quotes and doubled inner quotes, so they go in as logged, and
  // non-ASCII text gets no N. A bind with its duration counts as an execute. A bind and an execute
  // of the same portal with the same statement yield it once.
  const LogCase cases[] = {
      {"values after the statement",
       "LOG:  execute <unnamed>: SELECT $1::text, $10\nDETAIL:  parameters: $1 = 'it''s', $10 = NULL",
       "SELECT 'it''s'::text, NULL"},
      {"values first, statement over several lines",
       "DETAIL:  parameters: $1 = '5'\nLOG:  execute s1:\n  SELECT a\n  FROM t WHERE id = $1\nLOG:  duration: 1 ms",
       "SELECT a\nFROM t\nWHERE id = '5'"},
      {"an error's context and statement",
       "ERROR:  boom\nCONTEXT:  unnamed portal with parameters: $1 = '1'\nSTATEMENT:  SELECT 1/0, $1, '$1'",
       "SELECT 1/0, '1', '$1'"},
      {"bind with its duration, read as execute",
       "2023-05-01 10:00:00.123 UTC [1] LOG:  duration: 0.123 ms  bind <unnamed>: SELECT a FROM t WHERE id = $1\n"
       "2023-05-01 10:00:00.123 UTC [1] DETAIL:  parameters: $1 = '5'",
       "SELECT a\nFROM t\nWHERE id = '5'"},
      {"bind and execute of one portal come out once",
       "LOG:  duration: 0.1 ms  bind S_1: SELECT $1\nDETAIL:  parameters: $1 = '5'\n"
       "LOG:  duration: 0.2 ms  execute S_1: SELECT $1\nDETAIL:  parameters: $1 = '5'",
       "SELECT '5'"},
      {"a bind without a duration is no statement's mark",
       "LOG:  execute s: SELECT $1 -- bind x: y\nDETAIL:  parameters: $1 = '5'", "SELECT '5' -- bind x: y"},
      {"text beyond ASCII gets no N", "LOG:  execute s: SELECT \"n\" = $1\nDETAIL:  parameters: $1 = '\xC3\xA9'",
       "SELECT \"n\" = '\xC3\xA9'"},
  };
  for (const LogCase& c : cases) Verify(c);
}

// Once the marker is off every line, the text reads as an ordinary MyBatis or PostgreSQL log, and
// blank lines between marked lines need no marker.
TEST_F(LogRepairTest, CommentMarkersOnEveryLineComeOff) {
  const LogCase cases[] = {
      {"// before every line", "  //Preparing: SELECT a FROM t WHERE b = ?\n  //Parameters: 5(Integer)",
       "SELECT a\nFROM t\nWHERE b = 5"},
      {"# with blank lines between", "# LOG:  statement: SELECT $1\n\n# DETAIL:  parameters: $1 = 'x'", "SELECT 'x'"},
  };
  for (const LogCase& c : cases) Verify(c);
}

// StripCommentMarkers reports through its result whether it wrote a stripped copy to out. The
// check falls back to the input when it did not, so each expected string is the text as it would
// be used next.
TEST(CommentMarkersTest, OnlyWhenEveryLineHasTheSameOne) {
  // Only the marker goes and the blank after it stays, so "-- a" gives " a". A line without the
  // marker, or two kinds of marker mixed, leaves the text whole. Lines shaped like EF Core's
  // ToQueryString parameter lines also keep their markers, the form the EF Core cases read as
  // parameters. Blank lines and a trailing newline survive stripping.
  const std::pair<std::string, std::string> cases[] = {
      {"-- a\n-- b", " a\n b"},
      {"-- a\nb", "-- a\nb"},
      {"-- a\n# b", "-- a\n# b"},
      {"-- @p0='1'\n-- SELECT @p0", "-- @p0='1'\n-- SELECT @p0"},
      {"\t* a\n\n\t* b\n", " a\n\n b\n"},
      {"a", "a"},
  };
  for (const auto& [text, plain] : cases) {
    SCOPED_TRACE(text);
    std::string out;
    EXPECT_EQ(logs::StripCommentMarkers(text, out) ? out : text, plain);
  }
}

// A placeholder without a value stays as typed and is reported, and the status is kValueMissing
// even when other placeholders were filled.
TEST_F(LogRepairTest, PlaceholdersWithoutValuesAreToldAndStay) {
  struct Case {
    const char* name;
    std::string log;
    std::string result;
    // Reports expected for the case, in order. For ? and $N they carry the placeholder's position,
    // for EF Core its name without the @. The first case lists position 3 before 2.
    std::vector<std::string> stops;
  };
  // The EF Core case shows that a value logged as a type name with DbType = Object counts as no
  // value: @__ids_0 stays, while @p1 in the same list is filled.
  const Case cases[] = {
      {"more question marks than values", "Preparing: SELECT ? + ? + ?\nParameters: 1(Integer)", "SELECT 1 + ? + ?",
       {"Error on Get Q Pointer:3/Entry Not Found", "Error on Get Q Pointer:2/Entry Not Found"}},
      {"a $N without a value", "LOG:  statement: SELECT $1, $2\nDETAIL:  parameters: $1 = '1'", "SELECT '1', $2",
       {"Error on Get Q Pointer:2/Entry Not Found"}},
      {"an EF Core value that is a type name",
       "[Parameters=[@__ids_0='System.Int32[]' (DbType = Object), @p1='2'], CommandType='Text']\nSELECT a FROM t WHERE b IN @__ids_0 AND c = @p1",
       "SELECT a\nFROM t\nWHERE b IN @__ids_0 AND c = '2'", {"Error on Get Q Pointer:__ids_0/Entry Not Found"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture's host lives across the loop, so each case clears it first; otherwise it would
    // still hold the previous case's reports.
    host.stops.clear();
    EXPECT_EQ(Repair(c.log), c.result);
    EXPECT_EQ(host.stops, c.stops);
    EXPECT_EQ(outcome.status, RepairStatus::kValueMissing);
    EXPECT_EQ(outcome.messages, c.stops);
  }
}

// A statement logged with placeholders and no list of values at all, in
// every family that can: said, placeholders kept. Without a placeholder in
// code, or without the family's mark, the text is not taken as a log.
TEST_F(LogRepairTest, StatementsLoggedWithoutAnyValues) {
  // Cases marked true keep only the statement, with the family's mark gone. Marked cases with
  // false come back with the mark still on their first line, laid out as plain SQL. A ? only
  // inside a literal, a statement asking for no values, and a PostgreSQL "statement:" line are not
  // taken as a log.
  const LogCase cases[] = {
      {"Hibernate's show_sql", "Hibernate: select a from t where b=? and c>?", "select a\nfrom t\nwhere b=? and c>?", true},
      {"Hibernate's SQL logger", "2024-01-01 10:00:00 DEBUG org.hibernate.SQL - select a from t where b=?",
       "select a\nfrom t\nwhere b=?", true},
      {"MyBatis's Preparing", "==>  Preparing: SELECT a FROM t WHERE b = ?", "SELECT a\nFROM t\nWHERE b = ?", true},
      {"PostgreSQL's execute", "LOG:  execute <unnamed>: SELECT a FROM t WHERE b = $1", "SELECT a\nFROM t\nWHERE b = $1",
       true},
      {"PostgreSQL's bind with its duration", "LOG:  duration: 1 ms  bind S_1: SELECT $1", "SELECT $1", true},
      {"a ? only in a literal is no placeholder", "Hibernate: select a from t where b='?'",
       "Hibernate: select a\nfrom t\nwhere b='?'", false},
      {"a statement needing no values", "==>  Preparing: SELECT a FROM t", "==>  Preparing: SELECT a\nFROM t", false},
      {"PostgreSQL's execute needing none", "LOG:  execute s: SELECT 1 FROM t", "LOG:  execute s: SELECT 1\nFROM t", false},
      {"a PostgreSQL statement: is no executed portal", "LOG:  statement: PREPARE p AS SELECT $1 FROM t",
       "LOG:  statement: PREPARE p AS SELECT $1\nFROM t", false},
      {"a bare statement with ? is the plain road's", "SELECT a FROM t WHERE b = ?", "SELECT a\nFROM t\nWHERE b = ?",
       false},
  };
  for (const LogCase& c : cases) Verify(c);
}
// When every value in the list is '?', as EF Core prints values it hides, nothing is replaced, and
// a message is given instead of a stop.
TEST_F(LogRepairTest, HiddenValuesAreSaidAndNothingGoesIn) {
  EXPECT_EQ(Repair("[Parameters=[@p0='?' (DbType = Int32), @p1='?']]\nSELECT a FROM t WHERE b = @p0 AND c = @p1"),
            "SELECT a\nFROM t\nWHERE b = @p0 AND c = @p1");
  EXPECT_EQ(host.messages, std::vector<std::string>{"The log does not show the parameter values."});
  EXPECT_TRUE(host.stops.empty());
  EXPECT_EQ(outcome.status, RepairStatus::kValuesHidden);
  EXPECT_EQ(outcome.messages, host.messages);
  // One value that is shown is enough to put them in.
  host.messages.clear();
  // With @p1 shown the list counts as shown, so @p0's '?' is taken as the text ? and goes in
  // quoted.
  EXPECT_EQ(Repair("[Parameters=[@p0='?', @p1='7']]\nSELECT @p0, @p1"), "SELECT '?', '7'");
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(outcome.status, RepairStatus::kRepaired);
  EXPECT_TRUE(outcome.messages.empty());
}

// The placeholder forms of every stack, each replaced only in code: never
// inside a literal, a quoted name or a comment.
TEST_F(LogRepairTest, PlaceholderFormsReplacedOnlyInCode) {
  // bound is fed to Bind in order. Positional forms key their values by 1-based position written
  // as text, and %(name)s keys them by name.
  struct Case {
    const char* name;
    PlaceholderForm form;
    std::vector<std::pair<std::string, std::string>> bound;
    std::string statement;
    std::string result;
  };
  // %% is an escaped percent, so %%s stays both inside and outside a literal, and only the bare %s
  // takes position 1. %(id)s used twice takes the same value both times, and the ::INT cast after
  // it is kept. An unclosed %( is left as typed.
  const Case cases[] = {
      {"%s by position", PlaceholderForm::kPercentS, {{"1", "5"}, {"2", "'x'"}},
       "SELECT a WHERE b = %s AND c = %s", "SELECT a\nWHERE b = 5 AND c = 'x'"},
      {"%% is no placeholder", PlaceholderForm::kPercentS, {{"1", "5"}},
       "SELECT a WHERE b LIKE '%%s' AND c = %%s OR d = %s", "SELECT a\nWHERE b LIKE '%%s' AND c = %%s OR d = 5"},
      {"%(name)s by name, used twice", PlaceholderForm::kPercentName, {{"id", "7"}},
       "SELECT a WHERE b = %(id)s OR c = %(id)s::INT", "SELECT a\nWHERE b = 7 OR c = 7::INT"},
      {"an unclosed %( stays", PlaceholderForm::kPercentName, {{"id", "7"}}, "SELECT %(id", "SELECT %(id"},
      {"nothing inside a literal, a name or a comment", PlaceholderForm::kQuestionMark, {{"1", "1"}, {"2", "2"}},
       "SELECT '?', \"?\", [?], `?`, ? /* ? */ -- ?\n, ?", "SELECT '?', \"?\", [?], `?`, 1 /* ? */ -- ?\n, 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    work->Bound.Reset(c.form, QuotedBy::kAnythingButCode);
    for (const auto& [key, value] : c.bound) work->Bound.Bind(key, value);
    // The repaired statement is read back from work->ClipOut, and no stop is expected because
    // every placeholder in code has a binding.
    RepairBoundStatement(*work, c.statement, ReadFrom::kLog);
    EXPECT_EQ(work->ClipOut.Text(), c.result);
    EXPECT_TRUE(host.stops.empty());
  }
}

// A single added statement goes out unchanged, even without a semicolon or with trailing blanks.
// With two or more, each loses its trailing blanks, gains a semicolon unless it already ends in
// one, and is set a blank line from the next.
TEST(StatementListTest, OneStatementAsItIsSeveralEachEndedAndApart) {
  struct Case {
    const char* name;
    std::vector<std::string> statements;
    std::string text;
  };
  // When a statement ends in a -- comment, its semicolon goes on a line of its own, since on the
  // same line SQL would read it as part of the comment. The -- inside the literal '--' is no
  // comment, so that statement takes its semicolon directly.
  const Case cases[] = {
      {"one, without a semicolon", {"SELECT 1"}, "SELECT 1"},
      {"one, with blanks after it", {"SELECT 1\n"}, "SELECT 1\n"},
      {"two", {"SELECT 1", "SELECT 2"}, "SELECT 1;\n\nSELECT 2;"},
      {"one already ended, one with blanks before the end", {"SELECT 1;", "SELECT 2 \n"}, "SELECT 1;\n\nSELECT 2;"},
      {"one ending in a -- comment", {"SELECT 1 -- one", "SELECT '--'"}, "SELECT 1 -- one\n;\n\nSELECT '--';"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StatementList list;
    for (const std::string& s : c.statements) list.Add(s);
    SpaceBuffer out;
    std::string storage;
    list.StoreInto(out, storage);
    EXPECT_EQ(out.Text(), c.text);
  }
  // An empty list writes nothing, so the buffer keeps what it held before, here "kept".
  StatementList none;
  SpaceBuffer untouched;
  untouched.Store("kept");
  std::string storage;
  none.StoreInto(untouched, storage);
  EXPECT_EQ(untouched.Text(), "kept");
}

}  // namespace
}  // namespace morwick::test

// The logs whose values are printed in JSON-like syntax: TypeORM, Sequelize,
// Prisma, Doctrine DBAL and Laravel's query log. Each family's value forms,
// its own decorations, placeholders inside literals, several executions and
// values the log does not show.
#include <string>
#include <vector>

#include "engine/log_reader.h"
#include "engine_test_support.h"

namespace morwick::test {
namespace {

class JsonLogTest : public LogTest {};

// TypeORM prints values as a JSON list after "-- PARAMETERS:". Strings are single-quoted, with '
// doubled and JSON escapes undone, and null gives NULL. An array alone in IN (?) is spread as a
// list, while [2,3] elsewhere becomes quoted text. For mssql, @0 takes the first value, a typed
// object gives its value and true gives 1. A newline a console put inside a value comes off, so ab
// and cd join.
TEST_F(JsonLogTest, TypeOrm) {
  // An execution logged both as query and as query failed counts once, a record without a
  // PARAMETERS part such as COMMIT runs as it is, and a placeholder inside a comment or a quoted
  // name stays.
  const LogCase cases[] = {
      {"$N with strings, numbers, null and booleans",
       R"(query: UPDATE t SET a = $1, b = $2, c = $3, d = $4 -- PARAMETERS: ["it's \"x\"",-1.5,null,true])",
       "UPDATE t SET a = 'it''s \"x\"', b = -1.5, c = NULL, d = true"},
      {"the SQL's own blanks and a failed query with its error line",
       "query failed:  INSERT INTO t(a) VALUES ($1)  -- PARAMETERS: [\"\"]\nerror: error: duplicate key",
       "INSERT INTO t(a) VALUES ('')"},
      {"an array alone in IN ( ) is a list; elsewhere quoted text",
       R"(query: SELECT a FROM t WHERE b in (?) AND c = ? -- PARAMETERS: [[1,"x"],[2,3]])",
       "SELECT a\nFROM t\nWHERE b in (1, 'x') AND c = '[2,3]'"},
      {"mssql: @0 from zero, typed values, booleans as bits",
       R"(query: SELECT @0, @1, @2 -- PARAMETERS: [{"value":"a","type":"nvarchar","params":[]},true,7])",
       "SELECT 'a', 1, 7"},
      {"placeholders in a literal, a quoted name and a comment stay",
       "query: SELECT '$1', \"$1\", $1 /* $1 */ -- PARAMETERS: [5]", "SELECT '$1', \"$1\", 5 /* $1 */"},
      {"several executions, a statement of several lines, a record without values",
       "query: START TRANSACTION\nquery: INSERT INTO t(a)\nVALUES ($1)\n-- PARAMETERS: [1]\nquery: COMMIT",
       "START TRANSACTION;\n\nINSERT INTO t(a)\nVALUES (1);\n\nCOMMIT;"},
      {"the same execution logged as query and as failed comes out once",
       "query: DELETE FROM t WHERE a = $1 -- PARAMETERS: [2]\nquery failed: DELETE FROM t WHERE a = $1 -- PARAMETERS: [2]",
       "DELETE\nFROM t\nWHERE a = 2"},
      {"a value a console wrapped", "query: SELECT $1, $2 -- PARAMETERS: [\"ab\ncd\",3]", "SELECT 'abcd', 3"},
      {"a NestJS wrapper's words", "Query: SELECT ? -- Parameters: [\"a\"]", "SELECT 'a'"},
      {"fewer values than placeholders", "query: SELECT $1, $2 -- PARAMETERS: [1]", "SELECT 1, $2", true},
  };
  for (const LogCase& c : cases) Verify(c);
}

// Sequelize puts values after the statement, either as a bind object keyed $1, $2 or as a plain
// list after its semicolon; the semicolon inside "x; y" ends no value. The wrapper prefixes and
// the elapsed time come off. When the tail after a semicolon is no value list, as in SELECT 2, the
// text stays one statement.
TEST_F(JsonLogTest, Sequelize) {
  const LogCase cases[] = {
      {"a bind object, a wrapper's prefix and the elapsed time",
       R"([Sequelize] Executed (default): INSERT INTO `t` (`a`,`b`) VALUES ($1,$2); {"$1":"x; y","$2":null} [Elapsed time: 15 ms])",
       "INSERT INTO `t` (`a`,`b`) VALUES ('x; y',NULL)"},
      {"a list of values after a statement that ends with a semicolon",
       "Executing (default): UPDATE t SET a=$1 WHERE b = $2; \"2020-01-01T00:00:00.000Z\", 7",
       "UPDATE t SET a='2020-01-01T00:00:00.000Z'\nWHERE b = 7"},
      {"values already in; a transaction's id; several executions",
       "Executing (0f3c-aa): START TRANSACTION;\nExecuting (0f3c-aa): SELECT a FROM t WHERE b = 'it''s $1';\n"
       "[egg-sequelize](6ms) Executed (0f3c-aa): COMMIT; Elapsed time: 87ms",
       "START TRANSACTION;\n\nSELECT a\nFROM t\nWHERE b = 'it''s $1';\n\nCOMMIT;"},
      {"bind parameters without values", "Executing (default): UPDATE t SET a=? WHERE b = ?",
       "UPDATE t SET a=?\nWHERE b = ?", true},
      {"a multi-statement query whose tail is no value list", "Executing (default): SELECT 1; SELECT 2",
       "SELECT 1; SELECT 2"},
  };
  for (const LogCase& c : cases) Verify(c);
}

// Params fills $N or ? in order, so [5,-1] turns LIMIT $2 into LIMIT -1. Strings in Params carry
// no escapes, so say "hi" now stays one value, and a date comes in bare and goes out quoted. A $3
// inside a -- comment takes no value, and prisma:query lines show the SQL alone.
TEST_F(JsonLogTest, Prisma) {
  const LogCase cases[] = {
      {"Query, Params and Duration lines, several executions",
       "Query: SELECT \"public\".\"U\".\"id\" FROM \"public\".\"U\" WHERE \"id\" = $1 LIMIT $2\nParams: [5,-1]\n"
       "Duration: 3ms\nQuery: UPDATE `U` SET `c` = ? WHERE `id` IN (?)\nParams: [\"555-\", 1]\nDuration: 1ms",
       "SELECT \"public\".\"U\".\"id\"\nFROM \"public\".\"U\"\nWHERE \"id\" = 5 LIMIT -1;\n\n"
       "UPDATE `U` SET `c` = '555-'\nWHERE `id` IN (1);"},
      {"strings unescaped, dates unquoted",
       "Query: SELECT ?, ?, ?\nParams: [\"say \"hi\" now\", 2022-07-05 14:18:03.680719400 UTC, true]",
       "SELECT 'say \"hi\" now', '2022-07-05 14:18:03.680719400 UTC', true"},
      {"fewer values than placeholders", "Query: SELECT $1, $2 -- $3\nParams: [0]\nDuration: 2ms",
       "SELECT 0, $2 -- $3", true},
      {"no Params line", "Query: SELECT $1\nDuration: 2ms", "SELECT $1", true},
      {"jest-prisma's params", "SELECT `a` FROM `t` WHERE `b` = ? AND `c` = '?' -- params [\"x\"]",
       "SELECT `a`\nFROM `t`\nWHERE `b` = 'x' AND `c` = '?'"},
      {"standard output shows no values", "prisma:query SELECT 1\nprisma:query SELECT $1",
       "SELECT 1;\n\nSELECT $1;", true},
  };
  for (const LogCase& c : cases) Verify(c);
}

TEST_F(JsonLogTest, Doctrine) {
  // This context repeats the SQL and its params; appended to the first record, it must not be read
  // as a second execution.
  const std::string context = R"( {"sql":"SELECT ?","params":{"1":5},"types":{"1":1}} [])";
  // With the types shown, "2" and 19 come out bare, "default" and "x" quoted, and null as NULL. A
  // named :id takes the id entry and a ? with no entry stays, while a JSON list fills each ? from
  // its first element on.
  const LogCase cases[] = {
      {"a value is bare when JSON or its type says it is a number",
       "[2023-03-19T15:57:43+00:00] doctrine.DEBUG: Executing statement: SELECT ?, ?, ?, ?, ? "
       R"((parameters: array{"1":"2","2":19,"3":"default","4":null,"5":"x"}, types: array{"1":1,"2":2,"3":2,"4":0,"5":1}))" +
           context,
       "SELECT 2, 19, 'default', NULL, 'x'"},
      {"names and a JSON list counted from zero",
       R"(doctrine.DEBUG: Executing statement: SELECT :id, ? (parameters: array{"id":"it's"}, types: array{"id":2}) [] [])"
       "\n"
       R"(doctrine.DEBUG: Executing statement: SELECT ?, ? (parameters: array["a",true], types: array[2,5]) [] [])",
       "SELECT 'it''s', ?;\n\nSELECT 'a', true;"},
      {"a query without parameters; the context's SQL is not read again",
       R"(doctrine.DEBUG: Executing query: SELECT '?' {"sql":"SELECT '?'"} [])", "SELECT '?'"},
      {"a statement whose values are missing",
       R"(doctrine.DEBUG: Executing statement: SELECT ?, ? (parameters: array{"1":1}, types: array{"1":1}) [] [])",
       "SELECT 1, ?", true},
  };
  for (const LogCase& c : cases) Verify(c);
}

// Each query takes its bindings in order: "5" comes out quoted, 7 bare, and '?' takes none. A
// collapsed array or a date object leaves its ? in place, while the null beside it still gives
// NULL. A triple-quoted query spans lines and loses the dump's indentation, named bindings fill
// :id but not ':id', and the JSON form's escaped slash is undone.
TEST_F(JsonLogTest, Laravel) {
  const LogCase cases[] = {
      {"an HTML dump copied as text, two queries",
       "array:2 [\xE2\x96\xBC\n  0 => array:3 [\xE2\x96\xBC\n"
       "    \"query\" => \"select * from `u` where `a` = ? and `b` = ? and `c` = '?' \xE2\x97\x80\"\n"
       "    \"bindings\" => array:2 [\xE2\x96\xBC\n      0 => \"5\"\n      1 => 7\n    ]\n    \"time\" => 0.82\n  ]\n"
       "  1 => array:3 [\n    \"query\" => \"delete from `u`\"\n    \"bindings\" => []\n    \"time\" => 1.1\n  ]\n]",
       "select *\nfrom `u`\nwhere `a` = '5' and `b` = 7 and `c` = '?';\n\ndelete\nfrom `u`;"},
      {"a collapsed binding list hides the values",
       "0 => array:3 [\n  \"query\" => \"select ?\"\n  \"bindings\" => array:1 [\xE2\x96\xB6]\n  \"time\" => 1\n]",
       "select ?", true},
      {"a date object is not shown as a value",
       "0 => array:3 [\n  \"query\" => \"select ?, ?\"\n  \"bindings\" => array:2 [\n    0 => Carbon\\Carbon @0 {#1 \xE2\x96\xB6}\n"
       "    1 => null\n  ]\n]",
       "select ?, NULL", true},
      {"a query of several lines",
       "0 => array:3 [\n  \"query\" => \"\"\"\n    select a\n    from t where b = ?\n    \"\"\"\n"
       "  \"bindings\" => array:1 [\n    0 => \"x\"\n  ]\n]",
       "select a\nfrom t\nwhere b = 'x'"},
      {"bindings by name", "0 => array:3 [\n  \"query\" => \"select :id, ':id'\"\n  \"bindings\" => array:1 [\n"
       "    \"id\" => 5\n  ]\n]",
       "select 5, ':id'"},
      {"the log as JSON", R"([{"query":"select ? from `t`","bindings":["a\/b"],"time":0.5}])",
       "select 'a/b'\nfrom `t`"},
  };
  for (const LogCase& c : cases) Verify(c);
}

}  // namespace
}  // namespace morwick::test

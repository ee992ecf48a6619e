// The logs of the web stacks that print values as their own language
// writes them: Rails (Ruby inspect), Knex (Node's inspect), GORM (values
// already in) and Go database/sql loggers (Go notation).
#include <string>
#include <vector>

#include "engine/log_reader.h"
#include "engine/log_script_values.h"
#include "engine_test_support.h"

namespace morwick::test {
namespace {

// Checks the readers for Rails, Knex, GORM and Go database/sql logs against the SQL expected once
// their values are written as SQL literals. Most tests run case tables through the shared Verify;
// cases marked kHidden expect some value to stay unshown in the result. ReadRailsLog and
// ReadKnexLog are also called directly to show which text they refuse and what an excerpt holds.
// The script-value helpers for escapes, numbers and placeholder counts have tests of their own.
class StackLogTest : public LogTest {};

// Names the last LogCase field so a case reads as marked; each case using it expects a result in
// which some value is not shown.
constexpr bool kHidden = true;

// `line` as a console `width` wide shows it: cut every `width` characters,
// the last row padded with blanks.
std::string ConsoleRows(std::string_view line, std::size_t width) {
  std::string out;
  // Rows start at 0, width, twice width and so on, and a newline separates rows but does not come
  // before the first.
  for (std::size_t at = 0; at < line.size(); at += width) {
    if (at > 0) out.push_back('\n');
    out.append(line.substr(at, width));
  }
  // For 10 characters at width 4, the rows hold 4, 4 and 2, and (4 - 2) % 4 = 2 blanks fill the
  // last row. A length that divides evenly gives (4 - 0) % 4 = 0 blanks, and an empty line gives
  // an empty string.
  out.append((width - line.size() % width) % width, ' ');
  return out;
}

// Rails prints binds after the statement as a Ruby-inspected [[name, value], ...] list. Strings
// are unescaped and requoted for SQL, nil becomes NULL, numbers and booleans go in bare, and an
// unquoted time, hash or BigDecimal goes in as written.
TEST_F(StackLogTest, Rails) {
  // Rails's own lines are dropped: Started, Rendered, Completed and the caller arrow line. The
  // Logger prefix before a duration is cut. A query repeated with the same binds, cached or not,
  // comes out once. A console wrap is joined with nothing added. A line break the author typed
  // becomes a blank inside an unquoted time but is dropped inside a string.
  const LogCase cases[] = {
      {"$N binds: text, numbers, nil, booleans",
       "  User Update (0.6ms)  UPDATE \"users\" SET \"a\" = $1, \"b\" = $2, \"c\" = $3, \"d\" = $4 WHERE \"id\" = $5  "
       "[[\"a\", \"it's\"], [\"b\", nil], [\"c\", true], [\"d\", -1.5e-05], [\"id\", 1]]",
       "UPDATE \"users\" SET \"a\" = 'it''s', \"b\" = NULL, \"c\" = true, \"d\" = -1.5e-05\nWHERE \"id\" = 1"},
      {"? binds, LIMIT pseudo-bind, Ruby escapes",
       "SQL (0.1ms)  SELECT ? , ? LIMIT ?  [[\"a\", \"say \\\"hi\\\" \\\\ \\u00e9\"], [nil, \"\\#{x}\"], [\"LIMIT\", 1]]",
       "SELECT 'say \"hi\" \\ \xC3\xA9' , '#{x}' LIMIT 1"},
      {"a time without quotes keeps its commas",
       "SQL (1.8ms)  INSERT INTO t (a, b) VALUES (?, ?)  [[\"a\", Sun, 11 May 2014 23:04:45 UTC +00:00], [\"b\", 5]]",
       "INSERT INTO t (a, b) VALUES ('Sun, 11 May 2014 23:04:45 UTC +00:00', 5)"},
      {"a hash and a BigDecimal without quotes",
       "SQL (0.2ms)  SELECT ?, ?  [[\"h\", {\"k\"=>[1, 2]}], [\"d\", 0.1e1]]", "SELECT '{\"k\"=>[1, 2]}', 0.1e1"},
      {"the Logger's prefix, a caller line, request lines and a transaction",
       "Started POST \"/users\" for ::1\nD, [2016-02-12T01:55:14.513066 #96236] DEBUG -- :    (0.2ms)  BEGIN\n"
       "D, [2016-02-12T01:55:14.514000 #96236] DEBUG -- :   User Create (0.4ms)  INSERT INTO \"users\" (\"n\") "
       "VALUES ($1) RETURNING \"id\"  [[\"n\", \"x\"]]\n  \xE2\x86\xB3 app/models/user.rb:3\n"
       "  Rendered users/new.html.erb (2.3ms)\nCompleted 302 Found in 9ms (ActiveRecord: 0.6ms)",
       "BEGIN;\n\nINSERT INTO \"users\" (\"n\") VALUES ('x') RETURNING \"id\";"},
      {"the same query twice comes out once; a cached one is a query too",
       "  User Load (0.3ms)  SELECT a FROM t WHERE id = $1  [[\"id\", 1]]\n"
       "  CACHE User Load (0.0ms)  SELECT a FROM t WHERE id = $1  [[\"id\", 1]]\n"
       "  User Load (0.3ms)  SELECT a FROM t WHERE id = $1  [[\"id\", 2]]",
       "SELECT a\nFROM t\nWHERE id = 1;\n\nSELECT a\nFROM t\nWHERE id = 2;"},
      {"placeholders in a literal, a name and a query log tag stay",
       "  User Load (0.3ms)  SELECT '$1', \"$1\" FROM t WHERE a = $1 /*action='show',id='$2'*/  [[\"a\", 7]]",
       "SELECT '$1', \"$1\"\nFROM t\nWHERE a = 7 /*action='show',id='$2'*/"},
      {"a statement over several lines",
       "  Post Load (0.5ms)  SELECT *\n  FROM posts\n  WHERE id = $1\n  [[\"id\", 3]]",
       "SELECT *\nFROM posts\nWHERE id = 3"},
      {"a console wrap through a string and through a time is joined as cut",
       // The rows break after "the" and after "Sun, 1".
       ConsoleRows("  SQL (0.3ms)  INSERT INTO t (a, b) VALUES (?, ?)  [[\"a\", \"thebat@man.com\"], "
                   "[\"updated_at_xxxxxxxxxxxxxxxxxxxxxxxxx\", Sun, 11 May 2014 23:04:45 UTC +00:00]]",
                   62),
       "INSERT INTO t (a, b) VALUES ('thebat@man.com', 'Sun, 11 May 2014 23:04:45 UTC +00:00')"},
      {"an author's break inside a time is a blank",
       "SQL (0.3ms)  SELECT ?  [[\"a\", Sun, 11 May\n2014 23:04:45 UTC +00:00]]",
       "SELECT 'Sun, 11 May 2014 23:04:45 UTC +00:00'"},
      {"an author's break inside a string is taken out",
       "SQL (0.3ms)  SELECT ?  [[\"a\", \"long\nvalue\"]]", "SELECT 'longvalue'"},
      {"filtered and binary values stay unshown",
       "  User Update (0.6ms)  UPDATE users SET password = $1, avatar = $2, name = $3  "
       "[[\"password\", \"[FILTERED]\"], [\"avatar\", \"<16 bytes of binary data>\"], [\"name\", \"n\"]]",
       "UPDATE users SET password = $1, avatar = $2, name = 'n'", kHidden},
      {"fewer binds than placeholders", "  SQL (0.1ms)  SELECT ?, ?  [[\"a\", 1]]", "SELECT 1, ?", kHidden},
      {"no binds where the statement asks for some", "  SQL (0.1ms)  SELECT $1", "SELECT $1", kHidden},
  };
  for (const LogCase& c : cases) Verify(c);
}

TEST_F(StackLogTest, RailsMarksAreItsOwn) {
  // A render line's duration ends its line; a duration needs its fraction
  // and two blanks after it.
  for (const char* text : {"  Rendered users/index.html.erb (2.3ms)", "SELECT a (12ms)  FROM t",
                           "[egg-sequelize](6ms) SELECT 1 FROM t"}) {
    LogExcerpt excerpt;
    // The second text has two blanks after its duration but no fraction; the third has neither.
    EXPECT_FALSE(ReadRailsLog(text, excerpt)) << text;
    EXPECT_EQ(excerpt.Count(), 0U);
  }
}

// Knex logs a query object in Node's inspect notation, with sql and bindings in any order and
// layout, or an array of such objects from toSQL.
TEST_F(StackLogTest, Knex) {
  // undefined and null become NULL, and a BigInt loses its n. A Date goes in quoted, a Buffer's
  // bytes 61 62 63 become X'616263', and a nested array or object goes in quoted as printed. A sql
  // string split with + is joined, and its escapes such as \n become real line breaks.
  const LogCase cases[] = {
      {"the compact layout",
       "{ method: 'select',\n  options: {},\n  bindings: [ 27, 'it\\'s', true, null, undefined, 12n ],\n"
       "  __knexQueryUid: '3c0d7d66',\n  sql: 'select a from t where b = ? and c = ? and d = ? and e = ? and f = ? and g = ?' }",
       "select a\nfrom t\nwhere b = 27 and c = 'it''s' and d = true and e = NULL and f = NULL and g = 12"},
      {"one property a line, a date, a buffer, an array and an object",
       "{\n  method: 'insert',\n  options: {},\n  timeout: false,\n  bindings: [\n    2023-06-28T18:59:46.713Z,\n"
       "    <Buffer 61 62 63>,\n    [ 1, 2 ],\n    { a: 1 }\n  ],\n  sql: 'insert into \"t\" values (?, ?, ?, ?)',\n"
       "  returning: undefined\n}",
       "insert into \"t\" values ('2023-06-28T18:59:46.713Z', X'616263', '[ 1, 2 ]', '{ a: 1 }')"},
      {"toSQL arrays, several queries, a string in pieces and double quotes",
       "[\n  {\n    sql: 'select * from t where a = ?',\n    bindings: [ \"O'Brien\" ],\n    output: [Function: output]\n"
       "  },\n  {\n    sql: 'select *\\n' +\n      'from u where b = ?',\n    bindings: [ 'x\\ny' ]\n  }\n]",
       "select *\nfrom t\nwhere a = 'O''Brien';\n\nselect *\nfrom u\nwhere b = 'x\ny';"},
      {"a placeholder in a literal stays; $N from toNative",
       "{ sql: 'select \\'?\\', \"?\" from t where a = $1', bindings: [ 5 ] }", "select '?', \"?\"\nfrom t\nwhere a = 5"},
      {"the SQL broken over lines by its author keeps its breaks",
       "{ bindings: [ 1 ],\n  sql: 'select a from t\n   where b = ?' }", "select a\nfrom t\n   where b = 1"},
      {"what inspect leaves out is not shown",
       "{ sql: 'insert into t values (?, ?, ?)', bindings: [ [Object], <Buffer 61 ... 9 more bytes>, 'a' ] }",
       "insert into t values (?, ?, 'a')", kHidden},
      {"more placeholders than bindings", "{ sql: 'select ?, ?', bindings: [ 1 ] }", "select 1, ?", kHidden},
      {"bindings undefined", "{ method: 'raw', sql: 'select ?', bindings: undefined }", "select ?", kHidden},
  };
  for (const LogCase& c : cases) Verify(c);
}

TEST_F(StackLogTest, KnexNeedsAQueryObject) {
  // A text counts only as a braced object with both a quoted sql and a bindings property. Each
  // text here lacks one of these: bindings, sql under that key, the braces, or quotes around sql.
  for (const char* text : {"{ sql: 'select 1' }", "{ bindings: [ 1 ], query: 'select ?' }",
                           "sql: 'select ?', bindings: [ 1 ]", "{ sql: select, bindings: [] }"}) {
    LogExcerpt excerpt;
    EXPECT_FALSE(ReadKnexLog(text, excerpt)) << text;
  }
}

// Nesting far deeper than any query object is not read, and runs no stack
// out; a query object after a failed one is still found.
TEST_F(StackLogTest, KnexReadsNoDeepNesting) {
  std::string deep = "{ sql: 'select 1', bindings: [ ";
  // Opens 100000 levels of {a:[ and closes none, so the object never ends.
  for (int i = 0; i < 100000; ++i) deep += "{a:[";
  LogExcerpt excerpt;
  EXPECT_FALSE(ReadKnexLog(deep, excerpt));
  // Closing the outer object and adding a second query object yields just that one. The excerpt
  // holds its statement as read, before any value goes in.
  EXPECT_TRUE(ReadKnexLog(deep + " }\n{ sql: 'select ?', bindings: [ 5 ] }", excerpt));
  ASSERT_EQ(excerpt.Count(), 1u);
  EXPECT_EQ(excerpt[0].statement, "select ?");
}

// GORM prints statements with their values already in, so only its records' headers go. For v2
// that is the file:line line and the [time] [rows:n] prefix; for v1, the (file) line, the [date]
// [time] prefix and the rows-affected line.
TEST_F(StackLogTest, Gorm) {
  // A statement already spread over lines keeps its own indentation, and a '?' in a literal is not
  // touched. A backslash before every double quote is removed. The \' in 'a\'b' stays, because not
  // every single quote has one.
  const LogCase cases[] = {
      {"v2, two records with their headers",
       "2020/11/12 17:17:28 /app/main_test.go:30\n[1.384ms] [rows:1] INSERT INTO `t` (`n`) VALUES (\"Alice\")\n\n"
       "2020/11/12 17:17:29 /app/main_test.go:33 record not found\n[0.088ms] [rows:0] SELECT * FROM `t` WHERE `n` = 'it''s'",
       "INSERT INTO `t` (`n`) VALUES (\"Alice\");\n\nSELECT *\nFROM `t`\nWHERE `n` = 'it''s';"},
      {"v2, a statement over several lines, rows unknown",
       "2024/03/04 09:55:56 /app/db.go:12 SLOW SQL >= 200ms\n[201.332ms] [rows:-] SELECT a\n  FROM t\n  WHERE b = '?'",
       "SELECT a\n  FROM t\n  WHERE b = '?'"},
      {"v1 with its rows line",
       "(/app/main.go:25)\n[2017-09-25 15:22:43]  [0.53ms]  INSERT INTO \"users\" (\"name\") VALUES ('x')\n"
       "[1 rows affected or returned ]",
       "INSERT INTO \"users\" (\"name\") VALUES ('x')"},
      {"backslashes copied before every quote of a kind come off",
       "[2017-09-25 15:22:43]  [0.53ms]  SELECT * FROM \\\"users\\\" WHERE name = 'a\\'b'",
       "SELECT *\nFROM \"users\"\nWHERE name = 'a\\'b'"},
      {"v1's binary value is not shown",
       "[2017-09-25 15:22:43]  [0.53ms]  INSERT INTO files (data) VALUES ('<binary>')",
       "INSERT INTO files (data) VALUES ('<binary>')", kHidden},
  };
  for (const LogCase& c : cases) Verify(c);
}

// Go sql loggers print the statement, then an any[...] list of arguments in Go notation, a
// duration and a boolean.
TEST_F(StackLogTest, GoSqlLog) {
  // nil and nil.(<invalid>) become NULL, and a uint8 list becomes an X'' literal. A double-quoted
  // Go string is unescaped and requoted with its single quote doubled. An unquoted value such as a
  // time goes in quoted. The list ends at its matching bracket, so the ] in the quoted "x, y]"
  // stays part of the value.
  const LogCase cases[] = {
      {"every kind of argument",
       "[db:2025-04-11T15:15:39.539+08:00] select ?, ?, ?, ?, ?, ?, ? [7/8]any[123, 3.14, true, nil.(<invalid>), "
       "\"a\\\"b'c\", 97, [3/3]uint8[97, 98, 99]] 965.911\xC2\xB5s false",
       "select 123, 3.14, true, NULL, 'a\"b''c', 97, X'616263'"},
      {"several lines, $N placeholders, a value without quotes, a placeholder in a literal",
       "[db] select '?' from t where a = $1 [1/1]any[2025-04-11 15:15:39 +0800 CST] 1.2ms true\n"
       "[db] select $1, $2 [2/2]any[\"x, y]\", nil] 3ms false",
       "select '?'\nfrom t\nwhere a = '2025-04-11 15:15:39 +0800 CST';\n\nselect 'x, y]', NULL;"},
      {"a statement over several lines after its prefix",
       "[db] select a\n  from t where b = ? [1/1]any[5] 1ms false", "select a\n  from t\nwhere b = 5"},
      {"fewer arguments than placeholders", "[db] select ?, ? [1/1]any[1] 1ms false", "select 1, ?", kHidden},
  };
  for (const LogCase& c : cases) Verify(c);
}

TEST(ScriptValuesTest, EscapesRead) {
  const std::pair<std::string, std::string> cases[] = {
      {"a\\\"b\\\\c", "a\"b\\c"},
      {"\\n\\t\\r\\e\\#\\s", "\n\t\r\x1B# "},
      {"\\x41\\u00e9\\u{1F600}\\U0001F600", "A\xC3\xA9\xF0\x9F\x98\x80\xF0\x9F\x98\x80"},
      {"\\ud83d\\ude00", "\xF0\x9F\x98\x80"},
      {"\\xZZ\\u12", "xZZu12"},
      {"trailing \\", "trailing \\"},
  };
  for (const auto& [body, text] : cases) {
    std::string out;
    logs::AppendUnescaped(body, out, false);
    EXPECT_EQ(out, text) << body;
  }
  std::string joined;
  // With the last argument true, the raw CR LF between a and b is dropped, while the escaped \n
  // before c still becomes a newline.
  logs::AppendUnescaped("a\r\nb\\nc", joined, true);
  EXPECT_EQ(joined, "ab\nc");
}

TEST(ScriptValuesTest, NumbersAndPlaceholders) {
  // A number has an optional sign, digits, an optional point with digits on both sides, and an
  // optional exponent with digits. Hex, a comma, NaN and a trailing n are refused.
  for (const char* number : {"1", "-12", "+3", "3.14", "1e-05", "0.1E1"}) EXPECT_TRUE(logs::LooksLikeNumber(number)) << number;
  for (const char* other : {"", "-", "1.", ".5", "1e", "0x10", "1,5", "NaN", "12n"}) {
    EXPECT_FALSE(logs::LooksLikeNumber(other)) << other;
  }
  // asked means different things per form: for ? it counts those in code, and for $N it is the
  // highest number in code. In the $N case only $2 and $10 are in code, while '$11' is a literal,
  // a$12 is part of a name and $$x$$ is dollar quoting, so the answer is 10, not 2.
  const struct {
    const char* statement;
    PlaceholderForm form;
    std::size_t asked;
  } cases[] = {
      {"SELECT ?, '?', \"?\", ? -- ?", PlaceholderForm::kQuestionMark, 2},
      {"SELECT $2, $10, '$11', a$12, $$x$$", PlaceholderForm::kDollarNumber, 10},
      {"SELECT 1", PlaceholderForm::kQuestionMark, 0},
  };
  for (const auto& c : cases) {
    // With no placeholder at all, as in SELECT 1, the form still comes back as kQuestionMark, with
    // zero asked.
    EXPECT_EQ(logs::PositionalForm(c.statement), c.form) << c.statement;
    EXPECT_EQ(logs::PlaceholdersAsked(c.statement, c.form), c.asked) << c.statement;
  }
}

}  // namespace
}  // namespace morwick::test

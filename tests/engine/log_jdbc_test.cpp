// The Java logs: p6spy, log4jdbc and jdbcdslog beside a driver, and the
// PostgreSQL JDBC driver's own trace. Each case is a paste and what it
// runs; the layout stage lays each statement out as it does any other.
#include <string>
#include <vector>

#include "engine/log_reader.h"
#include "engine_test_support.h"

namespace morwick::test {
namespace {

class JdbcLogTest : public LogTest {};

// A p6spy record is fields parted by bars, and the SQL it yields is the last field, with the
// values already in. A bar inside the SQL or a value parts no fields: in "select a || 'x|y', 'z'
// from t" the record's last bar lies inside 'x|y', so splitting there would leave only "y', 'z'
// from t".
TEST_F(JdbcLogTest, P6Spy) {
  // Hibernate's line for the same statement adds nothing, and a commit with empty SQL fields gives
  // no statement. A batch record and a statement record with the same SQL in a row count once,
  // though their categories differ. In the multi-line layout the header stands alone, the prepared
  // SQL and the final SQL follow over lines, the final semicolon is dropped, and another logger's
  // line ends the record.
  const LogCase cases[] = {
      {"the last field, once, beside Hibernate's line; a commit runs nothing",
       "Hibernate: select a from t where b = ?\n"
       "00:22:01:711|0|statement|connection 0|url jdbc:p6spy:h2:mem:x?a=b|select a from t where b = ?|select a from "
       "t where b = 'x'\n"
       "00:22:01:712|0|commit|connection 0|url jdbc:p6spy:h2:mem:x||",
       "select a\nfrom t\nwhere b = 'x'"},
      {"the older layout without connection and URL", "1193834416135|15|0|statement|select ?, ?|select 1, 'a'",
       "select 1, 'a'"},
      {"a bar in the statement and in a value",
       "p6spy KEY[] - 1|2|statement|connection 1|url u|select a || ?, ? from t|select a || 'x|y', 'z' from t",
       "select a || 'x|y', 'z'\nfrom t"},
      {"a ? in a literal is no placeholder",
       "1|2|statement|connection 1|url u|select '?|', ? from t|select '?|', 5 from t", "select '?|', 5\nfrom t"},
      {"a record an author broke over lines",
       "1|2|statement|connection 1|url u|insert into t (a, b) values (?, ?)|insert into t (a, b) values ('x',\n"
       "'y')",
       "insert into t (a, b) values ('x',\n'y')"},
      {"several executions, the same one twice in a row once",
       "1|2|batch|connection 1|url u|insert into t values (?)|insert into t values (1)\n"
       "1|2|batch|connection 1|url u|insert into t values (?)|insert into t values (2)\n"
       "1|2|statement|connection 1|url u|insert into t values (?)|insert into t values (2)",
       "insert into t values (1);\n\ninsert into t values (2);"},
      {"the multi-line layout: both statements over lines, a commit after",
       "#1566315316532 | took 3ms | statement | connection 4| url jdbc:mysql://localhost/db?x=1\n"
       "select a\nfrom t where b = ? and c = ?\n"
       "select a\nfrom t where b = 'x' and c = 5;\n"
       "#1566315316533 | took 0ms | commit | connection 4| url jdbc:mysql://localhost/db\n\n;",
       "select a\nfrom t\nwhere b = 'x' and c = 5"},
      {"the multi-line layout without placeholders, another logger's line after",
       "#1 | took 3ms | statement | connection 4| url u\nselect 1\nselect 1;\nHibernate: select 1", "select 1"},
  };
  for (const LogCase& c : cases) Verify(c);
}

// A log4jdbc message may start with the connection's number, as "1. " or "3. ", and end with its
// timing in braces, even on a line of its own; both come off, as does the line naming the caller.
// jdbc.sqlonly and jdbc.sqltiming printing one execution count once, the MyBatis Preparing line
// between them adds nothing, a jdbc.resultset line runs nothing, and a brace text inside the
// literal 'it''s {executed in 1 msec}' stays as SQL.
TEST_F(JdbcLogTest, Log4jdbc) {
  const LogCase cases[] = {
      {"jdbc.sqltiming with its caller, the connection's number and the timing on a line of its own",
       "11:00:37.561 [main] DEBUG jdbc.sqltiming -  org.hibernate.Impl.executeUpdate(Impl.java:197)\n"
       "1. insert into course (title, begin_date) values ('Core Spring', '07/01/2007 00:00:00.000')\n"
       " {executed in 6 msec}",
       "insert into course (title, begin_date) values ('Core Spring', '07/01/2007 00:00:00.000')"},
      {"jdbc.sqlonly at info level, MyBatis beside, then jdbc.sqltiming: the same execution once, then the next",
       "INFO  jdbc.sqlonly - select a from t where b = 'x'\n"
       "DEBUG [main] - ==>  Preparing: select a from t where b = ?\n"
       "INFO  jdbc.sqltiming - select a from t where b = 'x' {executed in 2 msec}\n"
       "INFO  jdbc.sqlonly - update t set b = 'it''s {executed in 1 msec}'\n"
       "2024-01-01 10:00:00 INFO jdbc.resultset - 1. ResultSet.next() returned false",
       "select a\nfrom t\nwhere b = 'x';\n\nupdate t set b = 'it''s {executed in 1 msec}';"},
      {"a statement over lines that failed", "[jdbc.sqltiming] 3. select a\nfrom t\nwhere b = 1 {FAILED after 4 msec}",
       "select a\nfrom t\nwhere b = 1"},
      {"the message alone", "1. select 1, '{x}' {executed in 2 msec}", "select 1, '{x}'"},
  };
  for (const LogCase& c : cases) Verify(c);
}

// Values follow the SQL in braces after "parameters:", and the closing timing, as "12ms." or "3
// ms.", comes off. Values are split at commas outside quotes, so 'it''s, so' is one value. null
// becomes NULL, numbers and true stay bare, and the ? in '?' is no placeholder. With a bracketed
// name in the statement, false gives 0. A ResultSet line is no execution, each addBatch is one,
// and the cases ending in true keep a ? that no value fills.
TEST_F(JdbcLogTest, Jdbcdslog) {
  const LogCase cases[] = {
      {"one value",
       "62627 [http-8080-1] INFO org.jdbcdslog.StatementLogger - java.sql.PreparedStatement.executeQuery select id "
       "from user where username = ? parameters: {'admin'} 12ms.",
       "select id\nfrom user\nwhere username = 'admin'"},
      {"each value form; a ? in a literal is none",
       "java.sql.PreparedStatement.executeUpdate update t set a = ?, b = ?, c = ?, d = ?, e = '?' where f = ? "
       "parameters: {'it''s, so', null, 1.5, true, '2011-01-01 00:00:00.0'} 3ms.",
       "update t set a = 'it''s, so', b = NULL, c = 1.5, d = true, e = '?'\nwhere f = '2011-01-01 00:00:00.0'"},
      {"booleans as bits where names are bracketed",
       "java.sql.PreparedStatement.execute select [a] from t where b = ? parameters: {false} 1ms.",
       "select [a]\nfrom t\nwhere b = 0"},
      {"jdbcdslog-exp: the values already in, over lines; a result set's line after",
       "java.sql.Statement.executeQuery select a\nfrom t where b = 'x'; 3 ms.\n"
       "java.sql.ResultSet.next {'a'}\n"
       "java.sql.PreparedStatement.addBatch insert into t values (?) parameters: {1} 0ms.\n"
       "java.sql.PreparedStatement.addBatch insert into t values (?) parameters: {2} 0ms.",
       "select a\nfrom t\nwhere b = 'x';\n\ninsert into t values (1);\n\ninsert into t values (2);"},
      {"fewer values than placeholders",
       "java.sql.PreparedStatement.executeQuery select a from t where b = ? and c = ? parameters: {5} 1ms.",
       "select a\nfrom t\nwhere b = 5 and c = ?", true},
      {"no values at all", "java.sql.PreparedStatement.executeQuery select a from t where b = ? 1ms.",
       "select a\nfrom t\nwhere b = ?", true},
  };
  for (const LogCase& c : cases) Verify(c);
}

// The driver's trace gives the SQL in a Parse line and its values in the Bind after it. Each value
// sits between < and >, and a suffix such as :B:701 is dropped; the > inside 'it''s >' does not
// end its value. S_1 is parsed once and each Bind is an execution, so the second and third Binds,
// being equal, count once. $1 is replaced as a whole number only, not inside $10 or '$1', and <?>
// leaves its placeholder.
TEST_F(JdbcLogTest, PostgresJdbcTrace) {
  const LogCase cases[] = {
      {"the unnamed statement parsed before each run; value forms and type suffixes",
       "11:33:10.721 (1)  FE=> Parse(stmt=null,query=\"insert into prep(a, d) values($1, $2)\",oids={701,0})\n"
       "11:33:10.723 (1)  FE=> Bind(stmt=null,portal=null,$1=<43.0>:B:701,$2=<'1970-1-1 +3:0:0'>:T:0)\n"
       "11:33:10.723 (1)  FE=> Describe(portal=null)\n"
       "11:33:10.723 (1)  FE=> Execute(portal=null,limit=1)\n"
       "11:33:10.723 (1)  FE=> Parse(stmt=null,query=\"insert into prep(a, d) values($1, $2)\",oids={21,0})\n"
       "11:33:10.723 (1)  FE=> Bind(stmt=null,portal=null,$1=<NULL>:B:21,$2=<'it''s >'>:T:0)\n"
       "11:33:10.723 (1)  FE=> Execute(portal=null,limit=1)",
       "insert into prep(a, d) values(43.0, '1970-1-1 +3:0:0');\n\ninsert into prep(a, d) values(NULL, 'it''s >');"},
      {"a named statement parsed once and bound three times; $1 is not in $10 nor in a literal",
       " FE=> Parse(stmt=S_1,query=\"select '$1', \"a\", $10, $1\",oids={23,23})\n"
       " FE=> Bind(stmt=S_1,portal=null,$1=<1>,$2=<2>,$3=<3>,$4=<4>,$5=<5>,$6=<6>,$7=<7>,$8=<8>,$9=<9>,$10=<10>)\n"
       " FE=> Execute(portal=null,limit=0)\n"
       " FE=> Bind(stmt=S_1,portal=null,$1=<11>,$2=<2>,$3=<3>,$4=<4>,$5=<5>,$6=<6>,$7=<7>,$8=<8>,$9=<9>,$10=<E'a\\'b'>)\n"
       " FE=> Execute(portal=null,limit=0)\n"
       " FE=> Bind(stmt=S_1,portal=null,$1=<11>,$2=<2>,$3=<3>,$4=<4>,$5=<5>,$6=<6>,$7=<7>,$8=<8>,$9=<9>,$10=<E'a\\'b'>)\n"
       " FE=> Execute(portal=null,limit=0)",
       "select '$1', \"a\", 10, 1;\n\nselect '$1', \"a\", E'a\\'b', 11;"},
      {"a simple query runs as it is", " FE=> SimpleQuery(query=\"BEGIN\")\n FE=> SimpleQuery(query=\"COMMIT\")",
       "BEGIN;\n\nCOMMIT;"},
      {"a value the driver does not know",
       " FE=> Parse(stmt=null,query=\"select $1, $2\",oids={0,0})\n FE=> Bind(stmt=null,portal=null,$1=<?>,$2=<'x'>)",
       "select $1, 'x'", true},
      {"fewer values than placeholders",
       " FE=> Parse(stmt=null,query=\"select $1, $2\",oids={0,0})\n FE=> Bind(stmt=null,portal=null,$1=<5>)",
       "select 5, $2", true},
  };
  for (const LogCase& c : cases) Verify(c);
}

// Texts with only some of a family's words are no log of it: they go the
// way they went before.
TEST(JdbcLogRecognitionTest, NeedsTheFamilysOwnMarks) {
  // One excerpt serves every reader and text, so a count of zero after each text shows that no
  // reader left anything in it on a false return. Each text has a word of some family, but not the
  // form of that family's record.
  LogExcerpt excerpt;
  for (const char* text : {"select a | b from statement where c = ?", "select 1 -- executed in 5 msec",
                           "at java.sql.DriverManager.getConnection(DriverManager.java:1)",
                           "FE=> Parse(stmt=null,query=\"select 1\",oids={})", "jdbc.sqlonly is off",
                           "log4j.logger.jdbc.sqltiming=INFO"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ReadP6SpyLog(text, excerpt));
    EXPECT_FALSE(ReadLog4jdbcLog(text, excerpt));
    EXPECT_FALSE(ReadJdbcdslogLog(text, excerpt));
    EXPECT_FALSE(ReadPgJdbcLog(text, excerpt));
    EXPECT_EQ(excerpt.Count(), 0U);
  }
}

}  // namespace
}  // namespace morwick::test

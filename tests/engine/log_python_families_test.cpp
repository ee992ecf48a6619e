// SQLAlchemy's and Django's logs: each form of record, each decoration the
// family prints, several executions, and values the log does not show.
#include <string>
#include <vector>

#include "engine/log_reader.h"
#include "engine_test_support.h"

namespace morwick::test {
namespace {

class PythonLogTest : public LogTest {};

// Echo prints the SQL in one record and its parameters in the next, and the parameters fill the
// SQL record before them. A dict fills %(name)s by name, so u, first in the dict, still fills u.
// UUID(...) gives its quoted text and datetime.date(2020, 1, 2) gives '2020-01-02'. u'x' and 2L
// lose their marks, None gives NULL, True gives true, and b'ab' becomes a hex literal. A list of
// tuples or a tuple of dicts is one statement per set.
TEST_F(PythonLogTest, SqlAlchemyEcho) {
  // BEGIN (implicit) and COMMIT records give no statement, and a record printed by two handlers
  // counts once. Without a logger name, the generated-in or cached-since tag tells a parameter
  // record from SQL. In an exception text, [SQL: ...] and [parameters: ...] pair up, and x[1] is
  // no placeholder.
  const LogCase cases[] = {
      {"1.4 record with a dict and a cast",
       "2026-01-12 22:39:03,664 INFO sqlalchemy.engine.Engine UPDATE t SET a=%(a)s, u=%(u)s::UUID\n"
       "2026-01-12 22:39:03,664 INFO sqlalchemy.engine.Engine [generated in 0.00020s] {'u': "
       "UUID('289933ac-c85a-4409-82a6-adefc72922d8'), 'a': datetime.date(2020, 1, 2)}",
       "UPDATE t SET a='2020-01-02', u='289933ac-c85a-4409-82a6-adefc72922d8'::UUID"},
      {"1.3: the SQL on the next line, a blank line after it, the dict bare",
       "2020-10-25 19:08:43,244 INFO sqlalchemy.engine.base.Engine\nUPDATE t SET a = %(a)s\n\n"
       "2020-10-25 19:08:43,244 INFO sqlalchemy.engine.base.Engine {'a': None}",
       "UPDATE t SET a = NULL"},
      {"qmark with a tuple, basicConfig's colons",
       "INFO:sqlalchemy.engine.Engine:UPDATE t SET a = ?, b = ?\nINFO:sqlalchemy.engine.Engine:[cached since 3.1s ago] "
       "(u'x', 2L)",
       "UPDATE t SET a = 'x', b = 2"},
      {"asyncpg's $N with a one-tuple",
       " INFO sqlalchemy.engine.Engine UPDATE t SET a = $1::VARCHAR\n INFO sqlalchemy.engine.Engine [generated in "
       "0.0001s] (\"it's\",)",
       "UPDATE t SET a = 'it''s'::VARCHAR"},
      {"executemany as a list of tuples",
       " INFO sqlalchemy.engine.Engine INSERT INTO t (x, y) VALUES (?, ?)\n INFO sqlalchemy.engine.Engine [cached "
       "since 497.9s ago] [(6, 8), (9, 10)]",
       "INSERT INTO t (x, y) VALUES (6, 8);\n\nINSERT INTO t (x, y) VALUES (9, 10);"},
      {"1.3 executemany as a tuple of dicts",
       "INFO sqlalchemy.engine.base.Engine INSERT INTO t (x) VALUES (%(x)s)\n"
       "INFO sqlalchemy.engine.base.Engine ({'x': True}, {'x': False})",
       "INSERT INTO t (x) VALUES (true);\n\nINSERT INTO t (x) VALUES (false);"},
      {"transaction records and several statements, in order",
       "INFO sqlalchemy.engine.Engine BEGIN (implicit)\nINFO sqlalchemy.engine.Engine UPDATE t SET a = ?\n"
       "INFO sqlalchemy.engine.Engine [generated in 0.1s] (1,)\nINFO sqlalchemy.engine.Engine UPDATE u SET b = ?\n"
       "INFO sqlalchemy.engine.Engine [generated in 0.1s] (2,)\nINFO sqlalchemy.engine.Engine COMMIT",
       "UPDATE t SET a = 1;\n\nUPDATE u SET b = 2;"},
      {"two handlers print every record twice",
       "INFO sqlalchemy.engine.Engine UPDATE t SET a = ?\nINFO:sqlalchemy.engine.Engine:UPDATE t SET a = ?\n"
       "INFO sqlalchemy.engine.Engine [generated in 0.1s] (1,)\nINFO:sqlalchemy.engine.Engine:[generated in 0.1s] (1,)",
       "UPDATE t SET a = 1"},
      {"placeholders inside a literal, a quoted name and a comment stay",
       "INFO sqlalchemy.engine.Engine UPDATE t SET \"?\" = '?', a = ? -- ?\n"
       "INFO sqlalchemy.engine.Engine [raw sql] (5,)",
       "UPDATE t SET \"?\" = '?', a = 5 -- ?"},
      {"no logger name: the cache tag marks the record",
       "UPDATE t SET a = ?\n[generated in 0.00015s] (b'ab',)\nUPDATE t SET a = ?\n[cached since 0.1s ago] (3.5,)",
       "UPDATE t SET a = X'6162';\n\nUPDATE t SET a = 3.5;"},
      {"SQLModel's short name",
       "INFO Engine UPDATE t SET a = ?\nINFO Engine [generated in 0.00015s] (None,)", "UPDATE t SET a = NULL"},
      {"an exception text",
       "sqlalchemy.exc.IntegrityError: (sqlite3.IntegrityError) UNIQUE constraint failed: t.a\n"
       "[SQL: UPDATE t SET a = ?, b = x[1]]\n[parameters: ('k', 2)]\n"
       "(Background on this error at: https://sqlalche.me/e/14/gkpj)",
       "UPDATE t SET a = 'k', b = x[1]"},
  };
  for (const LogCase& c : cases) Verify(c);
}

// Where values are missing, the placeholder stays: a name the dict lacks keeps %(b)s, and a text
// cut short or an object keeps its ? while 3 still fills. In the executemany, 4 sets of 100 are
// shown, so the first two and last two fill statements, and one statement with ? stands between
// them for all the sets left out.
TEST_F(PythonLogTest, SqlAlchemyValuesNotShown) {
  const LogCase cases[] = {
      {"an SQL record without its parameters",
       "INFO sqlalchemy.engine.Engine UPDATE t SET a = ?\nINFO sqlalchemy.engine.Engine COMMIT", "UPDATE t SET a = ?",
       true},
      {"hide_parameters",
       "INFO sqlalchemy.engine.Engine UPDATE t SET a = ?\nINFO sqlalchemy.engine.Engine [SQL parameters hidden due to "
       "hide_parameters=True]",
       "UPDATE t SET a = ?", true},
      {"a name the dict does not give",
       "INFO sqlalchemy.engine.Engine UPDATE t SET a = %(a)s, b = %(b)s\n"
       "INFO sqlalchemy.engine.Engine [generated in 0.1s] {'a': 1}",
       "UPDATE t SET a = 1, b = %(b)s", true},
      {"a text cut short and an object",
       "INFO sqlalchemy.engine.Engine UPDATE t SET a = ?, b = ?, c = ?\n"
       "INFO sqlalchemy.engine.Engine [generated in 0.1s] ('ab ... (900 characters truncated) ... yz', <object at "
       "0x1>, 3)",
       "UPDATE t SET a = ?, b = ?, c = 3", true},
      {"sets left out of an executemany",
       "INFO sqlalchemy.engine.Engine UPDATE t SET a = ?\nINFO sqlalchemy.engine.Engine [generated in 0.1s] [(1,), (2,)"
       "  ... displaying 4 of 100 total bound parameter sets ...  (99,), (100,)]",
       "UPDATE t SET a = 1;\n\nUPDATE t SET a = 2;\n\nUPDATE t SET a = ?;\n\nUPDATE t SET a = 99;\n\nUPDATE t SET a = "
       "100;",
       true},
      {"an exception without parameters", "[SQL: UPDATE t SET a = ?]\n(Background on this error at: x)",
       "UPDATE t SET a = ?", true},
  };
  for (const LogCase& c : cases) Verify(c);
}

// args and alias come off. With no "QUERY =" part the SQL already holds its values, so args are
// not put in again and '%s' inside a literal stays. With QUERY and PARAMS, the values fill each %s
// in order, whichever quotes surround the query: 5L loses its L and True gives true. A list of
// tuples in args gives one statement per tuple. Only %s takes values, so the ? of "d ? 'k'" stays
// an operator.
TEST_F(PythonLogTest, Django) {
  const LogCase cases[] = {
      {"values already in; args and alias come off",
       "(0.001) UPDATE `t` SET `a` = 'root' LIMIT 21; args=('root',); alias=default",
       "UPDATE `t` SET `a` = 'root' LIMIT 21"},
      {"an older line without alias, after a logger's layout",
       "2017-10-17 15:58:46,025 DEBUG django.db.backends (0.003) UPDATE t SET a = E'x'; args=(u'x',)",
       "UPDATE t SET a = E'x'"},
      {"QUERY and PARAMS with %s",
       "DEBUG utils.execute Line:89 (0.003) QUERY = u'UPDATE \"t\" SET a = %s, b = %s' - PARAMS = (u'2017-10-17', "
       "5L); args=(u'2017-10-17', 5L)",
       "UPDATE \"t\" SET a = '2017-10-17', b = 5"},
      {"QUERY in double quotes, a dict by name",
       "(0.000) QUERY = \"UPDATE t SET a = 'x', b = %(b)s\" - PARAMS = {'b': True}; args={'b': True}",
       "UPDATE t SET a = 'x', b = true"},
      {"several lines, args=None",
       "(0.001) UPDATE t SET a = 1; args=(1,); alias=default\n(0.002) DELETE FROM t; args=None; alias=default",
       "UPDATE t SET a = 1;\n\nDELETE\nFROM t;"},
      {"executemany with %s and a list of tuples",
       "(0.002) INSERT INTO t (a, b) VALUES (%s, %s); args=[(1, 'x'), (2, None)]; alias=default",
       "INSERT INTO t (a, b) VALUES (1, 'x');\n\nINSERT INTO t (a, b) VALUES (2, NULL);"},
      {"a %s inside a literal of interpolated SQL",
       "(0.001) UPDATE t SET a = '%s' WHERE b = 1; args=('%s', 1); alias=default",
       "UPDATE t SET a = '%s'\nWHERE b = 1"},
      {"Django writes only %s: a ? is an operator",
       "(0.001) UPDATE t SET a = 1 WHERE d ? 'k'; args=(1, 'k'); alias=default\n"
       "(0.001) QUERY = 'UPDATE t SET a = %s WHERE d ? %s' - PARAMS = (2, 'k'); args=(2, 'k')",
       "UPDATE t SET a = 1\nWHERE d ? 'k';\n\nUPDATE t SET a = 2\nWHERE d ? 'k';"},
  };
  for (const LogCase& c : cases) Verify(c);
}

TEST_F(PythonLogTest, DjangoValuesNotShownAndOutOfReach) {
  Verify({"PARAMS with an object", "(0.001) QUERY = 'UPDATE t SET a = %s' - PARAMS = (<Foo>,); args=(<Foo>,)",
          "UPDATE t SET a = %s", true});
  // Django 1.x on SQLite put text in without quotes: no reading can tell
  // where such a value ends, so the text is no log of this family.
  LogExcerpt excerpt;
  EXPECT_FALSE(ReadDjangoLog("(0.001) SELECT a FROM t WHERE b LIKE a-1% ESCAPE '\\'; args=(u'a-1%',)", excerpt));
  // A false return must also leave the excerpt empty.
  EXPECT_EQ(excerpt.Count(), 0u);
  // Nothing without the duration that opens a record.
  EXPECT_FALSE(ReadDjangoLog("SELECT 1; args=(1,)", excerpt));
}

// Each family takes only its own texts.
TEST(PythonLogRecognitionTest, OnlyTheirOwnMarks) {
  // One excerpt serves both readers and all texts. Each text has a trace of some family, such as a
  // placeholder, a tuple list, a subscript before args, MyBatis's lines or a dict before %(a)s,
  // but not the form of these families' records, so neither reader may take it or leave anything
  // in the excerpt.
  LogExcerpt excerpt;
  for (const char* text : {"SELECT a FROM t WHERE b = ?", "[(1, 2)]", "SELECT x[1] FROM t; args",
                           "Preparing: SELECT ?\nParameters: 1(Integer)", "{'a': 1}\nSELECT %(a)s"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ReadSqlAlchemyLog(text, excerpt));
    EXPECT_FALSE(ReadDjangoLog(text, excerpt));
    EXPECT_EQ(excerpt.Count(), 0u);
  }
}

}  // namespace
}  // namespace morwick::test

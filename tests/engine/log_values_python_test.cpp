// Python's printed values as SQL literals: every form SQLAlchemy and Django
// logs show, the ones that hide a value, and texts that are no repr.
#include <span>
#include <string>

#include "engine/log_values_python.h"

#include <gtest/gtest.h>

namespace morwick::test {
namespace {

using pyrepr::Shape;

// literal is compared only when Literal reports the value as shown. An empty one means Literal
// must return false.
struct ReprCase {
  const char* name;
  std::string repr;
  std::string literal;  // empty: the value is not shown whole
};

// Each repr must be read to its very end. The ASSERT returns from this helper, so a short read
// also ends the remaining cases of the span.
void VerifyLiterals(std::span<const ReprCase> cases, SqlDialect dialect = SqlDialect::kStandard) {
  for (const ReprCase& c : cases) {
    SCOPED_TRACE(c.name);
    pyrepr::Value value;
    ASSERT_EQ(pyrepr::Read(c.repr, 0, value), c.repr.size());
    std::string literal;
    // Literal's answer says whether the value can be written whole, and its output is checked only
    // then.
    const bool shown = pyrepr::Literal(value, dialect, literal);
    EXPECT_EQ(shown, !c.literal.empty());
    if (shown) {
      EXPECT_EQ(literal, c.literal);
    }
  }
}

// Strings come out single-quoted, with apostrophes doubled and escapes decoded. The u prefix and
// the L suffix go, and inf and Decimal('NaN') become quoted words. Bytes and bytearray become hex,
// so b'abc' gives X'616263'.
TEST(PythonReprTest, Scalars) {
  const ReprCase cases[] = {
      {"single-quoted text", "'root'", "'root'"},
      {"double quotes where the text holds a single one", "\"it's\"", "'it''s'"},
      {"escaped quote and backslash", R"('a\'b\\c')", R"('a''b\c')"},
      {"escaped line break and tab", R"('a\nb\tc')", "'a\nb\tc'"},
      {"Python 2 unicode", "u'2017-10-17 16:00:00'", "'2017-10-17 16:00:00'"},
      {"unicode escapes", R"(u'caf\xe9 \u20ac')", "'caf\xc3\xa9 \xe2\x82\xac'"},
      {"Python 2 str of UTF-8 bytes", R"('caf\xc3\xa9')", "'caf\xc3\xa9'"},
      {"Python 3 control character", R"('\x85')", "'\xc2\x85'"},
      {"text kept raw", "'ünï'", "'ünï'"},
      {"empty text", "''", "''"},
      {"None", "None", "NULL"},
      {"True", "True", "true"},
      {"False", "False", "false"},
      {"int", "42", "42"},
      {"negative", "-7", "-7"},
      {"Python 2 long", "7L", "7"},
      {"float", "1.5e-05", "1.5e-05"},
      {"infinity", "inf", "'Infinity'"},
      {"bytes", "b'abc'", "X'616263'"},
      {"bytes with escapes", R"(b'\x00\xff\n')", "X'00FF0A'"},
      {"bytearray", "bytearray(b'ab')", "X'6162'"},
      {"UUID", "UUID('289933ac-c85a-4409-82a6-adefc72922d8')", "'289933ac-c85a-4409-82a6-adefc72922d8'"},
      {"Decimal", "Decimal('12.50')", "12.50"},
      {"Decimal not a number", "Decimal('NaN')", "'NaN'"},
  };
  VerifyLiterals(cases);
}

// Dates with microseconds keep six digits, so 5 becomes .000005, and times gain :00 seconds.
// days=-1, seconds=68400 is -86400 + 68400 = -18000 seconds, written -05:00, and offset=60 in
// minutes gives +01:00. A named zone follows after a blank. A zone the repr does not name, and a
// date with a time part, are not shown.
TEST(PythonReprTest, DatesAndTimes) {
  const ReprCase cases[] = {
      {"midnight", "datetime.datetime(2020, 10, 22, 0, 0)", "'2020-10-22 00:00:00'"},
      {"seconds", "datetime.datetime(2020, 1, 2, 3, 4, 5)", "'2020-01-02 03:04:05'"},
      {"microseconds", "datetime.datetime(2026, 1, 12, 22, 39, 3, 662165)", "'2026-01-12 22:39:03.662165'"},
      {"few microseconds", "datetime.datetime(2026, 1, 12, 22, 39, 3, 5)", "'2026-01-12 22:39:03.000005'"},
      {"date", "datetime.date(2020, 10, 22)", "'2020-10-22'"},
      {"time", "datetime.time(9, 30)", "'09:30:00'"},
      {"UTC", "datetime.datetime(2020, 1, 2, 3, 4, tzinfo=datetime.timezone.utc)", "'2020-01-02 03:04:00+00:00'"},
      {"an offset", "datetime.datetime(2020, 1, 2, 3, 4, tzinfo=datetime.timezone(datetime.timedelta(seconds=3600)))",
       "'2020-01-02 03:04:00+01:00'"},
      {"a negative offset",
       "datetime.datetime(2020, 1, 2, 3, 4, tzinfo=datetime.timezone(datetime.timedelta(days=-1, seconds=68400)))",
       "'2020-01-02 03:04:00-05:00'"},
      {"psycopg2 offset in minutes",
       "datetime.datetime(2020, 1, 2, 3, 4, tzinfo=psycopg2.tz.FixedOffsetTimezone(offset=60, name=None))",
       "'2020-01-02 03:04:00+01:00'"},
      {"pytz UTC", "datetime.datetime(2020, 1, 2, 3, 4, tzinfo=<UTC>)", "'2020-01-02 03:04:00+00:00'"},
      {"a zone by its name", "datetime.datetime(2020, 1, 2, 3, 4, tzinfo=zoneinfo.ZoneInfo(key='Europe/Paris'))",
       "'2020-01-02 03:04:00 Europe/Paris'"},
      {"pytz zone", "datetime.datetime(2020, 1, 2, 3, 4, tzinfo=<DstTzInfo 'Europe/Paris' CET+1:00:00 STD>)",
       "'2020-01-02 03:04:00 Europe/Paris'"},
      {"a zone the repr does not tell", "datetime.datetime(2020, 1, 2, 3, 4, tzinfo=tzlocal())", ""},
      {"a date with a time", "datetime.date(2020, 1, 2, 3)", ""},
  };
  VerifyLiterals(cases);
}

// A tuple becomes a parenthesised list, and a one-tuple loses its comma. A list becomes
// ARRAY[...]. Objects, calls of unknown types, dicts, truncated text and unknown words are read
// but not shown.
TEST(PythonReprTest, ContainersAndHiddenValues) {
  const ReprCase cases[] = {
      {"a tuple as the drivers send it", "(1, 'a')", "(1, 'a')"},
      {"a one-tuple", "(2,)", "(2)"},
      {"a list as an array", "['a', None]", "ARRAY['a', NULL]"},
      {"an object", "<object object at 0x7f>", ""},
      {"a call of no known type", "Point(1, 2)", ""},
      {"a text cut short", "'abcd ... (1234 characters truncated) ... wxyz'", ""},
      {"a dict value", "{'a': 1}", ""},
      {"an unknown word", "Ellipsis", ""},
  };
  VerifyLiterals(cases);
  // The same True under SqlDialect::kSqlServer is written as the bit 1.
  const ReprCase serverCases[] = {{"booleans as bits", "True", "1"}};
  VerifyLiterals(serverCases, SqlDialect::kSqlServer);
}

TEST(PythonReprTest, ShapesKeysAndCuts) {
  pyrepr::Value v;
  const std::string dict = "{'tenant_id': 1, 'a b': u'x'}";
  ASSERT_EQ(pyrepr::Read(dict, 0, v), dict.size());
  // A dict's items carry their keys, blanks included, and the u prefix is gone from the value
  // text.
  ASSERT_EQ(v.shape, Shape::kDict);
  ASSERT_EQ(v.items.size(), 2u);
  EXPECT_EQ(v.items[0].key, "tenant_id");
  EXPECT_EQ(v.items[1].key, "a b");
  EXPECT_EQ(v.items[1].text, "x");

  const std::string many = "[(1, 2), (3, 4)  ... displaying 10 of 1000 total bound parameter sets ...  (5, 6)]";
  ASSERT_EQ(pyrepr::Read(many, 0, v), many.size());
  // The marker between the tuples becomes an item of its own, Shape::kCut, holding how many sets
  // were left out: 1000 - 10 = 990. HoldsCut reports that the value contains such an item.
  ASSERT_EQ(v.items.size(), 4u);
  EXPECT_EQ(v.items[2].shape, Shape::kCut);
  EXPECT_EQ(v.items[2].cut, 990u);
  EXPECT_TRUE(pyrepr::HoldsCut(v));

  const std::string truncated = "(1, 2 ... 50 parameters truncated ... 53)";
  ASSERT_EQ(pyrepr::Read(truncated, 0, v), truncated.size());
  // Here the marker states its count directly, so the items are 1, 2, a cut of 50, and 53.
  ASSERT_EQ(v.items.size(), 4u);
  EXPECT_EQ(v.items[2].cut, 50u);

  // A console's line break inside a quoted value is taken out.
  const std::string broken = "('abc\ndef', 'x')";
  ASSERT_EQ(pyrepr::Read(broken, 0, v), broken.size());
  EXPECT_EQ(v.items[0].text, "abcdef");

  // Reading stops after the value: what follows is the caller's.
  const std::string tail = "('root',); alias=default";
  // "('root',)" is nine characters, so Read ends right after the closing bracket and leaves the
  // rest unread.
  EXPECT_EQ(pyrepr::Read(tail, 0, v), 9u);
}

TEST(PythonReprTest, TextsThatAreNoRepr) {
  for (std::string text : {"", "   ", "(1, 2", "[1 2]", "{'a' 1}", "'unclosed", "2017-10-17", "5ms", "SELECT 1",
                           "(SELECT a FROM t)", "@x", "(1,, 2)"}) {
    SCOPED_TRACE(text);
    pyrepr::Value v;
    const std::size_t end = pyrepr::Read(text, 0, v);
    // Read takes the word SELECT alone and stops at offset 6, the blank after it. Every other text
    // gives kNone.
    EXPECT_TRUE(end == pyrepr::kNone || (text == "SELECT 1" && end == 6)) << end;
  }
}

}  // namespace
}  // namespace morwick::test

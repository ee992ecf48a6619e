// The JSON-like value lists of the JavaScript and PHP logs: each value form,
// the two ways of writing strings, and the literal each value becomes.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/log_values_json.h"

namespace morwick::jsonish {
namespace {

// The default Syntax is the strict one in these cases: escapes are decoded and a bare word makes
// the whole list fail. kLoose reads strings verbatim and takes bare words as text, as the cases
// that use it show.
constexpr Syntax kJson{};
constexpr Syntax kLoose{Strings::kVerbatim, true};

// One list to read. When reads is false, Parse must answer kNone and leave the value empty, and
// literals is not compared.
struct ParseCase {
  const char* name;
  std::string text;
  Syntax syntax;
  bool reads;
  // Each element's literal, joined by " | ".
  std::string literals;
};

// Walks only the top-level items, so an object shows its values without keys, and a nested array
// or object comes out as one quoted literal. An empty list yields an empty string, and [1, "a"]
// gives "1 | 'a'".
std::string Literals(const Value& list, SqlDialect dialect = SqlDialect::kStandard) {
  std::string out;
  for (const Value& v : list.items) {
    if (!out.empty()) out.append(" | ");
    out.append(Literal(v, dialect));
  }
  return out;
}

TEST(JsonishTest, ValueFormsAndTheirLiterals) {
  const ParseCase cases[] = {
      {"scalars", R"([1, -2.5e3, "a", null, true, false, ""])", kJson, true, "1 | -2.5e3 | 'a' | NULL | true | false | ''"},
      {"escapes come off, quotes are doubled", R"(["it's \"x\" a\\b\/c", "\u00e9\ud83d\ude00"])", kJson, true,
       "'it''s \"x\" a\\b/c' | '\xC3\xA9\xF0\x9F\x98\x80'"},
      {"a lone surrogate stays as written", R"(["\ud800x"])", kJson, true, "'\\ud800x'"},
      {"a line break inside a string is a wrap", "[\"ab\r\ncd\", 1]", kJson, true, "'abcd' | 1"},
      {"nested arrays and objects are quoted as written", R"([[1,"a"], {"k": [2]}])", kJson, true,
       "'[1,\"a\"]' | '{\"k\": [2]}'"},
      {"a Node Buffer is bytes", R"([{"type":"Buffer","data":[97,98,255]}])", kJson, true, "X'6162FF'"},
      {"a Buffer with a value out of range is an object", R"([{"type":"Buffer","data":[256]}])", kJson, true,
       "'{\"type\":\"Buffer\",\"data\":[256]}'"},
      {"verbatim strings keep inner quotes and backslashes", R"(["say "hi" now", "a\b"])", kLoose, true,
       "'say \"hi\" now' | 'a\\b'"},
      {"bare words are text as logged", "[2022-07-05 14:18:03.680719400 UTC, -1, 0]", kLoose, true,
       "'2022-07-05 14:18:03.680719400 UTC' | -1 | 0"},
      {"an empty list", "[ ]", kJson, true, ""},
      {"JSON knows no bare words", "[abc]", kJson, false, ""},
      {"a number glued to text is no number", "[12ab]", kJson, false, ""},
      {"an unclosed list", R"([1, "a")", kJson, false, ""},
      {"an unclosed string", R"(["a)", kJson, false, ""},
      {"a trailing comma", "[1,]", kJson, false, ""},
      {"a key without its value", R"([{"a":1,"b":}])", kJson, false, ""},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    Value v;
    // Parse returns the offset just past what it read, or kNone. Success here must reach the end
    // of the text, so any trailing text would fail the case.
    const std::size_t end = Parse(c.text, 0, c.syntax, v);
    if (!c.reads) {
      EXPECT_EQ(end, kNone);
      // A refused list must leave no partly filled items or keys behind in the value.
      EXPECT_TRUE(v.items.empty() && v.keys.empty());
      continue;
    }
    // On a short read the ASSERT leaves the whole test, so later cases are skipped rather than
    // compared against a half-read value.
    ASSERT_EQ(end, c.text.size());
    EXPECT_EQ(v.kind, Kind::kArray);
    EXPECT_EQ(Literals(v), c.literals);
  }
}

TEST(JsonishTest, ObjectsKeepTheirKeysInOrder) {
  Value v;
  // Leading blanks before the brace are passed over, and keys keep input order: "$2" stays before
  // "$1", with no sorting.
  ASSERT_NE(Parse(R"( {"$2":"b", "$1" : 5})", 0, kJson, v), kNone);
  ASSERT_EQ(v.kind, Kind::kObject);
  EXPECT_EQ(v.keys, (std::vector<std::string>{"$2", "$1"}));
  EXPECT_EQ(Literals(v), "'b' | 5");
  // A verbatim key ends at the quote before its colon.
  ASSERT_NE(Parse(R"({"a"b": 1})", 0, kLoose, v), kNone);
  // v is reused here, so a new parse must replace the old keys rather than add to them. The key
  // keeps the inner quote as written.
  EXPECT_EQ(v.keys, std::vector<std::string>{"a\"b"});
}

TEST(JsonishTest, BooleansAsTheDialectSpellsThem) {
  Value v;
  ASSERT_NE(Parse("[true, false]", 0, kJson, v), kNone);
  // Under SqlDialect::kSqlServer, true and false become 1 and 0, where the standard dialect writes
  // true and false.
  EXPECT_EQ(Literals(v, SqlDialect::kSqlServer), "1 | 0");
}

TEST(JsonishTest, NestingDeeperThanAnyLogIsRefused) {
  Value v;
  // Ten thousand opening brackets are refused with kNone, while sixty nested levels are read to
  // the end, so the depth limit lies between the two.
  EXPECT_EQ(Parse(std::string(10000, '['), 0, kJson, v), kNone);
  const std::string deep = std::string(60, '[') + std::string(60, ']');
  EXPECT_EQ(Parse(deep, 0, kJson, v), deep.size());
}

TEST(JsonishTest, BareListsAndInLists) {
  std::vector<Value> list;
  // A bare list has no brackets. It is refused for non-value text, for a trailing comma and for
  // empty input.
  ASSERT_TRUE(ParseBareList(R"("a", 1, null)", kJson, list));
  ASSERT_EQ(list.size(), 3U);
  EXPECT_EQ(Literal(list[2], SqlDialect::kStandard), "NULL");
  EXPECT_FALSE(ParseBareList("SELECT 2", kJson, list));
  EXPECT_FALSE(ParseBareList("1, ", kJson, list));
  EXPECT_FALSE(ParseBareList("", kJson, list));

  Value array;
  ASSERT_NE(Parse(R"([1, "b", null])", 0, kJson, array), kNone);
  // ListLiteral joins the array's items with ", " and no brackets, the form an IN list takes.
  EXPECT_EQ(ListLiteral(array, SqlDialect::kStandard), "1, 'b', NULL");
}

TEST(JsonishTest, NumbersAsJsonWritesThem) {
  // IsNumberText follows JSON's number form: a digit is needed before a point, after it and after
  // an exponent. Hex, an inner blank and a trailing letter are refused, and an integer's length is
  // not bounded.
  for (const char* n : {"0", "-1", "1.5", "2e10", "1E-3", "12345678901234567890"}) EXPECT_TRUE(IsNumberText(n)) << n;
  for (const char* n : {"", "-", "1.", ".5", "1e", "0x10", "1 2", "5a"}) EXPECT_FALSE(IsNumberText(n)) << n;
}

}  // namespace
}  // namespace morwick::jsonish

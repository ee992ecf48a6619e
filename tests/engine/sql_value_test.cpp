// Values written as SQL literals by their kind, the dialect a statement is
// taken to run on, and the lookup of a reader's type names.
#include <array>
#include <span>
#include <string>
#include <utility>

#include "engine/sql_value.h"

#include <gtest/gtest.h>

namespace morwick::test {
namespace {

// One row for SqlLiteral: the kind and logged text of a value, the dialect, and the expected SQL
// literal.
struct LiteralCase {
  const char* name;
  SqlValueKind kind;
  std::string text;
  SqlDialect dialect;
  std::string literal;
};

// Takes a span, so each test's array of rows converts to it directly whatever its length.
void VerifyLiterals(std::span<const LiteralCase> cases) {
  for (const LiteralCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SqlLiteral(c.kind, c.text, c.dialect), c.literal);
  }
}

constexpr SqlDialect kStandard = SqlDialect::kStandard;
constexpr SqlDialect kSqlServer = SqlDialect::kSqlServer;

// Text goes inside single quotes with each quote inside doubled. Content that already looks quoted
// is not recognised as such: "'x'" becomes "'''x'''". The dialect leaves text alone.
TEST(SqlLiteralTest, TextIsQuotedWithItsQuotesDoubled) {
  const LiteralCase cases[] = {
      {"plain", SqlValueKind::kText, "abc", kStandard, "'abc'"},
      {"empty", SqlValueKind::kText, "", kStandard, "''"},
      {"a quote inside", SqlValueKind::kText, "O'Hara", kStandard, "'O''Hara'"},
      {"only quotes", SqlValueKind::kText, "''", kStandard, "''''''"},
      {"already quoted is still content", SqlValueKind::kText, "'x'", kStandard, "'''x'''"},
      {"a date as logged", SqlValueKind::kText, "2020-10-22 00:00:00", kStandard, "'2020-10-22 00:00:00'"},
      {"the word null is text", SqlValueKind::kText, "null", kStandard, "'null'"},
      {"line breaks and UTF-8 kept", SqlValueKind::kText, "a\r\n\xC3\xA9", kStandard, "'a\r\n\xC3\xA9'"},
      {"the dialect does not touch text", SqlValueKind::kText, "true", kSqlServer, "'true'"},
  };
  VerifyLiterals(cases);
}

// Numbers and raw SQL pass through unchanged. An empty number stays empty instead of turning into
// NULL.
TEST(SqlLiteralTest, NumbersAndRawSqlGoInAsLogged) {
  const LiteralCase cases[] = {
      {"integer", SqlValueKind::kNumber, "42", kStandard, "42"},
      {"negative decimal", SqlValueKind::kNumber, "-2.5E3", kStandard, "-2.5E3"},
      {"empty number", SqlValueKind::kNumber, "", kStandard, ""},
      {"a literal the log escaped", SqlValueKind::kRaw, "'it''s'", kStandard, "'it''s'"},
      {"a unicode literal", SqlValueKind::kRaw, "N'x'", kSqlServer, "N'x'"},
      {"an expression", SqlValueKind::kRaw, "0x0A0B", kStandard, "0x0A0B"},
  };
  VerifyLiterals(cases);
}

// The null kind ignores the logged text and always gives NULL, whatever the case or the word.
TEST(SqlLiteralTest, NullWhateverTheLogWrote) {
  const LiteralCase cases[] = {
      {"lower case", SqlValueKind::kNull, "null", kStandard, "NULL"},
      {"upper case", SqlValueKind::kNull, "NULL", kStandard, "NULL"},
      {"mixed case", SqlValueKind::kNull, "Null", kSqlServer, "NULL"},
      {"another language's word", SqlValueKind::kNull, "None", kStandard, "NULL"},
      {"nothing", SqlValueKind::kNull, "", kStandard, "NULL"},
  };
  VerifyLiterals(cases);
}

// Bytes become X'...' with two upper-case hex digits per byte, so "abc" gives 61 62 63. No bytes
// give X''.
TEST(SqlLiteralTest, BytesAsAHexLiteral) {
  const LiteralCase cases[] = {
      {"letters", SqlValueKind::kBytes, "abc", kStandard, "X'616263'"},
      {"no bytes", SqlValueKind::kBytes, "", kStandard, "X''"},
      {"a NUL and the highest byte", SqlValueKind::kBytes, std::string("\0\xFF", 2), kSqlServer, "X'00FF'"},
      {"a quote", SqlValueKind::kBytes, "'", kStandard, "X'27'"},
  };
  VerifyLiterals(cases);
}

// true and false are matched without regard to case. They are written in lower case on the
// standard dialect and as 1 and 0 on SQL Server. Only whole words match, so "truely", "yes", bits
// and empty text stay as logged.
TEST(SqlLiteralTest, BooleansByDialect) {
  const LiteralCase cases[] = {
      {"true", SqlValueKind::kBoolean, "true", kStandard, "true"},
      {"False", SqlValueKind::kBoolean, "False", kStandard, "false"},
      {"TRUE on SQL Server", SqlValueKind::kBoolean, "TRUE", kSqlServer, "1"},
      {"false on SQL Server", SqlValueKind::kBoolean, "false", kSqlServer, "0"},
      {"a bit stays", SqlValueKind::kBoolean, "1", kStandard, "1"},
      {"a bit stays on SQL Server", SqlValueKind::kBoolean, "0", kSqlServer, "0"},
      {"an unknown word stays", SqlValueKind::kBoolean, "yes", kSqlServer, "yes"},
      {"a longer word stays", SqlValueKind::kBoolean, "truely", kStandard, "truely"},
      {"empty stays", SqlValueKind::kBoolean, "", kSqlServer, ""},
  };
  VerifyLiterals(cases);
}

// The N prefix must be added only to text kind, only under TextPrefix::kNational, and only when
// some byte lies beyond ASCII. Quotes are still doubled inside it, and other kinds are not
// touched.
TEST(SqlLiteralTest, NationalTextOnlyBeyondAscii) {
  struct Case {
    const char* name;
    SqlValueKind kind;
    std::string text;
    TextPrefix prefix;
    std::string literal;
  };
  const Case cases[] = {
      {"beyond ASCII", SqlValueKind::kText, "\xE6\x97\xA5\xE6\x9C\xAC", TextPrefix::kNational, "N'\xE6\x97\xA5\xE6\x9C\xAC'"},
      {"one accented letter among ASCII, a quote doubled", SqlValueKind::kText, "O'H\xC3\xA9", TextPrefix::kNational,
       "N'O''H\xC3\xA9'"},
      {"ASCII keeps no N", SqlValueKind::kText, "abc", TextPrefix::kNational, "'abc'"},
      {"empty keeps no N", SqlValueKind::kText, "", TextPrefix::kNational, "''"},
      {"without the option no N", SqlValueKind::kText, "\xC3\xA9", TextPrefix::kNone, "'\xC3\xA9'"},
      {"a number is no text", SqlValueKind::kNumber, "\xC3\xA9", TextPrefix::kNational, "\xC3\xA9"},
      {"raw SQL as logged", SqlValueKind::kRaw, "'\xC3\xA9'", TextPrefix::kNational, "'\xC3\xA9'"},
      {"bytes stay hex", SqlValueKind::kBytes, "\xC3", TextPrefix::kNational, "X'C3'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every row runs on SQL Server, so only the prefix argument decides whether N appears.
    EXPECT_EQ(SqlLiteral(c.kind, c.text, kSqlServer, c.prefix), c.literal);
  }
  // SQL Server is expected to default to the national prefix, and the standard dialect to none.
  EXPECT_EQ(TextPrefixOf(kSqlServer), TextPrefix::kNational);
  EXPECT_EQ(TextPrefixOf(kStandard), TextPrefix::kNone);
}

// DialectOf must pick SQL Server only for a bracketed name in code. A [ inside a literal does not
// count, and neither does one followed by a space. An empty statement is standard.
TEST(SqlDialectTest, ABracketedNameMeansSqlServer) {
  const std::pair<std::string, SqlDialect> cases[] = {
      {"update [t] set a = ?", kSqlServer},
      {"select [\xC3\xA9] from t", kSqlServer},
      {"select a from t", kStandard},
      {"select '[' from t", kStandard},
      {"select a from t where b like '[ab'", kStandard},
      {"select [ x] from t", kStandard},
      {"", kStandard},
  };
  for (const auto& [statement, dialect] : cases) {
    SCOPED_TRACE(statement);
    EXPECT_EQ(DialectOf(statement), dialect);
  }
}

// WithoutQuotes drops one leading and one trailing quote only when both are there. A single quote
// on its own counts as no pair. Quotes inside are not undoubled: "'''x'''" gives "''x''".
TEST(WithoutQuotesTest, TakesOffOneOuterPair) {
  const std::pair<std::string, std::string> cases[] = {
      {"'abc'", "abc"},     {"''", ""},   {"'O'Hara'", "O'Hara"}, {"'''x'''", "''x''"},
      {"abc", "abc"},       {"'", "'"},   {"'abc", "'abc"},       {"abc'", "abc'"},
      {"", ""},
  };
  for (const auto& [value, inner] : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(WithoutQuotes(value), inner);
  }
}

// KindOfType looks the name up in the table and returns the row's kind or the fallback. It ignores
// case unless TypeCase::kExact is passed, and "Integ" shows that a prefix of a name is no match.
TEST(KindOfTypeTest, ARowOrTheFallback) {
  // The double braces are needed for aggregate initialisation of a std::array of TypeKind.
  constexpr std::array<TypeKind, 2> kTable = {{{"Integer", SqlValueKind::kNumber}, {"Boolean", SqlValueKind::kBoolean}}};
  EXPECT_EQ(KindOfType(kTable, "Integer", SqlValueKind::kText), SqlValueKind::kNumber);
  EXPECT_EQ(KindOfType(kTable, "BOOLEAN", SqlValueKind::kText), SqlValueKind::kBoolean);
  EXPECT_EQ(KindOfType(kTable, "integer", SqlValueKind::kText, TypeCase::kExact), SqlValueKind::kText);
  EXPECT_EQ(KindOfType(kTable, "Integer", SqlValueKind::kText, TypeCase::kExact), SqlValueKind::kNumber);
  EXPECT_EQ(KindOfType(kTable, "String", SqlValueKind::kRaw), SqlValueKind::kRaw);
  EXPECT_EQ(KindOfType(kTable, "", SqlValueKind::kText), SqlValueKind::kText);
  EXPECT_EQ(KindOfType(kTable, "Integ", SqlValueKind::kText), SqlValueKind::kText);
}

}  // namespace
}  // namespace morwick::test

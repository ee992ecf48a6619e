// Entity Framework 6's Database.Log and its bulk extensions: each command's
// statement with the values its parameter lines give, written by their
// type, and EF Core's and NHibernate's forms still theirs.
#include <string>
#include <vector>

#include "engine/log_reader.h"
#include "engine_test_support.h"

namespace morwick::test {
namespace {

using Ef6Case = LogCase;

// Adds nothing to LogTest, so these cases run with that fixture's setup and its Verify, grouped
// under their own name.
class Ef6LogTest : public LogTest {};

// The first case shows what is dropped: connection lines, the "-- Executing" lines and the
// "Completed" and "Failed" lines. "EntityKeyValue1:" written without its @ still fills
// @EntityKeyValue1, and a blank line between @0 and @1 does not end the command's parameters.
// Statements come back with FROM and WHERE on lines of their own.
TEST_F(Ef6LogTest, DatabaseLog) {
  // A statement ends in ';' only when the log holds more than one command, as the single-command
  // cases show. Values follow their type: '1' Int32 gives 1, 'True' gives 1, 'null' gives NULL,
  // and -1.5 Decimal stays bare while '1,5' Double stays quoted. The O'Brien value runs to the
  // quote before its last "(Type =", so "(Type = x)" stays inside it and its own quote is doubled.
  const Ef6Case cases[] = {
      {"commands with and without parameters, names with and without @, connection lines between",
       "Opened connection at 10/8/2013 10:55:41 AM -07:00\n"
       "SELECT TOP (1) [Id] FROM [Blogs]\n"
       "-- Executing at 10/8/2013 10:55:41 AM -07:00\n"
       "-- Completed in 4 ms with result: SqlDataReader\n"
       "\n"
       "SELECT [Id] FROM [Posts] WHERE [BlogId] = @EntityKeyValue1\n"
       "-- EntityKeyValue1: '1' (Type = Int32)\n"
       "-- Executing at 10/8/2013 10:55:41 AM -07:00\n"
       "-- Completed in 2 ms with result: SqlDataReader\n"
       "Closed connection at 10/8/2013 10:55:41 AM -07:00\n"
       "UPDATE [Posts]\nSET [Title] = @0\nWHERE ([Id] = @1)\n"
       "-- @0: 'Green Eggs and Ham' (Type = String, Size = -1)\n"
       "\n"
       "-- @1: '1' (Type = Int32)\n"
       "-- Executing asynchronously at 10/8/2013 10:55:41 AM -07:00\n"
       "-- Failed in 12 ms with error: Timeout",
       "SELECT TOP (1) [Id]\nFROM [Blogs];\n\nSELECT [Id]\nFROM [Posts]\nWHERE [BlogId] = 1;\n\n"
       "UPDATE [Posts]\nSET [Title] = 'Green Eggs and Ham'\nWHERE ([Id] = 1);"},
      {"each value by its type: quotes off, text quoted again, booleans as bits, a null",
       "SELECT @p__linq__0, @p__linq__1, @p__linq__2, @p__linq__3, @p__linq__4, @p__linq__5, @p__linq__6\n"
       "-- p__linq__0: 'O'Brien (Type = x)' (Type = String, Size = 4000)\n"
       "-- p__linq__1: 'True' (Type = Boolean, IsNullable = false)\n"
       "-- p__linq__2: 'False' (Type = Boolean)\n"
       "-- p__linq__3: '14/01/1990 00:00:00' (Type = DateTime2)\n"
       "-- p__linq__4: '-1.5' (Type = Decimal, Precision = 18, Scale = 2)\n"
       "-- p__linq__5: '1,5' (Type = Double)\n"
       "-- p__linq__6: 'null' (Type = Int32)\n"
       "-- Executing at 1/1/2020 0:00:00 +00:00",
       "SELECT 'O''Brien (Type = x)', 1, 0, '14/01/1990 00:00:00', -1.5, '1,5', NULL"},
      {"a value over lines; a placeholder in a literal or a bracketed name stays",
       "SELECT @0, '@0', [@0]\n-- @0: 'line one\nline two' (Type = String)\n-- Executing at x",
       "SELECT 'line one\nline two', '@0', [@0]"},
      {"a command whose timing lines the author left out, then the next",
       "SELECT @0\n-- @0: '1' (Type = Int32)\nSELECT @0\n-- @0: '2' (Type = Int32)",
       "SELECT 1;\n\nSELECT 2;"},
      {"a byte array shows nothing of itself",
       "UPDATE [t] SET [a] = @0 WHERE [b] = @1\n-- @0: 'System.Byte[]' (Type = Binary)\n-- @1: '5' (Type = Int32)\n"
       "-- Executing at x",
       "UPDATE [t] SET [a] = @0\nWHERE [b] = 5", true},
      {"text beyond ASCII gets its N where names are bracketed; ASCII text and AnsiString none",
       "SELECT [a] FROM [t] WHERE [b] = @0 AND [c] = @1 AND [d] = @2\n-- @0: '\xC3\xA9t\xC3\xA9' (Type = String)\n"
       "-- @1: 'ete' (Type = String)\n-- @2: '\xC3\xA9' (Type = AnsiString, Size = 10)\n-- Executing at x",
       "SELECT [a]\nFROM [t]\nWHERE [b] = N'\xC3\xA9t\xC3\xA9' AND [c] = 'ete' AND [d] = '\xC3\xA9'"},
      {"without a bracketed name no N", "SELECT a FROM t WHERE b = @0\n-- @0: '\xC3\xA9' (Type = String)\n-- Executing at x",
       "SELECT a\nFROM t\nWHERE b = '\xC3\xA9'"},
  };
  for (const Ef6Case& c : cases) Verify(c);
}

// Here "-- Executing Command:" opens each command, and values stand without quotes: "Hello World"
// becomes 'Hello World', and an empty value ("@0_0:  ") becomes NULL. The CommandTimeout and
// Result lines are dropped.
TEST_F(Ef6LogTest, BulkExtensions) {
  // Placeholders must match as whole names. If @0_1 were replaced inside @0_10, the second value
  // would read 'Hello World'0 instead of 10.
  const Ef6Case cases[] = {
      {"values without quotes; @0_1 is not in @0_10",
       "-- Executing Command:\n"
       "INSERT INTO [t] ([a], [b], [c]) VALUES (@0_1, @0_10, @0_2)\n"
       "\n"
       "-- @0_1: Hello World (Type = String, Size = 11)\n"
       "-- @0_10: 10 (Type = Int32, Size = 4)\n"
       "-- @0_2: True (Type = Boolean, Size = 1)\n"
       "-- CommandTimeout:30\n"
       "-- Executing at 2020-01-01 10:00:00\n"
       "-- Completed at 2020-01-01 10:00:01\n"
       "-- Result: 1 rows\n"
       "-- Executing Command:\n"
       "DELETE FROM [t] WHERE [a] = @0_0\n"
       "-- @0_0:  (Type = Int32, Size = 4)",
       "INSERT INTO [t] ([a], [b], [c]) VALUES ('Hello World', 10, 1);\n\nDELETE\nFROM [t]\nWHERE [a] = NULL;"},
  };
  for (const Ef6Case& c : cases) Verify(c);
}

// EF Core's "-- @name='value'" lines and NHibernate's "@p0 = 1 [Type: ...]"
// hold none of EF6's marks.
TEST(Ef6LogRecognitionTest, OtherFamiliesFormsAreNotEf6s) {
  // One excerpt serves all four texts, so each zero count also shows that a rejected read added
  // nothing.
  LogExcerpt excerpt;
  // The last text has "-- Executing" only after SQL on the same line, and its note line carries
  // "Kind =" where EF6 writes "Type =".
  for (const char* text : {"-- @__p_0='3' (DbType = Int32)\nSELECT TOP(@__p_0) a FROM t",
                           "[Parameters=[@p0='1' (DbType = Int32)], CommandType='Text']\nSELECT @p0",
                           "SELECT a FROM t WHERE b = @p0;@p0 = 1 [Type: Int32 (0:0:0)]",
                           "SELECT 1 -- Executing this at night\n-- note: 'a' (Kind = b)"}) {
    // Tags any failure with the text being read, since all four share one test.
    SCOPED_TRACE(text);
    // ReadEf6Log reports by its return value whether it took the text as an EF6 log.
    EXPECT_FALSE(ReadEf6Log(text, excerpt));
    EXPECT_EQ(excerpt.Count(), 0U);
  }
}

}  // namespace
}  // namespace morwick::test

// Writes a value that a log printed apart from its statement as the SQL
// literal that stands in the statement's place: each log reader only says
// which kind of value its type names mean.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace morwick {

// What a value is to SQL, whatever a log called its type.
enum class SqlValueKind : std::uint8_t {
  kText,     // in single quotes, each quote doubled; dates and times go so, as logged
  kNumber,   // bare, as logged
  kBoolean,  // true or false in any letter case, as the dialect writes them; else as logged
  kNull,     // NULL, whatever the log wrote for it
  kRaw,      // already SQL (a literal the log quoted and escaped itself): as logged
  kBytes,    // the bytes of the text, as the hex literal X'616263'
};

// Where the statement runs, for the values whose spelling differs.
enum class SqlDialect : std::uint8_t {
  kStandard,   // booleans true and false
  kSqlServer,  // no boolean literal: booleans 1 and 0
};

// How a text value is spelled where the server has two kinds of text.
enum class TextPrefix : std::uint8_t {
  kNone,      // '…' always
  kNational,  // N'…' when a character beyond ASCII is in it, as a provider that sends nvarchar does; else '…'
};

std::string SqlLiteral(SqlValueKind kind, std::string_view text, SqlDialect dialect = SqlDialect::kStandard,
                       TextPrefix prefix = TextPrefix::kNone);

// kNational where a statement quotes its names in brackets (DialectOf):
// the .NET providers of SQL Server send text as nvarchar, so a value beyond
// ASCII compares as the server's N'…', never as '…' (which it reads as ??).
TextPrefix TextPrefixOf(SqlDialect dialect);

// SQL Server is the one target that brackets names: a statement with a
// [bracketed] name is taken to run there.
SqlDialect DialectOf(std::string_view statement);

// A log that prints a value between single quotes without doubling those
// inside: the text between the outer pair. Other text is returned whole.
std::string_view WithoutQuotes(std::string_view value);

// One row of a reader's own table of type names.
struct TypeKind {
  std::string_view type;
  SqlValueKind kind;
};

enum class TypeCase : std::uint8_t {
  kFolded,  // a to z compare in either case (JDBC and .NET type names)
  kExact,   // letter case counts (Java class names)
};

// The kind `table` gives `type`; `otherwise` when it has no row for it.
SqlValueKind KindOfType(std::span<const TypeKind> table, std::string_view type, SqlValueKind otherwise,
                        TypeCase letterCase = TypeCase::kFolded);

}  // namespace morwick

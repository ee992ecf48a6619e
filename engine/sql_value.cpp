#include "sql_value.h"

#include "ascii.h"

namespace morwick {
namespace {

bool BeyondAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

std::string QuotedText(std::string_view text, TextPrefix prefix) {
  std::string out;
  out.reserve(text.size() + 3);
  if (prefix == TextPrefix::kNational && BeyondAscii(text)) out.push_back('N');
  out.push_back('\'');
  for (char c : text) {
    if (c == '\'') out.push_back('\'');
    out.push_back(c);
  }
  out.push_back('\'');
  return out;
}

std::string Boolean(std::string_view text, SqlDialect dialect) {
  const bool bits = dialect == SqlDialect::kSqlServer;
  if (SameIgnoringCase(text, "TRUE")) return bits ? "1" : "true";
  if (SameIgnoringCase(text, "FALSE")) return bits ? "0" : "false";
  // Anything else (1, 0, a word of another language) is not guessed at.
  return std::string(text);
}

std::string HexBytes(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2 + 3);
  out.append("X'");
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0x0F]);
  }
  out.push_back('\'');
  return out;
}

}  // namespace

std::string SqlLiteral(SqlValueKind kind, std::string_view text, SqlDialect dialect, TextPrefix prefix) {
  switch (kind) {
    case SqlValueKind::kText:
      return QuotedText(text, prefix);
    case SqlValueKind::kBoolean:
      return Boolean(text, dialect);
    case SqlValueKind::kNull:
      return "NULL";
    case SqlValueKind::kBytes:
      return HexBytes(text);
    case SqlValueKind::kNumber:
    case SqlValueKind::kRaw:
      break;
  }
  return std::string(text);
}

SqlDialect DialectOf(std::string_view statement) {
  for (std::size_t open = statement.find('['); open != std::string_view::npos; open = statement.find('[', open + 1)) {
    if (open + 1 < statement.size() && IsNameCharacter(statement[open + 1]) &&
        statement.find(']', open + 1) != std::string_view::npos) {
      return SqlDialect::kSqlServer;
    }
  }
  return SqlDialect::kStandard;
}

TextPrefix TextPrefixOf(SqlDialect dialect) {
  return dialect == SqlDialect::kSqlServer ? TextPrefix::kNational : TextPrefix::kNone;
}

std::string_view WithoutQuotes(std::string_view value) {
  if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') return value.substr(1, value.size() - 2);
  return value;
}

SqlValueKind KindOfType(std::span<const TypeKind> table, std::string_view type, SqlValueKind otherwise,
                        TypeCase letterCase) {
  for (const TypeKind& row : table) {
    if (letterCase == TypeCase::kExact ? row.type == type : SameIgnoringCase(row.type, type)) return row.kind;
  }
  return otherwise;
}

}  // namespace morwick

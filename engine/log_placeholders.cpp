/*
 * Finds placeholders only where lex::CodeScan reports code, in one of three forms: $N, ? or @name.
 * FormOf reports the form of the first placeholder it finds, and FindPlaceholders collects every
 * placeholder of a given form with its key and IN-list flag. AnyUnbound checks those keys against
 * BoundValues, and LiteralFor uses the flags to decide whether an array is spread into a comma
 * list.
 */
#include "log_placeholders.h"

#include "ascii.h"
#include "sql_lex.h"

namespace morwick::logs {
namespace {

// The placeholder of `form` at `i`, if one begins there; `ordinal` counts
// the question marks met so far.
bool ReadAt(std::string_view text, std::size_t i, PlaceholderForm form, int& ordinal, Placeholder& out) {
  const char c = text[i];
  // A $ right after a name character belongs to that name, so x$1 holds no placeholder.
  const bool afterName = i > 0 && IsNameCharacter(text[i - 1]);
  switch (form) {
    case PlaceholderForm::kDollarNumber: {
      if (c != '$' || afterName) return false;
      std::size_t end = i + 1;
      while (end < text.size() && IsDigit(text[end])) ++end;
      if (end == i + 1) return false;
      out.at = i;
      out.length = end - i;
      out.key.assign(text.substr(i + 1, end - i - 1));
      return true;
    }
    case PlaceholderForm::kAtName: {
      // An @ right after another @ starts no placeholder, so the second @ of @@x is not taken as
      // one.
      if (c != '@' || (i > 0 && text[i - 1] == '@')) return false;
      const std::size_t end = lex::NameEnd(text, i + 1);
      if (end == i + 1) return false;
      out.at = i;
      out.length = end - i;
      out.key.assign(text.substr(i + 1, end - i - 1));
      return true;
    }
    case PlaceholderForm::kQuestionMark:
      if (c != '?') return false;
      out.at = i;
      out.length = 1;
      // The ordinal is raised before use, so the first ? gets key "1", the second "2", matching
      // lookup by position.
      out.key = std::to_string(++ordinal);
      return true;
    default:
      return false;
  }
}

bool IsPlaceholderStart(char c) { return c == '$' || c == '?' || c == '@'; }

bool AloneInInList(std::string_view statement, const Placeholder& placeholder) {
  // Only blanks may stand between the brackets and the placeholder.
  std::size_t after = placeholder.at + placeholder.length;
  while (after < statement.size() && IsBlank(statement[after])) ++after;
  if (after >= statement.size() || statement[after] != ')') return false;
  std::size_t before = placeholder.at;
  while (before > 0 && IsBlank(statement[before - 1])) --before;
  if (before == 0 || statement[before - 1] != '(') return false;
  --before;
  while (before > 0 && IsBlank(statement[before - 1])) --before;
  if (before < 2 || !SameIgnoringCase(statement.substr(before - 2, 2), "IN")) return false;
  // The IN must not end a longer name: "id IN (?)" passes, but "JOIN (?)" fails because the
  // character before "IN" is 'O'.
  return before == 2 || !IsNameCharacter(statement[before - 3]);
}

}  // namespace

PlaceholderForm FormOf(std::string_view statement) {
  lex::CodeScan scan(statement, lex::kCommonSql);
  for (std::size_t i = 0; i < statement.size(); ++i) {
    if (!IsPlaceholderStart(statement[i]) || !scan.InCode(i)) continue;
    // The ordinal is reset for each position, because only the form matters here, not the key.
    int ordinal = 0;
    Placeholder p;
    for (PlaceholderForm form :
         {PlaceholderForm::kDollarNumber, PlaceholderForm::kQuestionMark, PlaceholderForm::kAtName}) {
      // The order decides ties: "$1" is reported as kDollarNumber before ? or @name is tried.
      if (ReadAt(statement, i, form, ordinal, p)) return form;
    }
  }
  return PlaceholderForm::kQuestionMark;
}

void FindPlaceholders(std::string_view statement, PlaceholderForm form, std::vector<Placeholder>& out) {
  out.clear();
  lex::CodeScan scan(statement, lex::kCommonSql);
  int ordinal = 0;
  Placeholder p;
  for (std::size_t i = 0; i < statement.size(); ++i) {
    if (!IsPlaceholderStart(statement[i]) || !scan.InCode(i)) continue;
    if (ReadAt(statement, i, form, ordinal, p)) {
      p.aloneInInList = AloneInInList(statement, p);
      out.push_back(p);
      // Moves past the whole placeholder so that none of its own characters are read again.
      i += p.length - 1;
    }
  }
}

bool AnyUnbound(const std::vector<Placeholder>& placeholders, const BoundValues& values) {
  std::string_view value;
  for (const Placeholder& p : placeholders) {
    // Any lookup result other than kValue counts as a missing value.
    if (values.Find(p.key, &value) != BoundValues::Lookup::kValue) return true;
  }
  return false;
}

std::string LiteralFor(const jsonish::Value& value, std::string_view key, const std::vector<Placeholder>& placeholders,
                       SqlDialect dialect) {
  if (value.kind == jsonish::Kind::kArray) {
    bool used = false;
    bool alone = true;
    for (const Placeholder& p : placeholders) {
      if (p.key != key) continue;
      used = true;
      alone = alone && p.aloneInInList;
    }
    // An array is spread into a list only if the key is used and every use is alone in IN ( … ).
    // For example, uses in "IN (?)" and in "= ?" give jsonish::Literal instead.
    if (used && alone) return jsonish::ListLiteral(value, dialect);
  }
  return jsonish::Literal(value, dialect);
}

}  // namespace morwick::logs

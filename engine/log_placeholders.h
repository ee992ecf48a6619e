// The placeholders of a logged statement, found in its code only, for the
// readers that must tell which form a driver used, whether a value is
// missing, or whether an array stands alone in an IN list.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "bound_values.h"
#include "log_values_json.h"

namespace morwick::logs {

struct Placeholder {
  std::size_t at = 0;
  std::size_t length = 0;
  std::string key;  // as BoundValues keys it for the form
  bool aloneInInList = false;  // the only thing between the brackets of IN ( … )
};

// The form of the first placeholder in code: $1, ? or @name (@0 for the
// drivers that number them so). A statement without any is taken as ?.
PlaceholderForm FormOf(std::string_view statement);

// Every placeholder of `form` in code, in order, keyed as SubstituteNames
// looks them up ($N and @name by name, ? by position).
void FindPlaceholders(std::string_view statement, PlaceholderForm form, std::vector<Placeholder>& out);

// Some placeholder of the statement has no value bound.
bool AnyUnbound(const std::vector<Placeholder>& placeholders, const BoundValues& values);

// A JSON-like value as the literal for `key`: an array that stands alone
// in IN ( … ) wherever `key` is used goes in as a comma list, as the
// drivers spread it; anything else as jsonish::Literal writes it.
std::string LiteralFor(const jsonish::Value& value, std::string_view key, const std::vector<Placeholder>& placeholders,
                       SqlDialect dialect);

}  // namespace morwick::logs

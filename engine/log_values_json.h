// Reads the JSON-like value lists that JavaScript and PHP stacks print after
// a statement ([1,"a",null], {"$1":"x"}, a dumped binding), and writes a
// value as the SQL literal that stands in its placeholder's place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sql_value.h"

namespace morwick::jsonish {

inline constexpr std::size_t kNone = std::string_view::npos;

enum class Kind : std::uint8_t {
  kString,
  kNumber,
  kTrue,
  kFalse,
  kNull,
  kWord,  // a bare run a logger printed unquoted (a date): text as logged
  kArray,
  kObject,
};

struct Value {
  Kind kind = Kind::kNull;
  // A string unescaped; an array or an object as written; anything else as
  // written.
  std::string text;
  std::vector<Value> items;        // an array's elements, an object's member values
  std::vector<std::string> keys;   // an object's member names, one per item
};

// How the logger wrote its strings.
enum class Strings : std::uint8_t {
  kEscaped,   // JSON: \" \\ \n \uXXXX…
  kVerbatim,  // as they are, inner quotes and backslashes unescaped: a quote
              // ends the string only where a separator or the end follows
};

struct Syntax {
  Strings strings = Strings::kEscaped;
  // Unquoted text other than numbers, true, false and null is a value of
  // its own, running to the next separator.
  bool bareWords = false;
};

// The value that begins at `at` after blanks; the offset just past it, or
// kNone when no value is there. A line break inside a quoted string is a
// console's or an author's wrap, and is taken out. After a failure `out`
// is an empty null.
// A reader that parses many values of one text, each from a later offset,
// keeps one of these across the calls: it notes where a string began that
// ran to the text's end unclosed, so that a later string is not read to the
// end again.
struct Unclosed {
  std::size_t from = kNone;
};
std::size_t Parse(std::string_view text, std::size_t at, const Syntax& syntax, Value& out,
                  Unclosed* unclosed = nullptr);

// Values separated by commas with no brackets round them, up to `text`'s
// end; false when anything else stands there.
bool ParseBareList(std::string_view text, const Syntax& syntax, std::vector<Value>& out);

// The SQL literal for a value: strings and words quoted, numbers bare,
// booleans as the dialect spells them, null as NULL, a Node Buffer
// ({"type":"Buffer","data":[…]}) as bytes, other arrays and objects quoted
// as written.
std::string Literal(const Value& value, SqlDialect dialect);

// An array a driver spreads over one placeholder inside IN (…): its
// elements as a comma list, each as Literal writes it.
std::string ListLiteral(const Value& array, SqlDialect dialect);

// Whether `text` is a number as JSON writes it (a numeric id sent as text,
// for the loggers that say its type apart).
bool IsNumberText(std::string_view text);

}  // namespace morwick::jsonish

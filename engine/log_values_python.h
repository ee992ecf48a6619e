// Values as Python prints them (their repr), as SQLAlchemy's and Django's
// logs show parameters: read into a small tree, then each written as the SQL
// literal that stands in for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "log_excerpt.h"
#include "sql_value.h"

namespace morwick::pyrepr {

inline constexpr std::size_t kNone = std::string_view::npos;

enum class Shape : std::uint8_t {
  kString,  // 'x', "x", u'x': `text` decoded
  kBytes,   // b'x': `text` the bytes
  kNumber,  // 5, -1.5e-05, 7L: `text` without a Python 2 L
  kWord,    // None, True, False, inf, nan: `text` the word
  kTuple,
  kList,
  kDict,    // each item's `key` is its key's text
  kCall,    // UUID('…'), datetime.datetime(…): `text` the callee, items its arguments (`key` a keyword's name)
  kOpaque,  // <…>: an object Python cannot print as a value
  kCut,     // "... N parameters truncated ..." and the like: `cut` values left out
};

struct Value {
  Shape shape = Shape::kWord;
  std::string text;
  std::string key;
  std::vector<Value> items;
  std::size_t cut = 0;
};

// Reads the value that begins at `at` (blanks before it passed over) into
// `out`: the offset just past it, or kNone when no value can be read there.
// A line break inside a quoted value is a console's or an author's, and is
// taken out.
std::size_t Read(std::string_view text, std::size_t at, Value& out);

// `value` as an SQL literal into `out`: false when the log does not show it
// whole (an object, a value cut short, a call of no known type). A tuple
// goes in as (a, b) and a list as ARRAY[a, b], as the drivers send them.
bool Literal(const Value& value, SqlDialect dialect, std::string& out);

// A container's items hold a value cut short or left out.
bool HoldsCut(const Value& value);

// Adds one execution of `statement` to `excerpt`, with the parameter set
// `set` bound as the statement's placeholders take it: a dict by name
// (%(name)s or :name), a tuple or a list by position (%s, ?, $N or :N).
// Without a set, or where the set leaves a placeholder without a value it
// shows, the execution says the log hides values. With `percentOnly` the
// statement's placeholders are taken to be Django's: %s and %(name)s only.
void AddExecution(LogExcerpt& excerpt, std::string_view statement, const Value* set, bool percentOnly = false);

// The statement holds a placeholder of a Python driver in code (%s,
// %(name)s, ?, $N, :name), or with `percentOnly` one of the two forms
// Django writes whatever the database (%s, %(name)s).
bool HoldsPlaceholder(std::string_view statement, bool percentOnly = false);

}  // namespace morwick::pyrepr

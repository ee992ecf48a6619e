// The one rule for telling whether a scan stands inside a single-quoted
// literal, a double-quoted name or a bracketed name. Shared by the layout
// stages so that they agree on every text.
//
// It is an older rule than the lexer's (sql_lex.h), kept byte for byte
// because the layout's breaks are what stored results hold: a quote flips
// the literal even inside a name, a double quote opens a name inside
// brackets, ]] is no escape, comments are not looked for, and a scan may
// run backwards.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

#include "byte_scan.h"

namespace morwick {

// Feeds one character to the flags. A single quote always flips `inQuote`;
// inside a literal nothing else counts; inside a double-quoted name brackets
// do not count. `opens` is the bracket that begins a name in the direction of
// the scan ('[' forwards, ']' backwards). Returns true while the character
// lies inside any of the three, so the caller looks no further at it.
inline bool StepQuotes(bool& inQuote, bool& inDoubleQuote, bool& inBracket, char c, char opens,
                       char closes) {
  if (c == '\'') inQuote = !inQuote;
  if (inQuote) return true;
  if (c == '"') inDoubleQuote = !inDoubleQuote;
  if (inDoubleQuote) return true;
  if (c == opens) {
    inBracket = true;
  } else if (c == closes && inBracket) {
    inBracket = false;
  }
  return inBracket;
}

// The characters at which a scan in one direction must stop, in each state
// of the flags: those that StepQuotes can act on there, and those the stage
// itself looks at there. Everything else a scan may pass at once.
class QuoteStops {
 public:
  // `opens` and `closes` as for StepQuotes; `inQuotes` are the stage's own
  // characters inside a literal or a double-quoted name, `inBracket` inside
  // a bracketed name, `outside` elsewhere.
  QuoteStops(char opens, char closes, std::string_view inQuotes, std::string_view inBracket,
             std::string_view outside)
      : quote_{'\''},
        doubleQuote_{'"'},
        opens_{opens},
        closes_{closes},
        inQuote_(Of("'", inQuotes)),
        inDoubleQuote_(Of("'\"", inQuotes)),
        inBracket_(Of(std::string{'\'', '"', closes}, inBracket)),
        outside_(Of(std::string{'\'', '"', opens}, outside)) {}

  const ByteSet& For(bool inQuote, bool inDoubleQuote, bool inBracket) const {
    return inQuote ? inQuote_ : inDoubleQuote ? inDoubleQuote_ : inBracket ? inBracket_ : outside_;
  }

  // Feeds the 64 bytes at `block`, all readable, to the flags at once where
  // their marks allow it, for a scan from left to right; false, with the
  // flags untouched, where the block must be walked a stop at a time.
  // Without double quotes, a single quote always flips the literal; without
  // quotes of either kind, the last bracket decides.
  bool StepBlockForward(bool& inQuote, bool& inDoubleQuote, bool& inBracket, const char* block) const {
    const auto [quotes, doubleQuotes, opens, closes] =
        ByteSet::Match64<4>(block, {&quote_, &doubleQuote_, &opens_, &closes_});
    if (doubleQuotes != 0) return false;
    if (quotes != 0) {
      if ((opens | closes) != 0) return false;
      inQuote ^= (std::popcount(quotes) & 1) != 0;
      return true;
    }
    if (!inQuote && !inDoubleQuote) inBracket = HighestIsIn(opens | closes, opens, inBracket);
    return true;
  }

 private:
  static ByteSet Of(std::string_view quotes, std::string_view own) {
    ByteSet set;
    for (char c : quotes) set.Add(c);
    for (char c : own) set.Add(c);
    return set;
  }

  ByteSet quote_;
  ByteSet doubleQuote_;
  ByteSet opens_;
  ByteSet closes_;
  ByteSet inQuote_;
  ByteSet inDoubleQuote_;
  ByteSet inBracket_;
  ByteSet outside_;
};

}  // namespace morwick

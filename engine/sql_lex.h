// The one lexer of SQL text that every scan of the engine shares: where a
// literal, a quoted or plain name and a comment end, and what a position of
// a statement stands inside (code, a literal, a quoted name or a comment).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ascii.h"

namespace morwick::lex {

inline constexpr std::size_t kNone = std::string_view::npos;

// The constructs a scan knows, as bits; whatever none of them covers is
// code. A road that must keep an older, narrower rule names only the ones
// that rule knew.
using Constructs = std::uint16_t;
inline constexpr Constructs kLiterals = 1U << 0;           // 'it''s'
inline constexpr Constructs kDoubleQuotedNames = 1U << 1;  // "a""b"
inline constexpr Constructs kBracketedNames = 1U << 2;     // [a]]b]
inline constexpr Constructs kBackquotedNames = 1U << 3;    // `a``b`
inline constexpr Constructs kLineComments = 1U << 4;       // -- to the end of its line
inline constexpr Constructs kBlockComments = 1U << 5;      // /* ... */, not nested
inline constexpr Constructs kEscapeStrings = 1U << 6;      // E'it\'s'
inline constexpr Constructs kDollarQuotes = 1U << 7;       // $tag$ ... $tag$
// What the SQL of every family is read with, and how a PostgreSQL log's
// differs: it adds escape and dollar-quoted strings, and there [ opens an
// array subscript, never a name, so that arr[$1] takes its value.
inline constexpr Constructs kCommonSql =
    kLiterals | kDoubleQuotedNames | kBracketedNames | kBackquotedNames | kLineComments | kBlockComments;
inline constexpr Constructs kPostgresSql = (kCommonSql & ~kBracketedNames) | kEscapeStrings | kDollarQuotes;

// What a character stands inside. The delimiters belong to what they open
// and close (both quotes, `--`, `/*` and `*/`, both `$tag$`); a prefix
// such as the N of N'...' or the E of E'...' is code.
enum class Inside : std::uint8_t {
  kCode,
  kLiteral,
  kEscapeString,
  kDollarQuoted,
  kDoubleQuotedName,
  kBracketedName,
  kBackquotedName,
  kLineComment,
  kBlockComment,
};

// Each End function takes the offset of the construct's opening character
// and returns the offset just past its closing one, or kNone when the text
// ends first: an unclosed construct runs to the end of the text.

// A run of name characters (ascii.h) from `i`; `i` itself when none is there.
inline std::size_t NameEnd(std::string_view text, std::size_t i) {
  while (i < text.size() && IsNameCharacter(text[i])) ++i;
  return i;
}

// A single-quoted literal; '' stands for a quote inside it.
std::size_t LiteralEnd(std::string_view text, std::size_t quote);
// An escape string's literal (the quote after the E): a backslash takes the
// character after it whatever it is, and '' still stands for a quote.
std::size_t EscapeStringEnd(std::string_view text, std::size_t quote);
// A string as a programming language prints it (Ruby, JavaScript, Go):
// closed by the character that opened it, a backslash taking the character
// after it whatever it is. Logs write bound values so.
std::size_t BackslashQuotedEnd(std::string_view text, std::size_t quote);
// A name in "...", [...] or `...`; the closing character doubled stands for
// itself. Any other character at `open` is no quoted name: kNone.
std::size_t QuotedNameEnd(std::string_view text, std::size_t open);
// The end of the $tag$ (or $$) that begins at `at`, or kNone when none does.
// A tag is a name that does not begin with a digit, so $1 is no tag.
std::size_t DollarTagEnd(std::string_view text, std::size_t at);
// A dollar-quoted string: from the $tag$ at `at` to the same tag again.
std::size_t DollarQuotedEnd(std::string_view text, std::size_t at);
// A -- comment ends at the CR or LF that ends its line, which is no part of
// it; at the end of the text when no line break follows. Never kNone.
std::size_t LineCommentEnd(std::string_view text, std::size_t at);
// A /* */ comment ends at the first */: a /* inside it opens nothing.
std::size_t BlockCommentEnd(std::string_view text, std::size_t at);

// N'...' or n'...' at `i`: the N is a prefix and the literal begins after it.
inline bool OpensPrefixedLiteral(std::string_view text, std::size_t i) {
  return i + 1 < text.size() && (text[i] == 'N' || text[i] == 'n') && text[i + 1] == '\'';
}

// Blanks, -- comments and /* */ comments stand between tokens: the offset of
// the first character from `i` on that is none of them, or the text's end.
std::size_t SkipBlanksAndComments(std::string_view text, std::size_t i);

// A stretch of the text that is not code: [begin, end), end being the text's
// size for an unclosed one. `begin` is kNone when there is none.
struct Region {
  std::size_t begin = kNone;
  std::size_t end = kNone;
  Inside inside = Inside::kCode;
};

// The first construct that opens in code at or after `from`, where `from`
// itself stands in code.
Region NextRegion(std::string_view text, std::size_t from, Constructs constructs);

// One forward scan from the start of a statement that tells, for each
// position asked, what it stands inside. It moves a construct at a time,
// passing code at the speed of a table look-up per byte, and asks for
// nothing on the heap.
class CodeScan {
 public:
  explicit CodeScan(std::string_view text, Constructs constructs = kCommonSql)
      : text_(text), constructs_(constructs) {}

  // `index` is below the text's size and never less than the last asked.
  Inside At(std::size_t index) {
    while (index >= region_.end) region_ = NextRegion(text_, region_.end, constructs_);
    return index >= region_.begin ? region_.inside : Inside::kCode;
  }
  bool InCode(std::size_t index) { return At(index) == Inside::kCode; }

 private:
  std::string_view text_;
  Constructs constructs_;
  Region region_{0, 0, Inside::kCode};  // the last found; code lies before it
};

}  // namespace morwick::lex

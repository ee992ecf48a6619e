#include "sql_lex.h"

#include <array>

#include "byte_scan.h"

namespace morwick::lex {
namespace {

// For each byte, the constructs it may open: a scan of code stops only at a
// byte whose bits meet the constructs it knows, and passes every other at
// the cost of one look-up.
constexpr std::array<Constructs, 256> kOpens = [] {
  std::array<Constructs, 256> opens{};
  opens['\''] = kLiterals | kEscapeStrings;
  opens['"'] = kDoubleQuotedNames;
  opens['['] = kBracketedNames;
  opens['`'] = kBackquotedNames;
  opens['-'] = kLineComments;
  opens['/'] = kBlockComments;
  opens['$'] = kDollarQuotes;
  return opens;
}();

// The bytes that may open one of `constructs`, for a vector search.
ByteSet OpenersOf(Constructs constructs) {
  ByteSet set;
  for (std::size_t b = 0; b < kOpens.size(); ++b) {
    if ((kOpens[b] & constructs) != 0) set.Add(static_cast<char>(b));
  }
  return set;
}

constexpr bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

// The end of a construct closed by `close`, where the closing character
// doubled stands for itself: the first one not followed by another.
std::size_t DoubledCloseEnd(std::string_view text, std::size_t open, char close) {
  for (std::size_t i = open + 1;; i += 2) {
    i = text.find(close, i);
    if (i == kNone) return kNone;
    if (i + 1 >= text.size() || text[i + 1] != close) return i + 1;
  }
}

bool FollowsName(std::string_view text, std::size_t at) { return at > 0 && IsNameCharacter(text[at - 1]); }

// The quote at `quote` opens an escape string: an E or e stands before it,
// and that letter begins a token of its own.
bool OpensEscapeString(std::string_view text, std::size_t quote) {
  return quote > 0 && (text[quote - 1] == 'E' || text[quote - 1] == 'e') && !FollowsName(text, quote - 1);
}

// The end of the region the byte at `at` opens, and what it is; false when
// that byte opens nothing here (a lone -, a / without *, a $ of no tag).
bool OpenRegion(std::string_view text, std::size_t at, Constructs constructs, Region& out) {
  const char c = text[at];
  const auto region = [&](std::size_t end, Inside inside) {
    out = {at, end == kNone ? text.size() : end, inside};
    return true;
  };
  switch (c) {
    case '\'':
      if ((constructs & kEscapeStrings) != 0 && OpensEscapeString(text, at)) {
        return region(EscapeStringEnd(text, at), Inside::kEscapeString);
      }
      if ((constructs & kLiterals) == 0) return false;
      return region(LiteralEnd(text, at), Inside::kLiteral);
    case '"':
      return region(QuotedNameEnd(text, at), Inside::kDoubleQuotedName);
    case '[':
      return region(QuotedNameEnd(text, at), Inside::kBracketedName);
    case '`':
      return region(QuotedNameEnd(text, at), Inside::kBackquotedName);
    case '-':
      if (at + 1 >= text.size() || text[at + 1] != '-') return false;
      return region(LineCommentEnd(text, at), Inside::kLineComment);
    case '/':
      if (at + 1 >= text.size() || text[at + 1] != '*') return false;
      return region(BlockCommentEnd(text, at), Inside::kBlockComment);
    case '$':
      // $ continues a name (a$b$ is one), so a tag never follows one.
      if (FollowsName(text, at) || DollarTagEnd(text, at) == kNone) return false;
      return region(DollarQuotedEnd(text, at), Inside::kDollarQuoted);
    default:
      return false;
  }
}

}  // namespace

std::size_t LiteralEnd(std::string_view text, std::size_t quote) { return DoubledCloseEnd(text, quote, '\''); }

std::size_t EscapeStringEnd(std::string_view text, std::size_t quote) {
  for (std::size_t i = quote + 1; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '\'') {
      if (i + 1 >= text.size() || text[i + 1] != '\'') return i + 1;
      ++i;
    }
  }
  return kNone;
}

std::size_t BackslashQuotedEnd(std::string_view text, std::size_t quote) {
  const char close = text[quote];
  for (std::size_t i = quote + 1; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == close) {
      return i + 1;
    }
  }
  return kNone;
}

std::size_t QuotedNameEnd(std::string_view text, std::size_t open) {
  switch (text[open]) {
    case '"':
      return DoubledCloseEnd(text, open, '"');
    case '[':
      return DoubledCloseEnd(text, open, ']');
    case '`':
      return DoubledCloseEnd(text, open, '`');
    default:
      return kNone;
  }
}

std::size_t DollarTagEnd(std::string_view text, std::size_t at) {
  if (at >= text.size() || text[at] != '$') return kNone;
  std::size_t i = at + 1;
  if (i < text.size() && IsDigit(text[i])) return kNone;
  // The tag's characters are a name's, less the $ that ends it.
  while (i < text.size() && text[i] != '$' && IsNameCharacter(text[i])) ++i;
  return i < text.size() && text[i] == '$' ? i + 1 : kNone;
}

std::size_t DollarQuotedEnd(std::string_view text, std::size_t at) {
  const std::size_t tagEnd = DollarTagEnd(text, at);
  if (tagEnd == kNone) return kNone;
  const std::string_view tag = text.substr(at, tagEnd - at);
  const std::size_t close = text.find(tag, tagEnd);
  return close == kNone ? kNone : close + tag.size();
}

std::size_t LineCommentEnd(std::string_view text, std::size_t at) {
  std::size_t i = at + 2;
  while (i < text.size() && !IsLineBreak(text[i])) ++i;
  return i;
}

std::size_t BlockCommentEnd(std::string_view text, std::size_t at) {
  const std::size_t close = text.find("*/", at + 2);
  return close == kNone ? kNone : close + 2;
}

std::size_t SkipBlanksAndComments(std::string_view text, std::size_t i) {
  while (i < text.size()) {
    if (IsBlank(text[i])) {
      ++i;
    } else if (text.compare(i, 2, "--") == 0) {
      i = LineCommentEnd(text, i);
    } else if (text.compare(i, 2, "/*") == 0) {
      const std::size_t end = BlockCommentEnd(text, i);
      i = end == kNone ? text.size() : end;
    } else {
      break;
    }
  }
  return i;
}

Region NextRegion(std::string_view text, std::size_t from, Constructs constructs) {
  // Literals alone, the rule of a call's statement and its parameter part:
  // memchr finds the next quote of a long statement without one at several
  // times the speed of the table, which keeps a 1 MB call with its only
  // placeholder at the end as fast as when the substitution sought quotes
  // itself.
  if (constructs == kLiterals) {
    const std::size_t quote = text.find('\'', from);
    if (quote == kNone) return {};
    const std::size_t end = LiteralEnd(text, quote);
    return {quote, end == kNone ? text.size() : end, Inside::kLiteral};
  }
  Region out;
  // The sets the roads of calls and logs read with pass long stretches of
  // code a vector at a time: a call's statement is mostly code.
  static const ByteSet kCommonOpeners = OpenersOf(kCommonSql);
  static const ByteSet kPostgresOpeners = OpenersOf(kPostgresSql);
  const ByteSet* openers =
      constructs == kCommonSql ? &kCommonOpeners : constructs == kPostgresSql ? &kPostgresOpeners : nullptr;
  if (openers != nullptr) {
    for (std::size_t i = openers->FindFirst(text, from, text.size()); i != ByteSet::npos;
         i = openers->FindFirst(text, i + 1, text.size())) {
      if (OpenRegion(text, i, constructs, out)) return out;
    }
    return {};
  }
  for (std::size_t i = from; i < text.size(); ++i) {
    if ((kOpens[static_cast<unsigned char>(text[i])] & constructs) != 0 && OpenRegion(text, i, constructs, out)) {
      return out;
    }
  }
  return {};
}

}  // namespace morwick::lex

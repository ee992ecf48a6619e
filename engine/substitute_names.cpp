#include "substitute_names.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "byte_scan.h"
#include "sql_lex.h"
#include "substitute.h"

namespace morwick {
namespace {

// A placeholder found in the statement: where, how long, and the key the
// reader bound it under (for a question mark, its number among the others).
struct Found {
  std::size_t at;
  std::size_t length;
  std::string_view key;
  int ordinal = 0;
};

// What a placeholder may not stand inside: one there stays as written and,
// if positional, takes no value from the list. The two narrower rules are
// older readers' and are kept for a reader that asks for them.
lex::Constructs Hiding(QuotedBy rule) {
  switch (rule) {
    case QuotedBy::kOddQuoteCount:
      return lex::kLiterals;
    case QuotedBy::kQuotesNamesAndComments:
      return lex::kLiterals | lex::kDoubleQuotedNames | lex::kLineComments;
    case QuotedBy::kAnythingButCode:
      return lex::kCommonSql;
    case QuotedBy::kAnythingButPostgresCode:
      return lex::kPostgresSql;
  }
  return lex::kLiterals;
}

// The characters that may begin a placeholder: every other character is
// passed over without a look.
ByteSet Stops(PlaceholderForm form) {
  ByteSet stops;
  const auto stop = [&](char c) { stops.Add(c); };
  switch (form) {
    case PlaceholderForm::kAtName:
      stop('@');
      break;
    case PlaceholderForm::kPrefixedName:
      for (char c : {'@', ':', '?'}) stop(c);
      break;
    case PlaceholderForm::kQuestionMark:
      stop('?');
      break;
    case PlaceholderForm::kDollarNumber:
      stop('$');
      break;
    case PlaceholderForm::kPercentS:
    case PlaceholderForm::kPercentName:
      stop('%');
      break;
  }
  return stops;
}

std::size_t NameRun(std::string_view text, std::size_t i) { return lex::NameEnd(text, i) - i; }

// The placeholder that begins at `i`, if one does; `ordinal` counts the
// question marks met so far.
bool ReadAt(std::string_view text, std::size_t i, PlaceholderForm form, int& ordinal, Found& out) {
  const char c = text[i];
  switch (form) {
    case PlaceholderForm::kAtName: {
      if (c != '@' || (i > 0 && text[i - 1] == '@')) return false;
      const std::size_t n = NameRun(text, i + 1);
      if (n == 0) return false;
      out = {i, n + 1, text.substr(i + 1, n)};
      return true;
    }
    case PlaceholderForm::kPrefixedName: {
      if (c != '@' && c != ':' && c != '?') return false;
      if (i > 0 && (text[i - 1] == c || IsNameCharacter(text[i - 1]))) return false;
      const std::size_t n = NameRun(text, i + 1);
      if (n == 0) return false;
      out = {i, n + 1, text.substr(i, n + 1)};
      return true;
    }
    case PlaceholderForm::kQuestionMark: {
      if (c != '?') return false;
      out = {i, 1, {}, ++ordinal};
      return true;
    }
    case PlaceholderForm::kDollarNumber: {
      if (c != '$' || (i > 0 && IsNameCharacter(text[i - 1]))) return false;
      std::size_t end = i + 1;
      while (end < text.size() && IsDigit(text[end])) ++end;
      if (end == i + 1) return false;
      out = {i, end - i, text.substr(i + 1, end - i - 1)};
      return true;
    }
    case PlaceholderForm::kPercentS: {
      // %% is a percent sign the driver writes as one.
      if (c != '%' || i + 1 >= text.size() || text[i + 1] != 's' || (i > 0 && text[i - 1] == '%')) return false;
      out = {i, 2, {}, ++ordinal};
      return true;
    }
    case PlaceholderForm::kPercentName: {
      if (c != '%' || i + 1 >= text.size() || text[i + 1] != '(' || (i > 0 && text[i - 1] == '%')) return false;
      const std::size_t close = text.find(')', i + 2);
      if (close == std::string_view::npos || close == i + 2 || close + 1 >= text.size() || text[close + 1] != 's') {
        return false;
      }
      out = {i, close + 2 - i, text.substr(i + 2, close - i - 2)};
      return true;
    }
  }
  return false;
}

// What the stop message calls a placeholder: its name without its sign, or
// a question mark's number.
std::string Shown(const Found& f, PlaceholderForm form) {
  if (form == PlaceholderForm::kQuestionMark || form == PlaceholderForm::kPercentS) return std::to_string(f.ordinal);
  if (form == PlaceholderForm::kPrefixedName) return std::string(f.key.substr(1));
  return std::string(f.key);
}

}  // namespace

void SubstituteNames(RepairWork& work) {
  work.TextLen = work.ClipOut.TextLen();
  const std::string_view text = work.ClipOut.Slice(1, work.TextLen);
  BoundValues& bound = work.Bound;

  // Whether a placeholder stands inside a literal is judged on the text as
  // it is before anything goes in, so one forward pass finds them all and
  // builds the result as it goes; only the placeholders without a value are
  // kept, for their messages.
  BuildArea& area = work.Scratch.area;
  std::size_t written = 0;
  const auto append = [&](std::string_view piece) {
    std::memcpy(area.Room(written + piece.size()) + written, piece.data(), piece.size());
    written += piece.size();
  };
  std::size_t from = 0;  // what lies before this is written or kept
  std::size_t kept = 0;  // the text before this stays where it is
  std::vector<Found> missing;
  const ByteSet stops = Stops(bound.Form());
  lex::CodeScan scan(text, Hiding(bound.Quoted()));
  std::string ordinalKey;
  int ordinal = 0;
  // The layout's line breaks move by what the values put in to their left
  // added.
  const bool carryBreaks = work.Breaks.For(work.ClipOut);
  std::vector<LayoutBreaks::Break>& noted = work.Breaks.List();
  std::size_t unmoved = 0;  // the first noted break not yet moved
  std::ptrdiff_t grown = 0;
  const auto moveLeftOf = [&](std::size_t at) {
    for (; carryBreaks && unmoved < noted.size() && noted[unmoved].at < at; ++unmoved) {
      noted[unmoved].at = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(noted[unmoved].at) + grown);
    }
  };
  for (std::size_t i = 0; i < text.size();) {
    i = stops.FindFirst(text, i, text.size());
    if (i == ByteSet::npos) break;
    Found f{};
    if (!scan.InCode(i) || !ReadAt(text, i, bound.Form(), ordinal, f)) {
      ++i;
      continue;
    }
    if (f.ordinal != 0) ordinalKey = std::to_string(f.ordinal);
    std::string_view value;
    const BoundValues::Lookup lookup = bound.Take(f.ordinal != 0 ? std::string_view(ordinalKey) : f.key, &value);
    if (lookup == BoundValues::Lookup::kStays) {
      ++i;
      continue;
    }
    i += f.length;
    if (lookup == BoundValues::Lookup::kMissing) {
      missing.push_back(f);
      continue;
    }
    if (from == 0) {
      // The text before the first value stays as it is. Where that is most
      // of it, as in a long statement with its placeholders near the end,
      // only what follows is built and put back after it; otherwise the
      // whole text is built and taken over. Either way no more than half
      // the text is copied twice. Most values are about as long as their
      // placeholders.
      kept = f.at >= text.size() / 2 ? f.at : 0;
      from = kept;
      area.Room(text.size() - kept);
    }
    append(text.substr(from, f.at - from));
    if (NeedsBlankBefore(text, f.at, value)) {
      append(" ");
      ++grown;
    }
    append(value);
    from = f.at + f.length;
    moveLeftOf(f.at);
    grown += static_cast<std::ptrdiff_t>(value.size()) - static_cast<std::ptrdiff_t>(f.length);
  }

  // The messages come in the order of a scan from the right.
  for (std::size_t k = missing.size(); k-- > 0;) {
    std::string message(kLookupFailed);
    message.append(Shown(missing[k], bound.Form())).append("/").append(ParmQueue::kEntryNotFound);
    work.Host.Stop(message);
  }

  if (from != 0) {
    append(text.substr(from));
    if (kept != 0) {
      work.ClipOut.Replace(kept, area.Written(written));
    } else {
      work.ClipOut.Adopt(area, written);
    }
    moveLeftOf(text.size());
    if (carryBreaks) work.Breaks.Stamp(work.ClipOut);
  }
  work.TextLen = work.ClipOut.TextLen();
  work.Pos = 0;
}

}  // namespace morwick

#include "substitute_names.h"

#include <string>
#include <vector>

namespace morwick {
namespace {

bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

// A placeholder found in the statement: where, how long, the key the reader
// bound it under, and what the stop message calls it.
struct Found {
  std::size_t at;
  std::size_t length;
  std::string key;
  std::string_view shown;  // into the text; empty for a question mark
};

// Marks, for each character, whether it stands where no placeholder may be.
class InsideScan {
 public:
  explicit InsideScan(QuotedBy rule) : rule_(rule) {}

  // Feeds the character at `i`; true when it lies inside.
  bool Step(std::string_view text, std::size_t i) {
    const char c = text[i];
    if (rule_ == QuotedBy::kOddQuoteCount) {
      const bool inside = inQuote_;
      if (c == '\'') inQuote_ = !inQuote_;
      return inside;
    }
    if (inComment_) {
      if (c == '\r' || c == '\n') inComment_ = false;
      return true;
    }
    if (inQuote_) {
      if (c == '\'') inQuote_ = false;
      return true;
    }
    if (inDoubleQuote_) {
      if (c == '"') inDoubleQuote_ = false;
      return true;
    }
    if (c == '\'') {
      inQuote_ = true;
    } else if (c == '"') {
      inDoubleQuote_ = true;
    } else if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
      inComment_ = true;
      return true;
    }
    return false;
  }

 private:
  QuotedBy rule_;
  bool inQuote_ = false;
  bool inDoubleQuote_ = false;
  bool inComment_ = false;
};

std::size_t NameRun(std::string_view text, std::size_t i) {
  std::size_t end = i;
  while (end < text.size() && IsNameCharacter(text[end])) ++end;
  return end - i;
}

// The placeholder that begins at `i`, if one does; `ordinal` counts the
// question marks met so far.
bool ReadAt(std::string_view text, std::size_t i, PlaceholderForm form, int& ordinal, Found& out) {
  const char c = text[i];
  switch (form) {
    case PlaceholderForm::kAtName: {
      if (c != '@' || (i > 0 && text[i - 1] == '@')) return false;
      const std::size_t n = NameRun(text, i + 1);
      if (n == 0) return false;
      out = {i, n + 1, std::string(text.substr(i + 1, n)), text.substr(i + 1, n)};
      return true;
    }
    case PlaceholderForm::kPrefixedName: {
      if (c != '@' && c != ':' && c != '?') return false;
      if (i > 0 && (text[i - 1] == c || IsNameCharacter(text[i - 1]))) return false;
      const std::size_t n = NameRun(text, i + 1);
      if (n == 0) return false;
      out = {i, n + 1, std::string(text.substr(i, n + 1)), text.substr(i + 1, n)};
      return true;
    }
    case PlaceholderForm::kQuestionMark: {
      if (c != '?') return false;
      out = {i, 1, std::to_string(++ordinal), {}};
      return true;
    }
    case PlaceholderForm::kDollarNumber: {
      if (c != '$' || (i > 0 && IsNameCharacter(text[i - 1]))) return false;
      std::size_t end = i + 1;
      while (end < text.size() && IsDigitChar(text[end])) ++end;
      if (end == i + 1) return false;
      out = {i, end - i, std::string(text.substr(i + 1, end - i - 1)), text.substr(i + 1, end - i - 1)};
      return true;
    }
  }
  return false;
}

}  // namespace

void SubstituteNames(RepairWork& work) {
  work.InQuote = false;
  work.TextLen = work.ClipOut.TextLen();
  const std::string_view text = work.ClipOut.Slice(1, work.TextLen);
  const BoundValues& bound = work.Bound;

  // Whether a placeholder stands inside a literal is judged on the text as
  // it is before anything goes in, so one forward pass finds them all.
  std::vector<Found> found;
  std::vector<const std::string*> values;
  InsideScan inside(bound.Quoted());
  int ordinal = 0;
  for (std::size_t i = 0; i < text.size();) {
    Found f;
    if (inside.Step(text, i) || !ReadAt(text, i, bound.Form(), ordinal, f)) {
      ++i;
      continue;
    }
    const std::string* value = nullptr;
    const BoundValues::Lookup lookup = bound.Find(f.key, &value);
    if (lookup == BoundValues::Lookup::kStays) {
      ++i;
      continue;
    }
    for (std::size_t k = i + 1; k < i + f.length; ++k) inside.Step(text, k);
    i += f.length;
    found.push_back(std::move(f));
    values.push_back(value);
  }

  // The messages come in the order of a scan from the right.
  for (std::size_t k = found.size(); k-- > 0;) {
    if (values[k] != nullptr) continue;
    std::string message(kLookupFailed);
    // A question mark is called by its position among the others.
    message.append(found[k].shown.empty() ? std::string_view(found[k].key) : found[k].shown).append(kNoSuchEntry);
    work.Host.Stop(message);
  }

  std::string out;
  std::size_t from = 0;
  for (std::size_t k = 0; k < found.size(); ++k) {
    if (values[k] == nullptr) continue;
    out.append(text.substr(from, found[k].at - from)).append(*values[k]);
    from = found[k].at + found[k].length;
  }
  if (from != 0) {
    out.append(text.substr(from));
    work.ClipOut.Store(out);
  }
  work.TextLen = work.ClipOut.TextLen();
  work.Pos = 0;
}

}  // namespace morwick

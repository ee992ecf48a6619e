#include "substitute.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "byte_scan.h"

namespace morwick {
namespace {

// "@", a P and nine digits: no placeholder reads further.
constexpr std::size_t kPlaceholderReach = 11;

// The text to the right of the scan as it stands after the replacements
// made so far, kept where the result is built. The scan only ever adds on
// the left, so the result grows towards its front: a value once in is never
// touched again.
class RightOfScan {
 public:
  RightOfScan(std::string_view text, std::string& storage) : text_(text), data_(storage) {
    // A result rarely outgrows its text by much; room for a quarter more
    // spares most repairs a move of everything built so far.
    data_.resize(text.size() + text.size() / 4 + kPlaceholderReach);
    front_ = data_.size();
  }

  void PrependText(std::size_t from, std::size_t length) { Prepend(text_.substr(from, length)); }
  void PrependValue(std::string_view value) { Prepend(value); }

  void DropFront(std::size_t count) { front_ += std::min(count, data_.size() - front_); }

  std::string_view Built() const { return std::string_view(data_).substr(front_); }

 private:
  void Prepend(std::string_view part) {
    if (part.size() > front_) Grow(part.size());
    front_ -= part.size();
    part.copy(data_.data() + front_, part.size());
  }

  // Moves what is built to the back of storage at least twice as large, so
  // that a result of any length costs linear time.
  void Grow(std::size_t needed) {
    const std::size_t built = data_.size() - front_;
    std::string larger(std::max(data_.size() * 2, built + needed + kPlaceholderReach), '\0');
    const std::size_t front = larger.size() - built;
    Built().copy(larger.data() + front, built);
    data_.swap(larger);
    front_ = front;
  }

  std::string_view text_;
  std::string& data_;  // what is built occupies data_[front_, end)
  std::size_t front_ = 0;
};

}  // namespace

Placeholder ReadPlaceholder(std::string_view text, int pos, int textLen) {
  const auto at = [&](int p) { return text[static_cast<std::size_t>(p - 1)]; };
  if (pos < 1 || pos + 1 > textLen || at(pos) != '@') return {};
  const bool withP = UpperAscii(at(pos + 1)) == 'P';
  const int digit = withP ? pos + 2 : pos + 1;
  if (digit > textLen || !IsDigit(at(digit))) return {};
  Placeholder p{at(digit) - '0', withP ? 3 : 2};
  // A third digit is never read: @P123 is @P12 followed by a 3.
  if (digit + 1 <= textLen && IsDigit(at(digit + 1))) {
    p.number = p.number * 10 + (at(digit + 1) - '0');
    ++p.length;
  }
  return p;
}

Placeholder WithAllDigits(std::string_view text, int pos, int textLen, Placeholder p) {
  if (p.length == 0) return p;
  int next = pos + p.length;
  // Nine digits still fit an int; no queue holds that many values.
  for (int digits = 2; next <= textLen && IsDigit(text[static_cast<std::size_t>(next - 1)]) && digits < 9; ++digits) {
    p.number = p.number * 10 + (text[static_cast<std::size_t>(next - 1)] - '0');
    ++p.length;
    ++next;
  }
  return p;
}

void SubstituteParms(RepairWork& work) {
  work.TextLen = work.ClipOut.TextLen();
  work.PQ.SortByNumber();
  const std::string_view text = work.ClipOut.Slice(1, work.TextLen);

  // The scan runs right to left so that a value, once in, is never
  // re-examined and the positions still to come keep their places. A
  // placeholder's digits are read from the text as it came, and stop where
  // the last value put in begins: no digit of a value ever completes the
  // placeholder before it. The last character cannot begin a placeholder,
  // so the scan starts one before it.
  RightOfScan right(text, work.Scratch.text);
  // The layout's line breaks move with the values put in to their left,
  // which the scan meets after them: each is noted first by its distance
  // from the end, which no value to its left changes.
  const bool carryBreaks = work.Breaks.For(work.ClipOut);
  std::vector<LayoutBreaks::Break>& noted = work.Breaks.List();
  std::size_t unsettled = carryBreaks ? noted.size() : 0;  // those still noted by their place in `text`
  std::ptrdiff_t grown = 0;                                 // by the values put in so far
  const auto settleRightOf = [&](std::size_t at) {
    for (; unsettled != 0 && noted[unsettled - 1].at >= at; --unsettled) {
      const std::size_t fromEnd = text.size() - noted[unsettled - 1].at;
      noted[unsettled - 1].at = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(fromEnd) + grown);
    }
  };
  std::size_t valueAt = text.size();  // where the last value put in begins
  std::size_t scanned = text.size();
  if (scanned != 0) right.PrependText(--scanned, 1);
  while (scanned != 0) {
    static const ByteSet kAt{'@'};
    const std::size_t at = kAt.FindLast(text, 0, scanned);
    const std::size_t after = at == ByteSet::npos ? 0 : at + 1;
    right.PrependText(after, scanned - after);
    if (at == ByteSet::npos) break;
    scanned = at;

    const std::string_view current = text.substr(at, std::min(kPlaceholderReach, valueAt - at));
    const int currentLen = static_cast<int>(current.size());
    Placeholder p = ReadPlaceholder(current, 1, currentLen);
    if (p.length == 0) {
      right.PrependText(at, 1);
      continue;
    }

    // @P120 among 120 values means parameter 120, not @P12 and a 0.
    const Placeholder whole = WithAllDigits(current, 1, currentLen, p);
    work.PQ.Buffer().ParmNo = whole.number;
    if (whole.length != p.length && work.PQ.FindByNumber()) {
      p = whole;
    } else if (work.PQ.Buffer().ParmNo = p.number; !work.PQ.FindByNumber()) {
      // After Ignore the placeholder stays as written, as on the road of a
      // recognised call: no value is guessed for it.
      std::string message(kLookupFailed);
      message.append(std::to_string(p.number)).append("/").append(work.PQ.Error());
      work.Host.Stop(message);
      right.PrependText(at, 1);
      continue;
    }
    settleRightOf(at);
    right.DropFront(static_cast<std::size_t>(p.length - 1));
    right.PrependValue(work.PQ.Buffer().MyParm);
    grown += static_cast<std::ptrdiff_t>(work.PQ.Buffer().MyParm.size()) - p.length;
    if (NeedsBlankBefore(text, at, work.PQ.Buffer().MyParm)) {
      right.PrependValue(" ");
      ++grown;
    }
    valueAt = at;
  }

  settleRightOf(0);
  const std::size_t built = right.Built().size();
  for (std::size_t k = 0; carryBreaks && k < noted.size(); ++k) noted[k].at = built - noted[k].at;
  work.ClipOut.Store(right.Built());
  if (carryBreaks) work.Breaks.Stamp(work.ClipOut);
  work.TextLen = work.ClipOut.TextLen();
  work.Pos = 0;
}

}  // namespace morwick

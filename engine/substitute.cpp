#include "substitute.h"

#include <array>
#include <string>
#include <vector>

#include "byte_scan.h"

namespace morwick {
namespace {

// "@", a P and nine digits: no placeholder reads further.
constexpr std::size_t kPlaceholderReach = 11;

// The text to the right of the scan as it stands after the replacements
// made so far: pieces of the text as it was and values put in, the leftmost
// piece last. The scan only ever adds on the left and a placeholder covers
// a few characters, so every step touches a bounded number of pieces, and
// the new text is built once at the end.
class RightOfScan {
 public:
  RightOfScan(std::string_view text, StageScratch& scratch)
      : text_(text), values_(scratch.values), pieces_(scratch.pieces) {
    values_.clear();
    pieces_.clear();
  }

  void PrependText(std::size_t from, std::size_t length) {
    if (length == 0) return;
    if (!pieces_.empty() && !pieces_.back().value && pieces_.back().from == from + length) {
      pieces_.back().from = from;
      pieces_.back().length += length;
      return;
    }
    pieces_.push_back({false, from, length});
  }

  void PrependValue(std::string_view value) {
    if (value.empty()) return;
    pieces_.push_back({true, values_.size(), value.size()});
    values_.append(value);
  }

  void DropFront(std::size_t count) {
    while (count != 0 && !pieces_.empty()) {
      StageScratch::Piece& front = pieces_.back();
      if (front.length > count) {
        front.from += count;
        front.length -= count;
        return;
      }
      count -= front.length;
      pieces_.pop_back();
    }
  }

  // Copies up to `count` characters from the front; returns how many.
  std::size_t Peek(char* out, std::size_t count) const {
    std::size_t copied = 0;
    for (auto it = pieces_.rbegin(); it != pieces_.rend() && copied < count; ++it) {
      const std::string_view piece = View(*it).substr(0, count - copied);
      piece.copy(out + copied, piece.size());
      copied += piece.size();
    }
    return copied;
  }

  void Build(std::string& out) const {
    out.clear();
    std::size_t length = 0;
    for (const StageScratch::Piece& piece : pieces_) length += piece.length;
    out.reserve(length);
    for (auto it = pieces_.rbegin(); it != pieces_.rend(); ++it) out.append(View(*it));
  }

 private:
  std::string_view View(const StageScratch::Piece& piece) const {
    return (piece.value ? std::string_view(values_) : text_).substr(piece.from, piece.length);
  }

  std::string_view text_;
  std::string& values_;
  std::vector<StageScratch::Piece>& pieces_;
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
  work.InQuote = false;
  work.TextLen = work.ClipOut.TextLen();
  work.PQ.SortByNumber();
  const std::string_view text = work.ClipOut.Slice(1, work.TextLen);

  // The scan runs right to left so that a value, once in, is never
  // re-examined and the positions still to come keep their places; a
  // placeholder is read on the text as it stands, values to its right
  // included. The last character cannot begin a placeholder, so the scan
  // starts one before it.
  RightOfScan right(text, work.Scratch);
  std::size_t scanned = text.size();
  if (scanned != 0) right.PrependText(--scanned, 1);
  while (scanned != 0) {
    static const ByteSet kAt{'@'};
    const std::size_t at = kAt.FindLast(text, 0, scanned);
    const std::size_t after = at == ByteSet::npos ? 0 : at + 1;
    right.PrependText(after, scanned - after);
    if (at == ByteSet::npos) break;
    scanned = at;

    std::array<char, kPlaceholderReach> window;
    window[0] = '@';
    const std::string_view current(window.data(), 1 + right.Peek(window.data() + 1, window.size() - 1));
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
      // On Ignore the buffer's value goes in: the last one found, or the
      // last one the parser took.
      std::string message(kLookupFailed);
      message.append(std::to_string(p.number)).append("/").append(work.PQ.Error());
      work.Host.Stop(message);
    }
    right.DropFront(static_cast<std::size_t>(p.length - 1));
    right.PrependValue(work.PQ.Buffer().MyParm);
  }

  std::string& out = work.Scratch.text;
  right.Build(out);
  work.ClipOut.Store(out);
  work.TextLen = work.ClipOut.TextLen();
  work.Pos = 0;
}

}  // namespace morwick

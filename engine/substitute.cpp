#include "substitute.h"

#include <string>

namespace morwick {
namespace {
constexpr std::string_view kLookupFailed = "Error on Get Q Pointer:";
}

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
  work.Pos = work.TextLen;
  work.PQ.SortByNumber();

  // The scan runs right to left so that a value, once in, is never
  // re-examined and the positions still to come keep their places. The
  // last character cannot begin a placeholder, so it starts one before.
  while (--work.Pos > 0) {
    if (work.ClipOut.At(work.Pos) != '@') continue;
    Placeholder p = ReadPlaceholder(work.ClipOut.View(), work.Pos, work.TextLen);
    if (p.length == 0) continue;

    // @P120 among 120 values means parameter 120, not @P12 and a 0.
    const Placeholder whole = WithAllDigits(work.ClipOut.View(), work.Pos, work.TextLen, p);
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
    work.NoteStore(work.ClipOut.Replace(work.Pos, p.length, work.PQ.Buffer().MyParm, work.TextLen));
    work.TextLen = work.ClipOut.TextLen();
  }
  work.Pos = 0;
}

}  // namespace morwick

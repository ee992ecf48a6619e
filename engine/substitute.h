// Puts the values of PQ in place of the placeholders of ClipOut.
#pragma once

#include <string_view>

#include "repair_work.h"

namespace morwick {

// A placeholder: "@", an optional P or p, one or two digits.
struct Placeholder {
  int number = 0;  // 0 to 99, more with WithAllDigits
  int length = 0;  // 2 to 4; 0 when no placeholder starts here
};

// Reads the placeholder that begins at 1-based `pos` of `text`, whose last
// character is at `textLen`.
Placeholder ReadPlaceholder(std::string_view text, int pos, int textLen);

// `p` as read by ReadPlaceholder, extended over the digits that follow it,
// for a queue that numbers its values beyond 99.
Placeholder WithAllDigits(std::string_view text, int pos, int textLen, Placeholder p);

// The stop message of a placeholder without a value begins with this.
// A negative value put in right after a minus would make the two a --
// comment that runs to the line end: it gets a blank before it.
inline bool NeedsBlankBefore(std::string_view text, std::size_t placeholderAt, std::string_view value) {
  return !value.empty() && value.front() == '-' && placeholderAt > 0 && text[placeholderAt - 1] == '-';
}

inline constexpr std::string_view kLookupFailed = "Error on Get Q Pointer:";

void SubstituteParms(RepairWork& work);

}  // namespace morwick

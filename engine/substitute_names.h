// Puts the values a reader bound (RepairWork::Bound) in place of the
// placeholders of ClipOut, in whatever form the reader's source writes them.
#pragma once

#include <string_view>

#include "repair_work.h"

namespace morwick {


// Right to left like SubstituteParms: a value once in is never examined. A
// placeholder that is declared but given nothing shows the stop message and
// stays as it is after Ignore.
void SubstituteNames(RepairWork& work);

}  // namespace morwick

// The filter's input as UTF-8: a file that begins with a UTF-16 byte-order
// mark, as query tools and trace viewers save scripts, is decoded; a UTF-8
// byte-order mark is dropped. Any other input is taken byte for byte.
#pragma once

#include <string>

namespace morwick::cli {

// Decodes `input` in place. A UTF-16 code unit that pairs with nothing (a
// lone surrogate, or a last odd byte) becomes U+FFFD: it has no UTF-8 form.
void DecodeInput(std::string& input);

}  // namespace morwick::cli

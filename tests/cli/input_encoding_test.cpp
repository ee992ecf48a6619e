// The filter's input read as UTF-8 whatever byte-order mark it begins with.
#include <gtest/gtest.h>

#include <string>

#include "cli/input_encoding.h"

namespace morwick::cli {
namespace {

// DecodeInput rewrites its argument in place; taking the input by value lets each case hand in a
// constant and compare what comes back.
std::string Decoded(std::string input) {
  DecodeInput(input);
  return input;
}

TEST(InputEncodingTest, ByteOrderMarksDecideTheEncoding) {
  struct Case {
    const char* name;
    std::string input;
    std::string text;
  };
  using namespace std::string_literals;
  // Inputs holding NUL bytes use the s suffix, since a plain literal would end at the first NUL.
  // In the little-endian case, E9 00 is U+00E9, written as the two bytes C3 A9, and E5 65 is
  // U+65E5, written as the three bytes E6 97 A5.
  const Case cases[] = {
      {"no mark: bytes as they are", "SELECT 'é'\xFF", "SELECT 'é'\xFF"},
      {"UTF-16 without a mark stays bytes", "S\0E\0"s, "S\0E\0"s},
      {"a UTF-8 mark is dropped", "\xEF\xBB\xBFSELECT 1", "SELECT 1"},
      {"UTF-16 little endian", "\xFF\xFES\0E\0\r\0\n\0"s, "SE\r\n"},
      {"UTF-16 big endian", "\xFE\xFF\0S\0E"s, "SE"},
      {"two and three UTF-8 bytes", "\xFF\xFE\xE9\0\xE5\x65"s, "\xC3\xA9\xE6\x97\xA5"},
      {"a surrogate pair", "\xFF\xFE\x3D\xD8\x00\xDE"s, "\xF0\x9F\x98\x80"},
      {"a lone high surrogate", "\xFF\xFE\x3D\xD8" "A\0"s, "\xEF\xBF\xBD" "A"},
      {"a lone low surrogate", "\xFF\xFE\x00\xDE"s, "\xEF\xBF\xBD"},
      {"an odd last byte", "\xFF\xFE" "A\0B"s, "A\xEF\xBF\xBD"},
      {"only the mark", "\xFF\xFE", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decoded(c.input), c.text);
  }
}

}  // namespace
}  // namespace morwick::cli

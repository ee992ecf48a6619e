// libFuzzer entry: every input is repaired whole and judged by the repair
// invariants; a broken one aborts, so libFuzzer keeps the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "repair_invariants.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string fault =
      morwick::fuzz::CheckRepair({reinterpret_cast<const char*>(data), size});
  if (!fault.empty()) {
    std::fprintf(stderr, "repair invariant broken: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}

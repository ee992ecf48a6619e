// Stands in for the C++ runtime's default terminate handler in the static
// Windows programs. That handler names the type of an uncaught exception,
// demangling it, and so brings the runtime's whole demangler and its printf
// (about 50 KB) into every program. This one says the same less the type
// name, then aborts as the original does.
#include <cstdio>
#include <cstdlib>

namespace __gnu_cxx {

void __verbose_terminate_handler() {
  std::fputs("terminate called after an exception that nothing caught\n", stderr);
  std::abort();
}

}  // namespace __gnu_cxx

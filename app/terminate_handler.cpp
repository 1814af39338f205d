// Linked into the shipped program only. On an uncaught exception the C++
// runtime's own handler writes the exception's demangled type to stderr
// before aborting; this program has no console for it to write to, and the
// demangler and the formatted printing behind it are a tenth of the program
// (docs/performance.md). Defining the handler here keeps the runtime's copy
// out of the link; the program still ends the same way, through abort.
#include <cstdlib>
#include <exception>

namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

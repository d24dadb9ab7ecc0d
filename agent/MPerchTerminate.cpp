// The runtime's default terminate handler prints the name of an uncaught exception's type to stderr, which a
// windowed program does not have, and for that links the whole C++ name demangler (about 45 KB of the i686
// program). This one ends the program the same way, without the message.
#include <cstdlib>

namespace __gnu_cxx {
void __verbose_terminate_handler();
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

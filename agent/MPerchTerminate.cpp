// The runtime's default terminate handler prints the name of an uncaught exception's type to stderr, which a
// windowed program does not have, and for that links the whole C++ name demangler (about 45 KB of the i686
// program). This one ends the program the same way, without the message.
//
// The library's own throws (a string grown past its maximum, a bad position, a failed allocation in a
// container) go through the std::__throw_* functions below. The agent catches none of them, so each ended in
// the handler above; the library's versions build a std::logic_error and its kin, whose copy-on-write message
// strings link a second string implementation, the random device and the formatting of out_of_range (about
// 55 KB of the i686 program). These end the program at once, as the uncaught throw did.
#include <cstdlib>
#include <new>

namespace __gnu_cxx {
void __verbose_terminate_handler();
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

namespace std {
void __throw_bad_exception() { std::abort(); }
void __throw_bad_alloc() { std::abort(); }
void __throw_bad_array_new_length() { std::abort(); }
void __throw_bad_cast() { std::abort(); }
void __throw_bad_typeid() { std::abort(); }
void __throw_logic_error(const char*) { std::abort(); }
void __throw_domain_error(const char*) { std::abort(); }
void __throw_invalid_argument(const char*) { std::abort(); }
void __throw_length_error(const char*) { std::abort(); }
void __throw_out_of_range(const char*) { std::abort(); }
void __throw_out_of_range_fmt(const char*, ...) { std::abort(); }
void __throw_runtime_error(const char*) { std::abort(); }
void __throw_range_error(const char*) { std::abort(); }
void __throw_overflow_error(const char*) { std::abort(); }
void __throw_underflow_error(const char*) { std::abort(); }
}  // namespace std

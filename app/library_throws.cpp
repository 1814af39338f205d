// Linked into the shipped program only. The standard library reports a
// misuse (a size past max_size(), a position past the end) by calling one of
// these functions, and the runtime's own copies throw std::length_error and
// its kin, each carrying its message in a copy-on-write std::string. Those
// strings, the old-ABI members behind them and the new-ABI string members
// those in turn need are a fifth of the program (docs/performance.md).
//
// Nothing in this program catches such an error: the search for a handler
// fails and the runtime calls std::terminate, which ends the program through
// its handler. Calling std::terminate here ends it the same way, without the
// strings. (A catch for std::exception added to the program would no longer
// see these errors.) Errors that carry no message are still thrown as
// before: they cost nothing, and running out of memory must stay an
// exception the code can unwind from.
#include <exception>
#include <new>
#include <typeinfo>

namespace std {

void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_bad_cast() { throw bad_cast(); }
void __throw_bad_typeid() { throw bad_typeid(); }
void __throw_bad_exception() { throw bad_exception(); }

void __throw_logic_error(const char*) { terminate(); }
void __throw_domain_error(const char*) { terminate(); }
void __throw_invalid_argument(const char*) { terminate(); }
void __throw_length_error(const char*) { terminate(); }
void __throw_out_of_range(const char*) { terminate(); }
void __throw_out_of_range_fmt(const char*, ...) { terminate(); }
void __throw_runtime_error(const char*) { terminate(); }
void __throw_range_error(const char*) { terminate(); }
void __throw_overflow_error(const char*) { terminate(); }
void __throw_underflow_error(const char*) { terminate(); }

}  // namespace std

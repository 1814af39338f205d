// The shipped program's own ends for the standard library's error throws: an
// error that carries a message ends the process through std::terminate, past
// any catch; running out of memory stays an exception of its own type.
// Each misuse runs in a child process, since ending it is what is looked at.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

enum Ending { kReturned = 0, kBadAlloc = 7, kBadArrayNewLength = 8, kOtherException = 9, kTerminated = 42 };

// Which of these ends the process tells how the error travelled.
[[noreturn]] void Provoke(void (*misuse)()) {
    std::set_terminate([] { std::_Exit(kTerminated); });
    try {
        misuse();
    } catch (const std::bad_array_new_length&) {
        std::_Exit(kBadArrayNewLength);
    } catch (const std::bad_alloc&) {
        std::_Exit(kBadAlloc);
    } catch (...) {
        std::_Exit(kOtherException);
    }
    std::_Exit(kReturned);
}

// Volatile, so that the size is only known when the misuse runs.
volatile std::size_t g_size = 0;

void VectorPastItsLargestSize() {
    std::vector<char> bytes;
    g_size = bytes.max_size() + 1;
    bytes.reserve(g_size);
}

void SubstringPastTheEnd() {
    g_size = 3;
    static_cast<void>(std::u16string(u"ab").substr(g_size));
}

// More elements than the allocator may hand out, yet fewer than a size can
// count in bytes.
void AllocatorPastItsLargestSize() {
    std::allocator<std::uint32_t> allocator;
    g_size = SIZE_MAX / sizeof(std::uint32_t);
    static_cast<void>(allocator.allocate(g_size));
}

// More elements than a size can count in bytes.
void AllocatorPastWhatASizeCounts() {
    std::allocator<std::uint32_t> allocator;
    g_size = SIZE_MAX / sizeof(std::uint32_t) + 1;
    static_cast<void>(allocator.allocate(g_size));
}

struct MisuseCase {
    const char* name;
    void (*misuse)();
    Ending ending;
};

const MisuseCase kCases[] = {
    {"a vector past its largest size (length_error)", &VectorPastItsLargestSize, kTerminated},
    {"a substring past the end (out_of_range)", &SubstringPastTheEnd, kTerminated},
    {"an allocator past its largest size", &AllocatorPastItsLargestSize, kBadAlloc},
    {"an allocator past what a size counts", &AllocatorPastWhatASizeCounts, kBadArrayNewLength},
};

}  // namespace

TEST(LibraryThrows, EachMisuseEndsAsTheProgramExpects) {
    for (const MisuseCase& c : kCases) {
        EXPECT_EXIT(Provoke(c.misuse), ::testing::ExitedWithCode(c.ending), "") << c.name;
    }
}

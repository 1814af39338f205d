#pragma once
// A lock for state that several threads touch, meant to be a global.
//
// On Windows it is a slim reader/writer lock used exclusively: set up by the
// compiler (no constructor runs before WinMain), nothing to tear down (no
// destructor at exit, so a task still running when the process ends never
// meets a destroyed lock), and taking it cannot fail. std::mutex would also
// bring the runtime's system_error and its strings into the shipped program,
// only for a failure SRW locks do not have.
//
// Elsewhere std::mutex serves: the portable code that takes a lock builds
// natively too.
//
// Not recursive: a thread that takes a lock it holds waits for ever.
#ifdef _WIN32
#include "framework/platform_headers.h"
#else
#include <mutex>
#endif

class CLock {
public:
    constexpr CLock() = default;
    CLock(const CLock&) = delete;
    CLock& operator=(const CLock&) = delete;

#ifdef _WIN32
    void Lock() { ::AcquireSRWLockExclusive(&m_lock); }
    void Unlock() { ::ReleaseSRWLockExclusive(&m_lock); }

private:
    SRWLOCK m_lock = SRWLOCK_INIT;
#else
    void Lock() { m_lock.lock(); }
    void Unlock() { m_lock.unlock(); }

private:
    std::mutex m_lock;
#endif
};

// Holds a lock for the length of a scope, also when an exception leaves it.
class CLockHold {
public:
    explicit CLockHold(CLock& lock) : m_lock(lock) { m_lock.Lock(); }
    ~CLockHold() { m_lock.Unlock(); }
    CLockHold(const CLockHold&) = delete;
    CLockHold& operator=(const CLockHold&) = delete;

private:
    CLock& m_lock;
};

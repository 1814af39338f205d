#pragma once
// A set of system functions that tests may replace. One installed set,
// swapped and read under a lock, since any thread may read it while a test
// swaps it. An empty set (every member null) means the system's own.
#include "framework/lock.h"

template <typename Api>
class CReplaceableApi {
public:
    constexpr CReplaceableApi() = default;
    CReplaceableApi(const CReplaceableApi&) = delete;
    CReplaceableApi& operator=(const CReplaceableApi&) = delete;

    // Installs `api` and returns the set installed before.
    Api Install(const Api& api) {
        CLockHold hold(m_lock);
        const Api previous = m_installed;
        m_installed = api;
        return previous;
    }

    Api Installed() {
        CLockHold hold(m_lock);
        return m_installed;
    }

private:
    CLock m_lock;
    Api m_installed{};
};

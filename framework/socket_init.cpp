// Windows Sockets start-up, once per process, with the clean-up at exit.
#include <cstdlib>

#include "framework/afx_functions.h"
#include "framework/lock.h"

namespace {
CLock g_socketLock;
bool g_socketsStarted = false;
WSADATA g_socketData{};

void CleanUpSockets() { ::WSACleanup(); }
}  // namespace

BOOL AfxSocketInit(WSADATA* lpwsaData) {
    CLockHold lock(g_socketLock);
    if (!g_socketsStarted) {
        WSADATA data{};
        if (::WSAStartup(MAKEWORD(1, 1), &data) != 0) return FALSE;
        g_socketData = data;
        g_socketsStarted = true;
        std::atexit(&CleanUpSockets);
    }
    if (lpwsaData != nullptr) *lpwsaData = g_socketData;
    return TRUE;
}

#pragma once
// Sleep, shutdown and the lid switch held off while a printer is being
// flashed and until it has left the bus: a laptop that suspends mid-transfer
// can leave the printer unable to start. Where nothing can hold them off (no
// system bus, no logind) the update goes on, and the user is told so once.
#include <string>

#include "console.h"

class CFlashHold {
public:
    // The seam to logind: TakeInhibitorLock's shape.
    using TakeLock = int (*)(const char* what, const char* who, const char* why, std::string& problem);

    explicit CFlashHold(const Console& console, TakeLock takeLock);
    ~CFlashHold() { Release(); }
    CFlashHold(const CFlashHold&) = delete;
    CFlashHold& operator=(const CFlashHold&) = delete;

    void Engage();   // before a flash; does nothing while engaged
    void Release();  // after it, whatever its end

private:
    const Console& m_console;
    TakeLock m_takeLock;
    int m_lock = -1;
    bool m_toldUnheld = false;
};

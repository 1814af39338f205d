#pragma once
// Closing with a task still running ends the process; in the test program
// that end is only recorded, so the tests live on to look at it.
#include <atomic>

#include "framework/platform_headers.h"

struct ProcessEndRecord {
    std::atomic<int> count{0};
    std::atomic<UINT> lastExitCode{0};
};

ProcessEndRecord& ProcessEnds();

// Installed once for the whole test program.
void InstallProcessEndRecorder();

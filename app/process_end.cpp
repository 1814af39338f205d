#include "app/process_end.h"

#include <atomic>

namespace {
std::atomic<ProcessEnder> g_ender{nullptr};
}  // namespace

void EndProcessLeavingTasks(UINT exitCode) {
    const ProcessEnder ender = g_ender.load();
    if (ender != nullptr) {
        ender(exitCode);
        return;
    }
    // ExitProcess would still run the DLLs' detach code after stopping the
    // tasks, and a task stopped inside one of them may hold a lock it needs.
    ::TerminateProcess(::GetCurrentProcess(), exitCode);
}

ProcessEnder SetProcessEnder(ProcessEnder ender) { return g_ender.exchange(ender); }

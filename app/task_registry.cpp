#include "app/task_registry.h"

#include <algorithm>
#include <vector>

#include "app/worker_tasks.h"
#include "framework/lock.h"

namespace {

struct RecordedTask {
    AFX_THREADPROC proc;
    DWORD threadId;
    HANDLE handle;        // our own duplicate: outlives the thread object
    CWinThread* thread;   // null once the task has said it is done
};

CLock g_lock;
std::vector<RecordedTask> g_tasks;

constexpr ULONGLONG kNoDeadline = ~0ULL;

// Waits for one thread. Messages other threads send to this thread's windows
// are handled meanwhile (a task raising a box owned by the dialog sends it
// some), posted ones wait for the message loop.
bool WaitForThread(HANDLE handle, ULONGLONG deadline) {
    for (;;) {
        const ULONGLONG now = ::GetTickCount64();
        DWORD left = now < deadline ? static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, INFINITE - 1)) : 0;
        if (deadline == kNoDeadline) left = INFINITE;
        const DWORD woke = ::MsgWaitForMultipleObjects(1, &handle, FALSE, left, QS_SENDMESSAGE);
        if (woke == WAIT_OBJECT_0) return true;
        if (woke != WAIT_OBJECT_0 + 1) return false;
        MSG message;
        ::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

bool HasEnded(const RecordedTask& task) {
    if (task.handle == nullptr) return task.thread == nullptr;
    return ::WaitForSingleObject(task.handle, 0) == WAIT_OBJECT_0;
}

// Caller holds g_lock.
void DropEndedTasks() {
    for (auto it = g_tasks.begin(); it != g_tasks.end();) {
        if (HasEnded(*it)) {
            if (it->handle != nullptr) ::CloseHandle(it->handle);
            it = g_tasks.erase(it);
        } else {
            ++it;
        }
    }
}

// Recorded before it can run, so that the task always finds its record to
// clear. It stays suspended, and its object alive, until the caller resumes
// it outside the lock.
CWinThread* RecordSuspendedTask(AFX_THREADPROC proc, LPVOID param, int priority) {
    CLockHold hold(g_lock);
    DropEndedTasks();
    CWinThread* thread = AfxBeginThread(proc, param, priority, 0, CREATE_SUSPENDED);
    if (thread == nullptr) {
        g_pWorkerThread = nullptr;
        return nullptr;
    }
    // Without a duplicate the task is still recorded (so it can clear its own
    // record), it just cannot be waited for.
    HANDLE duplicate = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), thread->m_hThread, ::GetCurrentProcess(), &duplicate, SYNCHRONIZE,
                           FALSE, 0)) {
        duplicate = nullptr;
    }
    g_tasks.push_back(RecordedTask{proc, thread->m_nThreadID, duplicate, thread});
    g_pWorkerThread = thread;
    return thread;
}

}  // namespace

CWinThread* StartRecordedTask(AFX_THREADPROC proc, LPVOID param, int priority) {
    CWinThread* thread = RecordSuspendedTask(proc, param, priority);
    if (thread != nullptr) ::ResumeThread(thread->m_hThread);
    return thread;
}

void ForgetFinishedTask() {
    CLockHold hold(g_lock);
    const DWORD self = ::GetCurrentThreadId();
    for (auto& task : g_tasks) {
        if (task.threadId != self || task.thread == nullptr) continue;
        if (g_pWorkerThread == task.thread) g_pWorkerThread = nullptr;
        task.thread = nullptr;  // its object goes away when the procedure returns
    }
}

BOOL WaitForRecordedTasks(DWORD timeoutMs) { return WaitForRecordedTasks(nullptr, timeoutMs); }

BOOL WaitForRecordedTasks(AFX_THREADPROC proc, DWORD timeoutMs) {
    std::vector<HANDLE> handles;
    {
        CLockHold hold(g_lock);
        DropEndedTasks();
        for (const auto& task : g_tasks) {
            if (proc != nullptr && task.proc != proc) continue;
            HANDLE copy = nullptr;
            if (task.handle != nullptr && ::DuplicateHandle(::GetCurrentProcess(), task.handle, ::GetCurrentProcess(), &copy, 0, FALSE,
                                  DUPLICATE_SAME_ACCESS)) {
                handles.push_back(copy);
            }
        }
    }
    // One deadline for all of them, however many there are.
    const ULONGLONG deadline = timeoutMs == INFINITE ? kNoDeadline : ::GetTickCount64() + timeoutMs;
    BOOL allEnded = TRUE;
    for (HANDLE handle : handles) {
        if (!WaitForThread(handle, deadline)) allEnded = FALSE;
        ::CloseHandle(handle);
    }
    CLockHold hold(g_lock);
    DropEndedTasks();
    return allEnded;
}

int RunningTaskCount() {
    CLockHold hold(g_lock);
    DropEndedTasks();
    return static_cast<int>(g_tasks.size());
}

int RunningTaskCount(AFX_THREADPROC proc) {
    CLockHold hold(g_lock);
    DropEndedTasks();
    int count = 0;
    for (const auto& task : g_tasks) count += (task.proc == proc);
    return count;
}

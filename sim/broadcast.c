/* Tells every top-level window that the device list changed, as the
 * system does when a USB device arrives or leaves: not once but in a burst,
 * one change per device node that comes or goes (the device, its
 * interfaces, their drivers), each sent to every window before the next.
 * The one argument is the number of changes in the burst (default 1).
 *
 * Sent to each window on its own rather than through HWND_BROADCAST: Wine's
 * broadcast reports success even for a window that never answered, and the
 * simulator must know that the change was handled before it lets the
 * printer's last reply through. The exit status is the number of windows
 * that did not handle it within the time (0: every one did). */
#include <windows.h>
#include <dbt.h>
#include <stdio.h>
#include <stdlib.h>

#define ANSWER_MS 10000

/* One line per window on stdout, for the logs of a run that went wrong. */
static BOOL CALLBACK Tell(HWND hwnd, LPARAM param)
{
    int* unanswered = (int*)param;
    DWORD_PTR ignored;
    DWORD pid = 0;
    char cls[64] = "";
    /* Child windows never get a broadcast; owned pop-ups do. */
    if ((GetWindowLongW(hwnd, GWL_STYLE) & (WS_POPUP | WS_CHILD)) == WS_CHILD)
        return TRUE;
    GetWindowThreadProcessId(hwnd, &pid);
    GetClassNameA(hwnd, cls, sizeof cls);
    DWORD start = GetTickCount();
    SetLastError(0);
    BOOL answered = SendMessageTimeoutW(hwnd, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0,
                                        SMTO_ABORTIFHUNG | SMTO_NORMAL, ANSWER_MS, &ignored) != 0;
    DWORD error = GetLastError();
    if (!answered && IsWindow(hwnd))
        (*unanswered)++;
    printf("%lu window %p pid %lu class %s: %s (error %lu) after %lu ms\n", (unsigned long)start, (void*)hwnd,
           (unsigned long)pid, cls, answered ? "handled" : "NOT handled", (unsigned long)error,
           (unsigned long)(GetTickCount() - start));
    return TRUE;
}

int main(int argc, char** argv)
{
    int changes = argc > 1 ? atoi(argv[1]) : 1;
    int unanswered = 0;
    if (changes < 1)
        changes = 1;
    for (int i = 0; i < changes; i++)
        EnumWindows(Tell, (LPARAM)&unanswered);
    printf("%d changes; %d times a window did not handle one\n", changes, unanswered);
    return unanswered;
}

#include "interrupt_guard.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "translation.h"
#include "user_texts.h"

namespace {

constexpr int kGuardedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kGuardedCount = sizeof kGuardedSignals / sizeof kGuardedSignals[0];

volatile sig_atomic_t g_interrupts = 0;
bool g_installed = false;
// Looked up before the handler can run: a handler may not call gettext.
const char* g_warning = kTextInterruptWarning;
std::size_t g_warningLength = 0;
struct sigaction g_previous[kGuardedCount];

void OnInterrupt(int) {
    if (g_interrupts < 2) ++g_interrupts;
    if (g_interrupts == 1) {
        // write() is safe in a handler; nothing can be done if it fails.
        const ssize_t written = write(STDERR_FILENO, g_warning, g_warningLength);
        (void)written;
    }
}

}  // namespace

CInterruptGuard::CInterruptGuard(CLibusbSession& session) : m_session(session), m_outermost(!g_installed) {
    if (!m_outermost) return;
    g_installed = true;
    g_interrupts = 0;
    g_warning = Tr(kTextInterruptWarning);
    g_warningLength = std::strlen(g_warning);
    struct sigaction action = {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    for (const int signal : kGuardedSignals) sigaddset(&action.sa_mask, signal);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < kGuardedCount; ++i) sigaction(kGuardedSignals[i], &action, &g_previous[i]);
    ::signal(SIGPIPE, SIG_IGN);
    m_session.SetAbortCheck(&CInterruptGuard::StopRequested);
}

CInterruptGuard::~CInterruptGuard() {
    if (!m_outermost) return;
    m_session.SetAbortCheck(nullptr);
    for (int i = 0; i < kGuardedCount; ++i) sigaction(kGuardedSignals[i], &g_previous[i], nullptr);
    g_installed = false;
}

bool CInterruptGuard::StopRequested() { return g_interrupts >= 2; }

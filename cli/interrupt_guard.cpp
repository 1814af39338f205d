#include "interrupt_guard.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "translation.h"
#include "user_texts.h"

namespace {

volatile sig_atomic_t g_interrupts = 0;
// Looked up before the handler can run: a handler may not call gettext.
const char* g_warning = kTextInterruptWarning;
std::size_t g_warningLength = 0;
struct sigaction g_previous;

void OnInterrupt(int) {
    if (g_interrupts < 2) ++g_interrupts;
    if (g_interrupts == 1) {
        // write() is safe in a handler; nothing can be done if it fails.
        const ssize_t written = write(STDERR_FILENO, g_warning, g_warningLength);
        (void)written;
    }
}

}  // namespace

CInterruptGuard::CInterruptGuard(CLibusbSession& session) : m_session(session) {
    g_interrupts = 0;
    g_warning = Tr(kTextInterruptWarning);
    g_warningLength = std::strlen(g_warning);
    struct sigaction action = {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &g_previous);
    m_session.SetAbortCheck(&CInterruptGuard::AbortRequested);
}

CInterruptGuard::~CInterruptGuard() {
    m_session.SetAbortCheck(nullptr);
    sigaction(SIGINT, &g_previous, nullptr);
}

bool CInterruptGuard::AbortRequested() { return g_interrupts >= 2; }

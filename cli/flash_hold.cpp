#include "flash_hold.h"

#include <unistd.h>

#include "translation.h"
#include "user_texts.h"

namespace {

constexpr const char kHeldOff[] = "sleep:shutdown:handle-lid-switch";
constexpr const char kWho[] = "lmx-update";

}  // namespace

CFlashHold::CFlashHold(const Console& console, TakeLock takeLock) : m_console(console), m_takeLock(takeLock) {}

void CFlashHold::Engage() {
    if (m_lock >= 0) return;
    std::string problem;
    m_lock = m_takeLock(kHeldOff, kWho, Tr(kTextHoldReason), problem);
    if (m_lock >= 0 || m_toldUnheld) return;
    m_toldUnheld = true;
    std::fprintf(m_console.err,
                 Tr("lmx-update: could not hold off sleep and shutdown during the update (%s); it goes on.\n"),
                 problem.c_str());
    std::fflush(m_console.err);
}

void CFlashHold::Release() {
    if (m_lock < 0) return;
    close(m_lock);
    m_lock = -1;
}

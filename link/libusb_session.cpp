#include "libusb_session.h"

#include "libusb_system_platform.h"

CLibusbSession::CLibusbSession(const LibusbPlatform& platform) : m_platform(platform) {
    m_startError = m_platform.init(&m_context);
    if (m_startError != 0) m_context = nullptr;
}

CLibusbSession::~CLibusbSession() {
    if (m_context) m_platform.exit(m_context);
}

CLibusbSession& SharedLibusbSession() {
    static CLibusbSession session(SystemLibusbPlatform());
    return session;
}

#include "recorded_link.h"

#include <algorithm>
#include <cstring>

int CRecordingLink::Keep(const unsigned char* buffer, int received) {
    m_reads.emplace_back(buffer, buffer + std::max(received, 0));
    return received;
}

int CRecordingLink::Read(unsigned char* buffer, std::uint32_t length) {
    return Keep(buffer, m_link->Read(buffer, length));
}

int CRecordingLink::ReadPoll(unsigned char* buffer, std::uint32_t length) {
    return Keep(buffer, m_link->ReadPoll(buffer, length));
}

int CReplayLink::Read(unsigned char* buffer, std::uint32_t length) {
    if (m_next >= m_reads.size()) return 0;
    const std::vector<unsigned char>& read = m_reads[m_next++];
    const std::size_t count = std::min<std::size_t>(read.size(), length);
    if (count > 0) std::memcpy(buffer, read.data(), count);
    return static_cast<int>(count);
}

/*
 * Simulates the printer behind each link the factory hands out; every link shares one
 * FakePrinterState, so counters and gates span threads. Open counts itself, may wait at the open
 * gate, then succeeds only if the printer is present and free. Write queues the replies that later
 * Read calls return in order. Close may wait at the close gate and gives back the open-link count.
 */
#include "tests/app/fake_printer.h"

#include <cstring>
#include <deque>
#include <vector>

#include "framework/cstring.h"

namespace {

using Bytes = std::vector<unsigned char>;

class FakePrinterLink : public ICommunicationBase {
public:
    explicit FakePrinterLink(FakePrinterState& printer) : m_printer(printer) {}
    ~FakePrinterLink() override { Close(); }

    int Open() override {
        // Open numbers count from 1 across all links of one state.
        const int number = ++m_printer.opens;
        m_number = number;
        if (number >= m_printer.gateFromOpen) {
            ::SetEvent(m_printer.openAtGate);
            ::WaitForSingleObject(m_printer.openGate, 60000);
        }
        // A refused open never sets m_open, so Close leaves openLinks alone.
        if (!m_printer.present || m_printer.heldElsewhere) return 0;
        m_open = true;
        const int now = ++m_printer.openLinks;
        int most = m_printer.mostOpenLinks;
        // On failure, compare_exchange_weak reloads most, so the loop stops once another thread
        // has recorded a higher peak.
        while (now > most && !m_printer.mostOpenLinks.compare_exchange_weak(most, now)) {
        }
        return 1;
    }
    void Close() override {
        if (m_open && m_number == m_printer.closeGateOfOpen) {
            ::SetEvent(m_printer.closeAtGate);
            ::WaitForSingleObject(m_printer.closeGate, 60000);
        }
        if (m_open) --m_printer.openLinks;
        m_open = false;
    }
    int Read(unsigned char* buffer, std::uint32_t length) override {
        if (m_replies.empty()) return 0;
        const Bytes reply = m_replies.front();
        m_replies.pop_front();
        // A reply longer than length is cut short; its rest is lost, since the whole reply was
        // popped.
        const std::uint32_t count = reply.size() < length ? static_cast<std::uint32_t>(reply.size()) : length;
        std::memcpy(buffer, reply.data(), count);
        return static_cast<int>(count);
    }
    int ReadPoll(unsigned char*, std::uint32_t) override { return 0; }
    int Write(const unsigned char* data, std::uint32_t length) override {
        // The first write has index 0, so failAtWrite -1 never matches.
        if (m_writes++ == m_printer.failAtWrite) throw CString(u"WinUsb_WritePipe Failed\r\n");
        if (length >= 2 && data[0] == 0x1B && data[1] == 'I') {
            const std::uint16_t model = m_printer.model;
            const std::uint16_t version = m_printer.version;
            // The second reply is big-endian: version 0x1000 gives bytes 0x10, 0x00.
            m_replies.push_back(Bytes{0x1B, 'I', 0, 0, 4});
            m_replies.push_back(Bytes{static_cast<unsigned char>(model >> 8), static_cast<unsigned char>(model),
                                      static_cast<unsigned char>(version >> 8), static_cast<unsigned char>(version)});
        } else {
            // m_writes is already incremented, so 2 means write index 1, the begin packet.
            if (m_writes == 2) ++m_printer.updateBegins;
            m_replies.push_back(Bytes{0x90, 0, 0, 0, 0});
        }
        return static_cast<int>(length);
    }
    void SetTimeouts(std::uint32_t, std::uint32_t) override {}

private:
    FakePrinterState& m_printer;
    std::deque<Bytes> m_replies;
    int m_writes = 0;
    int m_number = 0;
    bool m_open = false;
};

}  // namespace

std::unique_ptr<ICommunicationBase> MakeFakePrinterLink(FakePrinterState& printer) {
    return std::make_unique<FakePrinterLink>(printer);
}

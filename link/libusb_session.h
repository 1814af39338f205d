#pragma once
// What the libusb links of one program share: one library context, the
// record of their last failure, the question whether the user wants a
// transfer that is still waiting given up, and which printer the links are
// to open when several are attached.
#include <functional>
#include <string>

#include "libusb_platform.h"
#include "link_failure.h"

class CLibusbSession {
public:
    using AbortCheck = std::function<bool()>;

    explicit CLibusbSession(const LibusbPlatform& platform);
    ~CLibusbSession();
    CLibusbSession(const CLibusbSession&) = delete;
    CLibusbSession& operator=(const CLibusbSession&) = delete;

    const LibusbPlatform& Platform() const { return m_platform; }
    // Null when libusb could not start; StartError then says why.
    libusb_context* Context() const { return m_context; }
    int StartError() const { return m_startError; }

    LinkFailureRecord& Failures() { return m_failures; }
    const LinkFailureRecord& Failures() const { return m_failures; }

    // Asked while a transfer waits; an empty check never gives up.
    void SetAbortCheck(AbortCheck check) { m_abortCheck = std::move(check); }
    bool AbortRequested() const { return m_abortCheck && m_abortCheck(); }

    // The printer every link opens from now on: the one at this USB port
    // path ("1-2.3") whose serial number is `serial` ("" for a printer that
    // names none). A link refuses a device there with another serial number:
    // a printer swapped at the port is not the one that was chosen. An empty
    // port path: the first printer on the bus. The update logic opens its
    // own links, so this is how a front end's choice reaches them.
    void ChoosePrinter(std::string portPath, std::string serial) {
        m_chosenPort = std::move(portPath);
        m_chosenSerial = std::move(serial);
    }
    void ChooseAnyPrinter() { ChoosePrinter("", ""); }
    const std::string& ChosenPort() const { return m_chosenPort; }
    const std::string& ChosenSerial() const { return m_chosenSerial; }

private:
    LibusbPlatform m_platform;
    libusb_context* m_context = nullptr;
    int m_startError = 0;
    LinkFailureRecord m_failures;
    AbortCheck m_abortCheck;
    std::string m_chosenPort;
    std::string m_chosenSerial;
};

// The program's own session on the system's libusb, started on first use.
CLibusbSession& SharedLibusbSession();

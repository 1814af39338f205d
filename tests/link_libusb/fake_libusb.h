#pragma once
// A libusb that plays a script: the devices on the bus with their ids and
// endpoints, what open and claim answer, and how each transfer ends. It
// records the calls the link makes, and checks that no transfer is freed
// while libusb would still own it.
#include <deque>
#include <string>
#include <vector>

#include "link/libusb_platform.h"

struct FakeEndpoint {
    unsigned char address;
    unsigned char type;
    unsigned short packetSize = 512;  // wMaxPacketSize
};

// Bulk OUT 0x01 and bulk IN 0x81, as the printer has them.
std::vector<FakeEndpoint> PrinterLayout();

struct FakeDevice {
    unsigned short vendor = 0x4C5A;
    unsigned short product = 0x0E17;
    // The endpoints of interface 0, alternate setting 0.
    std::vector<FakeEndpoint> endpoints = PrinterLayout();
    // Where it sits: bus 1, port 1 of the root hub unless a test says.
    unsigned char bus = 1;
    std::vector<unsigned char> ports = {1};
    std::string serial;  // as sysfs shows it; empty: the device names none
};

// How one submitted transfer ends. Without a script, an OUT transfer takes
// all its bytes and an IN transfer fills its whole buffer with zeros.
struct FakeCompletion {
    int submitResult = 0;  // non-zero: submit refuses the transfer
    libusb_transfer_status status = LIBUSB_TRANSFER_COMPLETED;
    bool fill = true;                 // IN: fill the whole buffer instead of `data`
    std::vector<unsigned char> data;  // IN: delivered; its size is the count, and more
                                      // than the transfer asked for is an overflow
    int count = -1;                   // OUT: bytes taken; -1: all
    bool never = false;               // never ends by itself (only by time-out or cancel)
    // How it ends once cancelled: the device or the kernel may end it
    // otherwise before the cancel lands.
    libusb_transfer_status whenCancelled = LIBUSB_TRANSFER_CANCELLED;
};

FakeCompletion Delivers(std::vector<unsigned char> data);
FakeCompletion EndsWith(libusb_transfer_status status);
FakeCompletion Refused(int submitResult);
FakeCompletion NeverEnds();
// Never ends by itself; once cancelled, ends with `status`.
FakeCompletion CancelledEndsAs(libusb_transfer_status status);

struct FakeLibusb {
    std::vector<FakeDevice> devices;
    int openResult = 0;
    int claimResult = 0;
    std::deque<FakeCompletion> completions;  // one per submitted transfer; empty: COMPLETED with all bytes
    // What the next rounds of events return; a failing round ends no
    // transfer. Empty: every round succeeds.
    std::deque<int> eventResults;

    // What happened.
    std::vector<std::string> calls;     // "open 0", "claim", "release", "close", "submit 81", "cancel",
                                        // "serial 1-2" (sysfs read), ...
    std::vector<unsigned> timeouts;     // the timeout of each submitted transfer
    std::vector<int> lengths;           // the length of each submitted transfer
    std::vector<std::vector<unsigned char>> written;
    int eventRounds = 0;
    bool freedInFlight = false;

    int Count(const std::string& call) const;

    // Installs this fake as the libusb the platform table reaches.
    LibusbPlatform Platform();
};

// The libusb link's own decisions, over a scripted libusb: which device it
// takes, which endpoints, what each way a transfer ends becomes, and what it
// holds afterwards.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "fake_libusb.h"
#include "framework/cstring.h"
#include "link/libusb_communication.h"

namespace {

using ::testing::ElementsAre;

const CString kWritePipeFailed(u"WinUsb_WritePipe Failed\r\n");
const CString kReadPipeFailed(u"WinUsb_ReadPipe Failed\r\n");
const CString kReadResultFailed(u"WinUSB Read OverlappedResult Error\r\n");
const CString kReadTimedOut(u"USB Read time out Error !!\r\n");
const CString kWriteTimedOut(u"USB write time out Error !!\r\n");
const CString kNothingThrown(u"(nothing thrown)");

class LibusbLinkTest : public ::testing::Test {
protected:
    void SetUp() override { fake.devices = {FakeDevice{}}; }

    CLibusbSession& Session() {
        if (!session) session = std::make_unique<CLibusbSession>(fake.Platform());
        return *session;
    }
    CLibusbCommunication& Link() {
        if (!link) link = std::make_unique<CLibusbCommunication>(Session());
        return *link;
    }
    CString ReadError(unsigned char* buffer, std::uint32_t length) {
        try {
            Link().Read(buffer, length);
        } catch (const CString& text) {
            return text;
        }
        return kNothingThrown;
    }
    CString WriteError(const unsigned char* data, std::uint32_t length) {
        try {
            Link().Write(data, length);
        } catch (const CString& text) {
            return text;
        }
        return kNothingThrown;
    }

    FakeLibusb fake;
    std::unique_ptr<CLibusbSession> session;
    std::unique_ptr<CLibusbCommunication> link;
    unsigned char buffer[16] = {};
};

TEST_F(LibusbLinkTest, TakesTheFirstPrinterPastDevicesWithOtherIds) {
    FakeDevice otherVendor, otherProduct, printer, secondPrinter;
    otherVendor.vendor = 0x4C5B;
    otherProduct.product = 0x0E18;
    fake.devices = {otherVendor, otherProduct, printer, secondPrinter};
    ASSERT_EQ(Link().Open(), 1);
    EXPECT_THAT(fake.calls, ElementsAre("open 2", "auto-detach 1", "claim"));
}

FakeDevice PrinterAt(unsigned char bus, std::vector<unsigned char> ports, std::string serial = "") {
    FakeDevice device;
    device.bus = bus;
    device.ports = std::move(ports);
    device.serial = std::move(serial);
    return device;
}

TEST_F(LibusbLinkTest, OpensThePrinterChosenByItsPortPathOnly) {
    fake.devices = {PrinterAt(1, {1}), PrinterAt(1, {2, 3}), PrinterAt(1, {2, 4})};
    Session().ChoosePrinter("1-2.3", "");
    ASSERT_EQ(Link().Open(), 1);
    EXPECT_THAT(fake.calls, ElementsAre("open 1", "serial 1-2.3", "auto-detach 1", "claim"));
    EXPECT_EQ(CountPrinters(Session()), 1);
    Session().ChooseAnyPrinter();
    EXPECT_EQ(CountPrinters(Session()), 3);
}

TEST_F(LibusbLinkTest, AChosenPortWithoutAPrinterOpensNothing) {
    FakeDevice hub = PrinterAt(1, {2});
    hub.vendor = 0x1D6B;
    fake.devices = {PrinterAt(1, {1}), hub, PrinterAt(1, {2, 1})};
    Session().ChoosePrinter("1-2", "");  // the hub's port, not a printer's
    EXPECT_EQ(Link().Open(), 0);
    EXPECT_THAT(fake.calls, ElementsAre());
    ASSERT_TRUE(Session().Failures().HasFailure());
    EXPECT_EQ(Session().Failures().Last().step, LinkStep::kFinding);
    EXPECT_EQ(CountPrinters(Session()), 0);
}

TEST_F(LibusbLinkTest, ListsPrintersInTheOrderOfTheirPortsWithTheirSerialNumbers) {
    FakeDevice other = PrinterAt(1, {3}, "X");
    other.vendor = 0x4C5B;
    fake.devices = {PrinterAt(2, {1}), PrinterAt(1, {2, 10}, "B"), other, PrinterAt(1, {2, 9}, "A")};
    std::vector<PrinterPlace> printers;
    ASSERT_EQ(ListPrinters(Session(), printers), 0);
    ASSERT_EQ(printers.size(), 3u);
    EXPECT_EQ(printers[0].portPath + " " + printers[0].serial, "1-2.9 A");
    EXPECT_EQ(printers[1].portPath + " " + printers[1].serial, "1-2.10 B");
    EXPECT_EQ(printers[2].portPath + " " + printers[2].serial, "2-1 ");
    // The serial numbers come from sysfs: no printer is opened, so one this
    // user may not open is listed with its serial number all the same.
    EXPECT_THAT(fake.calls, ElementsAre("serial 2-1", "serial 1-2.10", "serial 1-2.9"));
}

// Between the check and the update's own open, another printer may take the
// chosen printer's port.
TEST_F(LibusbLinkTest, APrinterWithAnotherSerialNumberAtTheChosenPortIsNotOpened) {
    fake.devices = {PrinterAt(1, {3}, "LMX0002")};
    Session().ChoosePrinter("1-3", "LMX0001");
    EXPECT_EQ(Link().Open(), 0);
    EXPECT_THAT(fake.calls, ElementsAre("open 0", "serial 1-3", "close"));
    EXPECT_EQ(Session().Failures().Last().step, LinkStep::kIdentifying);
    fake.devices[0].serial = "LMX0001";
    EXPECT_EQ(Link().Open(), 1);
}

// One 9-byte packet holds the information reply's header and payload: the
// link reads whole packets and hands out the rest at the next read, as
// WinUSB does, instead of asking for 5 bytes and overflowing.
TEST_F(LibusbLinkTest, AReplyPackedIntoOnePacketIsReadInPartsFromOneTransfer) {
    fake.devices[0].endpoints = {FakeEndpoint{0x01, LIBUSB_TRANSFER_TYPE_BULK, 64},
                                 FakeEndpoint{0x81, LIBUSB_TRANSFER_TYPE_BULK, 64}};
    ASSERT_EQ(Link().Open(), 1);
    fake.completions = {Delivers({0x1B, 0x49, 0, 0, 4, 0x01, 0x80, 0x24, 0x00})};
    EXPECT_EQ(Link().Read(buffer, 5), 5);
    EXPECT_THAT(std::vector<unsigned char>(buffer, buffer + 5), ElementsAre(0x1B, 0x49, 0, 0, 4));
    EXPECT_EQ(Link().Read(buffer, 4), 4);
    EXPECT_THAT(std::vector<unsigned char>(buffer, buffer + 4), ElementsAre(0x01, 0x80, 0x24, 0x00));
    EXPECT_THAT(fake.lengths, ElementsAre(64));
    // A read past what was kept asks the printer again, for whole packets.
    fake.completions = {Delivers({7, 8, 9})};
    EXPECT_EQ(Link().Read(buffer, 65), 3);
    EXPECT_THAT(fake.lengths, ElementsAre(64, 128));
}

TEST_F(LibusbLinkTest, WhatWasKeptIsDroppedWithTheHandle) {
    ASSERT_EQ(Link().Open(), 1);
    fake.completions = {Delivers({1, 2, 3, 4, 5, 6}), Delivers({9})};
    EXPECT_EQ(Link().Read(buffer, 5), 5);
    ASSERT_EQ(Link().Open(), 1);
    EXPECT_EQ(Link().Read(buffer, 5), 1);
    EXPECT_EQ(buffer[0], 9);
}

TEST_F(LibusbLinkTest, UsesTheLaterOfTwoBulkEndpointsAndPassesOverOthers) {
    fake.devices[0].endpoints = {FakeEndpoint{0x81, LIBUSB_TRANSFER_TYPE_BULK},
                                 FakeEndpoint{0x02, LIBUSB_TRANSFER_TYPE_BULK},
                                 FakeEndpoint{0x83, LIBUSB_TRANSFER_TYPE_BULK},
                                 FakeEndpoint{0x84, LIBUSB_TRANSFER_TYPE_INTERRUPT}};
    ASSERT_EQ(Link().Open(), 1);
    fake.completions = {FakeCompletion{}, Delivers({1, 2, 3, 4, 5})};
    const unsigned char request[5] = {0x1B, 0x49, 0, 0, 0};
    EXPECT_EQ(Link().Write(request, 5), 5);
    EXPECT_EQ(Link().Read(buffer, 5), 5);
    EXPECT_EQ(fake.calls.end()[-2], "submit 02");
    EXPECT_EQ(fake.calls.end()[-1], "submit 83");
}

struct OpenFailure {
    const char* name;
    int openResult, claimResult;
    bool noBulkOut;
    LinkStep step;
    int error;
    std::vector<std::string> calls;
};

class LibusbOpenFailureTest : public LibusbLinkTest, public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(LibusbOpenFailureTest, ReleasesWhatItTookAndRecordsTheCause) {
    const OpenFailure& c = GetParam();
    fake.openResult = c.openResult;
    fake.claimResult = c.claimResult;
    if (c.noBulkOut)
        fake.devices[0].endpoints = {FakeEndpoint{0x81, LIBUSB_TRANSFER_TYPE_BULK},
                                     FakeEndpoint{0x02, LIBUSB_TRANSFER_TYPE_INTERRUPT}};
    EXPECT_EQ(Link().Open(), 0);
    EXPECT_EQ(fake.calls, c.calls);
    ASSERT_TRUE(Session().Failures().HasFailure());
    EXPECT_EQ(Session().Failures().Last().step, c.step);
    EXPECT_EQ(Session().Failures().Last().error, c.error);
    // Nothing is held: closing again and destroying release nothing more.
    Link().Close();
    link.reset();
    EXPECT_EQ(fake.calls, c.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LibusbOpenFailureTest,
    ::testing::Values(
        OpenFailure{"NoAccess", LIBUSB_ERROR_ACCESS, 0, false, LinkStep::kOpening, LIBUSB_ERROR_ACCESS, {"open 0"}},
        OpenFailure{"InterfaceBusy", 0, LIBUSB_ERROR_BUSY, false, LinkStep::kClaiming, LIBUSB_ERROR_BUSY,
                    {"open 0", "auto-detach 1", "claim", "close"}},
        OpenFailure{"NoBulkOut", 0, 0, true, LinkStep::kFindingPipes, LIBUSB_ERROR_NOT_FOUND,
                    {"open 0", "auto-detach 1", "claim", "release", "close"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LibusbLinkTest, NoPrinterOnTheBus) {
    FakeDevice other;
    other.product = 0x0E18;
    fake.devices = {other};
    EXPECT_EQ(Link().Open(), 0);
    EXPECT_TRUE(fake.calls.empty());
    EXPECT_EQ(Session().Failures().Last().step, LinkStep::kFinding);
    EXPECT_EQ(Session().Failures().Last().error, LIBUSB_ERROR_NO_DEVICE);
}

TEST_F(LibusbLinkTest, AZeroLengthReadIsIssuedAgainAndAShortOneReturnsItsCount) {
    ASSERT_EQ(Link().Open(), 1);
    fake.completions = {Delivers({}), Delivers({7, 8, 9})};
    EXPECT_EQ(Link().Read(buffer, 5), 3);
    EXPECT_EQ(fake.Count("submit 81"), 2);
    EXPECT_THAT(std::vector<unsigned char>(buffer, buffer + 3), ElementsAre(7, 8, 9));
}

TEST_F(LibusbLinkTest, ZeroBytesAskedMeansOneTransferAndZero) {
    ASSERT_EQ(Link().Open(), 1);
    EXPECT_EQ(Link().Read(buffer, 0), 0);
    EXPECT_EQ(Link().Write(buffer, 0), 0);
    EXPECT_EQ(fake.Count("submit 81") + fake.Count("submit 01"), 2);
}

TEST_F(LibusbLinkTest, WaitsWithoutLimitUntilSetTimeoutsIsCalled) {
    ASSERT_EQ(Link().Open(), 1);
    fake.completions = {Delivers({1, 2, 3, 4, 5}), Delivers({1, 2, 3, 4, 5})};
    Link().Read(buffer, 5);
    Link().SetTimeouts(100, 200);
    Link().Read(buffer, 5);
    Link().Write(buffer, 5);
    EXPECT_THAT(fake.timeouts, ElementsAre(0u, 100u, 200u));
}

TEST_F(LibusbLinkTest, TransferFailuresKeepTheLinkOpen) {
    ASSERT_EQ(Link().Open(), 1);
    fake.completions = {Refused(LIBUSB_ERROR_NO_DEVICE)};
    EXPECT_EQ(ReadError(buffer, 5), kReadPipeFailed);  // refused at submit
    fake.completions = {EndsWith(LIBUSB_TRANSFER_NO_DEVICE)};
    EXPECT_EQ(ReadError(buffer, 5), kReadResultFailed);  // ended badly
    fake.completions = {EndsWith(LIBUSB_TRANSFER_STALL)};
    EXPECT_EQ(WriteError(buffer, 5), kWritePipeFailed);
    EXPECT_EQ(Session().Failures().Last().step, LinkStep::kWriting);
    EXPECT_EQ(Session().Failures().Last().error, LIBUSB_ERROR_PIPE);
    EXPECT_EQ(fake.Count("release"), 0);
    EXPECT_FALSE(fake.freedInFlight);
}

TEST_F(LibusbLinkTest, ATimeOutClosesTheLinkAndOpenMakesItUsableAgain) {
    ASSERT_EQ(Link().Open(), 1);
    Link().SetTimeouts(100, 100);
    fake.completions = {NeverEnds()};
    EXPECT_EQ(ReadError(buffer, 5), kReadTimedOut);
    EXPECT_EQ(fake.Count("release"), 1);
    EXPECT_EQ(fake.Count("close"), 1);
    EXPECT_EQ(ReadError(buffer, 5), kReadPipeFailed);
    EXPECT_EQ(WriteError(buffer, 5), kWritePipeFailed);
    ASSERT_EQ(Link().Open(), 1);
    fake.completions = {NeverEnds()};
    EXPECT_EQ(WriteError(buffer, 5), kWriteTimedOut);
    EXPECT_FALSE(fake.freedInFlight);
}

TEST_F(LibusbLinkTest, AnAbortCancelsTheWaitingTransferAndWaitsForItsEnd) {
    ASSERT_EQ(Link().Open(), 1);
    int asked = 0;
    Session().SetAbortCheck([&asked] { return ++asked > 3; });
    fake.completions = {NeverEnds()};
    EXPECT_EQ(ReadError(buffer, 5), kReadResultFailed);
    EXPECT_EQ(fake.Count("cancel"), 1);
    EXPECT_EQ(Session().Failures().Last().error, LIBUSB_ERROR_INTERRUPTED);
    EXPECT_FALSE(fake.freedInFlight);
    // Once asked to give up, no further transfer starts.
    EXPECT_EQ(WriteError(buffer, 5), kWritePipeFailed);
    EXPECT_EQ(fake.Count("submit 01"), 0);
}

// A transfer given up, by the user or because the event loop failed, may
// still end otherwise than as cancelled: the reason it was given up is what
// the link reports, unless it completed after all.
struct GiveUpCase {
    const char* name;
    bool abort;                      // the user asks to give up once the transfer waits
    std::deque<int> eventResults;    // what the first rounds of events return
    libusb_transfer_status endsAs;   // how the transfer ends once cancelled
    CString thrown;                  // what the read throws
    int recorded;                    // the recorded cause; 0: none
};

void PrintTo(const GiveUpCase& c, std::ostream* os) { *os << c.name; }

class LibusbGiveUpTest : public LibusbLinkTest, public ::testing::WithParamInterface<GiveUpCase> {
protected:
    int LastRecorded() { return Session().Failures().HasFailure() ? Session().Failures().Last().error : 0; }
    int asked = 0;
};

TEST_P(LibusbGiveUpTest, ReportsWhyTheTransferWasGivenUp) {
    const GiveUpCase& c = GetParam();
    ASSERT_EQ(Link().Open(), 1);
    // The first question comes before the submit; the user answers later.
    if (c.abort) Session().SetAbortCheck([this] { return ++asked > 1; });
    fake.eventResults = c.eventResults;
    fake.completions = {CancelledEndsAs(c.endsAs)};
    EXPECT_EQ(ReadError(buffer, 5), c.thrown);
    EXPECT_EQ(LastRecorded(), c.recorded);
    EXPECT_EQ(fake.Count("cancel"), 1);
    EXPECT_FALSE(fake.freedInFlight);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LibusbGiveUpTest,
    ::testing::Values(
        GiveUpCase{"AbortThenDeviceGone", true, {}, LIBUSB_TRANSFER_NO_DEVICE, kReadResultFailed,
                   LIBUSB_ERROR_INTERRUPTED},
        GiveUpCase{"AbortThenTransferError", true, {}, LIBUSB_TRANSFER_ERROR, kReadResultFailed,
                   LIBUSB_ERROR_INTERRUPTED},
        // Given up before its time ran out: not the link's own time-out.
        GiveUpCase{"AbortThenTimeLimit", true, {}, LIBUSB_TRANSFER_TIMED_OUT, kReadResultFailed,
                   LIBUSB_ERROR_INTERRUPTED},
        GiveUpCase{"AbortWhileTheEventLoopFails", true, {LIBUSB_ERROR_OTHER}, LIBUSB_TRANSFER_CANCELLED,
                   kReadResultFailed, LIBUSB_ERROR_INTERRUPTED},
        GiveUpCase{"EventLoopKeepsFailingThenTransferError", false,
                   {LIBUSB_ERROR_OTHER, LIBUSB_ERROR_OTHER, LIBUSB_ERROR_OTHER}, LIBUSB_TRANSFER_ERROR,
                   kReadResultFailed, LIBUSB_ERROR_OTHER},
        GiveUpCase{"CompletesDespiteTheAbort", true, {}, LIBUSB_TRANSFER_COMPLETED, kNothingThrown, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A signal (the first Ctrl-C only warns) can fail a round of events, as
// umockdev's emulated reap does with EINTR: the transfer goes on.
TEST_F(LibusbLinkTest, AFewFailedRoundsOfEventsDoNotEndTheTransfer) {
    ASSERT_EQ(Link().Open(), 1);
    fake.eventResults = {LIBUSB_ERROR_IO, LIBUSB_ERROR_IO};
    fake.completions = {Delivers({1, 2, 3, 4, 5})};
    EXPECT_EQ(Link().Read(buffer, 5), 5);
    EXPECT_EQ(fake.Count("cancel"), 0);
    EXPECT_FALSE(Session().Failures().HasFailure());
}

TEST_F(LibusbLinkTest, ReadPollTriesOnceForASecondAndNeverThrows) {
    ASSERT_EQ(Link().Open(), 1);
    fake.completions = {Delivers({})};
    EXPECT_EQ(Link().ReadPoll(buffer, 5), 0);
    fake.completions = {EndsWith(LIBUSB_TRANSFER_NO_DEVICE)};
    EXPECT_EQ(Link().ReadPoll(buffer, 5), 0);
    EXPECT_EQ(fake.Count("submit 81"), 2);
    EXPECT_THAT(fake.timeouts, ElementsAre(1000u, 1000u));
    EXPECT_EQ(fake.Count("release"), 0);
}

TEST_F(LibusbLinkTest, CloseAndDestructionReleaseOnceAndUnopenedLinksThrow) {
    EXPECT_EQ(ReadError(buffer, 5), kReadPipeFailed);
    EXPECT_EQ(WriteError(buffer, 5), kWritePipeFailed);
    EXPECT_EQ(Link().ReadPoll(buffer, 5), 0);
    ASSERT_EQ(Link().Open(), 1);
    ASSERT_EQ(Link().Open(), 1);  // a second Open lets go of the first
    EXPECT_EQ(fake.Count("release"), 1);
    link.reset();
    EXPECT_EQ(fake.Count("release"), 2);
    EXPECT_EQ(fake.Count("close"), 2);
}

}  // namespace

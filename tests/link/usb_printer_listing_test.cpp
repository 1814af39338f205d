// Whether the printer is listed among the present USB interfaces, without
// opening anything: a printer another program holds is still listed.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "fake_usb_platform.h"
#include "link/usb_printer_listing.h"

namespace {

const wchar_t kMouse[] = L"\\\\?\\usb#vid_046d&pid_c52b#5&2c6a1f&0&3";
const wchar_t kUpperCase[] = L"\\\\?\\USB#VID_4C5A&PID_0E17#5&1a2b3c4d&0&1";

struct ListingCase {
    const char* name;
    std::vector<FakeInterface> interfaces;
    bool classDevsFails;
    bool createFileFails;  // held by another program
    bool listed;
};

void PrintTo(const ListingCase& c, std::ostream* os) { *os << c.name; }

class PrinterListing : public ::testing::TestWithParam<ListingCase> {};

TEST_P(PrinterListing, ListedUntilNoInterfaceHasThePrefix) {
    const ListingCase& c = GetParam();
    FakeUsbPlatform fake;
    fake.interfaces = c.interfaces;
    fake.classDevsFails = c.classDevsFails;
    fake.createFileFails = c.createFileFails;
    EXPECT_EQ(c.listed, UsbPrinterListed(fake.Table()));
    EXPECT_TRUE(fake.openedPaths.empty()) << "the listing opened a device";
    EXPECT_TRUE(fake.Balanced()) << "sets " << fake.deviceSets.Held() << ", blocks " << fake.detailBlocks.Held();
}

using F = FakeInterface;
INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterListing,
    ::testing::Values(ListingCase{"NothingListed", {}, false, false, false},
                      ListingCase{"OnlyOtherDevices", {{kMouse}, {kUpperCase}}, false, false, false},
                      ListingCase{"PrinterAfterOthers", {{kMouse}, {kPrinterPath}}, false, false, true},
                      ListingCase{"PrinterHeldByAnotherProgram", {{kPrinterPath}}, false, true, true},
                      ListingCase{"ListUnavailable", {{kMouse}}, true, false, true},
                      ListingCase{"UnreadableEntryMayBeThePrinter", {{kMouse, F::kFetchFails}}, false, false, true},
                      ListingCase{"UnsizableEntryMayBeThePrinter", {{kMouse, F::kSizeQueryFails}}, false, false, true}),
    [](const ::testing::TestParamInfo<ListingCase>& info) { return info.param.name; });

TEST(PrinterListingSeam, AnInstalledFunctionAnswersUntilRemoved) {
    bool answer = true;
    const auto previous = SetPrinterListing([&answer] { return answer; });
    EXPECT_TRUE(PrinterListed());
    answer = false;
    EXPECT_FALSE(PrinterListed());
    SetPrinterListing(previous);
}

}  // namespace

#include "link_failure.h"

const char* LinkStepText(LinkStep step) {
    switch (step) {
        case LinkStep::kStarting: return "starting libusb";
        case LinkStep::kListing: return "listing the USB devices";
        case LinkStep::kFinding: return "looking for the printer";
        case LinkStep::kOpening: return "opening the printer";
        case LinkStep::kIdentifying: return "making sure it is the same printer";
        case LinkStep::kClaiming: return "claiming the printer's interface 0";
        case LinkStep::kFindingPipes: return "finding the printer's bulk endpoints";
        case LinkStep::kWriting: return "sending to the printer";
        case LinkStep::kReading: return "reading the printer's reply";
    }
    return "using the printer";
}

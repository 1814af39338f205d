#pragma once
// Why the last step of a link went wrong. The texts a link throws are fixed
// and name no cause; a front end that must tell the user the cause reads it
// here instead.
enum class LinkStep {
    kStarting,        // starting the USB library
    kListing,         // listing the USB devices
    kFinding,         // looking for a printer among them
    kOpening,         // opening the printer's device node
    kIdentifying,     // making sure it is still the printer that was chosen
    kClaiming,        // claiming the printer's interface
    kFindingPipes,    // finding its bulk endpoints
    kWriting,         // a bulk OUT transfer
    kReading,         // a bulk IN transfer
};

// A few English words for a step: "opening the printer".
const char* LinkStepText(LinkStep step);

struct LinkFailure {
    LinkStep step = LinkStep::kStarting;
    int error = 0;  // the libusb_error code the step ended with
};

class LinkFailureRecord {
public:
    void Record(LinkStep step, int error) {
        m_last = LinkFailure{step, error};
        m_present = true;
    }
    void Clear() { m_present = false; }
    bool HasFailure() const { return m_present; }
    const LinkFailure& Last() const { return m_last; }

private:
    LinkFailure m_last;
    bool m_present = false;
};

#pragma once
// After the image, the printer restarts: it leaves the bus first.
#include "link/libusb_session.h"

// Returns once no printer is on the bus; with a printer chosen in the
// session, once none is at its port path. Waits without limit, as the dialog
// does; the caller has told the user what it is waiting for.
void WaitUntilPrinterLeaves(const CLibusbSession& session);

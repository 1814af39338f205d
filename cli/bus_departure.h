#pragma once
// After the image, the printer restarts: it leaves the bus first.
#include "link/libusb_session.h"

// Returns true once no printer is at the port path chosen in the session.
// Waits without limit, as the dialog does (the caller has told the user what
// it is waiting for), unless the session's abort check asks to give up:
// then returns false.
bool WaitUntilPrinterLeaves(const CLibusbSession& session);

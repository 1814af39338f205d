#pragma once
// systemd-logind's inhibitor locks, over the system bus. The one place that
// talks D-Bus; tests point the program at a system bus of their own
// (DBUS_SYSTEM_BUS_ADDRESS) with a mocked logind on it.
#include <string>

// Asks logind for a "block" lock on `what` ("sleep:shutdown:handle-lid-switch")
// for `who`, with `why` shown to the user. Returns the lock's file
// descriptor (closing it releases the lock), or -1 with `problem` saying
// in a few words why there is none.
int TakeInhibitorLock(const char* what, const char* who, const char* why, std::string& problem);

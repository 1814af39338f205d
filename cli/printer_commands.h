#pragma once
// The two commands that talk to the printer.
#include "console.h"
#include "exit_codes.h"
#include "link/libusb_session.h"

// Model, version and whether the update is needed.
ExitCode RunCheck(CLibusbSession& session, const Console& console);

// The check, then the transfer with its progress, then the wait for the
// printer to leave the bus and the completion text.
ExitCode RunUpdate(CLibusbSession& session, const Console& console);

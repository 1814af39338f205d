#include "usage_text.h"

#include "translation.h"

const char kUsageText[] = N_(
    "Usage: lmx-update COMMAND\n"
    "\n"
    "Brings the firmware of an LMX-A20 or LMX-B20 stamp maker up to date over USB.\n"
    "Connect exactly one printer with a USB cable and switch it on.\n"
    "\n"
    "Commands:\n"
    "  check      show the printer's model and firmware version, and whether it needs the update\n"
    "  update     the same, then write the new firmware and wait for the printer to restart\n"
    "  --help     show this text\n"
    "  --version  show the program's version\n"
    "\n"
    "Exit status:\n"
    "  0  check: the firmware is up to date; update: finished, or nothing to update\n"
    "  1  check: the printer needs the update\n"
    "  2  the command line was not understood\n"
    "  3  no printer found\n"
    "  4  more than one printer attached (refused: updating with two attached is unsafe)\n"
    "  5  permission denied: this user may not open the printer (install the udev rule)\n"
    "  6  the printer did not answer as expected, or the update failed\n"
    "\n"
    "Without root, the printer's USB device needs the udev rule of\n"
    "cli/70-lmx-printer.rules in /etc/udev/rules.d/.\n");

// LMX_VERSION: the project's version, from the build.
const char kVersionText[] = "lmx-update " LMX_VERSION "\n";

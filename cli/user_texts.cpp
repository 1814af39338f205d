#include "user_texts.h"

#include "text_format.h"
#include "translation.h"

const char kTextUpdating[] = N_(
    "Updating the firmware. This takes about 10 seconds.\n"
    "Do not unplug the AC adapter or the USB cable while it runs: the printer may not start again.\n");

const char kTextInterruptWarning[] = N_(
    "\nWarning: interrupting the update can leave the printer unable to start.\n"
    "The update goes on. Press Ctrl-C again to abort it anyway.\n");

const char kTextWaitingForRestart[] = N_("The new firmware has been sent. Waiting for the printer to leave the USB bus...\n");

const char kTextCompleted[] = N_(
    "The firmware update has finished.\n"
    "For the new firmware to take effect, unplug the AC adapter of the printer (LMX-A20 or LMX-B20),\n"
    "plug it in again and switch the printer on again.\n");

const char kTextFailedAdvice[] = N_(
    "Check the printer's power and the USB cable, connect the printer again and run lmx-update update again.\n"
    "If the printer does not start when you press its power button, contact the repair desk.\n");

const char kTextQueryFailed[] = N_("could not read the printer's model and firmware version");

const char kTextNoPrinterAdvice[] = N_(
    "Connect the printer (LMX-A20 or LMX-B20) to this computer with a USB cable and switch it on.\n");

const char kTextSeveralPrintersAdvice[] = N_(
    "Connect only one printer: updating while two or more are attached may not update correctly.\n");

const char kTextChoosePrinterAdvice[] = N_(
    "Or choose one: 'lmx-update list' shows them, --device PATH or --serial SERIAL picks one,\n"
    "and 'lmx-update update --all' updates them one after another.\n");

const char kTextListPrintersAdvice[] = N_(
    "'lmx-update list' shows the attached printers with their USB port paths and serial numbers.\n");

const char kTextChooseByPortAdvice[] = N_(
    "Choose the printer by its USB port path instead: --device PATH, as 'lmx-update list' shows it.\n");

const char kTextPrinterChangedAdvice[] = N_(
    "The printer there is not the one that was checked, and nothing was written to it.\n"
    "'lmx-update list' shows the printers attached now; run the update again for the one you mean.\n");

const char kTextHoldReason[] = N_("Updating the printer's firmware.");

const char kUdevRule[] = "SUBSYSTEM==\"usb\", ATTR{idVendor}==\"4c5a\", ATTR{idProduct}==\"0e17\", TAG+=\"uaccess\"";

std::string PermissionAdvice() {
    return Format(Tr("Your user may not open the printer's USB device. Install its udev rule once:\n"
                     "  echo '%s' | sudo tee /etc/udev/rules.d/70-lmx-printer.rules\n"
                     "  sudo udevadm control --reload-rules && sudo udevadm trigger --subsystem-match=usb\n"
                     "then unplug the printer, plug it in again and run lmx-update again.\n"),
                  kUdevRule);
}

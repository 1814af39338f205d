#pragma once
// Every sentence lmx-update shows, apart from the ones that carry a figure.
// They say in English what the Windows dialog says in Japanese; shown
// through Tr, in the user's language.

// Before the transfer starts (the dialog's warning while it updates).
extern const char kTextUpdating[];
// The first Ctrl-C during the transfer.
extern const char kTextInterruptWarning[];
// After the transfer, until the printer has left the bus.
extern const char kTextWaitingForRestart[];
// Once it has left (the dialog's completion text).
extern const char kTextCompleted[];
// After a failed update (the dialog's failure message box).
extern const char kTextFailedAdvice[];
// What failed when the printer's model and version could not be read.
extern const char kTextQueryFailed[];
// With no printer found (the dialog's no-printer text).
extern const char kTextNoPrinterAdvice[];
// With more than one printer attached.
extern const char kTextSeveralPrintersAdvice[];
// After it: how to choose one of them, or take them all.
extern const char kTextChoosePrinterAdvice[];
// When --device or --serial names no attached printer.
extern const char kTextListPrintersAdvice[];
// When two printers carry the serial number asked for.
extern const char kTextChooseByPortAdvice[];
extern const char kTextPrinterChangedAdvice[];
// What logind shows as the reason sleep and shutdown are held off (the
// dialog's reason for holding a shutdown).
extern const char kTextHoldReason[];
// The udev rule of cli/70-lmx-printer.rules, as one line.
extern const char kUdevRule[];

#include <string>

// After LIBUSB_ERROR_ACCESS: how to let the user at the printer.
std::string PermissionAdvice();

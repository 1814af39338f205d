// What the page calls, through ccall with {async: true}: each runs one
// operation of the update logic on the printer the page has put in
// Module.printer, and answers as the logic does.
#include <emscripten.h>

#include "logic/device_info.h"
#include "logic/firmware_transfer.h"
#include "page_observer.h"

extern "C" {

// 1 when the printer could be opened.
EMSCRIPTEN_KEEPALIVE int lmx_check_connection() { return CheckConnection(); }

// CHECK_UPDATE_NEEDED (2), CHECK_UP_TO_DATE (3) or CHECK_FAILED (4).
EMSCRIPTEN_KEEPALIVE int lmx_check_firmware_version() { return CheckFirmwareVersion(); }

// 1 when the whole image was written; progress goes to Module.onProgress.
EMSCRIPTEN_KEEPALIVE int lmx_update_firmware() {
    CPageObserver observer;
    return UpdateFirmware(&observer);
}
}

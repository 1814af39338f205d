#pragma once
// The libusb the program is linked with.
#include "libusb_platform.h"

const LibusbPlatform& SystemLibusbPlatform();

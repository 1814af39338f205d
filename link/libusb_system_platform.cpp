#include "libusb_system_platform.h"

#include <fstream>

namespace {

// The kernel read the string descriptor when the device arrived; reading it
// here needs no access to the device node, and does not disturb a printer
// that is busy.
std::string SysfsSerial(const std::string& portPath) {
    std::ifstream file("/sys/bus/usb/devices/" + portPath + "/serial", std::ios::binary);
    std::string serial;
    std::getline(file, serial);
    return serial;
}

LibusbPlatform BindLibusb() {
    LibusbPlatform p;
    p.init = ::libusb_init;
    p.exit = ::libusb_exit;
    p.get_device_list = ::libusb_get_device_list;
    p.free_device_list = ::libusb_free_device_list;
    p.get_device_descriptor = ::libusb_get_device_descriptor;
    p.get_active_config_descriptor = ::libusb_get_active_config_descriptor;
    p.free_config_descriptor = ::libusb_free_config_descriptor;
    p.get_device = ::libusb_get_device;
    p.get_bus_number = ::libusb_get_bus_number;
    p.get_port_numbers = ::libusb_get_port_numbers;
    p.open = ::libusb_open;
    p.close = ::libusb_close;
    p.set_auto_detach_kernel_driver = ::libusb_set_auto_detach_kernel_driver;
    p.claim_interface = ::libusb_claim_interface;
    p.release_interface = ::libusb_release_interface;
    p.alloc_transfer = ::libusb_alloc_transfer;
    p.submit_transfer = ::libusb_submit_transfer;
    p.cancel_transfer = ::libusb_cancel_transfer;
    p.free_transfer = ::libusb_free_transfer;
    p.handle_events_timeout_completed = ::libusb_handle_events_timeout_completed;
    p.error_name = ::libusb_error_name;
    p.port_serial = SysfsSerial;
    return p;
}

}  // namespace

const LibusbPlatform& SystemLibusbPlatform() {
    static const LibusbPlatform platform = BindLibusb();
    return platform;
}

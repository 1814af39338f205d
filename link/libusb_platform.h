#pragma once
// Every libusb call of the Linux link as one table of functions, so that the
// link's own decisions (which device, which endpoints, what a transfer's end
// means) sit apart from the library. The program fills it with libusb itself
// (libusb_system_platform.h), and with the one thing it reads beside libusb:
// a device's serial number as the kernel shows it in sysfs.
#include <libusb.h>

#include <string>

struct LibusbPlatform {
    decltype(&::libusb_init) init = nullptr;
    decltype(&::libusb_exit) exit = nullptr;
    decltype(&::libusb_get_device_list) get_device_list = nullptr;
    decltype(&::libusb_free_device_list) free_device_list = nullptr;
    decltype(&::libusb_get_device_descriptor) get_device_descriptor = nullptr;
    decltype(&::libusb_get_active_config_descriptor) get_active_config_descriptor = nullptr;
    decltype(&::libusb_free_config_descriptor) free_config_descriptor = nullptr;
    decltype(&::libusb_get_device) get_device = nullptr;
    decltype(&::libusb_get_bus_number) get_bus_number = nullptr;
    decltype(&::libusb_get_port_numbers) get_port_numbers = nullptr;
    decltype(&::libusb_open) open = nullptr;
    decltype(&::libusb_close) close = nullptr;
    decltype(&::libusb_set_auto_detach_kernel_driver) set_auto_detach_kernel_driver = nullptr;
    decltype(&::libusb_claim_interface) claim_interface = nullptr;
    decltype(&::libusb_release_interface) release_interface = nullptr;
    decltype(&::libusb_alloc_transfer) alloc_transfer = nullptr;
    decltype(&::libusb_submit_transfer) submit_transfer = nullptr;
    decltype(&::libusb_cancel_transfer) cancel_transfer = nullptr;
    decltype(&::libusb_free_transfer) free_transfer = nullptr;
    decltype(&::libusb_handle_events_timeout_completed) handle_events_timeout_completed = nullptr;
    decltype(&::libusb_error_name) error_name = nullptr;
    // The serial number of the device at a USB port path ("1-2.3"), read
    // without opening it; "" when it names none or is gone.
    std::string (*port_serial)(const std::string& portPath) = nullptr;
};

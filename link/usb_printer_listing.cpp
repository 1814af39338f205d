#include "usb_printer_listing.h"

#include <utility>

#include "framework/lock.h"
#include "usb_communication.h"
#include "usb_system_platform.h"

namespace {

CLock g_listingLock;
PrinterListing g_listing;

enum class Detail { kPrinter, kOther, kUnreadable };

Detail ReadDetail(const UsbPlatform& platform, HDEVINFO set, SP_DEVICE_INTERFACE_DATA& interfaceData) {
    DWORD requiredSize = 0;
    if (platform.SetupDiGetDeviceInterfaceDetailW(set, &interfaceData, nullptr, 0, &requiredSize, nullptr) ||
        platform.GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
        requiredSize < offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath) + sizeof(WCHAR)) {
        return Detail::kUnreadable;
    }
    auto* detail = static_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(platform.AllocateDetail(requiredSize));
    if (detail == nullptr) return Detail::kUnreadable;
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    Detail result = Detail::kUnreadable;
    if (platform.SetupDiGetDeviceInterfaceDetailW(set, &interfaceData, detail, requiredSize, nullptr, nullptr)) {
        const std::size_t units = (requiredSize - offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath)) / sizeof(WCHAR);
        result = DevicePathHasPrinterPrefix(detail->DevicePath, units) ? Detail::kPrinter : Detail::kOther;
    }
    platform.FreeDetail(detail);
    return result;
}

}  // namespace

bool DevicePathHasPrinterPrefix(const WCHAR* path, std::size_t units) {
    for (int i = 0; i < CUSBCommunication::kDevicePathPrefixLength; ++i) {
        // The path ends at its terminator or at the end of its block.
        if (static_cast<std::size_t>(i) >= units || path[i] != CUSBCommunication::kDevicePathPrefix[i]) return false;
    }
    return true;
}

bool UsbPrinterListed(const UsbPlatform& platform) {
    const GUID interfaceClass = CUSBCommunication::GUID_DEVINTERFACE_USB_DEVICE;
    HDEVINFO set = platform.SetupDiGetClassDevsW(&interfaceClass, nullptr, nullptr, CUSBCommunication::kDeviceSetFlags);
    if (set == INVALID_HANDLE_VALUE || set == nullptr) return true;
    SP_DEVICE_INTERFACE_DATA interfaceData = {};
    interfaceData.cbSize = sizeof(interfaceData);
    bool listed = false;
    for (DWORD index = 0; !listed; ++index) {
        if (!platform.SetupDiEnumDeviceInterfaces(set, nullptr, &interfaceClass, index, &interfaceData)) {
            // The end of the list, or a list that broke off: only the end says none is left.
            listed = platform.GetLastError() != ERROR_NO_MORE_ITEMS;
            break;
        }
        const Detail detail = ReadDetail(platform, set, interfaceData);
        listed = detail != Detail::kOther;
    }
    platform.SetupDiDestroyDeviceInfoList(set);
    return listed;
}

bool PrinterListed() {
    PrinterListing listing;
    {
        CLockHold hold(g_listingLock);
        listing = g_listing;
    }
    return listing ? listing() : UsbPrinterListed(SystemUsbPlatform());
}

PrinterListing SetPrinterListing(PrinterListing listing) {
    CLockHold hold(g_listingLock);
    return std::exchange(g_listing, std::move(listing));
}

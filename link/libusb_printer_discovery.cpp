#include "libusb_printer_discovery.h"

#include <algorithm>

namespace {

// USB allows at most seven tiers of hubs below the root.
constexpr int kMostPortNumbers = 7;

bool IsPrinter(const LibusbPlatform& usb, libusb_device* device) {
    libusb_device_descriptor descriptor{};
    if (usb.get_device_descriptor(device, &descriptor) != 0) return false;
    return descriptor.idVendor == kPrinterVendorId && descriptor.idProduct == kPrinterProductId;
}

// "1-2.3", as the kernel names the device in sysfs.
std::string PortPath(const LibusbPlatform& usb, libusb_device* device) {
    std::uint8_t ports[kMostPortNumbers];
    const int depth = usb.get_port_numbers(device, ports, kMostPortNumbers);
    std::string path = std::to_string(usb.get_bus_number(device));
    for (int i = 0; i < depth; ++i) path += (i == 0 ? "-" : ".") + std::to_string(ports[i]);
    return path;
}

bool IsChosenPrinter(const CLibusbSession& session, libusb_device* device) {
    if (!IsPrinter(session.Platform(), device)) return false;
    return session.ChosenPort().empty() || PortPath(session.Platform(), device) == session.ChosenPort();
}

// The numbers of a port path, for ordering: 1-2.10 after 1-2.9.
std::vector<int> PortNumbers(const std::string& portPath) {
    std::vector<int> numbers{0};
    for (const char c : portPath) {
        if (c >= '0' && c <= '9')
            numbers.back() = numbers.back() * 10 + (c - '0');
        else
            numbers.push_back(0);
    }
    return numbers;
}

// The device list of the moment, released however the caller leaves.
class DeviceList {
public:
    explicit DeviceList(const CLibusbSession& session) : m_usb(session.Platform()) {
        m_count = session.Context() ? static_cast<int>(m_usb.get_device_list(session.Context(), &m_devices))
                                    : session.StartError();
    }
    ~DeviceList() {
        if (m_count >= 0) m_usb.free_device_list(m_devices, 1);
    }
    DeviceList(const DeviceList&) = delete;
    DeviceList& operator=(const DeviceList&) = delete;

    int Count() const { return m_count; }  // negative: the libusb_error of listing
    libusb_device* At(int index) const { return m_devices[index]; }

private:
    const LibusbPlatform& m_usb;
    libusb_device** m_devices = nullptr;
    int m_count = 0;
};

void ReadEndpoint(const libusb_endpoint_descriptor& endpoint, PrinterEndpoints& endpoints) {
    if ((endpoint.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) != LIBUSB_TRANSFER_TYPE_BULK) return;
    if (endpoint.bEndpointAddress & LIBUSB_ENDPOINT_IN) {
        endpoints.bulkIn = endpoint.bEndpointAddress;
        // Bits 11 and 12 count extra transactions, which bulk has none of.
        endpoints.inPacketSize = endpoint.wMaxPacketSize & 0x7FF;
    } else
        endpoints.bulkOut = endpoint.bEndpointAddress;
}

// Read once the device is open: a printer swapped at the port before then
// shows its own serial number here, one swapped after leaves the handle
// dead.
int RefuseAnotherPrinter(CLibusbSession& session, libusb_device_handle*& handle) {
    if (session.ChosenPort().empty()) return 0;
    if (session.Platform().port_serial(session.ChosenPort()) == session.ChosenSerial()) return 0;
    session.Platform().close(handle);
    handle = nullptr;
    session.Failures().Record(LinkStep::kIdentifying, LIBUSB_ERROR_NOT_FOUND);
    return LIBUSB_ERROR_NOT_FOUND;
}

}  // namespace

int CountPrinters(const CLibusbSession& session) {
    DeviceList list(session);
    if (list.Count() < 0) return list.Count();
    int printers = 0;
    for (int i = 0; i < list.Count(); ++i) printers += IsChosenPrinter(session, list.At(i));
    return printers;
}

int ListPrinters(const CLibusbSession& session, std::vector<PrinterPlace>& printers) {
    const LibusbPlatform& usb = session.Platform();
    DeviceList list(session);
    if (list.Count() < 0) return list.Count();
    printers.clear();
    for (int i = 0; i < list.Count(); ++i) {
        if (!IsPrinter(usb, list.At(i))) continue;
        const std::string portPath = PortPath(usb, list.At(i));
        printers.push_back({portPath, usb.port_serial(portPath)});
    }
    // The bus lists devices in no order a person would expect.
    std::sort(printers.begin(), printers.end(), [](const PrinterPlace& a, const PrinterPlace& b) {
        return PortNumbers(a.portPath) < PortNumbers(b.portPath);
    });
    return 0;
}

int OpenFirstPrinter(CLibusbSession& session, libusb_device_handle*& handle) {
    DeviceList list(session);
    if (list.Count() < 0) {
        session.Failures().Record(LinkStep::kListing, list.Count());
        return list.Count();
    }
    for (int i = 0; i < list.Count(); ++i) {
        if (!IsChosenPrinter(session, list.At(i))) continue;
        // Only the first printer is tried, as on Windows: a second one is
        // never a fallback for a first that does not open.
        const int opened = session.Platform().open(list.At(i), &handle);
        if (opened != 0) {
            handle = nullptr;
            session.Failures().Record(LinkStep::kOpening, opened);
            return opened;
        }
        return RefuseAnotherPrinter(session, handle);
    }
    session.Failures().Record(LinkStep::kFinding, LIBUSB_ERROR_NO_DEVICE);
    return LIBUSB_ERROR_NO_DEVICE;
}

int FindBulkEndpoints(const CLibusbSession& session, libusb_device_handle* handle, PrinterEndpoints& endpoints) {
    const LibusbPlatform& usb = session.Platform();
    libusb_config_descriptor* config = nullptr;
    const int read = usb.get_active_config_descriptor(usb.get_device(handle), &config);
    if (read != 0) return read;
    endpoints = PrinterEndpoints{};
    for (int i = 0; i < config->bNumInterfaces; ++i) {
        const libusb_interface& interface = config->interface[i];
        for (int a = 0; a < interface.num_altsetting; ++a) {
            const libusb_interface_descriptor& setting = interface.altsetting[a];
            if (setting.bInterfaceNumber != kPrinterInterface || setting.bAlternateSetting != 0) continue;
            for (int e = 0; e < setting.bNumEndpoints; ++e) ReadEndpoint(setting.endpoint[e], endpoints);
        }
    }
    usb.free_config_descriptor(config);
    return endpoints.Complete() ? 0 : LIBUSB_ERROR_NOT_FOUND;
}

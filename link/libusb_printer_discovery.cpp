#include "libusb_printer_discovery.h"

namespace {

bool IsPrinter(const LibusbPlatform& usb, libusb_device* device) {
    libusb_device_descriptor descriptor{};
    if (usb.get_device_descriptor(device, &descriptor) != 0) return false;
    return descriptor.idVendor == kPrinterVendorId && descriptor.idProduct == kPrinterProductId;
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
    if (endpoint.bEndpointAddress & LIBUSB_ENDPOINT_IN)
        endpoints.bulkIn = endpoint.bEndpointAddress;
    else
        endpoints.bulkOut = endpoint.bEndpointAddress;
}

}  // namespace

int CountPrinters(const CLibusbSession& session) {
    DeviceList list(session);
    if (list.Count() < 0) return list.Count();
    int printers = 0;
    for (int i = 0; i < list.Count(); ++i) printers += IsPrinter(session.Platform(), list.At(i));
    return printers;
}

int OpenFirstPrinter(CLibusbSession& session, libusb_device_handle*& handle) {
    DeviceList list(session);
    if (list.Count() < 0) {
        session.Failures().Record(LinkStep::kListing, list.Count());
        return list.Count();
    }
    for (int i = 0; i < list.Count(); ++i) {
        if (!IsPrinter(session.Platform(), list.At(i))) continue;
        // Only the first printer is tried, as on Windows: a second one is
        // never a fallback for a first that does not open.
        const int opened = session.Platform().open(list.At(i), &handle);
        if (opened != 0) {
            handle = nullptr;
            session.Failures().Record(LinkStep::kOpening, opened);
        }
        return opened;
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

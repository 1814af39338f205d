#include "fake_libusb.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

FakeLibusb* g_fake = nullptr;

struct InFlight {
    libusb_transfer* transfer = nullptr;
    FakeCompletion completion;
    bool cancelled = false;
    int roundsWaited = 0;
};
std::vector<InFlight> g_inFlight;

libusb_device* DeviceAt(std::size_t index) { return reinterpret_cast<libusb_device*>(index + 1); }
std::size_t IndexOf(libusb_device* device) { return reinterpret_cast<std::uintptr_t>(device) - 1; }
libusb_device_handle* HandleOf(std::size_t index) { return reinterpret_cast<libusb_device_handle*>(index + 100); }
libusb_context* const kContext = reinterpret_cast<libusb_context*>(0x1234);

int Init(libusb_context** context) {
    *context = kContext;
    return 0;
}
void Exit(libusb_context*) {}

ssize_t GetDeviceList(libusb_context*, libusb_device*** list) {
    const std::size_t n = g_fake->devices.size();
    *list = new libusb_device*[n + 1];
    for (std::size_t i = 0; i < n; ++i) (*list)[i] = DeviceAt(i);
    (*list)[n] = nullptr;
    return static_cast<ssize_t>(n);
}
void FreeDeviceList(libusb_device** list, int) { delete[] list; }

int GetDeviceDescriptor(libusb_device* device, libusb_device_descriptor* descriptor) {
    *descriptor = {};
    descriptor->idVendor = g_fake->devices[IndexOf(device)].vendor;
    descriptor->idProduct = g_fake->devices[IndexOf(device)].product;
    descriptor->iSerialNumber = g_fake->devices[IndexOf(device)].serial.empty() ? 0 : 3;
    return 0;
}

std::uint8_t GetBusNumber(libusb_device* device) { return g_fake->devices[IndexOf(device)].bus; }

int GetPortNumbers(libusb_device* device, std::uint8_t* numbers, int length) {
    const std::vector<unsigned char>& ports = g_fake->devices[IndexOf(device)].ports;
    if (static_cast<int>(ports.size()) > length) return LIBUSB_ERROR_OVERFLOW;
    std::copy(ports.begin(), ports.end(), numbers);
    return static_cast<int>(ports.size());
}

std::string PortPathOf(const FakeDevice& device) {
    std::string path = std::to_string(device.bus);
    for (std::size_t i = 0; i < device.ports.size(); ++i)
        path += (i == 0 ? "-" : ".") + std::to_string(device.ports[i]);
    return path;
}

std::string PortSerial(const std::string& portPath) {
    g_fake->calls.push_back("serial " + portPath);
    for (const FakeDevice& device : g_fake->devices)
        if (PortPathOf(device) == portPath) return device.serial;
    return "";
}

struct ConfigBlock {
    libusb_config_descriptor config{};
    libusb_interface interface{};
    libusb_interface_descriptor setting{};
    std::vector<libusb_endpoint_descriptor> endpoints;
};

int GetActiveConfig(libusb_device* device, libusb_config_descriptor** out) {
    auto* block = new ConfigBlock;
    for (const FakeEndpoint& scripted : g_fake->devices[IndexOf(device)].endpoints) {
        libusb_endpoint_descriptor endpoint{};
        endpoint.bEndpointAddress = scripted.address;
        endpoint.bmAttributes = scripted.type;
        endpoint.wMaxPacketSize = scripted.packetSize;
        block->endpoints.push_back(endpoint);
    }
    block->setting.bNumEndpoints = static_cast<std::uint8_t>(block->endpoints.size());
    block->setting.endpoint = block->endpoints.data();
    block->interface.altsetting = &block->setting;
    block->interface.num_altsetting = 1;
    block->config.bNumInterfaces = 1;
    block->config.interface = &block->interface;
    *out = &block->config;
    return 0;
}
void FreeConfig(libusb_config_descriptor* config) { delete reinterpret_cast<ConfigBlock*>(config); }

libusb_device* GetDevice(libusb_device_handle* handle) {
    return DeviceAt(reinterpret_cast<std::uintptr_t>(handle) - 100);
}

int Open(libusb_device* device, libusb_device_handle** handle) {
    g_fake->calls.push_back("open " + std::to_string(IndexOf(device)));
    if (g_fake->openResult == 0) *handle = HandleOf(IndexOf(device));
    return g_fake->openResult;
}
void Close(libusb_device_handle*) { g_fake->calls.push_back("close"); }
int AutoDetach(libusb_device_handle*, int enable) {
    g_fake->calls.push_back("auto-detach " + std::to_string(enable));
    return 0;
}
int Claim(libusb_device_handle*, int) {
    g_fake->calls.push_back("claim");
    return g_fake->claimResult;
}
int Release(libusb_device_handle*, int) {
    g_fake->calls.push_back("release");
    return 0;
}

libusb_transfer* AllocTransfer(int) { return static_cast<libusb_transfer*>(std::calloc(1, sizeof(libusb_transfer))); }

int Submit(libusb_transfer* transfer) {
    char endpoint[8];
    std::snprintf(endpoint, sizeof endpoint, "%02x", transfer->endpoint);
    g_fake->calls.push_back(std::string("submit ") + endpoint);
    g_fake->timeouts.push_back(transfer->timeout);
    g_fake->lengths.push_back(transfer->length);
    FakeCompletion completion;
    if (!g_fake->completions.empty()) {
        completion = g_fake->completions.front();
        g_fake->completions.pop_front();
    }
    if (completion.submitResult != 0) return completion.submitResult;
    if (!(transfer->endpoint & LIBUSB_ENDPOINT_IN))
        g_fake->written.emplace_back(transfer->buffer, transfer->buffer + transfer->length);
    g_inFlight.push_back({transfer, completion});
    return 0;
}

int Cancel(libusb_transfer* transfer) {
    g_fake->calls.push_back("cancel");
    for (auto& flight : g_inFlight)
        if (flight.transfer == transfer) flight.cancelled = true;
    return 0;
}

void FreeTransfer(libusb_transfer* transfer) {
    for (const auto& flight : g_inFlight)
        if (flight.transfer == transfer) g_fake->freedInFlight = true;
    std::free(transfer);
}

void Finish(InFlight& flight, libusb_transfer_status status) {
    libusb_transfer* t = flight.transfer;
    t->status = status;
    t->actual_length = 0;
    if (status == LIBUSB_TRANSFER_COMPLETED) {
        if (t->endpoint & LIBUSB_ENDPOINT_IN) {
            const auto& data = flight.completion.data;
            if (!flight.completion.fill && static_cast<int>(data.size()) > t->length) {
                // Babble: the device sent more than the host asked for.
                t->status = LIBUSB_TRANSFER_OVERFLOW;
                t->callback(t);
                return;
            }
            const int n = flight.completion.fill ? t->length : std::min<int>(t->length, static_cast<int>(data.size()));
            if (flight.completion.fill)
                std::memset(t->buffer, 0, static_cast<std::size_t>(n));
            else if (n > 0)
                std::memcpy(t->buffer, data.data(), static_cast<std::size_t>(n));
            t->actual_length = n;
        } else {
            t->actual_length = flight.completion.count < 0 ? t->length : flight.completion.count;
        }
    }
    t->callback(t);
}

// One round of events: the first transfer in flight ends, unless it never
// does or the round is scripted to fail; a limit set on it runs out after
// three rounds.
int HandleEvents(libusb_context*, timeval*, int*) {
    ++g_fake->eventRounds;
    if (!g_fake->eventResults.empty()) {
        const int result = g_fake->eventResults.front();
        g_fake->eventResults.pop_front();
        if (result != 0) return result;
    }
    if (g_inFlight.empty()) return 0;
    InFlight flight = g_inFlight.front();
    libusb_transfer_status status = flight.completion.status;
    if (flight.cancelled) {
        status = flight.completion.whenCancelled;
    } else if (flight.completion.never) {
        if (flight.transfer->timeout == 0 || ++g_inFlight.front().roundsWaited < 3) return 0;
        status = LIBUSB_TRANSFER_TIMED_OUT;
    }
    g_inFlight.erase(g_inFlight.begin());
    Finish(flight, status);
    return 0;
}

const char* ErrorName(int error) { return error == 0 ? "LIBUSB_SUCCESS" : "LIBUSB_ERROR"; }

}  // namespace

std::vector<FakeEndpoint> PrinterLayout() {
    std::vector<FakeEndpoint> endpoints(2);
    endpoints[0].address = 0x01;
    endpoints[0].type = LIBUSB_TRANSFER_TYPE_BULK;
    endpoints[1].address = 0x81;
    endpoints[1].type = LIBUSB_TRANSFER_TYPE_BULK;
    return endpoints;
}

FakeCompletion Delivers(std::vector<unsigned char> data) {
    FakeCompletion c;
    c.fill = false;
    c.data = std::move(data);
    return c;
}

FakeCompletion EndsWith(libusb_transfer_status status) {
    FakeCompletion c;
    c.status = status;
    return c;
}

FakeCompletion Refused(int submitResult) {
    FakeCompletion c;
    c.submitResult = submitResult;
    return c;
}

FakeCompletion NeverEnds() {
    FakeCompletion c;
    c.never = true;
    return c;
}

FakeCompletion CancelledEndsAs(libusb_transfer_status status) {
    FakeCompletion c = NeverEnds();
    c.whenCancelled = status;
    return c;
}

int FakeLibusb::Count(const std::string& call) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

LibusbPlatform FakeLibusb::Platform() {
    g_fake = this;
    g_inFlight.clear();
    LibusbPlatform p;
    p.init = Init;
    p.exit = Exit;
    p.get_device_list = GetDeviceList;
    p.free_device_list = FreeDeviceList;
    p.get_device_descriptor = GetDeviceDescriptor;
    p.get_active_config_descriptor = GetActiveConfig;
    p.free_config_descriptor = FreeConfig;
    p.get_device = GetDevice;
    p.get_bus_number = GetBusNumber;
    p.get_port_numbers = GetPortNumbers;
    p.open = Open;
    p.close = Close;
    p.set_auto_detach_kernel_driver = AutoDetach;
    p.claim_interface = Claim;
    p.release_interface = Release;
    p.alloc_transfer = AllocTransfer;
    p.submit_transfer = Submit;
    p.cancel_transfer = Cancel;
    p.free_transfer = FreeTransfer;
    p.handle_events_timeout_completed = HandleEvents;
    p.error_name = ErrorName;
    p.port_serial = PortSerial;
    return p;
}

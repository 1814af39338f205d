/* The yardstick of lmx-update's figure in docs/performance.md: the packets
 * of a check followed by an update (two information requests, the begin
 * packet, the four data packets), each followed by a read of its reply, with
 * nothing else around them: one libusb context, one open, synchronous bulk
 * transfers. Usage: libusb_minimal_writer IMAGE MODEL VERSION (hex). */
#include <libusb.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kImageSize = 0x30000, kChunk = 0xFFFF, kEndpointOut = 0x01, kEndpointIn = 0x81 };

static unsigned char g_packet[5 + kChunk];

static int exchange(libusb_device_handle* handle, const unsigned char code[2], int length,
                    const unsigned char* payload, int replies) {
    int moved = 0;
    g_packet[0] = code[0];
    g_packet[1] = code[1];
    g_packet[2] = code[0] == 0x1B ? 0 : 1;
    g_packet[3] = (unsigned char)(length >> 8);
    g_packet[4] = (unsigned char)length;
    if (length) memcpy(g_packet + 5, payload, (size_t)length);
    int r = libusb_bulk_transfer(handle, kEndpointOut, g_packet, 5 + length, &moved, 0);
    for (int i = 0; r == 0 && i < replies; ++i) {
        unsigned char reply[64];
        r = libusb_bulk_transfer(handle, kEndpointIn, reply, i == 0 ? 5 : 4, &moved, 0);
    }
    return r;
}

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: %s IMAGE MODEL VERSION\n", argv[0]);
        return 2;
    }
    static unsigned char image[kImageSize];
    FILE* file = fopen(argv[1], "rb");
    if (!file || fread(image, 1, kImageSize, file) != kImageSize) {
        fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    fclose(file);
    const unsigned model = (unsigned)strtoul(argv[2], NULL, 16), version = (unsigned)strtoul(argv[3], NULL, 16);

    libusb_context* context = NULL;
    libusb_device_handle* handle = NULL;
    int r = libusb_init(&context);
    if (r == 0) {
        handle = libusb_open_device_with_vid_pid(context, 0x4C5A, 0x0E17);
        r = handle ? libusb_claim_interface(handle, 0) : LIBUSB_ERROR_NO_DEVICE;
    }
    static const unsigned char info[2] = {0x1B, 0x49}, begin[2] = {0x90, 0x69}, data[2] = {0x90, 0x62};
    for (int i = 0; r == 0 && i < 2; ++i) r = exchange(handle, info, 0, NULL, 2);
    const unsigned char announce[12] = {model >> 8, model & 0xFF, version >> 8, version & 0xFF, 0, 0, 0, 0,
                                        0, 3, 0, 0};
    if (r == 0) r = exchange(handle, begin, 12, announce, 1);
    for (int at = 0; r == 0 && at < kImageSize; at += kChunk) {
        const int length = kImageSize - at < kChunk ? kImageSize - at : kChunk;
        r = exchange(handle, data, length, image + at, 1);
    }
    if (handle) {
        libusb_release_interface(handle, 0);
        libusb_close(handle);
    }
    if (context) libusb_exit(context);
    if (r != 0) fprintf(stderr, "libusb_minimal_writer: %s\n", libusb_error_name(r));
    return r == 0 ? 0 : 1;
}

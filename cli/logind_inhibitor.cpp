/*
 * Takes a systemd-logind inhibitor lock by calling the Manager's Inhibit method on the system bus
 * through sd-bus, and returns a private duplicate of the descriptor carried in the reply. The
 * error, the reply and the bus connection are all released before returning, whichever step
 * failed.
 */
#include "logind_inhibitor.h"

#include <fcntl.h>
#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstring>

namespace {

std::string ErrorText(const sd_bus_error& error, int result) {
    // A D-Bus error name set by logind takes precedence over the errno text of the returned code.
    if (sd_bus_error_is_set(&error)) return error.name;
    return std::strerror(-result);
}

}  // namespace

int TakeInhibitorLock(const char* what, const char* who, const char* why, std::string& problem) {
    sd_bus* bus = nullptr;
    int result = sd_bus_open_system(&bus);
    if (result < 0) {
        problem = std::string("no system bus: ") + std::strerror(-result);
        return -1;
    }
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    result = sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                                "org.freedesktop.login1.Manager", "Inhibit", &error, &reply, "ssss", what, who, why,
                                "block");
    int lock = -1;
    if (result < 0) {
        problem = ErrorText(error, result);
    } else {
        int received = -1;
        result = sd_bus_message_read(reply, "h", &received);
        // The message owns the descriptor it carries: keep a copy of our own.
        if (result >= 0) lock = fcntl(received, F_DUPFD_CLOEXEC, 3);
        // A failed read leaves its own negative code in result; a failed dup leaves result
        // non-negative, so errno tells why.
        if (lock < 0) problem = std::string("logind's answer: ") + std::strerror(result < 0 ? -result : errno);
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    sd_bus_flush_close_unref(bus);
    return lock;
}

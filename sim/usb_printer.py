"""Emulated LMX printers on a USB bus that libusb sees, through umockdev.

The process that imports this must run under umockdev's preload
(`umockdev-wrapper /usr/bin/python3 ...`): the testbed fakes sysfs, udev and
/dev for this process and every child it starts, and removal events are sent
through libudev in this process. libusb in the child (lmx-update, or the
minimal writer of the benchmark) then enumerates the emulated devices and
sends its usbdevfs ioctls to the handler here, which plays the printer.

A printer parses the command packets it receives and answers each with
separate bulk IN packets (a reply header, then the information payload where
there is one), as a real bulk pipe delivers them: a packet larger than the
read asking for it ends that read with an overflow. It records every byte it
receives and can misbehave:
  reply       "normal" | "len:N" (header announces N, payload cut to N)
              | "short:N" (header announces the full payload, N bytes sent)
              | "one-packet" (header and payload in one packet)
  extra       bytes after model and version in the information payload
  hang_after  stop answering once N packets have arrived (0: never answer)
  unplug_after  leave the bus right after packet N arrives, unanswered
  unplug_during leave the bus while packet N is written: its write fails
  leaves_after_update  leave the bus once the last data packet is answered,
              as a printer does when it restarts with its new firmware,
              restart_delay seconds later
  driver      a kernel driver bound to interface 0 at the start
  endpoints   the interface's endpoints as (address, transfer type) pairs
  port        its USB port path as Linux names it ("1-2.3": bus 1, port 2 of
              the root hub, port 3 of the hub there); the bus adds the hubs
  serial      its serial number, a string descriptor read by a control
              transfer (None: the device descriptor names none)
  reply_delay seconds the printer takes to answer an information command
  halt_after  its IN endpoint halts once N packets have arrived: reads end
              with a stall (EPIPE) until the host clears the halt
  openable    False: the device node cannot be opened (here it is missing;
              Chromium reports that as it reports a node without permission)
  busy        another program holds interface 0: claiming it fails (EBUSY)
  arrival     another printer that comes while this one is used (see
              printer_behaviours.json): {"when": "check" | "transfer" |
              "wait", "kind": "second" | "swap", "printer": {fields}}

The ways a real printer may behave are rows of printer_behaviours.json;
Bus.add_printer(behaviour=NAME) takes a row's fields as the printer's
defaults.

A browser watches the device node with epoll for "writable" (a finished URB
waits to be reaped), which umockdev's regular file cannot give: a bus made
with fifo_nodes=True turns each node into a FIFO that is kept full, so not
writable, while no URB is finished, and emptied as soon as one is.
"""
import errno
import os
import struct
import threading
import time

import gi

import fork_guard
import printer_behaviours

gi.require_version("UMockdev", "1.0")
from gi.repository import UMockdev  # noqa: E402

VENDOR, PRODUCT = 0x4C5A, 0x0E17
MODEL_A, MODEL_B = 0x0180, 0x0181
CMD_INFO = b"\x1b\x49"
CMD_BEGIN = b"\x90\x69"
CMD_DATA = b"\x90\x62"
FIRMWARE_SIZE = 0x30000
BULK, INTERRUPT = 2, 3

# linux/usbdevice_fs.h on x86-64.
URB_TYPE_CONTROL = 2
SUBMITURB = 0x8038550A
DISCARDURB = 0x550B
REAPURB = 0x4008550C
REAPURBNDELAY = 0x4008550D
CLAIMINTERFACE = 0x8004550F
RELEASEINTERFACE = 0x80045510
IOCTL = 0xC0105512
RESET = 0x5514
CLEAR_HALT = 0x80045515
CONNECT = 0x5517
GET_CAPABILITIES = 0x8004551A
DISCONNECT_CLAIM = 0x8108551B
URB_SIZE = 56
# Zero packets, no packet size limit, scatter-gather, reap after disconnect:
# without them libusb splits every transfer into 16 KiB URBs.
CAPABILITIES = 0x1D


SERIAL_INDEX = 3
ENGLISH = 0x0409
GET_DESCRIPTOR, STRING_DESCRIPTOR = 6, 3
HUB_CLASS = 9


def descriptors(vendor, product, endpoints, serial_index=0):
    device = struct.pack("<BBHBBBBHHHBBBB", 18, 1, 0x0200, 0, 0, 0, 64, vendor, product, 0x0100, 0, 0,
                         serial_index, 1)
    ends = b"".join(struct.pack("<BBBBHB", 7, 5, address, kind, 512, 0) for address, kind in endpoints)
    interface = struct.pack("<BBBBBBBBB", 9, 4, 0, 0, len(endpoints), 0xFF, 0, 0, 0)
    total = 9 + len(interface) + len(ends)
    config = struct.pack("<BBHBBBBB", 9, 2, total, 1, 1, 0, 0x80, 50)
    return device + config + interface + ends


def hub_descriptors():
    device = struct.pack("<BBHBBBBHHHBBBB", 18, 1, 0x0200, HUB_CLASS, 0, 1, 64, 0x1D6B, 0x0002, 0x0100, 0, 0, 0, 1)
    interface = struct.pack("<BBBBBBBBB", 9, 4, 0, 0, 1, HUB_CLASS, 0, 0, 0)
    end = struct.pack("<BBBBHB", 7, 5, 0x81, INTERRUPT, 4, 12)
    config = struct.pack("<BBHBBBBB", 9, 2, 9 + len(interface) + len(end), 1, 1, 0, 0xE0, 0)
    return device + config + interface + end


def port_chain(port):
    """"1-2.3" -> ["1-2", "1-2.3"]: the port paths from the root hub down."""
    bus, _, ports = port.partition("-")
    numbers = ports.split(".")
    return ["%s-%s" % (bus, ".".join(numbers[:depth])) for depth in range(1, len(numbers) + 1)]


def sysfs_path(port):
    bus = port.partition("-")[0]
    return "/devices/pci0000:00/0000:00:14.0/usb%s/%s" % (bus, "/".join(port_chain(port)))


def device_description(devpath, devnum, vendor, product, hexes, bus=1, serial=None, node=True):
    # The kernel shows the serial number's string descriptor in sysfs too.
    serial_attribute = ["A: serial=%s\\n" % serial] if serial is not None else []
    # Without node, the caller puts a device node of its own in place.
    node_line = ["N: bus/usb/%03d/%03d" % (bus, devnum)] if node else []
    return "\n".join([
        "P: %s" % devpath,
    ] + node_line + [
        "E: DEVNAME=/dev/bus/usb/%03d/%03d" % (bus, devnum),
        "E: DEVTYPE=usb_device",
        "E: DRIVER=usb",
        "E: PRODUCT=%x/%x/100" % (vendor, product),
        "E: BUSNUM=%03d" % bus,
        "E: DEVNUM=%03d" % devnum,
        "E: SUBSYSTEM=usb",
        "A: bConfigurationValue=1\\n",
        "A: busnum=%d\\n" % bus,
        "A: devnum=%d\\n" % devnum,
        "A: idVendor=%04x\\n" % vendor,
        "A: idProduct=%04x\\n" % product,
        "A: speed=480\\n",
    ] + serial_attribute + [
        "H: descriptors=%s" % hexes,
        "",
    ])


def string_descriptor(index, serial):
    """A GET_DESCRIPTOR answer: the language list, or the serial number."""
    if index == 0:
        return struct.pack("<BBH", 4, STRING_DESCRIPTOR, ENGLISH)
    if index == SERIAL_INDEX and serial is not None:
        text = serial.encode("utf-16-le")
        return bytes([2 + len(text), STRING_DESCRIPTOR]) + text
    return None


class Urb:
    """One submitted URB: its memory in the client and what it carries."""

    def __init__(self, data, buffer, endpoint, length):
        self.data = data
        self.buffer = buffer
        self.endpoint = endpoint
        self.length = length
        self.moment = None  # what the host reaches when it reaps this URB

    def finish(self, status, payload=b"", count=None):
        """Ends the URB: its status, the bytes it brings in (IN) or the
        count it took (OUT)."""
        if payload:
            self.buffer.update(0, payload)
        self.data.update(4, struct.pack("<i", status))
        self.data.update(28, struct.pack("<i", len(payload) if count is None else count))


class Printer:
    """The printer's side of the protocol, and its faults."""

    def __init__(self, bus, number, model=MODEL_A, version=0x2400, extra=b"", reply="normal", hang_after=None,
                 unplug_after=None, leaves_after_update=True, restart_delay=0.05, driver=None, vendor=VENDOR, product=PRODUCT,
                 endpoints=((0x01, BULK), (0x81, BULK)), port=None, serial=None, reply_delay=0.0, arrival=None,
                 halt_after=None, openable=True, busy=False, unplug_during=None):
        self.bus = bus
        self.number = number
        self.port = port or "1-%d" % number
        self.serial = serial
        self.model, self.version, self.extra, self.reply = model, version, extra, reply
        self.hang_after, self.unplug_after = hang_after, unplug_after
        self.leaves_after_update, self.restart_delay = leaves_after_update, restart_delay
        self.reply_delay, self.arrival = reply_delay, arrival
        self.halt_after, self.openable, self.busy = halt_after, openable, busy
        self.unplug_during = unplug_during
        self._write_cut = False          # the write in progress fails: the printer left during it
        self.halted = False
        self.arrived = None          # the printer its arrival brought
        self._arriving = None        # the thread that plugs it in
        self._infos = 0
        self.driver = driver
        self.detached = None
        self.vendor, self.product, self.endpoints = vendor, product, endpoints
        self.received = bytearray()  # every byte the host wrote, in order
        self.packets = []            # (code, value, payload) of each packet
        self.writes = []             # the length of each OUT transfer
        self.events = []             # opens, claims, driver changes, halts cleared, in order
        self.plugged = False
        self.image_bytes = 0
        self._pending = bytearray()
        self._replies = []           # (IN packet, moment) waiting for a read
        self._in_urbs = []           # IN URBs waiting for a packet
        self._done = []              # URBs to hand back at the next reap
        self._unanswered = []        # packets that arrived while hanging
        self._restart_when_read = False
        self._lock = threading.RLock()
        self.in_waiting = threading.Event()  # set while a read waits in vain
        self.syspath = None
        self.reap_signal = None      # a ReapSignal where the node is a FIFO
        self.handler = UMockdev.IoctlBase()
        self.handler.connect("handle-ioctl", self._on_ioctl)
        self.handler.connect("client-connected", self._on_open)

    # --- the device as the testbed describes it ---------------------------

    @property
    def devnode(self):
        return "/dev/bus/usb/001/%03d" % (self.number + 1)

    @property
    def devpath(self):
        return sysfs_path(self.port)

    def description(self, node=True):
        """The testbed's description; without node, the device node is left
        to the caller."""
        serial_index = SERIAL_INDEX if self.serial is not None else 0
        hexes = descriptors(self.vendor, self.product, self.endpoints, serial_index).hex()
        return device_description(self.devpath, self.number + 1, self.vendor, self.product, hexes,
                                  serial=self.serial, node=node)

    # --- protocol ---------------------------------------------------------

    def _on_bytes(self, data):
        self.received += data
        self._pending += data
        while len(self._pending) >= 5:
            length = int.from_bytes(self._pending[3:5], "big")
            if len(self._pending) < 5 + length:
                break
            packet = bytes(self._pending[:5 + length])
            del self._pending[:5 + length]
            self._on_packet(packet)

    def _on_packet(self, packet):
        self.packets.append((packet[:2], packet[2], packet[5:]))
        count = len(self.packets)
        if self.unplug_during is not None and count >= self.unplug_during:
            self.unplug_during = None
            self._write_cut = True
            self.vanish()
            self.bus.unplug_later(self)
            return
        if self.unplug_after is not None and count >= self.unplug_after:
            self.unplug_after = None
            self.vanish()
            self.bus.unplug_later(self)
            return
        if self.halt_after is not None and count >= self.halt_after:
            self.halt_after = None
            self.halted = True
        if self.hang_after is not None and count > self.hang_after:
            self._unanswered.append(packet)
            return
        self._reply_to(packet)

    def _reply_to(self, packet):
        moment = None
        if packet[:2] == CMD_INFO:
            self._infos += 1
            moment = "check" if self._infos == 1 else None
        if packet[:2] == CMD_DATA:
            first = self.image_bytes == 0
            self.image_bytes += len(packet) - 5
            complete = self.image_bytes >= FIRMWARE_SIZE
            moment = "wait" if complete else "transfer" if first else None
            # It restarts once the host has its last reply.
            self._restart_when_read = complete and self.leaves_after_update
        packets = self._answer(packet)
        # The moment is reached when the host has the reply's last packet.
        replies = [(data, moment if at == len(packets) - 1 else None) for at, data in enumerate(packets)]
        if packet[:2] == CMD_INFO and self.reply_delay:
            self._answer_later(replies)
        else:
            self._replies += replies

    def _answer_later(self, replies):
        def answer():
            with self._lock:
                if not self.plugged:
                    return
                self._replies += replies
                self._deliver()
                self._signal_reaps()

        timer = threading.Timer(self.reply_delay, answer)
        timer.daemon = True
        timer.start()

    def _answer(self, packet):
        if packet[:2] != CMD_INFO:
            return [packet[:2] + b"\x00\x00\x00"]
        payload = self.model.to_bytes(2, "big") + self.version.to_bytes(2, "big") + self.extra
        announced, sent = len(payload), payload
        kind, _, count = self.reply.partition(":")
        if kind == "len":
            announced, sent = int(count), payload[:int(count)]
        elif kind == "short":
            sent = payload[:int(count)]
        header = CMD_INFO + b"\x00" + announced.to_bytes(2, "big")
        if kind == "one-packet":
            return [header + sent]
        return [header] + ([sent] if sent else [])

    # --- usbdevfs ---------------------------------------------------------

    def _on_open(self, handler, client):
        with self._lock:
            self.events.append("open")
            # A new handle starts with empty pipes.
            self._replies.clear()
            self._in_urbs.clear()
            self._done.clear()
            self._signal_reaps()

    def _on_ioctl(self, handler, client):
        request = client.get_request()
        with self._lock:
            # URBs that ended before the printer left can still be reaped.
            if not self.plugged and not (request in (REAPURBNDELAY, REAPURB) and self._done):
                client.complete(-1, errno.ENODEV)
                return True
            try:
                result = self._dispatch(request, client)
            except OSError as error:
                self._signal_reaps()
                client.complete(-1, error.errno)
                return True
            self._signal_reaps()
        self._await_arrival()
        if result is None:
            return False
        client.complete(result, 0)
        return True

    def _dispatch(self, request, client):
        arg = client.get_arg()
        if request == SUBMITURB:
            return self._submit(arg)
        if request in (REAPURBNDELAY, REAPURB):
            return self._reap(arg)
        if request == DISCARDURB:
            return self._discard(arg)
        if request == GET_CAPABILITIES:
            arg.resolve(0, 4).update(0, struct.pack("<I", CAPABILITIES))
            return 0
        if request in (DISCONNECT_CLAIM, CLAIMINTERFACE) and self.busy:
            raise OSError(errno.EBUSY, "interface 0 is claimed by another program")
        if request == DISCONNECT_CLAIM:
            if self.driver:
                self.events.append("detach " + self.driver)
                self.detached, self.driver = self.driver, None
            self.events.append("claim")
            return 0
        if request == CLAIMINTERFACE:
            self.events.append("claim")
            return 0
        if request == RELEASEINTERFACE:
            self.events.append("release")
            return 0
        if request == IOCTL:
            code = struct.unpack_from("<iI", bytes(arg.resolve(0, 16).retrieve()))[1]
            if code == CONNECT and self.detached:
                self.driver, self.detached = self.detached, None
                self.events.append("attach " + self.driver)
            return 0
        if request == CLEAR_HALT:
            endpoint = struct.unpack("<I", bytes(arg.resolve(0, 4).retrieve()))[0]
            self.events.append("clear-halt 0x%02x" % endpoint)
            if endpoint & 0x80:
                self.halted = False
                self._deliver()
            return 0
        if request == RESET:
            return 0
        return None

    def _submit(self, arg):
        data = arg.resolve(0, URB_SIZE)
        raw = bytes(data.retrieve())
        endpoint = raw[1]
        length = struct.unpack_from("<i", raw, 24)[0]
        buffer = data.resolve(16, length) if length > 0 else None
        urb = Urb(data, buffer, endpoint, length)
        if raw[0] == URB_TYPE_CONTROL:
            self._control(urb)
        elif endpoint & 0x80:
            self._in_urbs.append(urb)
        else:
            self.writes.append(length)
            self._on_bytes(bytes(buffer.retrieve()) if buffer else b"")
            if self._write_cut:
                self._write_cut = False
                urb.finish(-errno.ESHUTDOWN, count=0)
            else:
                urb.finish(0, count=length)
            self._done.append(urb)
        self._deliver()
        return 0

    def _control(self, urb):
        """Endpoint 0: the string descriptors; anything else stalls. The
        URB's buffer starts with the 8-byte setup packet, the answer goes
        behind it and its count leaves the setup out."""
        setup = bytes(urb.buffer.retrieve()[:8])
        request_type, request, value, _, length = struct.unpack("<BBHHH", setup)
        answer = None
        if request_type == 0x80 and request == GET_DESCRIPTOR and value >> 8 == STRING_DESCRIPTOR:
            answer = string_descriptor(value & 0xFF, self.serial)
        if answer is None:
            urb.finish(-errno.EPIPE)
        else:
            answer = answer[:length]
            urb.buffer.update(8, answer)
            urb.finish(0, count=len(answer))
        self._done.append(urb)

    def _deliver(self):
        while self._in_urbs and self.halted:
            # A halted endpoint answers every read with a stall.
            urb = self._in_urbs.pop(0)
            urb.finish(-errno.EPIPE)
            self._done.append(urb)
        while self._in_urbs and self._replies:
            urb = self._in_urbs.pop(0)
            packet, moment = self._replies.pop(0)
            if len(packet) > urb.length:
                # Babble: the kernel fills the buffer and fails the URB.
                urb.finish(-errno.EOVERFLOW, packet[:urb.length])
            else:
                urb.finish(0, packet)
                urb.moment = moment
            self._done.append(urb)
        if self._in_urbs:
            self.in_waiting.set()
        else:
            self.in_waiting.clear()

    def _reap(self, arg):
        if not self._done:
            raise OSError(errno.EAGAIN, "nothing to reap")
        urb = self._done.pop(0)
        arg.resolve(0, 8).set_ptr(0, urb.data)
        if urb.moment:
            self._reach(urb.moment)
        if self._restart_when_read and urb.endpoint & 0x80 and not self._replies:
            self._restart_when_read = False
            self.bus.unplug_later(self, delay=self.restart_delay)
        return 0

    def _reach(self, moment):
        """Another printer arrives when this one's arrival says so. It is
        plugged in before the host gets the reap that reached the moment,
        so the host cannot run ahead of it."""
        if not self.arrival or self.arrival["when"] != moment or self._arriving:
            return
        self._arriving = threading.Thread(target=self.bus.arrive, args=(self, self.arrival), daemon=True)
        self._arriving.start()

    def _await_arrival(self):
        # Outside the printer's lock: a swap unplugs this very printer.
        thread = self._arriving
        if thread and thread.is_alive():
            thread.join(5)

    def _discard(self, arg):
        address = struct.unpack("<Q", bytes(arg.retrieve())[:8])[0]
        for urb in self._in_urbs:
            if urb.data.client_addr == address:
                self._in_urbs.remove(urb)
                urb.finish(-errno.ENOENT)
                self._done.append(urb)
                self._deliver()
                return 0
        raise OSError(errno.EINVAL, "no such URB")

    def _signal_reaps(self):
        # Gone, the node stays writable: the reader reaps, gets ENODEV and
        # stops watching.
        if self.reap_signal:
            self.reap_signal.set(bool(self._done) or not self.plugged)

    def resume(self):
        """A printer that hung answers again, starting with what it left
        unanswered."""
        with self._lock:
            self.hang_after = None
            waiting, self._unanswered = self._unanswered, []
            for packet in waiting:
                self._reply_to(packet)
            self._deliver()
            self._signal_reaps()

    def vanish(self):
        """Gone from one moment to the next: reads in flight end as the
        kernel ends them when a device disconnects."""
        with self._lock:
            if not self.plugged:
                return
            self.plugged = False
            self.events.append("unplug")
            for urb in self._in_urbs:
                urb.finish(-errno.ESHUTDOWN)
                self._done.append(urb)
            self._in_urbs.clear()
            self.in_waiting.clear()
            self._signal_reaps()


class ReapSignal:
    """A device node made a FIFO that is writable exactly while a finished
    URB waits to be reaped, so an epoll watcher wakes once per transfer
    instead of spinning."""

    def __init__(self, path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        os.mkfifo(path, 0o666)
        self.path = path
        self.fd = os.open(path, os.O_RDWR | os.O_NONBLOCK)
        self.raised = True
        self.set(False)

    def set(self, raised):
        if self.fd is None or raised == self.raised:
            return
        self.raised = raised
        if raised:
            while self._move(lambda: os.read(self.fd, 1 << 16)):
                pass
        else:
            # Whole pages first, then single bytes, until no slot is left.
            for size in (4096, 1):
                while self._move(lambda: os.write(self.fd, bytes(size))):
                    pass

    @staticmethod
    def _move(step):
        try:
            return step()
        except BlockingIOError:
            return 0

    def close(self):
        if self.fd is not None:
            os.close(self.fd)
            self.fd = None
            try:
                os.unlink(self.path)
            except FileNotFoundError:
                pass


class Bus:
    """The emulated USB bus: a umockdev testbed and the devices on it. One
    process holds one testbed (a second one is not seen by the programs it
    starts), so a test empties the bus instead of making a new one."""

    def __init__(self, fifo_nodes=False):
        fork_guard.install()
        self.testbed = UMockdev.Testbed.new()
        self.fifo_nodes = fifo_nodes
        self.printers = []
        self.hubs = {}  # port path -> sysfs path
        self.departures = []
        self._numbers = 0

    def add_printer(self, behaviour=None, **fields):
        """A printer plugged in; behaviour names a row of the behaviour
        table whose fields the given ones override."""
        if behaviour is not None:
            fields = {**printer_behaviours.fields(behaviour), **fields}
        # Device numbers are never reused, as on a real bus.
        self._numbers += 1
        printer = Printer(self, self._numbers, **fields)
        self.printers.append(printer)
        self.plug(printer)
        return printer

    def add_hubs(self, port):
        """The hubs a device at `port` hangs from, below the root hub:
        libusb finds a device's port numbers through its parents."""
        for hub in port_chain(port)[:-1]:
            if hub in self.hubs:
                continue
            if any(printer.port == hub and printer.syspath for printer in self.printers):
                raise RuntimeError("a printer is at %s, where the hub for %s would go" % (hub, port))
            self._numbers += 1
            devpath = sysfs_path(hub)
            if not self.testbed.add_from_string(device_description(devpath, self._numbers + 1, 0x1D6B, 0x0002,
                                                                   hub_descriptors().hex())):
                raise RuntimeError("the testbed refused the hub " + devpath)
            self.hubs[hub] = "/sys" + devpath

    def clear(self):
        """Every device leaves; the bus is as new."""
        self.wait_departures()
        for printer in self.printers:
            self.unplug(printer)
        for hub in sorted(self.hubs, key=len, reverse=True):
            self.testbed.uevent(self.hubs[hub], "remove")
            self.testbed.remove_device(self.hubs[hub])
        self.printers = []
        self.hubs = {}
        self.departures = []

    def add_device(self, vendor, product, **fields):
        """A device with other ids; it is a printer inside, should anyone
        talk to it, and records whether anyone opened it."""
        return self.add_printer(vendor=vendor, product=product, **fields)

    def plug(self, printer):
        self.add_hubs(printer.port)
        self.testbed.attach_ioctl(printer.devnode, printer.handler)
        with printer._lock:
            printer.plugged = True
            if self.fifo_nodes and printer.openable:
                # In place before the device is announced: a browser that
                # opened the testbed's regular file first could never watch it.
                node = os.path.join(self.testbed.get_root_dir(), printer.devnode.lstrip("/"))
                printer.reap_signal = ReapSignal(node)
        node = not self.fifo_nodes and printer.openable
        if not self.testbed.add_from_string(printer.description(node=node)):
            raise RuntimeError("the testbed refused " + printer.devpath)
        printer.syspath = "/sys" + printer.devpath

    def unplug(self, printer):
        """The printer leaves the bus: its removal event, then the device."""
        printer.vanish()
        with printer._lock:
            if printer.syspath is None:
                return
            syspath, printer.syspath = printer.syspath, None
        self.testbed.uevent(syspath, "remove")
        self.testbed.remove_device(syspath)
        with printer._lock:
            if printer.reap_signal:
                printer.reap_signal.close()

    def arrive(self, printer, arrival):
        """Another printer comes: at a port of its own, or in this printer's
        place (a swap at the same port)."""
        fields = {"model": printer.model, **arrival.get("printer", {})}
        if arrival["kind"] == "swap":
            self.unplug(printer)
            fields["port"] = printer.port
        printer.arrived = self.add_printer(**fields)

    def unplug_later(self, printer, delay=0.0):
        """Leaves the bus from another thread: the ioctl during which the
        printer decided to leave must complete first."""
        def leave():
            time.sleep(delay)
            self.unplug(printer)

        thread = threading.Thread(target=leave, daemon=True)
        self.departures.append(thread)
        thread.start()

    def wait_departures(self, timeout=5):
        for thread in self.departures:
            thread.join(timeout)

    def program_environment(self, **extra):
        """The environment of a program that is to see this bus. The testbed
        names its folder in the C environment only, which os.environ does
        not follow."""
        env = dict(os.environ, UMOCKDEV_DIR=self.testbed.get_root_dir(), **extra)
        if "libumockdev-preload" not in env.get("LD_PRELOAD", ""):
            raise RuntimeError("run this under umockdev-wrapper")
        # A multi-threaded program that forks (a browser) must not hang its
        # children on the preload's mutexes.
        return fork_guard.preloaded(env)
